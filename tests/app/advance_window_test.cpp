// The real window moving from one recording to the next, by itself at a recording's end and
// by the Next button: the front panel shows a picture all the way, never a black moment
// between the last picture of one recording and the first of the next.
#include "app/controltable.h"
#include "app/dunixdlg.h"
#include "catalogue/recordinglists.h"
#include "playback/mediaplayer.h"
#include "support/clipcard.h"
#include "support/clipcardwindow.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

class Advance : public test::ClipCardWindowTest
{
protected:
    void TearDown() override { dlg.reset(); }

    // Whether the front panel would paint black now: every sampled pixel dark.
    bool PanelBlack()
    {
        const QImage shown = dlg->control(IDC_VIDEO_1)->grab().toImage();
        for (int y = 1; y < 8; ++y)
            for (int x = 1; x < 8; ++x)
                if (qGray(shown.pixel(shown.width() * x / 8, shown.height() * y / 8)) > 24)
                    return false;
        return true;
    }
};

TEST_F(Advance, ThePanelShowsAPictureAllTheWayToTheNextRecording)
{
    struct Case {
        const char* how;
        bool byButton;
    };
    for (const Case& c : {Case{"at the recording's end", false}, Case{"by Next", true}}) {
        SCOPED_TRACE(c.how);
        ASSERT_NO_FATAL_FAILURE(StartWindow());
        dlg->OpenCardFolder(QString::fromStdString(clipCard->folder));
        ASSERT_GE(dlg->lists().FileCount(), 2);
        dlg->OnFileDoubleClicked(0);
        WaitOpen();
        const QString first = dlg->fileName();
        ASSERT_TRUE(WaitFor([&] { return !PanelBlack(); }));
        if (c.byButton)
            dlg->OnNext();
        else
            dlg->player().SeekMs(static_cast<int32_t>(dlg->player().GetDurationMs()) - 600);
        // Sampled as often as the event loop lets: until the next recording plays and has
        // painted its own picture.
        int black = 0, samples = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && !(dlg->fileName() != first && dlg->playState() == 1 &&
                                            dlg->player().FramesDelivered(0) > 0)) {
            QTest::qWait(2);
            ++samples;
            black += PanelBlack() ? 1 : 0;
        }
        EXPECT_NE(dlg->fileName(), first);
        EXPECT_EQ(black, 0) << black << " of " << samples << " samples black";
        dlg.reset();
    }
}

} // namespace
} // namespace tovra
