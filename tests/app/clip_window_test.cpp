// The clip marks and the clip window through the real window on a card of numbered pictures:
// I and O marks across two recordings, drawn over the slider and in the file rows, the
// window's stretch texts, exports through the window's own path (as recorded and stamped)
// read back by ffprobe, a cancelled or failed export that leaves nothing and says why in the
// window's language, and a saved clip that says what it left out.
#include "app/clipdialog.h"
#include "app/clipprogress.h"
#include "app/cliptools.h"
#include "app/controltable.h"
#include "app/dunixdlg.h"
#include "app/reviewtools.h"
#include "catalogue/skinlistctrl.h"
#include "playback/mediaplayer.h"
#include "skin/bitmapslider.h"
#include "support/clipcard.h"
#include "support/clipcardwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

class ClipWindow : public test::ClipCardWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartWindow());
        dlg->OpenCardFolder(QString::fromStdString(clipCard->folder));
        ASSERT_GT(dlg->lists().FileCount(), 0);
    }
    void TearDown() override { dlg.reset(); }

    bool Open(const QString& name)
    {
        for (int r = 0; r < dlg->lists().FileCount(); ++r)
            if (dlg->lists().FileText(r, 3) == name) {
                dlg->OnFileDoubleClicked(r);
                WaitOpen();
                return dlg->playState() != 0 && dlg->fileName() == name;
            }
        return false;
    }
    // Opens a recording paused at a moment.
    bool OpenAt(const QString& name, int ms)
    {
        if (!Open(name))
            return false;
        dlg->player().SeekMs(ms);
        return WaitFor([&] { return std::abs(int64_t(dlg->player().GetPositionMs()) - ms) < 300; });
    }
    void PressKey(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg->windowHandle(), &press);
        QCoreApplication::sendEvent(dlg->windowHandle(), &release);
    }
    ClipTools& clips() { return dlg->review().clips(); }
    // The camera time of a name and a position.
    static int64_t At(const char* name, int64_t ms) { return *clip::ParseMoment(name) + ms; }
    QTemporaryDir out;
};

bool HasColour(const QImage& image, QRect area, QColor colour)
{
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

// The text of ffprobe's reading of a file's length in seconds; 0 when it does not read.
double ProbedSeconds(const QString& path)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                            "default=nw=1:nk=1", path});
    probe.waitForFinished(30000);
    return probe.exitCode() == 0 ? probe.readAllStandardOutput().trimmed().toDouble() : 0;
}

QString CreationTime(const QString& path)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "format_tags=creation_time", "-of",
                            "default=nw=1:nk=1", path});
    probe.waitForFinished(30000);
    return QString::fromUtf8(probe.readAllStandardOutput().trimmed());
}

