// Save and Print on the demo card, as the main window runs them: the real library, the
// real player, the real web engine.
#include "export/report.h"
#include "export/reportprinter.h"
#include "export/savecommand.h"
#include "export/snapshot.h"
#include "support/democard.h"
#include "support/playerfixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

// Saves and prints recordings of the demo card and checks the files that end up on disk. The
// fixture opens the card on a fresh binding for each of its tests; the save tests hand that
// binding to the command, with hooks in place of the dialogs, then list the output folder or probe
// it with GStreamer. The print tests first have the binding make a playable copy, play and pause
// it in a window, and pass that player to the report command. PrintTo sits in the global
// namespace, beside QString, so that gtest finds it and shows strings as readable text in
// failures.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tovra
{
namespace
{

using test::WaitFor;

// The counts mean something only when opened is true; after a failure they stay 0, which would
// otherwise look like a file without streams.
struct Streams {
    bool opened = false;
    int video = 0;
    int audio = 0;
};

// Probes the file synchronously with GStreamer's discoverer, giving it up to 20 seconds. Failures
// are not reported apart from each other: no discoverer, a timeout or an unreadable file all come
// back with opened false.
Streams Discover(const QString& path)
{
    // Calling this on every probe is fine: once GStreamer is initialised, further calls do
    // nothing.
    gst_init(nullptr, nullptr);
    Streams s;
    GError* error = nullptr;
    GstDiscoverer* discoverer = gst_discoverer_new(20 * GST_SECOND, &error);
    if (!discoverer) {
        g_clear_error(&error);
        return s;
    }
    // The discoverer takes a URI, not a path, so the characters that are special in a URI have to
    // be percent-encoded.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    // An info object may come back even when discovery failed, possibly together with an error.
    // That is why the result is checked separately and both are released below.
    GstDiscovererInfo* info = gst_discoverer_discover_uri(discoverer, uri.constData(), &error);
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
        s.opened = true;
        GList* video = gst_discoverer_info_get_video_streams(info);
        GList* audio = gst_discoverer_info_get_audio_streams(info);
        s.video = static_cast<int>(g_list_length(video));
        s.audio = static_cast<int>(g_list_length(audio));
        // Each list holds a reference on its stream infos; this call drops those as well as the
        // list, which g_list_free alone would not do.
        gst_discoverer_stream_info_list_free(video);
        gst_discoverer_stream_info_list_free(audio);
    }
    if (info)
        g_object_unref(info);
    g_clear_error(&error);
    g_object_unref(discoverer);
    return s;
}

// A fatal failure in SetUp keeps the test body from running, so the tests can rely on a loaded
// library and an open card.
class DemoCard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The qualifier is needed: inside this class the plain name DemoCard means the fixture
        // itself.
        card = test::DemoCard();
        ASSERT_FALSE(card.isEmpty()) << "the card tool did not make the demo card";
        ASSERT_TRUE(kuv.Load(test::ProgramDir().toStdString()));
        ASSERT_EQ(kuv.Open(QFile::encodeName(card).constData()), 1);
    }

    QString card;
    KuvBinding kuv;
};

TEST_F(DemoCard, SaveWritesTheTickedVideosAndPhotoAndUnticksTheRows)
{
    QTemporaryDir out;
    const QString folder = out.path() + "/";
    const QStringList ticked = {"20161231_153212_E.avi", "20161231_153230_J.jpg",
                                "20161231_164500_P.avi"};
    bool ticks = true;
    QStringList opened, messages;
    SaveCommandHooks hooks;
    hooks.chooseFolder = [&](QWidget*) { return folder; };
    // The answer 1 is the one that must lead to openFolder, checked through opened below. The
    // other save tests answer 2 and set no openFolder hook.
    hooks.notify = [&](const QString& title, const QString& message, int, int) {
        messages << title + "|" + message;
        return 1;
    };
    hooks.openFolder = [&](const QString& f) { opened << f; };

    EXPECT_EQ(SaveTickedRecordings(
                  nullptr, kuv, ticked, [&] { ticks = false; }, hooks),
              1);
    EXPECT_FALSE(ticks);
    EXPECT_EQ(messages, QStringList{"변환 저장|" + CompletionMessage(folder)});
    EXPECT_EQ(opened, QStringList{folder});

    // Hidden files are listed too, so a temporary file left behind would fail the comparison.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    // The extra parentheses keep the preprocessor from splitting the braced list into several
    // macro arguments at its commas.
    EXPECT_EQ(files, (QStringList{"20161231_153212_E.avi", "20161231_153230_J.jpg",
                                  "20161231_164500_P.avi"}));
    // Two channels with sound; one channel without.
    const Streams event = Discover(folder + "20161231_153212_E.avi");
    EXPECT_TRUE(event.opened);
    EXPECT_EQ(event.video, 2);
    EXPECT_EQ(event.audio, 1);
    const Streams parked = Discover(folder + "20161231_164500_P.avi");
    EXPECT_TRUE(parked.opened);
    EXPECT_EQ(parked.video, 1);
    EXPECT_EQ(parked.audio, 0);
    QImage photo;
    EXPECT_TRUE(photo.load(folder + "20161231_153230_J.jpg", "JPEG"));
    EXPECT_FALSE(photo.isNull());
}

