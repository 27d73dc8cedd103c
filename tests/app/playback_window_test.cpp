// The playback control through the real window on the demo card: the real library, the
// real GStreamer player (with a fake audio sink) and the real skinned controls.
#include "app/dunixdlg.h"
#include "playback/mediaplayer.h"
#include "playback/videopanel.h"
#include "skin/bitmapslider.h"
#include "skin/dlgdisplay.h"
#include "skin/loadingdlg.h"
#include "skin/privatemessage.h"
#include "skin/tpstatic.h"
#include "support/testenv.h"
#include "support/windowfixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

class PlaybackWindow : public test::MainWindowTest
{
protected:
    void SetUp() override { StartWindow(); }
    void Start(const QString& programFolder)
    {
        test::WindowStart how;
        how.programFolder = programFolder;
        StartWindow(how);
    }
    QString NoticeText(const QString& t, const QString& m, int f) const override
    {
        return QString("%1|%2|%3").arg(t, m).arg(f);
    }
    void OpenHour(int date, int hour)
    {
        dlg->OpenCardFolder(*card);
        if (date != 0)
            Q_EMIT dlg->lists().dateClicked(date);
        if (hour != 0)
            Q_EMIT dlg->lists().hourClicked(hour);
    }
    QStringList WorkingFiles() const
    {
        return QDir(working.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

TEST_F(PlaybackWindow, DoubleClickPlaysAndSpacePausesAndResumesInPlace)
{
    OpenHour(0, 0);
    dlg->OnFileDoubleClicked(0);
    WaitOpen();
    ASSERT_TRUE(notices.isEmpty()) << notices.join("\n").toStdString();
    EXPECT_EQ(dlg->playState(), 1);
    EXPECT_EQ(dlg->fileName(), "20161231_153000_N.avi");
    // Played straight from the card: the working folder holds no copy of it.
    EXPECT_TRUE(dlg->playSource().IsCard());
    EXPECT_TRUE(dlg->tempFile().isEmpty());
    EXPECT_TRUE(
        QDir(working.path())
            .entryList({"*.avi", "reading-*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)
            .isEmpty())
        << WorkingFiles().join(",").toStdString();
    EXPECT_TRUE(dlg->control(IDC_VIDEO_1)->isVisible());
    EXPECT_EQ(dlg->player().GetVideoChannelCount(), 2);
    EXPECT_GT(dlg->gpsTrack().RecordCount(), 0);
    EXPECT_GT(dlg->gsensorTrack().GsensorSize(), 0);
    ASSERT_TRUE(WaitFor([&] { return dlg->player().GetPositionMs() > 1200; }));

    PostPrivateMessage(dlg.get(), WM_KEY_SPACE);
    ASSERT_TRUE(WaitFor([&] { return dlg->playState() == -1; }, 3000));
    const uint64_t paused = dlg->player().GetPositionMs();
    QTest::qWait(700);
    EXPECT_NEAR(double(dlg->player().GetPositionMs()), double(paused), 100.0);
    PostPrivateMessage(dlg.get(), WM_KEY_SPACE);
    ASSERT_TRUE(WaitFor([&] { return dlg->playState() == 1; }, 3000));
    ASSERT_TRUE(WaitFor([&] { return dlg->player().GetPositionMs() > paused + 300; }, 5000));
    // The labels follow the recording.
    EXPECT_NE(dlg->control(IDC_LABEL_GPS_TIME), nullptr);
}

TEST_F(PlaybackWindow, NextOnTheLastRowOpensTheFirstAndPreviousOnTheFirstOpensTheLast)
{
    OpenHour(0, 0); // 2016-12-31 15h: three videos and a photo
    dlg->OnFileDoubleClicked(3);
    WaitOpen();
    EXPECT_EQ(dlg->playbackKind(), 3);
    EXPECT_EQ(dlg->photoState(), 1);
    EXPECT_EQ(dlg->playState(), 0);
    EXPECT_FALSE(dlg->photo().isNull());
    EXPECT_FALSE(dlg->control(IDC_BTN_PLAY)->isEnabled());
    EXPECT_FALSE(dlg->control(IDC_BTN_STOP)->isEnabled());
    EXPECT_TRUE(WorkingFiles().isEmpty()) << WorkingFiles().join(",").toStdString();

    PostPrivateMessage(dlg.get(), WM_KEY_RIGHT);
    ASSERT_TRUE(WaitFor([&] { return dlg->playState() == 1; }));
    EXPECT_EQ(dlg->fileRow(), 0);
    EXPECT_EQ(dlg->fileName(), "20161231_153000_N.avi");

    PostPrivateMessage(dlg.get(), WM_KEY_LEFT);
    ASSERT_TRUE(WaitFor([&] { return dlg->fileRow() == 3; }));
    EXPECT_EQ(dlg->playbackKind(), 3);
    EXPECT_EQ(dlg->playState(), 0);
}

TEST_F(PlaybackWindow, TheEndOfTheLastRowStopsAndHidesAndShortRecordingsAreNeverPrepared)
{
    OpenHour(0, 1); // 16h: one parking recording of 8 s, one channel, no GPS
    dlg->OnFileDoubleClicked(0);
    WaitOpen();
    ASSERT_EQ(dlg->playState(), 1);
    EXPECT_FALSE(dlg->control(IDC_SWITCH_VIEW)->isEnabled()); // one channel
    EXPECT_EQ(dlg->view(), 1);
    int highest = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            highest = std::max(highest, dlg->prefetchState());
            return dlg->playState() == 0;
        },
        30000));
    EXPECT_EQ(highest, 0);
    EXPECT_FALSE(dlg->control(IDC_VIDEO_1)->isVisible());
    EXPECT_EQ(dlg->gsensorTrack().GsensorSize(), 0);
}

TEST_F(PlaybackWindow, PreparedNextRowIsTakenAndAThrownAwayOneLeavesNothing)
{
    OpenHour(0, 0);
    dlg->OnFileDoubleClicked(0); // 60 s: prepared after 5 s
    WaitOpen();
    ASSERT_TRUE(WaitFor([&] { return dlg->prefetchState() == 3; }, 40000));
    PostPrivateMessage(dlg.get(), WM_KEY_RIGHT);
    ASSERT_TRUE(WaitFor([&] { return dlg->fileRow() == 1 && dlg->playState() == 1; }));
    EXPECT_EQ(dlg->fileName(), "20161231_153100_N.avi");
    // The preparation cued the row from the card: taking it wrote nothing.
    EXPECT_TRUE(dlg->playSource().IsCard());
    EXPECT_TRUE(WorkingFiles().isEmpty()) << WorkingFiles().join(",").toStdString();

    // A preparation under way is thrown away by a double-click on another row.
    ASSERT_TRUE(WaitFor([&] { return dlg->prefetchState() >= 1; }, 40000));
    dlg->OnFileDoubleClicked(0);
    WaitOpen();
    EXPECT_EQ(dlg->prefetchState(), 0);
    EXPECT_EQ(dlg->fileName(), "20161231_153000_N.avi");
    QTest::qWait(3000); // a late worker must not bring anything back
    EXPECT_TRUE(WorkingFiles().isEmpty()) << WorkingFiles().join(",").toStdString();
    EXPECT_NE(dlg->prefetchState(), 3);
}

TEST_F(PlaybackWindow, EmptyListAndMissingLibraryGiveTheirMessages)
{
    EXPECT_FALSE(dlg->OpenRecording(0));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0],
              QString::fromUtf8("파일 오류|       선택한 파일이 없습니다. \r\n   목록에서 "
                                "파일을 선택해주세요.|0"));

