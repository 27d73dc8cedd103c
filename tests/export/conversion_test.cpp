/*
 * Exercises saving recordings from the inside out: the route of a single name, the loop over a
 * job's names, the writing of one file, then the progress window and the command that runs it. No
 * test binds a library, so conversions end in a skip or a counted failure, and the results are
 * read from the job's progress values. The window tests swap the convert function for one that
 * halts at each file, which lets the test thread look at the bars while the worker stands still.
 * Message boxes and folder opening go through hooks that record their arguments, so no test waits
 * for a person.
 */
#include "export/formprogress.h"
#include "export/savecommand.h"
#include "skin/tpstatic.h"
#include "support/waitfor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <ostream>
#include <vector>

// GoogleTest finds this by argument-dependent lookup, so it has to stand in QString's own
// namespace, the global one. With it a failed comparison shows readable text, which matters for
// the Korean messages.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tovra
{
namespace
{

using test::WaitFor;

// ---- Routing: which kind of file a name becomes, and which names are not touched.

struct RouteCase {
    const char* name;
    ConversionKind kind;
    ConversionStatus status; // None: skipped
};

class Routing : public ::testing::TestWithParam<RouteCase>
{
};

// A name that is refused must leave the label reading as None, so the one label value is enough to
// tell both that a name was skipped and which kind was chosen for the others.
TEST_P(Routing, FollowsTheNameAndTheKind)
{
    const RouteCase& c = GetParam();
    ConversionJob job; // no library: only the route shows
    job.kind = c.kind;
    // Not meant to exist, so a route that went as far as writing would find no place for its file.
    job.folder = "/nonexistent-output/";
    job.progress.current = 0;
    ConvertOne(job, QString::fromUtf8(c.name));
    EXPECT_EQ(LabelStatus(job.progress.label.load()), c.status);
}

// The job's kind decides only for names that are not photos. "x_jpg.avi" counts as a photo in
// spite of its ending, while "_J.JPG" does not, so the match is case-sensitive and not on the
// extension. The long digit name has 44 plain characters against 21 in a usual name, so only its
// length sets it apart.
INSTANTIATE_TEST_SUITE_P(
    Names, Routing,
    ::testing::Values(
        RouteCase{"20161231_153000_N.avi", ConversionKind::ToAvi, ConversionStatus::Avi},
        RouteCase{"20161231_153000_N.avi", ConversionKind::ToKuv, ConversionStatus::Kuv},
        RouteCase{"20161231_153230_J.jpg", ConversionKind::ToAvi, ConversionStatus::Jpg},
        RouteCase{"20161231_153230_J.jpg", ConversionKind::ToKuv, ConversionStatus::Jpg},
        RouteCase{"x_jpg.avi", ConversionKind::ToAvi, ConversionStatus::Jpg},
        RouteCase{"20161231_153230_J.JPG", ConversionKind::ToAvi, ConversionStatus::Avi},
        // Names that would reach outside the folder are skipped.
        RouteCase{"../20161231_153230_J.jpg", ConversionKind::ToAvi, ConversionStatus::None},
        RouteCase{"sub/x.avi", ConversionKind::ToAvi, ConversionStatus::None},
        RouteCase{"..", ConversionKind::ToAvi, ConversionStatus::None},
        RouteCase{"a\\b.jpg", ConversionKind::ToAvi, ConversionStatus::None},
        RouteCase{"a\nb.avi", ConversionKind::ToAvi, ConversionStatus::None},
        RouteCase{"0123456789012345678901234567890123456789.avi", ConversionKind::ToAvi,
                  ConversionStatus::None},
        RouteCase{"", ConversionKind::ToAvi, ConversionStatus::None}));

TEST(StatusText, NamesTheFileAndTheTarget)
{
    EXPECT_EQ(StatusText(ConversionStatus::Avi, "a.avi"), "a.avi 파일 AVI 변환중입니다.");
    EXPECT_EQ(StatusText(ConversionStatus::Kuv, "a.avi"), "a.avi 파일 KUV 변환중입니다.");
    EXPECT_EQ(StatusText(ConversionStatus::Jpg, "b.jpg"), "b.jpg 파일 JPG 변환중입니다.");
    EXPECT_EQ(StatusText(ConversionStatus::None, "b.jpg"), "");
}

// The cut counts characters, not bytes. "/home/user/Desktop/" has 19, so its last slash goes; the
// Korean path has 13 characters but 21 bytes in UTF-8 and stays whole. The two dots follow in
// either case, even after "/".
TEST(CompletionMessage, ShowsAtMostEighteenCharactersOfTheFolder)
{
    const QString head = "변환저장이 완료 되었습니다.\n저장된 폴더는 ";
    const QString tail = " 입니다.\n저장된 폴더를 여시겠습니까?";
    const std::pair<QString, QString> cases[] = {
        {"/", "/.."},
        {"/tmp/out/", "/tmp/out/.."},
        {"/home/user/Desktop/", "/home/user/Desktop.."},
        {"/home/user/Desktop/dashcam/2017/", "/home/user/Desktop.."},
        {"/media/카드/저장/", "/media/카드/저장/.."},
    };
    for (const auto& [folder, shown] : cases)
        EXPECT_EQ(CompletionMessage(folder), head + shown + tail) << folder.toStdString();
}

// ---- The worker's loop.

struct Seen {
    // The two bar values as they stand at the moment one file is being converted.
    int overall, cycle;
};

// The lambda fills a local vector by reference, so this relies on ConversionThread returning only
// after its last convert call.
std::vector<Seen> RunLoop(ConversionJob& job)
{
    std::vector<Seen> seen;
    ConversionThread(job, [&](ConversionJob& j, const QString&) {
        seen.push_back({j.progress.overall.load(), j.progress.cycle.load()});
    });
    return seen;
}

// While file i is converted, overall holds i, the number of files already finished, and cycle
// holds (i + 1) % 3. Four files give the pairs 0/1, 1/2, 2/0 and 3/1; afterwards overall is 4 and
// cycle is 3, a full bar that the remainder alone could never reach.
TEST(ConversionLoop, StepsTheCycleBarPerFileAndEndsFull)
{
    struct Case {
        int files;
        std::vector<int> cycles;
    };
    for (const Case& c : {Case{1, {1}}, Case{4, {1, 2, 0, 1}}, Case{7, {1, 2, 0, 1, 2, 0, 1}}}) {
        ConversionJob job;
        // Has to be set before the loop starts; with it false the loop converts nothing, as the
        // next test shows.
        job.running = true;
        for (int i = 0; i < c.files; ++i)
            job.names << QString("f%1.avi").arg(i);
        const std::vector<Seen> seen = RunLoop(job);
        // Must be an ASSERT, because the loop below indexes seen by file number.
        ASSERT_EQ(seen.size(), c.cycles.size());
        for (int i = 0; i < c.files; ++i) {
            EXPECT_EQ(seen[i].overall, i);
            EXPECT_EQ(seen[i].cycle, c.cycles[i]);
        }
        EXPECT_EQ(job.progress.overallRange.load(), c.files);
        EXPECT_EQ(job.progress.overall.load(), c.files);
        EXPECT_EQ(job.progress.cycleRange.load(), 3);
        EXPECT_EQ(job.progress.cycle.load(), 3);
        EXPECT_TRUE(job.progress.done.load());
    }
}

// Both ways of having no work still set done, so whoever waits for that flag is not left waiting.
TEST(ConversionLoop, EndsAtOnceWithNothingToDoOrNotStarted)
{
    ConversionJob empty;
    empty.running = true;
    EXPECT_TRUE(RunLoop(empty).empty());
    EXPECT_TRUE(empty.progress.done.load());
    EXPECT_EQ(empty.progress.overallRange.load(), 0);

    ConversionJob notRunning;
    notRunning.names << "a.avi";
    EXPECT_TRUE(RunLoop(notRunning).empty());
    EXPECT_TRUE(notRunning.progress.done.load());
}

// ---- Files written whole.

TEST(WriteFileWhole, ReplacesAFileWholeOrLeavesEverythingAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/photo.jpg";
    const QByteArray a(300000, 'a');
    ASSERT_TRUE(WriteFileWhole(path, a.constData(), a.size()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), a);
    f.close();

    // A folder in the way: nothing written, nothing left over.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.jpg"));
    // A file cannot take the place of a folder, and the next call names a parent folder that does
    // not exist. Both must report false.
    EXPECT_FALSE(WriteFileWhole(dir.path() + "/taken.jpg", a.constData(), a.size()));
    EXPECT_FALSE(WriteFileWhole(dir.path() + "/missing/x.jpg", a.constData(), a.size()));
    // Hidden entries are listed too, so a temporary file with a leading dot would show up. The
    // default order is by name, which makes the comparison with a fixed list valid.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"photo.jpg", "taken.jpg"}));
}

// An empty photo must count as failed and never reach the disk. The first name has an old file
// that would be overwritten; the second has none, so the final listing proves that no empty file
// was created for it.
TEST(ConvertOne, APhotoTheLibraryCannotHandOutLeavesAnOldFileAlone)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/20161231_153230_J.jpg";
    {
        // The inner scope closes the file, which flushes its bytes before ConvertOne runs and the
        // content is read back.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the photo saved last week");
    }
    ConversionJob job; // no library: the photo comes back empty
    job.folder = dir.path() + "/";
    ConvertOne(job, "20161231_153230_J.jpg");
    ConvertOne(job, "20170101_091700_J.jpg");
    EXPECT_EQ(job.progress.failed.load(), 2);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the photo saved last week");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"20161231_153230_J.jpg"});
}

// ---- The progress window.

// A conversion that waits at each file until the test lets it go on.
struct Gate {
    // How many files may finish. File number index waits while index >= allowed, so 0 holds the
    // first file and 1 lets it go but holds the second. Both counters are atomic because the
    // worker and the test thread share them.
    std::atomic<int> allowed{0};
    std::atomic<int> entered{0};
    ConvertFunction Function()
    {
        // Captures this, so the gate must stay in place for as long as the worker may call the
        // function.
        return [this](ConversionJob& job, const QString& name) {
            ConvertOne(job, name); // no library: shows the status, writes nothing
            // Counted only after ConvertOne, so once the test sees entered == i + 1 the status of
            // file i has already been set.
            const int index = entered++;
            while (index >= allowed.load())
                QThread::msleep(1);
        };
    }
};

// The arguments of one message box call, kept so a test can check them after the box would have
// closed.
struct NotifyCall {
    QString title, message;
    int withCancel, format;
};

// The member order matters: dialog is declared last and so destroyed first, while the gate, the
// notes and the answer its hooks refer to are still alive.
struct ProgressWindow {
    Gate gate;
    std::vector<NotifyCall> notes;
    QStringList opened;
    // What the box reports back, 1 for OK and 2 for Cancel. The hook reads it when called, so a
    // test can still change it after construction.
    int answer = 1;
    CFormProgress dialog{nullptr, "/home/user/Desktop/dashcam/", ConversionKind::ToAvi};

    explicit ProgressWindow(const QStringList& names)
    {
        // Names and hooks go in before OnInitDialog and show, since the job may be under way from
        // then on.
        dialog.Names() << names;
        dialog.SetConvertFunction(gate.Function());
        dialog.SetNotify([this](const QString& t, const QString& m, int c, int f) {
            notes.push_back({t, m, c, f});
            return answer;
        });
        dialog.SetOpenFolder([this](const QString& folder) { opened << folder; });
        dialog.OnInitDialog();
        dialog.show();
    }
    // Lets go of any file still held, with a limit far above the length of any list used here. A
    // test may end with the worker inside the gate, and it would otherwise loop there while the
    // members are torn down.
    ~ProgressWindow() { gate.allowed = 1 << 20; }
    int Cycle() const { return dialog.CycleBar()->value(); }
};

TEST(ProgressWindow, ShowsEachFileAndTheCycleBarThenEndsFull)
{
    struct Case {
        QStringList names;
        std::vector<int> cycles;
    };
    const Case cases[] = {
        {{"20161231_153000_N.avi"}, {1}},
        {{"20161231_153000_N.avi", "x_jpg.avi", "20161231_153230_J.jpg", "20170101_091600_N.avi"},
         {1, 2, 0, 1}},
    };
    for (const Case& c : cases) {
        ProgressWindow w(c.names);
        const QProgressBar* overall = w.dialog.OverallBar();
        for (int i = 0; i < c.names.size(); ++i) {
            // The worker enters the gate before the widgets have caught up, so the count, the bar
            // and the label are awaited together. Checking the widgets right after the count would
            // be a race.
            ASSERT_TRUE(WaitFor([&] {
                return w.gate.entered == i + 1 && w.Cycle() == c.cycles[i] &&
                       w.dialog.StatusLabel()->text().startsWith(c.names[i] + " 파일 ");
            })) << "file "
                << i << " cycle " << w.Cycle();
            EXPECT_EQ(w.dialog.CycleBar()->maximum(), 3);
            EXPECT_EQ(overall->maximum(), c.names.size());
            EXPECT_EQ(overall->value(), i);
            // Releases file i only; the next one stops at the gate, so the bars hold still for the
            // next round of checks.
            w.gate.allowed = i + 1;
        }
        EXPECT_EQ(w.dialog.StatusLabel()->text(),
                  StatusText(IsPhotoName(c.names.back().toStdString()) ? ConversionStatus::Jpg
                                                                       : ConversionStatus::Avi,
                             c.names.back()));
        ASSERT_TRUE(WaitFor([&] { return !w.notes.empty(); }));
        EXPECT_EQ(w.Cycle(), 3);
        EXPECT_EQ(overall->value(), c.names.size());
        // isHidden is true only for a widget hidden itself, not for one whose parent is hidden.
        // That keeps the two bars distinguishable even when the window has gone.
        EXPECT_TRUE(overall->isHidden());
        EXPECT_FALSE(w.dialog.CycleBar()->isHidden());
    }
}

TEST(ProgressWindow, CannotBeClosedWhileTheJobRuns)
{
    ProgressWindow w({"a.avi", "b.avi"});
    // The gate is still at 0, so the job cannot end during the attempts below.
    ASSERT_TRUE(WaitFor([&] { return w.gate.entered == 1; }));
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(&w.dialog, key);
    // close() returns false when the window ignores the close event; reject() is tried directly as
    // well, since Escape is only one way to it.
    EXPECT_FALSE(w.dialog.close());
    w.dialog.reject();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.dialog.isVisible());
    EXPECT_EQ(w.dialog.result(), 0);
    EXPECT_TRUE(w.notes.empty());
}

