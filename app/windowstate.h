// The main window's states as named values. The numbers are the ones the window's state
// members hold, its accessors answer and its diagnostics print, so every name is an
// unscoped enumerator over the member's own integer type.
#pragma once

#include "skin/skintext.h"

#include <cstdint>

namespace tovra
{

// `m_nPlayState`.
enum PlayState : int8_t {
    kPlayPaused = -1,
    kPlayStopped = 0, // nothing playing; a photo may be shown
    kPlayPlaying = 1,
};

// `m_nWindowMode`.
enum WindowMode : int {
    kWindowNormal = 1, // 1090 x 720, centred
    kWindowFullScreen = 2,
    kWindowMaximised = 3,
};

// `m_nView`: the video channel shown.
enum ViewMode : int {
    kViewChannel1 = 1, // channel 1 in panel 1148
    kViewChannel2 = 2, // channel 2 in panel 1149
};

// `m_nPhotoState`: the result of the last photo open.
enum PhotoState : int {
    kPhotoNone = 0,
    kPhotoLoaded = 1,
    kPhotoFailed = 2,
};

// The state of the preparation of the next row's playable copy (Prefetch::State).
enum PrefetchState : int {
    kPrefetchIdle = 0,
    kPrefetchStarted = 1, // the worker runs
    kPrefetchCopying = 2, // the worker makes the copy
    kPrefetchDone = 3,    // the copy is ready
    kPrefetchNothing = 4, // nothing was prepared (no next row, a photo, a refused name)
    kPrefetchCancelling = 5,
};

// The text format of every message the main window shows in the message box: one centred
// line.
inline constexpr int kMessageFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
static_assert(kMessageFormat == 37);

} // namespace tovra
