// The blur tool through the real window on the demo card: the B key turns it on, a box
// drawn with the mouse on a paused picture is kept in the blur folder at once and drawn
// over the panel, the tracker follows it through the recording, a drag moves it as a new
// key point, the box file is loaded again by a second window, Delete removes it, and the
// find command ends (or is cancelled) without leaving a window behind.
#include "app/blurpaint.h"
#include "app/blurtool.h"
#include "app/controltable.h"
#include "app/dunixdlg.h"
#include "app/recordingpictures.h"
#include "playback/mediaplayer.h"
#include "playback/videopanel.h"
#include "support/windowfixture.h"

#include <opencv2/core.hpp>

#include <QFileInfo>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

constexpr char kDrive1530[] = "20161231_153000_N.avi";
constexpr char kDrive1531[] = "20161231_153100_N.avi";

class BlurWindow : public test::MainWindowTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start()); }
    void TearDown() override { dlg.reset(); }

    void Start()
    {
        test::WindowStart how = test::WindowStart::OnKnownScreen();
        how.blurFolder = blur.path() + "/";
        ASSERT_NO_FATAL_FAILURE(StartWindow(how));
        dlg->OpenCardFolder(*card);
    }

    bool Open(const QString& name) { return OpenByName(name); }

    // Opens the recording, lets it play a moment and pauses it.
    void OpenPaused(const QString& name)
    {
        ASSERT_TRUE(Open(name));
        ASSERT_TRUE(WaitFor([this] { return dlg->player().GetPositionMs() > 1500; }));
        dlg->OnPlayPause();
        ASSERT_TRUE(WaitFor([this] { return dlg->playState() == kPlayPaused; }));
        ASSERT_TRUE(WaitFor([this] { return Panel()->PaintedFrame() != nullptr; }));
    }

    void PressKey(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg->windowHandle(), &press);
        QCoreApplication::sendEvent(dlg->windowHandle(), &release);
    }

    VideoPanel* Panel() const { return static_cast<VideoPanel*>(dlg->control(IDC_VIDEO_1)); }

    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(Panel(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(Panel(), (from + to) / 2);
        QTest::mouseMove(Panel(), to);
        QTest::mouseRelease(Panel(), Qt::LeftButton, Qt::NoModifier, to);
    }

    // How many pixels of the panel's grab have the key box's yellow along rect's top edge.
    int YellowOnTopEdge(const QRect& rect) const
    {
        const QImage grab = Panel()->grab().toImage();
        int yellow = 0;
        for (int x = rect.left() + 4; x < rect.right() - 4; ++x)
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor c = grab.pixelColor(x, rect.top() + dy);
                if (c.red() > 200 && c.green() > 170 && c.blue() < 80)
                    ++yellow;
            }
        return yellow;
    }

    // The largest share of a row's pixels, within reach rows of rect's top edge and across
    // its width, that have a box outline's colour (followed white or lost red).
    double OutlineNear(const QRect& rect, int reach) const
    {
        const QImage grab = Panel()->grab().toImage();
        double best = 0;
        for (int y = std::max(0, rect.top() - reach);
             y <= std::min(grab.height() - 1, rect.top() + reach); ++y) {
            int hits = 0;
            for (int x = rect.left(); x < rect.right(); ++x) {
                const QColor c = grab.pixelColor(x, y);
                const bool white = c.red() > 235 && c.green() > 235 && c.blue() > 235;
                const bool red = c.red() > 235 && c.green() < 80 && c.blue() < 80;
                if (white || red)
                    ++hits;
            }
            best = std::max(best, double(hits) / rect.width());
        }
        return best;
    }

    QTemporaryDir blur;
};