TEST_F(DemoCard, SaveSkipsNamesThatReachOutOfTheFolder)
{
    QTemporaryDir root;
    // The output folder lies one level below the temporary root, so a name starting with "../"
    // that was followed would leave its file in root, where the listing below shows it.
    const QString folder = root.path() + "/out/";
    QDir().mkpath(folder);
    SaveCommandHooks hooks;
    hooks.chooseFolder = [&](QWidget*) { return folder; };
    hooks.notify = [](const QString&, const QString&, int, int) { return 2; };
    const QStringList ticked = {"../20161231_153230_J.jpg", "../20161231_153212_E.avi",
                                "sub/20170101_091700_J.jpg"};
    // The command returns 1 although nothing is written, so the return value does not tell whether
    // files were saved; the listings do.
    EXPECT_EQ(SaveTickedRecordings(nullptr, kuv, ticked, {}, hooks), 1);
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"out"});
    // AllEntries counts folders too: creating "sub" without a file in it would also fail.
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// The job sets its output folder on a handle of its own: the window's handle still writes
// its playable copies where the window put them.
TEST_F(DemoCard, SaveLeavesTheWindowsHandleWritingWhereTheWindowSetIt)
{
    QTemporaryDir out, working;
    ASSERT_EQ(kuv.Set_Pcfolder(QFile::encodeName(working.path() + "/").constData()), 1);
    SaveCommandHooks hooks;
    hooks.chooseFolder = [&](QWidget*) { return out.path() + "/"; };
    hooks.notify = [](const QString&, const QString&, int, int) { return 2; };
    EXPECT_EQ(SaveTickedRecordings(nullptr, kuv, {"20161231_153212_E.avi"}, {}, hooks), 1);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"20161231_153212_E.avi"});

    std::vector<std::uint8_t> gsensor(KUV_TELEMETRY_BUFFER), gps(KUV_TELEMETRY_BUFFER);
    // A different recording from the saved one, so that each listing shows which handle wrote into
    // which folder.
    ASSERT_EQ(kuv.Make_Play_File("20161231_164500_P.avi", gsensor.data(), gps.data()), 1);
    EXPECT_EQ(QDir(working.path()).entryList(QDir::Files), QStringList{"20161231_164500_P.avi"});
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"20161231_153212_E.avi"});
}

TEST_F(DemoCard, SaveSaysHowManyRecordingsCouldNotBeWrittenAndLeavesNoPartOfThem)
{
    QTemporaryDir out;
    const QString folder = out.path() + "/";
    QStringList messages;
    SaveCommandHooks hooks;
    hooks.chooseFolder = [&](QWidget*) { return folder; };
    hooks.notify = [&](const QString&, const QString& message, int, int) {
        messages << message;
        return 2;
    };
    // Two rows whose recordings are gone from the card (pulled and changed meanwhile).
    const QStringList ticked = {"20161231_153212_E.avi", "20991231_235900_N.avi",
                                "20991231_235930_J.jpg"};
    EXPECT_EQ(SaveTickedRecordings(nullptr, kuv, ticked, {}, hooks), 1);
    // The 2 counts the failed rows, one video and one photo; the first ticked video is still
    // saved.
    EXPECT_EQ(messages, QStringList{CompletionMessage(folder, 2)});
    // value(0) gives an empty string when no message came, so the check fails instead of reading
    // past the list.
    EXPECT_TRUE(messages.value(0).endsWith("\n2개 파일을 저장하지 못했습니다."));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{"20161231_153212_E.avi"});
}

// The playing recording: its copy made as the playback control makes it, then played for
// a moment and paused, as Print finds it.
struct Playing {
    // Declared before the window and therefore destroyed after it: the player is gone before the
    // folder with its copy is removed.
    QTemporaryDir working;
    test::PlayerWindow window;

