// The viewer's card seam over the loaded container library, against the seam over the
// library's own reader on the same card: the same list, the same streams, packets, bytes and
// GPS sentences for each recording, and the same reasons when a recording does not open.
#include "catalogue/librarycard.h"
#include "support/clipcard.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tovra;

namespace
{

class LibraryCard : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!s_card)
            s_card = new test::ClipCard();
    }
    static void TearDownTestSuite()
    {
        delete s_card;
        s_card = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(m_kuv.Load(test::ProgramDir().toStdString())); }

    // A copy of the clip card's store in a folder of its own.
    std::string CopyOfCard(const std::string& from)
    {
        const std::string copy = m_work.path().toStdString() + "/copy";
        QDir().mkpath(QString::fromStdString(copy));
        EXPECT_TRUE(QFile::copy(QString::fromStdString(from + "/" + kuv::kStoreFileName),
                                QString::fromStdString(copy + "/" + kuv::kStoreFileName)));
        return copy;
    }

    static inline test::ClipCard* s_card = nullptr;
    KuvBinding m_kuv;
    QTemporaryDir m_work;
};

void ExpectSameRecording(const OpenedRecording& got, const OpenedRecording& want)
{
    ASSERT_TRUE(got.packets);
    ASSERT_TRUE(want.packets);
    const auto& gs = got.packets->Streams();
    const auto& ws = want.packets->Streams();
    ASSERT_EQ(gs.size(), ws.size());
    for (size_t i = 0; i < gs.size(); ++i) {
        SCOPED_TRACE("stream " + std::to_string(i));
        EXPECT_EQ(gs[i].kind, ws[i].kind);
        EXPECT_EQ(gs[i].codec, ws[i].codec);
        EXPECT_EQ(gs[i].channel, ws[i].channel);
        EXPECT_EQ(gs[i].width, ws[i].width);
        EXPECT_EQ(gs[i].height, ws[i].height);
        EXPECT_EQ(gs[i].sampleRate, ws[i].sampleRate);
        EXPECT_EQ(gs[i].audioChannels, ws[i].audioChannels);
        EXPECT_EQ(gs[i].timeBaseNum, ws[i].timeBaseNum);
        EXPECT_EQ(gs[i].timeBaseDen, ws[i].timeBaseDen);
        EXPECT_EQ(gs[i].setup, ws[i].setup);
    }
    const auto& gp = got.packets->Packets();
    const auto& wp = want.packets->Packets();
    ASSERT_EQ(gp.size(), wp.size());
    std::vector<std::uint8_t> a, b;
    for (size_t i = 0; i < gp.size(); ++i) {
        SCOPED_TRACE("packet " + std::to_string(i));
        ASSERT_EQ(gp[i].pts, wp[i].pts);
        ASSERT_EQ(gp[i].dts, wp[i].dts);
        ASSERT_EQ(gp[i].duration, wp[i].duration);
        ASSERT_EQ(gp[i].size, wp[i].size);
        ASSERT_EQ(gp[i].stream, wp[i].stream);
        ASSERT_EQ(gp[i].key, wp[i].key);
        a.assign(gp[i].size, 0);
        b.assign(wp[i].size, 1);
        ASSERT_TRUE(got.packets->ReadPacket(i, a.data()));
        ASSERT_TRUE(want.packets->ReadPacket(i, b.data()));
        ASSERT_EQ(a, b);
    }
    ASSERT_EQ(got.gps.size(), want.gps.size());
    ASSERT_FALSE(got.gps.empty());
    for (size_t i = 0; i < got.gps.size(); ++i) {
        EXPECT_EQ(got.gps[i].second, want.gps[i].second);
        EXPECT_EQ(got.gps[i].text, want.gps[i].text);
    }
}

