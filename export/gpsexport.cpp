#include "export/gpsexport.h"

#include "base/cameraclock.h"
#include "base/targetcheck.h"
#include "base/xmltext.h"
#include "catalogue/recordingname.h"
#include "export/filesave.h"
#include "playback/cameratime.h"
#include "playback/gpstrack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace tovra
{
namespace
{

// NMEA packs degrees and minutes into one number: 3730.5 is 37 degrees and 30.5 minutes, so 37 +
// 30.5 / 60 = 37.508333. The sign is set aside first because floor rounds downwards: -3730.5 would
// split into -38 degrees and 69.5 minutes.
double DecimalDegrees(double nmea)
{
    const double a = std::fabs(nmea);
    const double degrees = std::floor(a / 100.0);
    const double value = degrees + (a - degrees * 100.0) / 60.0;
    return nmea < 0 ? -value : value;
}

// Field n of a sentence split the way the fix parser splits it: leading commas skipped,
// every comma ends a field.
QByteArray Field(const QByteArray& sentence, int n)
{
    int from = 0;
    while (from < sentence.size() && sentence[from] == ',')
        ++from;
    const QList<QByteArray> fields = sentence.mid(from).split(',');
    return n < fields.size() ? fields[n] : QByteArray();
}

// The conversion to UTC makes Qt end the text in Z, as in 2024-05-01T03:04:05Z; a local time would
// carry no zone mark.
QString IsoUtc(const QDateTime& t)
{
    return t.toUTC().toString(Qt::ISODate);
}

// A title or a name as an XML reader accepts it: control characters and lone surrogates
// (from a name that was not UTF-8) would make the whole file unreadable.
QString XmlText(const QString& text)
{
    return QString::fromStdString(base::ValidXmlText(text.toUtf8().toStdString()));
}

// Format 'f' avoids exponents for small values, and QString::number writes a decimal point in
// every locale, as both file formats require.
QString Number(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

} // namespace

std::vector<TrackPoint> TrackPointsFromSentences(const QList<QByteArray>& sentences)
{
    std::vector<TrackPoint> points;
    for (const QByteArray& sentence : sentences) {
        GpsFix fix;
        // The fix is read on UTC, as the sentence carries it and the files want it.
        if (sentence.size() > 1023 ||
            !ParseRmc(sentence.constData(), int(sentence.size()), fix, 0) || !fix.valid)
            continue;
        // The sentence has a two-digit year, so 24 becomes 2024. Impossible dates such as 31
        // February, and times such as hour 24, drop the point.
        const QDate date(2000 + fix.year, fix.month, fix.day);
        const QTime time(fix.hour, fix.minute, fix.second);
        if (!date.isValid() || !time.isValid())
            continue;
        TrackPoint p;
        p.utc = QDateTime(date, time, Qt::UTC);
        p.latitude = DecimalDegrees(fix.latitude);
        p.longitude = DecimalDegrees(fix.longitude);
        // The range is checked on the converted degrees: a raw latitude of 9100.0 becomes 91 and
        // is dropped.
        if (std::fabs(p.latitude) > 90 || std::fabs(p.longitude) > 180)
            continue;
        // Taken over unscaled, as km/h; WriteGpx divides by 3.6 on that assumption and WriteKml
        // labels the value so.
        p.speedKmh = fix.speed;
        bool ok = false;
        // Counting the sentence type as field 0, the course is field 8. A receiver may leave it
        // empty; the conversion then fails and the course stays unset, which differs from 0, true
        // north.
        const double course = Field(sentence, 8).trimmed().toDouble(&ok);
        if (ok && course >= 0 && course <= 360)
            p.course = course;
        points.push_back(p);
    }
    return points;
}

// Negative when the point lies before the start. An unknown start also gives 0, so callers that
// must tell the two apart have to check track.start.
double SecondsIntoRecording(const RecordingTrack& track, const TrackPoint& point)
{
    if (!track.start.isValid())
        return 0;
    return double(track.start.msecsTo(point.utc)) / 1000.0;
}

QList<QByteArray> ReadRecordingSentences(KuvBinding& kuv, const QString& workingFolder,
                                         const QString& name)
{
    // The library refuses names that are not plain file names; the check here keeps the
    // telemetry file that is read and deleted inside the working folder as well.
    if (name.isEmpty() || name.contains('/') || name.startsWith('.'))
        return {};
    const QByteArray narrow = name.toUtf8();
    // The playback's copies go to the same folder, so the folder the library writes into
    // stays the one the player and the next-row preparation use.
    kuv.Set_Pcfolder(workingFolder.toUtf8().constData());
    if (kuv.Make_Data_File(narrow.constData()) != 1)
        return {};
    const QString stem = QFileInfo(name).completeBaseName();
    const QString nmea = workingFolder + stem + ".nmea";
    QList<QByteArray> sentences;
    QFile file(nmea);
    if (file.open(QIODevice::ReadOnly)) {
        for (QByteArray line : file.readAll().split('\n')) {
            line = line.trimmed();
            if (!line.isEmpty())
                sentences.push_back(line);
        }
    }
    // Only the library's own files go, never a link planted under their names.
    base::RemoveOwnFile(QFile::encodeName(nmea).toStdString());
    base::RemoveOwnFile(QFile::encodeName(workingFolder + stem + ".csv").toStdString());
    return sentences;
}

RecordingTrack ReadRecordingTrack(KuvBinding& kuv, const QString& workingFolder,
                                  const QString& name, const RegionalSettings& regional)
{
    RecordingTrack track;
    track.name = name;
    const QList<QByteArray> sentences = ReadRecordingSentences(kuv, workingFolder, name);
    track.points = TrackPointsFromSentences(sentences);
    // The data file drops each sentence's second into the recording; a recording is far
    // shorter than the quarter hour the offset is rounded to, so each counts as at its start.
    std::vector<base::GpsSentence> records;
    for (const QByteArray& s : sentences)
        records.push_back({0, s.toStdString()});
    std::optional<int> learnt;
    if (const std::optional<uint32_t> start = base::StartTimeOfName(name.toStdString()))
        learnt = base::LearnUtcOffsetMinutes(*start, records);
    track.start = RecordingStart(name, CameraUtcOffsetFor(regional, learnt));
    return track;
}

QByteArray WriteGpx(const std::vector<RecordingTrack>& tracks, const QString& title)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("gpx");
    xml.writeDefaultNamespace("http://www.topografix.com/GPX/1/1");
    // Speed and course have no element of their own in GPX 1.1; they travel in the track
    // point extension that map and fitness programs read.
    const QString ext = "http://www.garmin.com/xmlschemas/TrackPointExtension/v2";
    xml.writeNamespace(ext, "gpxtpx");
    xml.writeAttribute("version", "1.1");
    xml.writeAttribute("creator", "TOVRA viewer");
    xml.writeStartElement("metadata");
    xml.writeTextElement("name", XmlText(title));
    for (const RecordingTrack& t : tracks)
        if (!t.points.empty()) {
            xml.writeTextElement("time", IsoUtc(t.points.front().utc));
            break;
        }
    xml.writeEndElement();
    xml.writeStartElement("trk");
    xml.writeTextElement("name", XmlText(title));
    QStringList names;
    for (const RecordingTrack& t : tracks)
        names << t.name;
    xml.writeTextElement("desc", XmlText(names.join(", ")));
    for (const RecordingTrack& t : tracks) {
        if (t.points.empty())
            continue;
        xml.writeStartElement("trkseg");
        for (const TrackPoint& p : t.points) {
            xml.writeStartElement("trkpt");
            xml.writeAttribute("lat", Number(p.latitude, 7));
            xml.writeAttribute("lon", Number(p.longitude, 7));
            xml.writeTextElement("time", IsoUtc(p.utc));
            xml.writeStartElement("extensions");
            xml.writeStartElement(ext, "TrackPointExtension");
            xml.writeTextElement(ext, "speed", Number(p.speedKmh / 3.6, 3)); // m/s
            if (p.course)
                xml.writeTextElement(ext, "course", Number(*p.course, 2));
            xml.writeEndElement();
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray WriteKml(const std::vector<RecordingTrack>& tracks, const QString& title)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    const QString gx = "http://www.google.com/kml/ext/2.2";
    xml.writeStartDocument();
    xml.writeStartElement("kml");
    xml.writeDefaultNamespace("http://www.opengis.net/kml/2.2");
    xml.writeNamespace(gx, "gx");
    xml.writeStartElement("Document");
    xml.writeTextElement("name", XmlText(title));
    // The speed of each point travels as a typed array beside the track.
    xml.writeStartElement("Schema");
    xml.writeAttribute("id", "tovraTrack");
    xml.writeStartElement(gx, "SimpleArrayField");
    xml.writeAttribute("name", "speed");
    xml.writeAttribute("type", "float");
    xml.writeTextElement("displayName", "속도 (km/h)");
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement("Style");
    xml.writeAttribute("id", "route");
    xml.writeStartElement("LineStyle");
    xml.writeTextElement("color", "ffe99b3d");
    xml.writeTextElement("width", "4");
    xml.writeEndElement();
    xml.writeEndElement();
    for (const RecordingTrack& t : tracks) {
        if (t.points.empty())
            continue;
        xml.writeStartElement("Placemark");
        xml.writeTextElement("name", XmlText(t.name));
        xml.writeTextElement("styleUrl", "#route");
        xml.writeStartElement(gx, "Track");
        for (const TrackPoint& p : t.points)
            xml.writeTextElement("when", IsoUtc(p.utc));
        for (const TrackPoint& p : t.points)
            xml.writeTextElement(gx, "coord",
                                 Number(p.longitude, 7) + ' ' + Number(p.latitude, 7) + " 0");
        // Headings only when every point has one: the track needs one per point or none.
        const bool allCourses =
            std::all_of(t.points.begin(), t.points.end(),
                        [](const TrackPoint& p) { return p.course.has_value(); });
        if (allCourses)
            for (const TrackPoint& p : t.points)
                xml.writeTextElement(gx, "angles", Number(*p.course, 2) + " 0 0");
        xml.writeStartElement("ExtendedData");
        xml.writeStartElement("SchemaData");
        xml.writeAttribute("schemaUrl", "#tovraTrack");
        xml.writeStartElement(gx, "SimpleArrayData");
        xml.writeAttribute("name", "speed");
        for (const TrackPoint& p : t.points)
            xml.writeTextElement(gx, "value", Number(p.speedKmh, 2));
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndElement(); // gx:Track
        xml.writeEndElement(); // Placemark
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray WriteTrackFile(TrackFormat format, const std::vector<RecordingTrack>& tracks,
                          const QString& title)
{
    return format == TrackFormat::Kml ? WriteKml(tracks, title) : WriteGpx(tracks, title);
}

bool SaveFileAtomically(const QString& path, const QByteArray& bytes)
{
    return SaveBytes(path, bytes);
}

} // namespace tovra