TEST(ProgressWindow, EndsWithTheCompletionBoxAndOpensTheFolderOnOk)
{
    for (int answer : {1, 2}) {
        ProgressWindow w({"a.avi"});
        w.answer = answer;
        EXPECT_EQ(w.dialog.CompletionTimer().objectName(), "0");
        EXPECT_EQ(w.dialog.CompletionTimer().interval(), 1000);
        // The timer already runs while the first file is held, so it does not wait for the job's
        // end to be started.
        EXPECT_TRUE(w.dialog.CompletionTimer().isActive());
        w.gate.allowed = 1;
        ASSERT_TRUE(WaitFor([&] { return w.dialog.isHidden(); }));
        ASSERT_EQ(w.notes.size(), 1u);
        EXPECT_EQ(w.notes[0].title, "변환 저장");
        // Without a library nothing was written, and the box says so.
        EXPECT_EQ(w.notes[0].message, CompletionMessage("/home/user/Desktop/dashcam/", 1));
        EXPECT_EQ(w.notes[0].withCancel, 1);
        EXPECT_EQ(w.notes[0].format, 0);
        // Only answer 1 opens the folder, yet the window's result below is 1 for either answer.
        EXPECT_EQ(w.opened,
                  answer == 1 ? QStringList{"/home/user/Desktop/dashcam/"} : QStringList{});
        EXPECT_EQ(w.dialog.result(), 1);
    }
}