// The card's three recordings and a photo taken between the first two: one list over the
// kinds, in start order, and each recording read alike.
TEST_F(LibraryCard, ListsAndReadsWhatTheLibrarysOwnReaderDoes)
{
    const std::string folder = CopyOfCard(s_card->folder);
    kuv::Recording photo;
    std::string error;
    ASSERT_TRUE(kuvcard::MakeSyntheticPhoto("20161231_153002_J.jpg", 160, 96, photo, error))
        << error;
    ASSERT_EQ(kuv::AddRecording(folder, photo), "");
    ASSERT_EQ(m_kuv.Open(folder.c_str()), 1);
    const auto viewer = LibraryCardSeam(m_kuv);
    const auto own = kuvcard::OpenCardSeam(folder);
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(own);
    const auto& got = viewer->Recordings();
    const auto& want = own->Recordings();
    ASSERT_EQ(got.size(), want.size());
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(got[1].photo);
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].startMs, want[i].startMs);
        EXPECT_EQ(got[i].durationMs, want[i].durationMs);
        EXPECT_EQ(got[i].photo, want[i].photo);
        if (got[i].photo)
            continue; // the clip engine reads no photo
        const OpenedRecording opened = viewer->Open(got[i]);
        EXPECT_EQ(opened.fault, OpenedRecording::Fault::None);
        ExpectSameRecording(opened, own->Open(want[i]));
    }
}

// Without a card, or without the library, there is nothing to read.
TEST_F(LibraryCard, NoCardGivesNoSeam)
{
    EXPECT_FALSE(LibraryCardSeam(m_kuv));
    KuvBinding unloaded;
    EXPECT_FALSE(LibraryCardSeam(unloaded));
}

struct FaultCase {
    const char* label;
    // What happens to the copy of the card (its folder) after it was listed.
    void (*change)(const std::string& folder, const std::string& other);
    OpenedRecording::Fault second; // what opening the second recording answers
};

// A damaged recording is unreadable, a store gone or replaced since the card was listed is
// the card gone; both seams say the same.
TEST_F(LibraryCard, ARecordingThatDoesNotOpenSaysWhyAsTheLibrarysOwnReaderDoes)
{
    const FaultCase cases[] = {
        {"damaged packet table", nullptr, OpenedRecording::Fault::Unreadable},
        {"store removed",
         [](const std::string& folder, const std::string&) {
             ASSERT_TRUE(QFile::remove(QString::fromStdString(folder + "/" + kuv::kStoreFileName)));
         },
         OpenedRecording::Fault::CardGone},
        {"store replaced by another card's",
         [](const std::string& folder, const std::string& other) {
             const std::string store = folder + "/" + kuv::kStoreFileName;
             const std::string next = store + ".next";
             ASSERT_TRUE(QFile::copy(QString::fromStdString(other + "/" + kuv::kStoreFileName),
                                     QString::fromStdString(next)));
             ASSERT_EQ(std::rename(next.c_str(), store.c_str()), 0);
         },
         OpenedRecording::Fault::CardGone},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir work;
        const std::string folder =
            c.change ? CopyOfCard(s_card->folder)
                     : test::DamagedCopy(s_card->folder, work.path(), test::Damage::PacketTable);
        ASSERT_EQ(m_kuv.Open(folder.c_str()), 1);
        const auto viewer = LibraryCardSeam(m_kuv);
        const auto own = kuvcard::OpenCardSeam(folder);
        ASSERT_TRUE(viewer);
        ASSERT_TRUE(own);
        // A damaged table leaves the recording listed: it is refused when it is read.
        ASSERT_EQ(viewer->Recordings().size(), 3u);
        ASSERT_EQ(own->Recordings().size(), 3u);
        if (c.change)
            c.change(folder, s_card->oneCameraFolder);
        const OpenedRecording got = viewer->Open(viewer->Recordings()[1]);
        const OpenedRecording want = own->Open(own->Recordings()[1]);
        EXPECT_FALSE(got.packets);
        EXPECT_FALSE(want.packets);
        EXPECT_EQ(got.fault, c.second);
        EXPECT_EQ(want.fault, c.second);
        m_kuv.Open(s_card->folder.c_str()); // lets the copy go
        QDir(QString::fromStdString(folder)).removeRecursively();
    }
}

} // namespace