    // Returns true only once playback has passed 800 ms and both channels have stopped delivering
    // pictures. Each false return comes with a recorded failure, except when the pictures never
    // settle.
    bool Start(KuvBinding& kuv, const char* name)
    {
        std::vector<std::uint8_t> gsensor(KUV_TELEMETRY_BUFFER), gps(KUV_TELEMETRY_BUFFER);
        const QByteArray folder = QFile::encodeName(working.path() + "/");
        // The folder has to be set first, since the copy is written there; if setting it fails, no
        // copy is attempted.
        if (kuv.Set_Pcfolder(folder.constData()) != 1 ||
            kuv.Make_Play_File(name, gsensor.data(), gps.data()) != 1) {
            ADD_FAILURE() << "no playable copy of " << name;
            return false;
        }
        if (!window.OpenAndCue(working.path() + "/" + name) || !window.player->Play()) {
            ADD_FAILURE() << "the copy does not play";
            return false;
        }
        const bool moved = WaitFor([&] { return window.player->GetPositionMs() > 800; }, 30000);
        window.player->Pause();
        EXPECT_TRUE(moved) << window.player->GetPositionMs();
        // Paused: the pictures stop changing.
        return moved && WaitFor([&] {
                   // The inner WaitFor has a condition that never holds, so it serves as a 200 ms
                   // pause between two readings. If a count went from 24 to 25 meanwhile, the
                   // outer wait takes a new pair of readings.
                   const auto a = window.player->FramesDelivered(0);
                   const auto b = window.player->FramesDelivered(1);
                   WaitFor([] { return false; }, 200);
                   return a == window.player->FramesDelivered(0) &&
                          b == window.player->FramesDelivered(1);
               });
    }
};

// The sky of the demo pictures: blue in front, warm behind.
bool FrontSky(const QColor& c)
{
    // The margin keeps neutral colours out: in a black or grey picture red and blue are equal, so
    // neither FrontSky nor RearSky accepts it.
    return c.blue() > c.red() + 20;
}
bool RearSky(const QColor& c)
{
    return c.red() > c.blue() + 20;
}

TEST_F(DemoCard, PrintWritesTheReportWithBothChannelsAndPrintsItToPdf)
{
    Playing playing;
    ASSERT_TRUE(playing.Start(kuv, "20161231_153212_E.avi"));
    ASSERT_EQ(playing.window.player->GetVideoChannelCount(), 2);

    QTemporaryDir out;
    const QString folder = out.path() + "/";
    QString stampAtChooser;
    bool printed = false, printedOk = false, toPdf = false;
    ReportHooks hooks;
    hooks.chooseFolder = [&](QWidget*) {
        // Puts the chooser's stamp measurably later than one taken when the command began, which
        // the EXPECT_LT on the stamps depends on.
        QThread::msleep(5); // the user takes a moment
        stampAtChooser = SnapshotStamp();
        return folder;
    };
    QPointer<ReportPrinter> printer;
    hooks.print = [&](const QString& report, const QString& pdf) {
        // The QPointer turns null when the printer is destroyed. The wait below needs that as well
        // as the signal, so the printer cannot call back into this test's locals after they are
        // gone.
        printer = ReportPrinter::Start(report, pdf);
        QObject::connect(printer, &ReportPrinter::finished, [&](bool ok, bool pdfTarget) {
            printed = true;
            printedOk = ok;
            toPdf = pdfTarget;
        });
    };
    ReportValues values;
    values.fileName = "20161231_153212_E.avi";
    values.hasFix = true;
    values.speed = 48.7;
    values.latitude = 37.5665;
    values.longitude = 126.978;
    const ReportFiles files = PrintReport(*playing.window.player, values, nullptr, hooks);

    // The stamp is the command's moment, before the folder was chosen.
    ASSERT_FALSE(files.stamp.isEmpty());
    EXPECT_LT(files.stamp, stampAtChooser);
    EXPECT_EQ(files.report, folder + files.stamp + ".html");
    EXPECT_EQ(files.pictureA, folder + files.stamp + "_A.bmp");
    EXPECT_EQ(files.pictureB, folder + files.stamp + "_B.bmp");
    QFile report(files.report);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    // Set only after PrintReport has run: the command was not told of the second channel, yet its
    // report must match the two-channel text.
    values.twoChannels = true;
    EXPECT_EQ(report.readAll(), ReportText(values, files.stamp));

    const QImage a(files.pictureA, "BMP"), b(files.pictureB, "BMP");
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    // Samples the sky near the left edge, above the middle: in a picture of 640 by 480 this is the
    // pixel at (80, 144).
    const QColor skyA = a.pixelColor(a.width() / 8, a.height() * 3 / 10);
    const QColor skyB = b.pixelColor(b.width() / 8, b.height() * 3 / 10);
    EXPECT_TRUE(FrontSky(skyA)) << skyA.name().toStdString();
    EXPECT_TRUE(RearSky(skyB)) << skyB.name().toStdString();

    // The printer goes by itself once it has finished.
    ASSERT_TRUE(
        WaitFor([&] { return printed && printer.isNull(); }, ReportPrinter::kGiveUpMs + 5000));
    EXPECT_TRUE(printedOk);
    EXPECT_TRUE(toPdf) << "no printer is set up here";
    QFile pdf(files.pdf);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_GT(pdf.size(), 10000);
    // The output folder is deleted with the test; this variable names a folder that keeps a copy
    // of the files. QFile::copy does not replace a file that already has the name.
    if (qEnvironmentVariableIsSet("TOVRA_KEEP_REPORT")) {
        const QString keep = qEnvironmentVariable("TOVRA_KEEP_REPORT");
        QDir().mkpath(keep);
        for (const QString& f : QDir(folder).entryList(QDir::Files))
            QFile::copy(folder + f, keep + "/" + f);
    }
}