TEST(ProgressWindow, IsPaintedInItsSolidColourUnderTheLabel)
{
    ProgressWindow w({"20161231_153000_N.avi"});
    EXPECT_EQ(w.dialog.size(), QSize(CFormProgress::kWidth, CFormProgress::kHeight));
    EXPECT_EQ(w.dialog.StatusLabel()->geometry(), QRect(30, 25, 400, 20));
    EXPECT_EQ(w.dialog.CycleBar()->geometry(), QRect(25, 55, 430, 15));
    // Without text in the label there would be no dark pixels to find, so the grab has to wait for
    // the first status.
    ASSERT_TRUE(WaitFor([&] { return !w.dialog.StatusLabel()->text().isEmpty(); }));
    const QImage shot = w.dialog.grab().toImage();
    EXPECT_EQ(shot.pixelColor(3, 3), CFormProgress::kBackground);
    EXPECT_EQ(shot.pixelColor(470, 100), CFormProgress::kBackground);
    // The label's text is black over the same colour, nowhere a box of another colour.
    bool text = false;
    // Covers exactly the label's rectangle, x 30 to 429 and y 25 to 44.
    for (int x = 30; x < 430; ++x)
        for (int y = 25; y < 45; ++y) {
            const QColor c = shot.pixelColor(x, y);
            text |= c.lightness() < 60;
            // Smoothed edges mix black with the background, which darkens the channels but keeps
            // their order. Any other pixel must have red >= green >= blue, so a grey box would
            // pass but a bluish one would not.
            ASSERT_TRUE(c == CFormProgress::kBackground ||
                        (c.red() >= c.green() && c.green() >= c.blue()))
                << x << "," << y;
        }
    EXPECT_TRUE(text);
    // Showing and grabbing both paint the window, but the background is built once and reused.
    EXPECT_EQ(w.dialog.Background().BuildCount(), 1);
}