    // Without the library no copy is made, so the player cannot open it.
    QTemporaryDir noLibrary;
    notices.clear();
    Start(noLibrary.path() + "/");
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith("KUV 오류|"));
    // The rows come from a library that can list the card.
    dlg->kuv().Load(test::ProgramDir().toStdString());
    dlg->OpenCardFolder(*card);
    dlg->kuv().Unload();
    dlg->OnFileDoubleClicked(0);
    WaitOpen();
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices[1], QString::fromUtf8("필터 오류|선택된 동영상이 잘못되었습니다.|37"));
    EXPECT_EQ(dlg->playState(), 0);
}

TEST_F(PlaybackWindow, ARecordingWhoseGraphCannotBeBuiltIsRefusedAndPlayThenWorks)
{
    OpenHour(0, 0);
    const FilterFactories all = dlg->player().filterFactories();
    FilterFactories broken = all;
    broken.convertor = {"no-such-element-anywhere"};
    dlg->player().SetFilterFactories(broken);
    dlg->OnFileDoubleClicked(0);
    WaitOpen();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0], QString::fromUtf8("필터 오류|선택된 동영상이 잘못되었습니다.|37"));
    EXPECT_EQ(dlg->playState(), 0);
    EXPECT_FALSE(dlg->player().HasGraph());
    EXPECT_TRUE(QDir(working.path()).entryList({"*.avi"}, QDir::Files).isEmpty());

    // With the filters back, Play opens the chosen row and it plays.
    dlg->player().SetFilterFactories(all);
    dlg->OnPlayPause();
    WaitOpen();
    ASSERT_EQ(notices.size(), 1) << notices.join("\n").toStdString();
    EXPECT_EQ(dlg->playState(), 1);
    EXPECT_EQ(dlg->player().GetState(), Running);
    EXPECT_TRUE(WaitFor([&] { return dlg->player().GetPositionMs() > 500; }, 5000));
}