TEST_F(BlurWindow, ADrawnBoxIsKeptTrackedShownAndLoadedAgain)
{
    ASSERT_NO_FATAL_FAILURE(OpenPaused(kDrive1530));
    BlurTool& tool = dlg->blurTool();
    EXPECT_FALSE(tool.on());
    PressKey(Qt::Key_B);
    ASSERT_TRUE(tool.on());
    EXPECT_TRUE(dlg->blurOn());
    EXPECT_FALSE(tool.statusText().isEmpty());

    const QRect onPanel(QPoint(Panel()->width() / 4, Panel()->height() / 4),
                        QPoint(Panel()->width() / 2, Panel()->height() / 2));
    Drag(onPanel.topLeft(), onPanel.bottomRight());
    ASSERT_EQ(tool.boxes().tracks.size(), 1u);
    const privacy::BoxTrack& drawn = tool.boxes().tracks[0];
    EXPECT_EQ(drawn.channel, privacy::Channel::Front);
    ASSERT_EQ(drawn.boxes.size(), 1u);
    const int key = drawn.boxes.begin()->first;
    EXPECT_TRUE(drawn.IsKey(key));
    // The box lies where it was drawn, in the picture's pixels.
    const QRectF back = tool.MapOf(0).ToPanel(drawn.boxes.begin()->second.rect);
    EXPECT_NEAR(back.left(), onPanel.left(), 2);
    EXPECT_NEAR(back.right(), onPanel.right() + 1, 2);

    // Kept at once, before the tracker has answered.
    const QString file = QString::fromStdString(dlg->boxStore().PathOf(kDrive1530));
    EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_GT(YellowOnTopEdge(onPanel), onPanel.width() / 2);

    // The tracker follows it both ways over the recording's pictures.
    ASSERT_TRUE(WaitFor([&] { return tool.tracking() == 0; }, 120000));
    const auto times = PictureTimes(*dlg->playSource().Packets(), 0);
    ASSERT_GT(times.size(), 30u);
    EXPECT_EQ(tool.boxes().tracks[0].boxes.size(), times.size());
    EXPECT_TRUE(tool.boxes().tracks[0].IsKey(key));
    const privacy::BoxSet saved = dlg->boxStore().Load(kDrive1530).set;
    ASSERT_EQ(saved.tracks.size(), 1u);
    EXPECT_EQ(saved.tracks[0].boxes.size(), times.size());

    // A drag inside moves it: a new key point on the picture at rest.
    Drag(onPanel.center(), onPanel.center() + QPoint(20, 10));
    EXPECT_EQ(tool.boxes().tracks.size(), 1u);
    EXPECT_EQ(tool.selected(), tool.boxes().tracks[0].id);
    const privacy::PictureBox* moved = tool.boxes().tracks[0].At(key);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->state, privacy::BoxState::User);
    EXPECT_GT(tool.MapOf(0).ToPanel(moved->rect).left(), onPanel.left() + 15);
    ASSERT_TRUE(WaitFor([&] { return tool.tracking() == 0; }, 120000));
    const cv::Rect movedRect = tool.boxes().tracks[0].At(key)->rect;

    // Playing, the preview stays over the picture.
    dlg->OnPlayPause();
    ASSERT_TRUE(WaitFor([this] { return dlg->playState() == kPlayPlaying; }));
    ASSERT_TRUE(WaitFor([this] { return dlg->player().GetPositionMs() > 2500; }));
    // The tracked box (white, or dashed red where lost) near where it was left.
    EXPECT_GT(OutlineNear(onPanel.translated(20, 10), 30), 0.3);

    // A second window loads the file.
    dlg.reset();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Open(kDrive1530));
    ASSERT_EQ(dlg->blurTool().boxes().tracks.size(), 1u);
    ASSERT_NE(dlg->blurTool().boxes().tracks[0].At(key), nullptr);
    EXPECT_EQ(dlg->blurTool().boxes().tracks[0].At(key)->rect, movedRect);
    EXPECT_EQ(dlg->blurTool().boxes().tracks[0].boxes.size(), times.size());
}

TEST_F(BlurWindow, DeleteRemovesTheChosenBoxAndItsFile)
{
    ASSERT_NO_FATAL_FAILURE(OpenPaused(kDrive1530));
    BlurTool& tool = dlg->blurTool();
    PressKey(Qt::Key_B);
    // Off the paused picture, or with the tool off, a drag draws nothing.
    const QPoint a(30, 30), b(120, 90);
    Drag(a, b);
    ASSERT_EQ(tool.boxes().tracks.size(), 1u);
    // A click is no box.
    QTest::mouseClick(Panel(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    EXPECT_EQ(tool.boxes().tracks.size(), 1u);
    EXPECT_EQ(tool.selected(), 0);
    QTest::mouseClick(Panel(), Qt::LeftButton, Qt::NoModifier, (a + b) / 2);
    EXPECT_NE(tool.selected(), 0);
    PressKey(Qt::Key_Delete);
    EXPECT_TRUE(tool.boxes().tracks.empty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dlg->boxStore().PathOf(kDrive1530))));
    ASSERT_TRUE(WaitFor([&] { return tool.tracking() == 0; }, 120000));
    EXPECT_TRUE(tool.boxes().tracks.empty()) << "a late tracking answer brought it back";

    PressKey(Qt::Key_B);
    EXPECT_FALSE(tool.on());
    Drag(a, b);
    EXPECT_TRUE(tool.boxes().tracks.empty());
}

