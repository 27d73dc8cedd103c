// What the window tells the user about the clip engine's answer: the engine reports a fault
// and the recordings it left out as codes with their details, and the texts for them are
// here, in the window's own words (translated where they are shown, like the player's in
// playbackwords).
//
// Threads: UI thread (the translators are read).
#pragma once

#include "clip/clip.h"

#include <QString>

namespace tovra
{

// Why a clip was not made, in the window's language; empty for ClipFault::None.
QString ClipFaultWords(clip::ClipFault fault, const QString& recording = {});

// One recording the clip left out, whole or in part: its name, why and how many seconds.
QString OmissionWords(const clip::Omission& omission);

// The finished message of an export: saved (with each omission on a line of its own),
// stopped, or failed with its cause.
QString ClipAnswerWords(const clip::ClipResult& result);

// The captions over the black place of a camera a recording lacks.
QString NoFrontPictureCaption();
QString NoRearPictureCaption();

} // namespace tovra