TEST_F(PlaybackWindow, ATwoChannelRecordingShowsItsWholeLengthOnTheTimeLine)
{
    OpenHour(0, 0);
    dlg->OnFileDoubleClicked(0); // 60 s, two channels
    WaitOpen();
    ASSERT_EQ(dlg->player().GetVideoChannelCount(), 2);
    const auto duration = static_cast<int>(dlg->player().GetDurationMs());
    ASSERT_GT(duration, 59000);
    auto* slider = static_cast<CBitmapSlider*>(dlg->control(IDC_SLIDER_POSITION));
    EXPECT_EQ(slider->GetRangeMax(), duration);
    EXPECT_EQ(static_cast<CTPStatic*>(dlg->control(IDC_LABEL_TOTAL))->text(), "01:00");
    // The G-sensor samples are spread over the whole recording, up to its last second.
    uint32_t last = 0;
    for (const GsensorSample& sample : dlg->gsensorTrack().Slots())
        last = std::max(last, sample.time);
    EXPECT_GT(last, static_cast<uint32_t>(duration - 1000));
    EXPECT_LE(last, static_cast<uint32_t>(duration));

    // The second half is reachable, and the slider and the labels follow it there.
    dlg->player().SeekMs(45000);
    ASSERT_TRUE(WaitFor([&] { return slider->GetPos() >= 45000; }, 5000));
    EXPECT_LT(slider->GetPos(), slider->GetRangeMax());
    EXPECT_TRUE(
        static_cast<CTPStatic*>(dlg->control(IDC_LABEL_ELAPSED))->text().startsWith("00:4"));
}

TEST_F(PlaybackWindow, WhileARecordingOpensTheWindowKeepsGoingAndHoldsTheKeys)
{
    OpenHour(0, 0);
    auto* loading = dlg->findChild<CLoadingDlg*>();
    ASSERT_NE(loading, nullptr);
    bool opening = false;
    int timerRuns = 0;
    bool keyPosted = false;
    int indicatorFrame = -1;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!opening)
            return;
        ++timerRuns;
        if (loading->isVisible())
            indicatorFrame = std::max(indicatorFrame, loading->ShownFrame());
        if (!keyPosted) {
            // A key released while the open is under way.
            PostPrivateMessage(dlg.get(), WM_KEY_RIGHT);
            keyPosted = true;
        }
    });
    // The name of the recording the first open ended with (a held key may start the next
    // open as soon as it is over).
    QString firstOpened;
    QObject::connect(&dlg->player(), &MediaPlayer::opened, dlg.get(), [&] {
        if (firstOpened.isEmpty())
            firstOpened = dlg->fileName();
    });
    during.start(0);
    opening = true;
    dlg->OnFileDoubleClicked(0);
    ASSERT_TRUE(WaitFor([&] { return !firstOpened.isEmpty(); }));
    opening = false;
    during.stop();
    // Timers ran and the indicator turned while the copy was made and the player started.
    EXPECT_GT(timerRuns, 0);
    EXPECT_GE(indicatorFrame, 1);
    // The key waited for the open to finish, then went on to the next row.
    EXPECT_EQ(firstOpened, "20161231_153000_N.avi");
    ASSERT_TRUE(keyPosted);
    ASSERT_TRUE(WaitFor([&] { return dlg->fileRow() == 1 && dlg->playState() == 1; }));
    EXPECT_EQ(dlg->fileName(), "20161231_153100_N.avi");
}

int OpenDescriptors()
{
    return static_cast<int>(
        QDir("/proc/self/fd")
            .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files | QDir::Dirs)
            .size());
}

// Plays row 0 until the next row is prepared and waits in the player, opened aside.
bool PlayUntilTheNextRowWaits(CDunixDlg& dlg)
{
    dlg.OnFileDoubleClicked(0);
    if (!QTest::qWaitFor([&] { return !dlg.opening(); }, 20000))
        return false;
    // The preparation starts past 4 s.
    dlg.player().SeekMs(5000);
    return QTest::qWaitFor([&] { return dlg.prefetchState() == 3; }, 40000) &&
           QTest::qWaitFor([&] { return dlg.player().StandbyReady(); }, 10000);
}

