// The clip window's blur of faces and plates: the tick is offered with the stamped form only
// and says why otherwise; a ticked export takes each recording's boxes from the viewer's box
// folder on its worker, and one whose box file cannot be read saves nothing and says so.
#include "app/clipdialog.h"
#include "app/clipprogress.h"
#include "support/clipcard.h"
#include "support/waitfor.h"
#include "tools/kuvcard/cardseam.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace tovra
{
namespace
{

test::ClipCard* g_card = nullptr;

// 2016-12-31 15:30:00 on the camera's clock: the card's first recording.
constexpr int64_t kFirst = 1483198200000LL;

class ClipBlurDialog : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!g_card)
            g_card = new test::ClipCard();
    }

    void SetUp() override
    {
        window = std::make_unique<ClipDialog>(nullptr, kuvcard::OpenCardSeam(g_card->folder),
                                              kFirst, kFirst + 2000, 540, true);
        window->setTell([this](const QString&, const QString& message) { notices << message; });
        window->setBoxStore(privacy::BoxStore(boxes.path().toStdString()));
    }

    // Exports into name and waits for the answer.
    bool Export(const QString& name)
    {
        notices.clear();
        if (!window->StartExport(out.filePath(name)))
            return false;
        return test::WaitFor([&] { return !notices.isEmpty(); }, 120000);
    }

    QTemporaryDir boxes, out;
    std::unique_ptr<ClipDialog> window;
    QStringList notices;
};

TEST_F(ClipBlurDialog, TheTickFollowsTheForm)
{
    struct Step {
        bool stamp;
        bool tick; // asked for
        bool enabled, checked;
        const char* note;
    };
    const Step steps[] = {
        {false, true, false, false, "녹화된 그대로는 흐리게 할 수 없습니다."},
        {true, true, true, true, "그려 두거나 찾은 영역을 흐리게 합니다."},
        // Back to as recorded, the tick goes, and it is not back with the stamp by itself.
        {false, true, false, false, "녹화된 그대로는 흐리게 할 수 없습니다."},
        {true, false, true, false, "그려 두거나 찾은 영역을 흐리게 합니다."},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.stamp);
        window->SetStamp(s.stamp);
        if (s.tick)
            window->SetBlur(true);
        EXPECT_EQ(window->BlurBox()->isEnabled(), s.enabled);
        EXPECT_EQ(window->blur(), s.checked);
        EXPECT_EQ(window->BlurNote(), QString::fromUtf8(s.note));
    }
}

TEST_F(ClipBlurDialog, ATickedExportBlursTheBoxesOfTheFolder)
{
    // The whole front picture of the first recording, so that its numbered bands are lost.
    privacy::BoxSet set;
    set.recording = test::kClipNames[0];
    privacy::BoxTrack t;
    for (int i = 0; i < 40; ++i)
        t.boxes[i] = {cv::Rect(0, 0, 320, 240), privacy::BoxState::User, i * 100};
    set.Add(t);
    std::string error;
    ASSERT_TRUE(privacy::BoxStore(boxes.path().toStdString()).Save(set, error)) << error;
    window->SetStamp(true);
    window->SetSound(false);
    double edges[2] = {};
    for (const bool blur : {false, true}) {
        SCOPED_TRACE(blur);
        window->SetBlur(blur);
        const QString name = blur ? "blurred" : "plain";
        ASSERT_TRUE(Export(name));
        ASSERT_TRUE(window->lastResult() && window->lastResult()->ok)
            << notices.join(' ').toStdString();
        const QString png = out.filePath(name + ".png");
        test::RunTool("ffmpeg", {"-v", "error", "-y", "-i", out.filePath(name + ".mp4"), "-ss",
                                 "1.55", "-frames:v", "1", png});
        const QImage first(png);
        ASSERT_FALSE(first.isNull());
        // The sharp edges of picture 15's bands, above the stamp.
        for (int y = 10; y < 180; ++y)
            for (int x = 1; x < 320; ++x)
                edges[blur] += std::pow(qGray(first.pixel(x, y)) - qGray(first.pixel(x - 1, y)), 2);
    }
    EXPECT_GT(edges[0], 0);
    EXPECT_LE(edges[1], 0.1 * edges[0]);
}

TEST_F(ClipBlurDialog, AnUnreadableBoxFileSavesNothingAndSaysSo)
{
    // The second recording's file, of a stretch across the first two: nothing is encoded.
    window = std::make_unique<ClipDialog>(nullptr, kuvcard::OpenCardSeam(g_card->folder), kFirst,
                                          kFirst + 6000, 540, true);
    window->setTell([this](const QString&, const QString& message) { notices << message; });
    const privacy::BoxStore store(boxes.path().toStdString());
    window->setBoxStore(store);
    QFile broken(QString::fromStdString(store.PathOf(test::kClipNames[1])));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a box file\n");
    broken.close();
    window->SetStamp(true);
    window->SetBlur(true);
    ASSERT_TRUE(Export("refused"));
    ASSERT_TRUE(window->lastResult());
    EXPECT_EQ(window->lastResult()->fault, clip::ClipFault::BlurUnreadable);
    EXPECT_EQ(window->lastResult()->faultRecording, test::kClipNames[1]);
    EXPECT_TRUE(notices[0].contains(QString::fromUtf8(test::kClipNames[1]) +
                                    " 파일의 흐림 영역을 읽을 수 없어"))
        << notices[0].toStdString();
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
    // The box file is left as it was, for the user to mend.
    EXPECT_TRUE(QFile::exists(broken.fileName()));
}

} // namespace
} // namespace tovra
