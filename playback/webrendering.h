// How the map's web view is drawn. Drawn through OpenGL, the web view makes the whole window
// a composed OpenGL surface: every change anywhere in the window (a picture of the video, a
// label, the loading indicator) redraws and swaps the whole window. With a graphics card
// that costs nothing; with OpenGL drawn by the processor (no graphics driver, a virtual or
// remote display) it costs 20-50 ms of the UI thread per change. There the web view is drawn
// by Qt Quick's software renderer instead, and the window repaints only what changed.
#pragma once

#include <QString>

namespace tovra
{

// Whether an OpenGL renderer name (GL_RENDERER) is one that draws on the processor.
bool IsSoftwareRenderer(const QString& renderer);

// Picks the software renderer for web views when the system's OpenGL draws on the processor
// or there is none. Call after the QApplication is made and before the first web view; a
// renderer the user chose (QT_QUICK_BACKEND) is kept. Returns whether software was chosen.
bool ChooseWebViewRendering();

} // namespace tovra