TEST_F(PlaybackWindow, AtTheEndThePreparedNextRowTakesOverWithItsFirstPictureAndLabels)
{
    OpenHour(0, 0);
    ASSERT_TRUE(PlayUntilTheNextRowWaits(*dlg));
    auto* panel = static_cast<VideoPanel*>(dlg->control(IDC_VIDEO_1));
    // What the first picture painted for the next row is: how many pictures its player had
    // delivered by then, and the labels beside it.
    std::uint64_t deliveredAtFirst = 0;
    QString totalAtFirst;
    QObject::connect(panel, &VideoPanel::framePainted, [&] {
        if (dlg->fileName() == "20161231_153100_N.avi" && totalAtFirst.isEmpty()) {
            deliveredAtFirst = dlg->player().FramesDelivered(0);
            totalAtFirst = static_cast<CTPStatic*>(dlg->control(IDC_LABEL_TOTAL))->text();
        }
    });
    dlg->player().SeekMs(static_cast<int32_t>(dlg->player().GetDurationMs()) - 1500);
    ASSERT_TRUE(WaitFor([&] { return dlg->fileRow() == 1 && dlg->playState() == 1; }, 10000));
    EXPECT_EQ(dlg->fileName(), "20161231_153100_N.avi");
    EXPECT_EQ(dlg->player().StandbyTakeovers(), 1);
    EXPECT_FALSE(dlg->player().HasStandby());
    ASSERT_TRUE(WaitFor([&] { return !totalAtFirst.isEmpty(); }, 3000));
    // One of the next recording's very first pictures: the cued one, or one of the first
    // two played when the hand-over's paint waits for the window's next repaint.
    EXPECT_GE(deliveredAtFirst, 1u);
    EXPECT_LE(deliveredAtFirst, 3u);
    EXPECT_EQ(dlg->lists().HighlightedFile(), 1);
    const auto duration = static_cast<int>(dlg->player().GetDurationMs());
    ASSERT_GT(duration, 59000);
    auto* slider = static_cast<CBitmapSlider*>(dlg->control(IDC_SLIDER_POSITION));
    EXPECT_EQ(slider->GetRangeMax(), duration);
    EXPECT_EQ(static_cast<CTPStatic*>(dlg->control(IDC_LABEL_TOTAL))->text(), "01:00");
    EXPECT_GT(dlg->gpsTrack().RecordCount(), 0);
    EXPECT_GT(dlg->gsensorTrack().GsensorSize(), 0);
    ASSERT_TRUE(WaitFor([&] { return slider->GetPos() > 600; }, 5000));
    EXPECT_TRUE(
        static_cast<CTPStatic*>(dlg->control(IDC_LABEL_ELAPSED))->text().startsWith("00:0"));
    // The hand-over went from card to card: nothing was written.
    EXPECT_TRUE(dlg->playSource().IsCard());
    EXPECT_TRUE(WorkingFiles().isEmpty()) << WorkingFiles().join(",").toStdString();
}

struct StandbyDropCase {
    const char* label;
    void (*act)(CDunixDlg& dlg);
    int row;       // the row open afterwards
    int playState; // and the play state
};

class PlaybackWindowStandbyDrop : public PlaybackWindow,
                                  public ::testing::WithParamInterface<StandbyDropCase>
{
};

// Whatever ends the wait of the prepared next row throws its player away, descriptors and
// all, and leaves the steps of the command as they are.
TEST_P(PlaybackWindowStandbyDrop, ThrowsTheWaitingNextRowAway)
{
    const StandbyDropCase& c = GetParam();
    OpenHour(0, 0);
    int descriptors = 0;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(PlayUntilTheNextRowWaits(*dlg));
        c.act(*dlg);
        WaitOpen();
        EXPECT_FALSE(dlg->player().HasStandby());
        EXPECT_EQ(dlg->fileRow(), c.row);
        EXPECT_EQ(dlg->playState(), c.playState);
        EXPECT_EQ(dlg->player().StandbyTakeovers(), 0);
        dlg->player().WaitRetired();
        QTest::qWait(200);
        if (round == 0)
            descriptors = OpenDescriptors();
    }
    // A standby's pipeline that stayed would hold its file, its bus and its threads' handles;
    // what the libraries' own threads let go a little later is given the time to go.
    EXPECT_TRUE(QTest::qWaitFor([&] { return OpenDescriptors() <= descriptors + 1; }, 5000))
        << OpenDescriptors() << " open, " << descriptors << " after the first round";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PlaybackWindowStandbyDrop,
    ::testing::Values(StandbyDropCase{"Stop", [](CDunixDlg& d) { d.OnStop(); }, 0, 0},
                      StandbyDropCase{"DoubleClickOnAnotherRow",
                                      [](CDunixDlg& d) { d.OnFileDoubleClicked(2); }, 2, 1},
                      StandbyDropCase{"Previous", [](CDunixDlg& d) { d.OnPrevious(); }, 3, 0}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace tovra