TEST_F(ClipWindow, IAndOMarkTwoRecordingsAndShowOverTheSliderAndInTheRows)
{
    const char* first = test::kClipNames[0];
    const char* second = test::kClipNames[1];
    ASSERT_TRUE(OpenAt(first, 1000));
    PressKey(Qt::Key_I);
    ASSERT_TRUE(clips().in());
    EXPECT_EQ(clips().in()->name, first);
    EXPECT_EQ(clips().in()->cameraMs, At(first, clips().in()->atMs));
    EXPECT_NEAR(double(clips().in()->atMs), 1000, 300);
    EXPECT_FALSE(clips().out());

    ASSERT_TRUE(OpenAt(second, 2000));
    PressKey(Qt::Key_O);
    ASSERT_TRUE(clips().out());
    EXPECT_EQ(clips().out()->name, second);
    EXPECT_NEAR(double(clips().out()->atMs), 2000, 300);

    // Over this recording's slider: the end mark where the position is, no start mark.
    auto* slider = static_cast<CBitmapSlider*>(dlg->control(IDC_SLIDER_POSITION));
    ASSERT_NE(slider, nullptr);
    QCoreApplication::processEvents();
    QImage picture = slider->grab().toImage();
    const int x = slider->Metrics().PosToPixel(int(clips().out()->atMs));
    EXPECT_TRUE(HasColour(picture, QRect(x - 1, 0, 3, picture.height()), kClipOutColour));
    EXPECT_FALSE(HasColour(picture, picture.rect(), kClipInColour));

    // Back in the first recording the start mark shows instead.
    ASSERT_TRUE(OpenAt(first, 0));
    QCoreApplication::processEvents();
    picture = slider->grab().toImage();
    const int xi = slider->Metrics().PosToPixel(int(clips().in()->atMs));
    EXPECT_TRUE(HasColour(picture, QRect(xi - 1, 0, 3, picture.height()), kClipInColour));
    EXPECT_FALSE(HasColour(picture, picture.rect(), kClipOutColour));

    // The rows of the two recordings carry their signs, the third none.
    auto* list = dlg->findChild<CSkinListCtrl*>(QString::number(IDC_FILE_LIST));
    ASSERT_NE(list, nullptr);
    const QImage rows = list->grab().toImage();
    const int top = list->viewport()->geometry().top();
    for (int r = 0; r < dlg->lists().FileCount(); ++r) {
        const QString name = dlg->lists().FileText(r, 3);
        const QRect row = list->visualRect(list->model()->index(r, 0)).translated(0, top);
        const QRect band(0, row.top(), rows.width(), row.height());
        EXPECT_EQ(HasColour(rows, band, kClipInColour), name == first) << name.toStdString();
        EXPECT_EQ(HasColour(rows, band, kClipOutColour), name == second) << name.toStdString();
    }

    // With nothing playing, I leaves the mark as it was.
    const int64_t kept = clips().in()->cameraMs;
    dlg->OnStop();
    PressKey(Qt::Key_I);
    ASSERT_TRUE(clips().in());
    EXPECT_EQ(clips().in()->cameraMs, kept);

    // A new I moves the start; the menu's entry clears both.
    ASSERT_TRUE(OpenAt(first, 2500));
    PressKey(Qt::Key_I);
    EXPECT_NEAR(double(clips().in()->atMs), 2500, 300);
    PressKey(Qt::Key_E);
    ASSERT_NE(clips().window(), nullptr);
    EXPECT_EQ(clips().window()->windowTitle(), "클립 저장");
    EXPECT_EQ(clips().window()->texts().recordings, "2");
    clips().ClearMarks();
    EXPECT_FALSE(clips().in());
    EXPECT_FALSE(clips().out());
    notices.clear();
    PressKey(Qt::Key_E);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith("클립 저장|")) << notices[0].toStdString();
}

TEST_F(ClipWindow, TheWindowShowsTheStretch)
{
    struct Case {
        int64_t from, to;
        ClipStretchTexts texts;
        bool canSave;
    };
    const Case cases[] = {
        {At(test::kClipNames[0], 1000),
         At(test::kClipNames[1], 2000),
         {"2016-12-31 15:30:01", "2016-12-31 15:30:06", "0:05", "2"},
         true},
        // Across the gap: its seconds are skipped.
        {At(test::kClipNames[0], 2000),
         At(test::kClipNames[2], 2000),
         {"2016-12-31 15:30:02", "2016-12-31 15:30:12", "0:08", "3"},
         true},
        {At(test::kClipNames[2], 60000), At(test::kClipNames[2], 120000), {}, false},
    };
    for (const Case& c : cases) {
        ClipDialog* window = clips().Open(c.from, c.to);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->texts().from, c.texts.from);
        EXPECT_EQ(window->texts().to, c.texts.to);
        EXPECT_EQ(window->texts().length, c.texts.length);
        EXPECT_EQ(window->texts().recordings, c.texts.recordings);
        EXPECT_EQ(window->SaveButton()->isEnabled(), c.canSave);
    }
    // The hour's and the day's menus take every recording of the card.
    ClipDialog* hour = clips().OpenHour(dlg->selectedDateRow(), dlg->selectedHourRow());
    ASSERT_NE(hour, nullptr);
    EXPECT_EQ(hour->texts().recordings, "3");
    EXPECT_EQ(hour->texts().length, "0:12");
    ClipDialog* whole = clips().OpenRecording(test::kClipNames[1]);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->texts().from, "2016-12-31 15:30:04");
    EXPECT_EQ(whole->texts().recordings, "1");
    // The file chooser starts in the videos folder, in the home folder while there is none
    // (never in the program's working folder).
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    EXPECT_EQ(QFileInfo(whole->SuggestedPath()).absolutePath(), home.path());
    ASSERT_TRUE(QDir().mkpath(videos));
    EXPECT_EQ(QFileInfo(whole->SuggestedPath()).absolutePath(), videos);
    EXPECT_EQ(QFileInfo(whole->SuggestedPath()).fileName(), "clip_20161231_153004.mp4");
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST_F(ClipWindow, SavesThroughTheWindowAndACancelLeavesNothing)
{
    struct Case {
        bool stamp;
        clip::Channels channels;
        const char* file;
    };
    const Case cases[] = {{false, clip::Channels::Front, "recorded"},
                          {true, clip::Channels::Side, "stamped"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ClipDialog* window =
            clips().Open(At(test::kClipNames[0], 1000), At(test::kClipNames[1], 2000));
        ASSERT_NE(window, nullptr);
        window->SetStamp(c.stamp);
        window->SetChannels(c.channels);
        EXPECT_EQ(window->channels(), c.channels);
        // The chooser answers a name without its extension.
        window->setChooseFile(
            [&](QWidget*, const QString&, const QString&) { return out.filePath(c.file); });
        notices.clear();
        window->SaveButton()->click();
        ASSERT_NE(window->progress(), nullptr);
        EXPECT_FALSE(window->progress()->isModal());
        ASSERT_TRUE(WaitFor([&] { return !notices.isEmpty(); }, 120000));
        const QString path = out.filePath(QString(c.file) + ".mp4");
        // Where the clip went is said, and the next clip's chooser starts there.
        EXPECT_TRUE(notices[0].contains("클립을 저장했습니다.\r\n" + path))
            << notices[0].toStdString();
        ClipDialog* next = clips().Open(At(test::kClipNames[0], 0), At(test::kClipNames[0], 900));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(QFileInfo(next->SuggestedPath()).absolutePath(), out.path());
        next->close();
        EXPECT_NEAR(ProbedSeconds(path), 5.0, 1.1);
        // The creation time is the first picture's moment on UTC: the camera clock runs
        // nine hours ahead.
        EXPECT_TRUE(CreationTime(path).startsWith("2016-12-31T06:30:0"))
            << CreationTime(path).toStdString();
    }

    // A stamped export stopped at once leaves no file behind.
    QDir(out.path()).removeRecursively();
    QDir().mkpath(out.path());
    ClipDialog* window = clips().Open(At(test::kClipNames[0], 0), At(test::kClipNames[2], 4000));
    ASSERT_NE(window, nullptr);
    window->SetStamp(true);
    window->SetChannels(clip::Channels::Pip);
    notices.clear();
    ASSERT_TRUE(window->StartExport(out.filePath("stopped.mp4")));
    window->progress()->CancelButton()->click();
    ASSERT_TRUE(WaitFor([&] { return !notices.isEmpty(); }, 120000));
    ASSERT_TRUE(window->lastResult());
    EXPECT_TRUE(window->lastResult()->cancelled);
    EXPECT_TRUE(notices[0].contains("멈췄습니다")) << notices[0].toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);
    EXPECT_TRUE(window->isVisible()); // the window stays for another try
}

