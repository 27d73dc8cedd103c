/*
 * Builds an HTML page about the moment on screen and saves it beside the pictures of the first one
 * or two channels. PrintReport leads: it counts the channels, takes a stamp, asks for the folder,
 * saves the pictures, writes the page and hands it to the print hook. One stamp names all these
 * files, and ReportText works the picture names out from it again, so the page finds them only in
 * its own folder.
 */
#include "export/report.h"

#include "base/xmltext.h"
#include "export/conversion.h"
#include "export/snapshot.h"
#include "export/stillblur.h"
#include "playback/mediaplayer.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovra
{
namespace
{

// Text for the page: markup characters as entities, and everything outside ASCII as a
// numeric reference, so that the file is plain ASCII whatever reads it.
QByteArray MarkupText(const QString& text)
{
    // Going through UCS-4 makes a surrogate pair one character and so one reference. For example
    // U+D55C becomes &#xD55C; with only the digits in upper case. Control characters without an
    // entity take the same way.
    QByteArray out;
    for (char32_t c : text.toUcs4()) {
        if (const char* entity = base::MarkupEntity(c))
            out += entity;
        else if (c >= 0x20 && c < 0x7f)
            out += char(c);
        else
            out += "&#x" + QByteArray::number(uint(c), 16).toUpper() + ';';
    }
    return out;
}

// A picture beside the report, as an image address: its file name, percent-encoded.
QByteArray PictureSource(const QString& fileName)
{
    // Takes a bare file name, since a slash would be encoded too, as %2F. The encoded text is
    // plain ASCII, so fromLatin1 loses nothing.
    return MarkupText(QString::fromLatin1(QUrl::toPercentEncoding(fileName)));
}

// Takes the name from SnapshotPath, as PrintReport does for the files it saves, so a change of the
// naming there reaches the page as well.
QByteArray PictureName(const QString& stamp, int channelIndex)
{
    return QFileInfo(SnapshotPath(QString(), stamp, channelIndex)).fileName().toUtf8();
}

} // namespace

QByteArray ReportText(const ReportValues& values, const QString& stamp)
{
    // Without a fix the speed and both coordinates are written as zeros, whatever the other values
    // hold.
    const int speed = values.hasFix ? WholeSpeed(values.speed, values.speedUnit) : 0;
    const double lat = values.hasFix ? values.latitude : 0.0;
    const double lng = values.hasFix ? values.longitude : 0.0;

    QByteArray t;
    auto line = [&t](const QByteArray& text) { t += text + "\r\n"; };
    auto picture = [&](int channelIndex) {
        line("<td align=\"center\" colspan=\"2\"><img src=\"" +
             PictureSource(QString::fromUtf8(PictureName(stamp, channelIndex))) +
             "\" style=\"width: 800px\" style=\"height: 480px\"></td>");
    };

    line("<body style=\"margin: 0px 0px 0px 0px\">");
    // The table is 480px taller, 1110 against 630, when the second channel's rows follow.
    line(QByteArray("<table style=\"width: 850px; height: ") +
         (values.twoChannels ? "1110" : "630") +
         "px; word-break:break-all;border:1px solid #000\" border=\"0\" cellpadding=\"0\" "
         "cellspacing=\"0\" align=\"center\">");
    line("<tr><td style=\"font-size:14px;color:#000000\" align=\"center\" height=\"40\">");
    line("<b>Tovra VIEWER REPORT &nbsp;");
    line("</td></tr>");
    line("<tr valign=\"top\">");
    line("<tr><td>");
    line("&nbsp;&nbsp;&nbsp;File name : " + MarkupText(values.fileName) + " ");
    line("</td></tr>");
    line("<tr><td>");
    line("</td></tr>");
    line("<tr><td>");
    line("</td></tr>");
    line("<tr><td>");
    // QString::asprintf writes its numbers the same in every language.
    line(QString::asprintf("&nbsp;&nbsp;&nbsp;GPS speed :  %d %s, Lat : %lf, Lng : %lf ", speed,
                           values.speedUnit == SpeedUnit::Mph ? "mph" : "km/s", lat, lng)
             .toLatin1());
    line("</td></tr>");
    line("</tr>");
    line("<tr valign=\"top\">");
    line("<td align=\"center\">");
    line("<table border=\"0\" align=\"center\" cellpadding=\"3\" cellspacing=\"3\" "
         "style=\"padding:1px; border:1px solid #000\">");
    line("<tr><td>");
    line("ch.1");
    line("</td></tr>");
    line("<tr>");
    picture(0);
    line("</tr>");
    if (values.twoChannels) {
        line("<tr><td>");
        line("ch.2");
        line("</td></tr>");
        line("<tr>");
        picture(1);
        line("</tr>");
    }
    line("<tr>");
    line("</tr>");
    line("</table>");
    line("</td>");
    line("</tr>");
    line("<tr>");
    line("<td>");
    t += "&nbsp;";
    line("</td>");
    line("</tr>");
    line("</table>");
    return t;
}

QString ReportPath(const QString& folder, const QString& stamp)
{
    // No separator is added, so folder must end with one: "/a/" and "S" give "/a/S.html", but "/a"
    // gives "/aS.html".
    return folder + stamp + ".html";
}

QString ReportPdfPath(const QString& folder, const QString& stamp)
{
    return folder + stamp + ".pdf";
}

bool WriteReport(const QString& folder, const QString& stamp, const ReportValues& values)
{
    const QByteArray text = ReportText(values, stamp);
    return WriteFileWhole(ReportPath(folder, stamp), text.constData(), text.size());
}

ReportFiles PrintReport(MediaPlayer& player, ReportValues values, QWidget* owner,
                        const ReportHooks& hooks)
{
    // The player decides the number of channels, over whatever the caller filled in; values is
    // this call's own copy.
    values.twoChannels = player.GetVideoChannelCount() > 1;
    ReportFiles files;
    // The stamp names the moment of the command, not the moment the folder was chosen.
    files.stamp = hooks.stamp ? hooks.stamp() : SnapshotStamp();
    const QString folder = hooks.chooseFolder ? hooks.chooseFolder(owner) : QString();
    // A cancelled choice, or no chooser at all, ends here with an empty result, before any file is
    // written.
    if (folder.isEmpty())
        return {};
    files.folder = folder;
    // Gives the step that hides the boxes in one channel's picture, or an empty function when the
    // blur is off. The inner function refers to values, so it must not outlive this call.
    const auto blur = [&values](int channel) -> std::function<void(QImage&)> {
        if (!values.blur)
            return {};
        return [&values, channel](QImage& picture) {
            // Only the rear picture can be mirrored or flipped; channel 0 is blurred with both
            // off.
            const bool rear = channel == 1;
            BlurStill(picture, *values.blur,
                      StillBlur{channel, values.positionMs, rear && values.mirrorRear,
                                rear && values.flipRear});
        };
    };
    // The pictures are saved before the page is printed, because the page only refers to them by
    // name.
    files.pictureA = SnapshotPath(folder, files.stamp, 0);
    SaveChannelSnapshot(player, 0, files.pictureA, blur(0));
    if (values.twoChannels) {
        files.pictureB = SnapshotPath(folder, files.stamp, 1);
        SaveChannelSnapshot(player, 1, files.pictureB, blur(1));
    }
    files.pdf = ReportPdfPath(folder, files.stamp);
    // The report's path is filled in only once the page is written, so an empty one tells the
    // caller that it failed and that nothing was printed.
    if (WriteReport(folder, files.stamp, values)) {
        files.report = ReportPath(folder, files.stamp);
        if (hooks.print)
            hooks.print(files.report, files.pdf);
    }
    return files;
}

} // namespace tovra
