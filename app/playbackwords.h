// What the window tells the user about the playback engine's answers: the engine reports a
// code (a missing filter, a mixer fault, a map file's status), and the texts for it are here,
// in the window's own words (translated where they are shown).
//
// Threads: UI thread.
#pragma once

#include "playback/mediaplayer.h"
#include "playback/systemvolume.h"
#include "playback/tilefile.h"
#include "skin/notify.h"

#include <QString>

#include <utility>

namespace tovra
{

// The start-up check of the installed filters. Tells the user through notify when the
// source filter or the video decoder is missing, prints the probe results, and answers
// what CheckFilters answered. Start-up goes on in every case.
int FilterCheckAtStart(MediaPlayer& player, const NotifyFunction& notify);

// The system message box for a mixer fault: caption and text.
std::pair<QString, QString> VolumeFaultWords(VolumeFault fault);

// The passing notice when playback moved on past a recording whose pictures could not be
// read or decoded.
QString StreamFaultNotice(const QString& recording);

// What the user is told about a map file that cannot be used; empty for None and Ok.
QString TileFileMessage(TileFileStatus status);

} // namespace tovra
