// GPX and KML files of the GPS track: the points built from RMC sentences, the escaping of
// the texts, the atomic write, and the files of the demo card's recordings read back by
// gpsbabel and compared with the recordings' own sentences.
#include "catalogue/recordingcatalogue.h"
#include "export/gpsexport.h"
#include "playback/cameratime.h"
#include "playback/gpstrack.h"
#include "support/democard.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>

namespace tovra
{
namespace
{

struct PointCase {
    const char* sentence;
    bool kept;
    const char* utc; // ISO text, UTC
    double latitude;
    double longitude;
    double speedKmh;
    double course; // < 0: none
};

TEST(TrackPoints, FromRmcSentences)
{
    const PointCase cases[] = {
        {"$GPRMC,063512,A,3731.1234,N,12701.1234,E,10.5,90.0,150516,,*6C", true,
         "2016-05-15T06:35:12Z", 37.518723, 127.018723, 19.446, 90.0},
        // Late in the UTC day, where the camera's clock is already in the next year: the file
        // keeps the UTC moment.
        {"$GPRMC,153000,A,3731.1234,N,12701.1234,E,0.0,359.5,311216,,*00", true,
         "2016-12-31T15:30:00Z", 37.518723, 127.018723, 0.0, 359.5},
        {"$GPRMC,063512,A,3731.1234,S,12701.1234,W,1.0,,150516,,*00", true, "2016-05-15T06:35:12Z",
         -37.518723, -127.018723, 1.852, -1},
        {"$GPRMC,063512,V,3731.1234,N,12701.1234,E,10.5,90.0,150516,,*00", false, "", 0, 0, 0, 0},
        {"$GPRMC,063512,A,3731.1234,N", false, "", 0, 0, 0, 0},
        {"", false, "", 0, 0, 0, 0},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.sentence);
        const auto points = TrackPointsFromSentences({QByteArray(c.sentence)});
        ASSERT_EQ(points.size(), c.kept ? 1u : 0u);
        if (!c.kept)
            continue;
        const TrackPoint& p = points[0];
        EXPECT_EQ(p.utc.toUTC().toString(Qt::ISODate), QString(c.utc));
        EXPECT_NEAR(p.latitude, c.latitude, 1e-6);
        EXPECT_NEAR(p.longitude, c.longitude, 1e-6);
        EXPECT_NEAR(p.speedKmh, c.speedKmh, 1e-3);
        EXPECT_EQ(p.course.has_value(), c.course >= 0);
        if (p.course) {
            EXPECT_NEAR(*p.course, c.course, 1e-9);
        }
    }
}

TEST(TrackPoints, SecondsIntoTheRecording)
{
    // The recording's name is on the camera's clock, the sentence on UTC.
    const struct {
        const char* name;
        int offset;
        const char* sentence;
    } cases[] = {
        // UTC+9: 15:30:00 on the camera is 06:30:00 UTC.
        {"20161231_153000_N.avi", kKoreaUtcOffsetMinutes,
         "$GPRMC,063012,A,3731.1234,N,12701.1234,E,1,2,311216,,*00"},
        {"20161231_153000_N.avi", 0, "$GPRMC,153012,A,3731.1234,N,12701.1234,E,1,2,311216,,*00"},
        // UTC-5: the camera's evening is the next UTC day.
        {"20161231_213000_N.avi", -300, "$GPRMC,023012,A,3731.1234,N,12701.1234,E,1,2,010117,,*00"},
        // UTC+5:30.
        {"20161231_153000_N.avi", 330, "$GPRMC,100012,A,3731.1234,N,12701.1234,E,1,2,311216,,*00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        RecordingTrack track;
        track.name = c.name;
        track.start = RecordingStart(track.name, c.offset);
        ASSERT_TRUE(track.start.isValid());
        const auto points = TrackPointsFromSentences({c.sentence});
        ASSERT_EQ(points.size(), 1u);
        EXPECT_DOUBLE_EQ(SecondsIntoRecording(track, points[0]), 12.0);
    }
}

// A receiver's fix to the ten-thousandth of a minute is written to the files exactly, in
// every desktop language.
TEST(TrackFiles, PositionsKeepTheirDecimals)
{
    RecordingTrack track;
    track.name = "20160515_111500_N.avi";
    track.points = TrackPointsFromSentences(
        {"$GPRMC,021500,A,3747.0873,S,17518.8938,W,12.3,45.5,150516,,*00"});
    ASSERT_EQ(track.points.size(), 1u);
    const QByteArray gpx = WriteTrackFile(TrackFormat::Gpx, {track}, "t");
    EXPECT_TRUE(gpx.contains("lat=\"-37.7847883\" lon=\"-175.3148967\"")) << gpx.constData();
    EXPECT_TRUE(gpx.contains(">45.50<")) << gpx.constData();
    EXPECT_TRUE(gpx.contains(">6.328<")) << gpx.constData(); // 22.78 km/h in m/s
    const QByteArray kml = WriteTrackFile(TrackFormat::Kml, {track}, "t");
    EXPECT_TRUE(kml.contains(">-175.3148967 -37.7847883 0<")) << kml.constData();
    EXPECT_TRUE(kml.contains(">22.78<")) << kml.constData();
}

// The names come from the card: markup in them stays text in both files.
TEST(TrackFiles, TextsAreEscaped)
{
    RecordingTrack track;
    track.name = "a<b>&\"c\"</name><x>";
    track.points = TrackPointsFromSentences(
        {"$GPRMC,063512,A,3731.1234,N,12701.1234,E,10.5,90.0,150516,,*6C"});
    const QString title = "2016-05-15 & <경로>";
    for (TrackFormat format : {TrackFormat::Gpx, TrackFormat::Kml}) {
        QXmlStreamReader xml(WriteTrackFile(format, {track}, title));
        QStringList names;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"name")
                names << xml.readElementText();
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_TRUE(names.contains(title));
        if (format == TrackFormat::Kml) {
            EXPECT_TRUE(names.contains(track.name));
        }
    }
}

// A title from a file name that was not UTF-8, or a name with control characters, still
// gives files an XML reader accepts.
TEST(TrackFiles, TextsThatAreNoXmlStillGiveFilesThatParse)
{
    const struct {
        const char* what;
        QString title;
        QString name;
        QString titleRead;
        QString nameRead;
    } cases[] = {
        {"a name that was not UTF-8", QString::fromUtf8("caf\xE9 \xFF"), "x.avi",
         QStringLiteral("caf\uFFFD \uFFFD"), "x.avi"},
        {"control characters",
         QStringLiteral("a\x01"
                        "b\x1F"),
         QStringLiteral("n\x02"
                        ".avi"),
         "ab", "n.avi"},
        // Qt's own encoder writes a lone surrogate as '?'.
        {"a lone surrogate", QString(QChar(0xD800)) + "t", "x.avi", "?t", "x.avi"},
    };
    for (const auto& c : cases) {
        RecordingTrack track;
        track.name = c.name;
        track.points = TrackPointsFromSentences(
            {"$GPRMC,063512,A,3731.1234,N,12701.1234,E,10.5,90.0,150516,,*6C"});
        for (TrackFormat format : {TrackFormat::Gpx, TrackFormat::Kml}) {
            SCOPED_TRACE(std::string(c.what) + (format == TrackFormat::Gpx ? " GPX" : " KML"));
            QXmlStreamReader xml(WriteTrackFile(format, {track}, c.title));
            QStringList names;
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"name")
                    names << xml.readElementText();
            }
            EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
            EXPECT_TRUE(names.contains(c.titleRead)) << names.join('|').toStdString();
            if (format == TrackFormat::Kml) {
                EXPECT_TRUE(names.contains(c.nameRead)) << names.join('|').toStdString();
            }
        }
    }
}