// ---- The command around the window.

TEST(SaveCommand, RefusesWithNothingTickedOrTheChooserCancelled)
{
    KuvBinding none;
    struct Case {
        QStringList ticked;
        QString chosen;
        const char* title;
        const char* message;
        int choosers;
    };
    // With nothing ticked the chooser must not appear at all, hence 0; an empty answer from it
    // means cancelled, after it was shown once.
    const Case cases[] = {{{}, "/tmp/", kNoTickTitle, kNoTickMessage, 0},
                          {{"a.avi"}, "", kCancelledTitle, kCancelledMessage, 1}};
    for (const Case& c : cases) {
        std::vector<NotifyCall> notes;
        int choosers = 0, unticks = 0;
        SaveCommandHooks hooks;
        hooks.notify = [&](const QString& t, const QString& m, int w, int f) {
            notes.push_back({t, m, w, f});
            return 1;
        };
        hooks.chooseFolder = [&](QWidget*) {
            ++choosers;
            return c.chosen;
        };
        EXPECT_EQ(SaveTickedRecordings(
                      nullptr, none, c.ticked, [&] { ++unticks; }, hooks),
                  0);
        EXPECT_EQ(choosers, c.choosers);
        // A refusal leaves the ticks alone, so the user can try again with the same choice.
        EXPECT_EQ(unticks, 0);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(notes[0].message, QString::fromUtf8(c.message));
        EXPECT_EQ(notes[0].withCancel, 0);
        EXPECT_EQ(notes[0].format, 0);
    }
    // The loop compares against the constants themselves and would accept any wording; these two
    // checks pin the text, its spaces and line breaks included.
    EXPECT_EQ(QString::fromUtf8(kNoTickMessage),
              "       선택한 파일이 없습니다. \r\n   목록에서 파일을 선택해주세요.");
    EXPECT_EQ(QString::fromUtf8(kCancelledMessage),
              "     파일복사에 실패 했습니다. \r\n          다시 시도 해주세요.");
}