TEST_F(ClipWindow, AFailedExportSaysWhyAndLeavesNothing)
{
    // The card with a last recording of smaller pictures: copied as recorded, it is refused.
    dlg->OpenCardFolder(QString::fromStdString(clipCard->mixedFolder));
    ClipDialog* window =
        clips().Open(At(test::kClipNames[2], 3000), At("20161231_153014_N.avi", 2000));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->texts().recordings, "2");
    notices.clear();
    ASSERT_TRUE(window->StartExport(out.filePath("mixed.mp4")));
    ASSERT_TRUE(WaitFor([&] { return !notices.isEmpty(); }, 60000));
    ASSERT_TRUE(window->lastResult());
    EXPECT_FALSE(window->lastResult()->ok);
    EXPECT_FALSE(window->lastResult()->cancelled);
    EXPECT_TRUE(notices[0].contains("클립을 저장하지 못했습니다.")) << notices[0].toStdString();
    // Why, in the window's language: the recording named, no English reason beside it.
    EXPECT_TRUE(notices[0].contains("20161231_153014_N.avi 파일은 첫 파일과 화면 크기가 달라"))
        << notices[0].toStdString();
    EXPECT_FALSE(notices[0].contains("160x120")) << notices[0].toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ClipWindow, ASavedClipSaysWhatItLeftOut)
{
    // The card whose second recording cannot be read: the clip holds the other two.
    QTemporaryDir damaged;
    dlg->OpenCardFolder(QString::fromStdString(
        test::DamagedCopy(clipCard->folder, damaged.path(), test::Damage::PacketTable)));
    ClipDialog* window = clips().Open(At(test::kClipNames[0], 1000), At(test::kClipNames[2], 2000));
    ASSERT_NE(window, nullptr);
    notices.clear();
    ASSERT_TRUE(window->StartExport(out.filePath("partial.mp4")));
    ASSERT_TRUE(WaitFor([&] { return !notices.isEmpty(); }, 60000));
    EXPECT_TRUE(notices[0].contains("클립을 저장했습니다.")) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains("20161231_153004_N.avi: 읽을 수 없어 4.0초를 뺐습니다."))
        << notices[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(out.filePath("partial.mp4")));
}

} // namespace
} // namespace tovra