// The PDF is written like every other file of the viewer: a link planted under its name is
// neither written through nor replaced.
TEST(ReportPdf, ANameTakenByALinkIsNotWrittenThrough)
{
    QTemporaryDir out;
    const QString report = out.path() + "/r.html", pdf = out.path() + "/r.pdf";
    const QString victim = out.path() + "/victim";
    // Each file closes at the end of its turn, so the report's text is on disk before the printer
    // starts.
    for (const auto& [path, text] : {std::pair{report, "<p>report</p>"}, {victim, "keep me"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    ASSERT_TRUE(QFile::link(victim, pdf));
    // printedOk starts as true, so the later EXPECT_FALSE passes only if the signal really
    // reported a failure.
    bool printed = false, printedOk = true, toPdf = false;
    // The signal is connected after Start returns, so this relies on the printer not finishing
    // within Start.
    QPointer<ReportPrinter> printer = ReportPrinter::Start(report, pdf);
    QObject::connect(printer, &ReportPrinter::finished, [&](bool ok, bool pdfTarget) {
        printed = true;
        printedOk = ok;
        toPdf = pdfTarget;
    });
    ASSERT_TRUE(
        WaitFor([&] { return printed && printer.isNull(); }, ReportPrinter::kGiveUpMs + 5000));
    // The checks that follow mean something only if the job went to the PDF; on a real printer the
    // link would never be touched.
    ASSERT_TRUE(toPdf) << "no printer is set up here";
    EXPECT_FALSE(printedOk);
    EXPECT_TRUE(QFileInfo(pdf).isSymLink());
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}

TEST_F(DemoCard, PrintOfAOneChannelRecordingWritesOnlyTheFirstPicture)
{
    Playing playing;
    ASSERT_TRUE(playing.Start(kuv, "20161231_164500_P.avi"));
    QTemporaryDir out;
    const QString folder = out.path() + "/";
    ReportHooks hooks;
    hooks.chooseFolder = [&](QWidget*) { return folder; };
    // Printing does nothing here, so no PDF joins the two files listed below.
    hooks.print = [](const QString&, const QString&) {};
    const ReportFiles files = PrintReport(*playing.window.player, ReportValues{}, nullptr, hooks);
    QStringList written = QDir(folder).entryList(QDir::Files);
    written.sort();
    EXPECT_EQ(written, (QStringList{files.stamp + ".html", files.stamp + "_A.bmp"}));
    EXPECT_TRUE(files.pictureB.isEmpty());
    QFile report(files.report);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    EXPECT_TRUE(text.contains("height: 630px"));
    EXPECT_FALSE(text.contains("ch.2"));
    EXPECT_TRUE(text.contains("GPS speed :  0 km/s, Lat : 0.000000, Lng : 0.000000 "));

    // Cancelling the chooser writes nothing.
    hooks.chooseFolder = [](QWidget*) { return QString(); };
    // An empty folder name stands for a cancelled dialog.
    const ReportFiles none = PrintReport(*playing.window.player, ReportValues{}, nullptr, hooks);
    EXPECT_TRUE(none.report.isEmpty());
    // The two files are the page and picture of the first print; a third would mean the cancelled
    // one wrote something.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

} // namespace
} // namespace tovra
