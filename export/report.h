// The printed report of the moment on screen: the recording's name, the GPS speed and
// position, and the pictures of the channels, as one HTML page written into a folder the
// user picks, then printed.
//
// Threads: UI thread.
#pragma once

#include "export/savecommand.h"
#include "playback/regional.h"
#include "privacy/boxtrack.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tovra
{

class MediaPlayer;

// What the report shows besides the pictures.
struct ReportValues {
    QString fileName;                     // the playing recording's name; empty when there is none
    bool hasFix = false;                  // the current second has a valid GPS fix
    double speed = 0;                     // km/h of that fix
    SpeedUnit speedUnit = SpeedUnit::Kmh; // the unit the report shows it in
    double latitude = 0;                  // degrees of that fix
    double longitude = 0;
    bool twoChannels = false;
    // When the blur is on: the recording's boxes, blurred on the channel pictures at
    // positionMs before they are written (the rear turned as the player shows it).
    std::optional<privacy::BoxSet> blur;
    int64_t positionMs = 0;
    bool mirrorRear = false;
    bool flipRear = false;
};

// The report's text: 43 lines ("ch.2" block only for two channels), each ending in
// "\r\n" but the "&nbsp;" line. Numbers are written with a decimal point whatever the
// desktop's language; the speed in km/h reads "km/s" as the camera's own report has it, in
// mph "mph". The name is written as markup-safe ASCII text, and the
// pictures are referred to by their file names (stamp + "_A.bmp", "_B.bmp"), relative to
// the report, which lies beside them.
QByteArray ReportText(const ReportValues& values, const QString& stamp);

// folder + stamp + ".html", ".pdf".
QString ReportPath(const QString& folder, const QString& stamp);
QString ReportPdfPath(const QString& folder, const QString& stamp);

// Writes the report whole or not at all (a temporary file renamed at the end). True when
// the file is in place.
bool WriteReport(const QString& folder, const QString& stamp, const ReportValues& values);

// Sends a written report to the printer: the default printer, or a PDF at pdfPath where
// none is set up. Nothing is shown, and a failure is not reported to the user.
using PrintFunction = std::function<void(const QString& reportPath, const QString& pdfPath)>;
void PrintReportFile(const QString& reportPath, const QString& pdfPath);

// What one report wrote.
struct ReportFiles {
    QString stamp;
    QString folder;
    QString report;   // empty when the report could not be written
    QString pictureA; // the snapshot paths, also when a grab gave no picture
    QString pictureB; // empty for one channel
    QString pdf;      // where the PDF goes when no printer is set up
};

struct ReportHooks {
    ChooseFolderFunction chooseFolder = ChooseFolder;
    PrintFunction print = PrintReportFile;
    std::function<QString()> stamp; // SnapshotStamp unless a test hands in another
};

// The Print command after the main window has checked that something is loaded and has
// paused playback: takes the stamp, asks for the folder (an empty result, nothing done,
// when the user cancels), writes the channel pictures of the player, the report, and
// prints it. values.twoChannels is taken from the player.
ReportFiles PrintReport(MediaPlayer& player, ReportValues values, QWidget* owner,
                        const ReportHooks& hooks = {});

} // namespace tovra