TEST(SaveCommand, RunsToTheEndWithoutALibraryAndUnticksEveryRow)
{
    QTemporaryDir dir;
    KuvBinding none;
    std::vector<NotifyCall> notes;
    int unticks = 0;
    QStringList converted;
    SaveCommandHooks hooks;
    hooks.notify = [&](const QString& t, const QString& m, int w, int f) {
        notes.push_back({t, m, w, f});
        return 2;
    };
    hooks.chooseFolder = [&](QWidget*) { return dir.path() + "/"; };
    hooks.openFolder = [](const QString&) { ADD_FAILURE() << "the user said Cancel"; };
    // Notes each name, then does the real work, so the order of conversion can be compared with
    // the order of the ticks. The list is read only after the command has returned.
    hooks.convert = [&](ConversionJob& job, const QString& name) {
        converted << name;
        ConvertOne(job, name);
    };
    const QStringList ticked = {"20161231_153000_N.avi", "20161231_153230_J.jpg"};
    // Returns 1 although both files failed: the value tells that the job ran, not that anything
    // was saved.
    EXPECT_EQ(SaveTickedRecordings(
                  nullptr, none, ticked, [&] { ++unticks; }, hooks),
              1);
    EXPECT_EQ(converted, ticked);
    // The callback is called once for the whole list, not once per file.
    EXPECT_EQ(unticks, 1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title, "변환 저장");
    EXPECT_EQ(notes[0].message, CompletionMessage(dir.path() + "/") +
                                    QString::fromUtf8("\n2개 파일을 저장하지 못했습니다."));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(ChooseFolder, StartsAtTheDesktopOrHomeAndEndsTheAnswerWithASlash)
{
    QTemporaryDir home;
    QDir(home.path()).mkpath("chosen");
    struct Case {
        bool desktop;
        bool accept;
    };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        // The three rounds share one home folder, so a Desktop left by the round before has to go
        // first.
        QDir(home.path() + "/Desktop").removeRecursively();
        if (c.desktop)
            QDir(home.path()).mkpath("Desktop");
        // On Linux Qt finds the desktop folder through HOME and the user-dirs file under
        // XDG_CONFIG_HOME. Pointing both into the temporary folder keeps the machine's own
        // settings out of the result.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        const QString start = home.path() + (c.desktop ? "/Desktop" : "");
        EXPECT_EQ(ChooserStartFolder(), start);
        QString title, shownAt;
        // Queued beforehand because ChooseFolder blocks until the dialog closes; this runs inside
        // the dialog's own event loop and answers in the user's place.
        QTimer::singleShot(0, [&] {
            WaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            title = chooser->windowTitle();
            shownAt = chooser->directory().absolutePath();
            if (!c.accept) {
                chooser->reject();
                return;
            }
            chooser->setDirectory(home.path() + "/chosen");
            // QFileDialog declares accept() protected, so it is called by name through the
            // meta-object system.
            QMetaObject::invokeMethod(chooser, "accept");
        });
        const QString answer = ChooseFolder(nullptr);
        EXPECT_EQ(title, "디렉터리 선택");
        EXPECT_EQ(shownAt, start);
        // Accepting turns ".../chosen" into ".../chosen/", while cancelling gives an empty string,
        // which is what the save command takes as cancelled.
        EXPECT_EQ(answer, c.accept ? home.path() + "/chosen/" : QString());
    }
}

} // namespace
} // namespace tovra
