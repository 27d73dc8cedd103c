// What the main window plays and what the user chose, each one value the window assigns
// whole: closing a recording puts a new NowPlaying in place, a removed card a new Selection.
// The review tools read both through their host.
//
// Threads: UI thread; plain values, owned by the main window.
#pragma once

#include "app/windowstate.h"
#include "catalogue/recordingname.h"
#include "playback/gpstrack.h"
#include "playback/gsensortrack.h"
#include "playback/mediasource.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>

namespace tovra
{

// What plays: the row the last open named, the recording it put on screen, how the player
// plays it, and the telemetry read for it.
struct NowPlaying {
    // The row the last open named (file list columns 3 and 4), until the next open names one.
    QString m_strFileName;
    QString m_strKindLabel;
    // Follows the player: set by Play, Pause and Stop only.
    PlayState m_nPlayState = kPlayStopped;
    // Handed to the player at every start; nothing changes it.
    float m_fRate = 1.0f;

    // The recording on screen; all of it goes when the recording is closed.
    PlaybackKind m_nPlaybackKind = PlaybackKind::Event;
    PhotoState m_nPhotoState = kPhotoNone;
    QImage m_photo;
    QString m_strTempFile;    // the playable copy, when the library cannot read in place
    MediaSource m_playSource; // what the player plays (stills decode from it too)
    std::array<uint8_t, kTelemetryBufferSize> m_gsensorBuffer{};
    std::array<uint8_t, kTelemetryBufferSize> m_gpsBuffer{};
    // The camera clock's offset east of UTC that this recording's moments are on.
    int m_utcOffsetMinutes = 9 * 60;

    // The value once the recording is closed: the row's names and the play state stay (the
    // next open and the player's commands set them), everything of the recording goes.
    NowPlaying Closed() const
    {
        NowPlaying closed;
        closed.m_strFileName = m_strFileName;
        closed.m_strKindLabel = m_strKindLabel;
        closed.m_nPlayState = m_nPlayState;
        closed.m_fRate = m_fRate;
        return closed;
    }
};

// What is chosen: the card and the rows of its lists.
struct Selection {
    QString m_strDrivePath; // the card's root folder
    int8_t m_nDiskNumber = 0;
    int m_nSelDate = 0;
    int m_nSelHour = 0;
    int m_nFileRow = 0; // the row last opened, or 0 after the lists were rebuilt

    // The value once the card's lists are gone: the card stays named (a late notice of its
    // removal still finds it), its rows go.
    Selection WithoutRows() const
    {
        Selection card;
        card.m_strDrivePath = m_strDrivePath;
        card.m_nDiskNumber = m_nDiskNumber;
        return card;
    }
};

} // namespace tovra