TEST(TrackFiles, SavedWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/track.gpx";
    ASSERT_TRUE(SaveFileAtomically(path, "first"));
    ASSERT_TRUE(SaveFileAtomically(path, "second, longer"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second, longer"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_FALSE(SaveFileAtomically(dir.path() + "/missing/track.gpx", "x"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/missing"));
}

// One point as gpsbabel's CSV lists it.
struct CsvPoint {
    double latitude = 0;
    double longitude = 0;
    QString date; // yyyy/MM/dd
    QString time; // HH:mm:ss
};

QList<CsvPoint> Babel(const QString& format, const QString& path)
{
    QProcess p;
    p.start("gpsbabel", {"-t", "-i", format, "-f", path, "-o", "unicsv,utc=0", "-F", "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "gpsbabel failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    if (lines.isEmpty())
        return {};
    const QList<QByteArray> head = lines[0].trimmed().split(',');
    const int lat = head.indexOf("Latitude"), lon = head.indexOf("Longitude"),
              date = head.indexOf("Date"), time = head.indexOf("Time");
    QList<CsvPoint> out;
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].trimmed().split(',');
        if (f.size() < head.size())
            continue;
        out.push_back({f[lat].toDouble(), f[lon].toDouble(), QString(f[date]), QString(f[time])});
    }
    return out;
}