TEST_F(BlurWindow, FindRunsOnAWorkerAndItsCancelKeepsNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenPaused(kDrive1530));
    BlurTool& tool = dlg->blurTool();
    ASSERT_TRUE(tool.FindFacesAndPlates());
    EXPECT_TRUE(tool.finding());
    EXPECT_FALSE(tool.FindFacesAndPlates()) << "a second find while one runs";
    tool.CancelFind();
    ASSERT_TRUE(WaitFor([&] { return !tool.finding(); }, 60000));
    EXPECT_TRUE(tool.boxes().tracks.empty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dlg->boxStore().PathOf(kDrive1530))));
    QTest::qWait(50);
    EXPECT_TRUE(dlg->findChildren<QProgressDialog*>().isEmpty());

    // Run to its end, it turns the tool on to show what it proposes.
    ASSERT_TRUE(tool.FindFacesAndPlates());
    ASSERT_TRUE(WaitFor([&] { return !tool.finding(); }, 240000));
    EXPECT_TRUE(tool.on());
}

// A box the tracker still has at the end of a recording goes on into the next one of the
// trip, which keeps it in its own box file.
TEST_F(BlurWindow, ABoxStillFollowedAtTheEndGoesOnIntoTheNextRecording)
{
    ASSERT_NO_FATAL_FAILURE(OpenPaused(kDrive1530));
    dlg->player().SeekMs(58500);
    ASSERT_TRUE(WaitFor([this] { return dlg->player().GetPositionMs() >= 58000; }));
    QTest::qWait(300);
    PressKey(Qt::Key_B);
    // Around the front picture's still caption, which the tracker keeps to the end.
    Drag(QPoint(16, 16), QPoint(246, 92));
    ASSERT_EQ(dlg->blurTool().boxes().tracks.size(), 1u);
    const int id = dlg->blurTool().boxes().tracks[0].id;
    ASSERT_TRUE(WaitFor(
        [this] { return dlg->blurTool().tracking() == 0 && dlg->blurTool().carrying() == 0; },
        240000));
    const privacy::BoxSet next = dlg->boxStore().Load(kDrive1531).set;
    ASSERT_EQ(next.tracks.size(), 1u);
    EXPECT_EQ(next.tracks[0].id, id);
    const cv::Rect end = dlg->blurTool().boxes().tracks[0].boxes.rbegin()->second.rect;
    ASSERT_TRUE(next.tracks[0].At(0));
    EXPECT_EQ(next.tracks[0].At(0)->rect, end);
    EXPECT_GT(next.tracks[0].boxes.size(), 30u);
}

// The pictures the tracker reads are the recording's, the same whichever way they are read.
TEST_F(BlurWindow, PicturesReadBackwardsMatchThoseReadForwards)
{
    ASSERT_TRUE(Open(kDrive1530));
    auto forwards = RecordingPictures::Open(dlg->playSource().Packets(), 0);
    auto backwards = RecordingPictures::Open(dlg->playSource().Packets(), 0);
    ASSERT_TRUE(forwards && backwards);
    ASSERT_GT(forwards->Count(), 40);
    std::vector<cv::Mat> seen(size_t(forwards->Count()));
    for (int i = 0; i < forwards->Count(); ++i)
        ASSERT_TRUE(forwards->Read(i, seen[size_t(i)])) << i;
    for (int i = backwards->Count() - 1; i >= 0; --i) {
        cv::Mat picture;
        ASSERT_TRUE(backwards->Read(i, picture)) << i;
        ASSERT_EQ(cv::norm(picture, seen[size_t(i)], cv::NORM_INF), 0) << i;
    }
    EXPECT_EQ(forwards->TimeMs(0), 0);
    EXPECT_GT(forwards->TimeMs(forwards->Count() - 1), 1000);
    EXPECT_EQ(RecordingPictures::Open(dlg->playSource().Packets(), 7), nullptr);
}

} // namespace
} // namespace tovra