// How many tracks and segments gpsbabel finds, from its own GPX rewrite of the file.
std::pair<int, int> BabelTracksAndSegments(const QString& format, const QString& path)
{
    QProcess p;
    p.start("gpsbabel", {"-t", "-i", format, "-f", path, "-o", "gpx", "-F", "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {-1, -1};
    const QByteArray out = p.readAllStandardOutput();
    return {int(out.count("<trk>")), int(out.count("<trkseg>"))};
}

// The sentence's own fields, read here without the viewer's parser: UTC date and time,
// and the position in decimal degrees.
struct NmeaFix {
    double latitude;
    double longitude;
    QString date;
    QString time;
};

std::optional<NmeaFix> ReadNmea(const QByteArray& sentence)
{
    const QList<QByteArray> f = sentence.split(',');
    if (f.size() < 10 || f[2] != "A")
        return std::nullopt;
    auto degrees = [](const QByteArray& v, int width, char negative, const QByteArray& hemi) {
        const double d = v.left(width).toDouble() + v.mid(width).toDouble() / 60.0;
        return hemi == QByteArray(1, negative) ? -d : d;
    };
    NmeaFix fix;
    fix.latitude = degrees(f[3], 2, 'S', f[4]);
    fix.longitude = degrees(f[5], 3, 'W', f[6]);
    const QByteArray d = f[9], t = f[1];
    fix.date = "20" + QString(d.mid(4, 2)) + "/" + QString(d.mid(2, 2)) + "/" + QString(d.left(2));
    fix.time = QString(t.left(2)) + ":" + QString(t.mid(2, 2)) + ":" + QString(t.mid(4, 2));
    return fix;
}

TEST(TrackFiles, GpsbabelReadsTheDemoCardsDay)
{
    if (QStandardPaths::findExecutable("gpsbabel").isEmpty())
        GTEST_FAIL() << "gpsbabel is missing (scripts/packages.txt installs it)";
    const QString card = test::DemoCard();
    ASSERT_FALSE(card.isEmpty());
    // The library stays loaded until the process ends: unloading it would take the globals
    // of the media libraries it brought in out of the leak checker's sight, and the memory
    // they still hold would be reported as lost.
    static KuvBinding* library = new KuvBinding;
    KuvBinding& kuv = *library;
    ASSERT_TRUE(kuv.IsLoaded() || kuv.Load((test::ProgramDir() + "/").toStdString()));
    ASSERT_EQ(kuv.Open((card + "/").toUtf8().constData()), 1);
    RecordingCatalogue catalogue;
    CatalogueSource source;
    source.root = card + "/";
    source.namedByUser = true;
    ASSERT_TRUE(LoadCatalogue(catalogue, kuv, source));
    const ListRows rows = BuildLists(catalogue, KindMask{15}, 0, -1);
    QTemporaryDir working, out;

    // The first day's recordings, with the sentences each one holds.
    std::vector<RecordingTrack> day;
    std::vector<NmeaFix> expected;
    std::vector<int> perRecording;
    for (const FileRow& row : rows.files) {
        const QString name = row.columns[3];
        const QList<QByteArray> sentences = ReadRecordingSentences(kuv, working.path() + "/", name);
        int valid = 0;
        for (const QByteArray& s : sentences)
            if (auto fix = ReadNmea(s)) {
                expected.push_back(*fix);
                ++valid;
            }
        // A desktop west of the camera: the start comes from the recording's own fixes.
        RegionalSettings desktop;
        desktop.cameraUtcOffsetMinutes = -300;
        RecordingTrack track = ReadRecordingTrack(kuv, working.path() + "/", name, desktop);
        EXPECT_EQ(int(track.points.size()), valid) << name.toStdString();
        if (valid > 0) {
            EXPECT_EQ(track.start.offsetFromUtc(), kKoreaUtcOffsetMinutes * 60);
            const double into = SecondsIntoRecording(track, track.points.front());
            EXPECT_GE(into, 0.0);
            EXPECT_LE(into, 70.0);
        }
        if (valid > 0) {
            perRecording.push_back(valid);
            day.push_back(track);
        }
    }
    ASSERT_GE(perRecording.size(), 2u) << "the demo card's first day has several drives";
    // Nothing of the telemetry files stays in the working folder.
    EXPECT_TRUE(QDir(working.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    struct FormatCase {
        TrackFormat format;
        const char* babelFormat;
        const char* file;
    };
    for (const FormatCase& c : {FormatCase{TrackFormat::Gpx, "gpx", "day.gpx"},
                                FormatCase{TrackFormat::Kml, "kml", "day.kml"}}) {
        SCOPED_TRACE(c.file);
        const QString path = out.path() + "/" + c.file;
        ASSERT_TRUE(SaveFileAtomically(path, WriteTrackFile(c.format, day, "2016-12-31")));
        const QList<CsvPoint> read = Babel(c.babelFormat, path);
        ASSERT_EQ(read.size(), qsizetype(expected.size()));
        for (qsizetype i = 0; i < read.size(); ++i) {
            EXPECT_NEAR(read[i].latitude, expected[size_t(i)].latitude, 1e-6) << i;
            EXPECT_NEAR(read[i].longitude, expected[size_t(i)].longitude, 1e-6) << i;
            EXPECT_EQ(read[i].date, expected[size_t(i)].date) << i;
            EXPECT_EQ(read[i].time, expected[size_t(i)].time) << i;
        }
        const auto [tracks, segments] = BabelTracksAndSegments(c.babelFormat, path);
        if (c.format == TrackFormat::Gpx) {
            EXPECT_EQ(tracks, 1);
            EXPECT_EQ(segments, int(perRecording.size()));
        } else {
            EXPECT_EQ(tracks, int(perRecording.size()));
        }
    }

    // Speed and course of the GPX points, against the sentences' knots and course fields.
    const QByteArray gpx = WriteGpx({day[0]}, "one");
    QXmlStreamReader xml(gpx);
    std::vector<double> speeds, courses;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"speed")
            speeds.push_back(xml.readElementText().toDouble());
        else if (xml.name() == u"course")
            courses.push_back(xml.readElementText().toDouble());
    }
    const QList<QByteArray> first = ReadRecordingSentences(kuv, working.path() + "/", day[0].name);
    std::vector<double> knots, headings;
    for (const QByteArray& s : first) {
        const QList<QByteArray> f = s.split(',');
        if (f.size() >= 10 && f[2] == "A") {
            knots.push_back(f[7].toDouble());
            headings.push_back(f[8].toDouble());
        }
    }
    ASSERT_EQ(speeds.size(), knots.size());
    ASSERT_EQ(courses.size(), headings.size());
    for (size_t i = 0; i < speeds.size(); ++i) {
        EXPECT_NEAR(speeds[i], knots[i] * 1852.0 / 3600.0, 0.002) << i;
        EXPECT_NEAR(courses[i], headings[i], 0.01) << i;
    }
}

} // namespace
} // namespace tovra
