// Forged values: each change below is made to a copy of a good card with every checksum
// recomputed, so that the bytes pass every damage check and only the checks of the values
// against each other can find them. The library refuses the forged recording with a reason
// (when listing, or when reading it for a copy or for playing), keeps the others, and the
// card tool's check prints that reason and fails.
#include "forgery.h"
#include "kuvtestcard.h"

#include "kuv/card.h"

#include "support/democard.h"
#include "support/testenv.h"

#include <QFile>
#include <QProcess>

#include <functional>

using namespace tovra;
using namespace tovra::test;

namespace
{

// The test card's entries, in index order: 0 ..153000_N (two channels, sound, GPS),
// 1 ..153100_E (one channel, no sound, no GPS), 2 ..160000_P (two channels), 3 ..091500_I
// (one channel, sound), 4 the photo.
const char* const kNames[] = {"20161231_153000_N.avi", "20161231_153100_E.avi",
                              "20161231_160000_P.avi", "20170101_091500_I.avi",
                              "20161231_153005_J.jpg"};

// Places inside a stream record and a packet record.
constexpr size_t kWidth = 4, kHeight = 6, kTimeBaseNum = 8, kTimeBaseDen = 12;
constexpr size_t kPts = 8, kDts = 16, kStream = 36;
// Places inside the recording header.
constexpr size_t kStart = 60, kLength = 64;

// The stream records of recording i's videos.
std::vector<uint8_t*> VideoRecords(Bytes& s, const Layout& l, int i)
{
    std::vector<uint8_t*> out;
    const size_t at = SectionAt(l, i, kuv::kSectionStreams);
    for (uint32_t k = 0; k < l.headers[size_t(i)].streamCount; ++k)
        if (s[at + k * kuv::kStreamRecordSize] == uint8_t(kuv::StreamKind::Video))
            out.push_back(&s[at + k * kuv::kStreamRecordSize]);
    return out;
}

// Sets the same field of every video stream record of recording i.
void ForgeVideos(Bytes& s, const Layout& l, int i, size_t field, uint32_t value, bool wide = true)
{
    Forge(s, l, i, kuv::kSectionStreams, [&](uint8_t*, size_t) {
        for (uint8_t* record : VideoRecords(s, l, i)) {
            if (wide)
                kuv::Put32(record + field, value);
            else
                kuv::Put16(record + field, uint16_t(value));
        }
    });
}

// Sets the header's length and the index entry's copies of it.
void ForgeLength(Bytes& s, const Layout& l, int i, uint32_t ms)
{
    ForgeHeader(s, l, i, [&](uint8_t* h, kuv::IndexEntry& e) {
        kuv::Put32(h + kLength, ms);
        e.durationMs = ms;
        e.value = ms;
    });
}

struct Forgery {
    const char* what;
    int entry; // the recording forged
    std::function<void(Bytes&, const Layout&)> apply;
    bool listed;        // still listed: refused when it is read
    const char* reason; // what the reason says
};

std::vector<Forgery> Forgeries()
{
    return {
        {"a length of 24 hours", 0,
         [](Bytes& s, const Layout& l) { ForgeLength(s, l, 0, 24 * 3600 * 1000); }, true,
         "the length of 86400.000 s disagrees with its pictures' times (4.000 s)"},
        {"a length of 0 for a video", 3, [](Bytes& s, const Layout& l) { ForgeLength(s, l, 3, 0); },
         true, "the length of 0.000 s disagrees with its pictures' times (2.000 s)"},
        {"a video time base of 1/(2^31-1)", 3,
         [](Bytes& s, const Layout& l) { ForgeVideos(s, l, 3, kTimeBaseDen, 0x7FFFFFFF); }, true,
         "time base of 1/2147483647 s ticks slower than once a second or faster than once a "
         "nanosecond"},
        {"a video time base numerator of 2^31-1", 3,
         [](Bytes& s, const Layout& l) { ForgeVideos(s, l, 3, kTimeBaseNum, 0x7FFFFFFF); }, true,
         "time base of 2147483647/10 s ticks slower"},
        {"a video time base a hundred times finer than its packets' times", 3,
         [](Bytes& s, const Layout& l) { ForgeVideos(s, l, 3, kTimeBaseDen, 1000); }, true,
         "the length of 2.000 s disagrees with its pictures' times (0.020 s)"},
        {"every picture within an instant, the length to match", 1,
         [](Bytes& s, const Layout& l) {
             ForgeVideos(s, l, 1, kTimeBaseDen, 1000000000);
             ForgeLength(s, l, 1, 0);
         },
         true, "pictures come within 0.000 s, more than 1000 a second"},
        {"a picture size of 65535 x 65535", 2,
         [](Bytes& s, const Layout& l) {
             ForgeVideos(s, l, 2, kWidth, 65535, false);
             ForgeVideos(s, l, 2, kHeight, 65535, false);
         },
         true, "picture size of 65535 x 65535 is outside 1 x 1 to 8192 x 8192"},
        {"a picture 8193 wide", 2,
         [](Bytes& s, const Layout& l) { ForgeVideos(s, l, 2, kWidth, 8193, false); }, true,
         "picture size of 8193 x "},
        {"sound running on for a day", 0,
         [](Bytes& s, const Layout& l) {
             const uint32_t rate = kuv::Get32(SoundRecord(s, l, 0) + kTimeBaseDen);
             const uint8_t sound =
                 uint8_t((SoundRecord(s, l, 0) - &s[SectionAt(l, 0, kuv::kSectionStreams)]) /
                         kuv::kStreamRecordSize);
             Forge(s, l, 0, kuv::kSectionPackets, [&](uint8_t* table, size_t length) {
                 uint8_t* last = table + length - kuv::kPacketRecordSize;
                 while (last[kStream] != sound)
                     last -= kuv::kPacketRecordSize;
                 const uint64_t day = uint64_t(rate) * 86400;
                 kuv::Put64(last + kPts, kuv::Get64(last + kPts) + day);
                 kuv::Put64(last + kDts, kuv::Get64(last + kDts) + day);
             });
         },
         true, "the sound runs on to 864"},
        {"a start time of 0", 0,
         [](Bytes& s, const Layout& l) {
             ForgeHeader(s, l, 0, [](uint8_t* h, kuv::IndexEntry& e) {
                 kuv::Put32(h + kStart, 0);
                 e.startTime = 0;
             });
         },
         false,
         "the start time 1970-01-01 00:00:00 is not the moment the name gives (2016-12-31 "
         "15:30:00)"},
        {"a start time an hour after its name's", 1,
         [](Bytes& s, const Layout& l) {
             ForgeHeader(s, l, 1, [](uint8_t* h, kuv::IndexEntry& e) {
                 e.startTime += 3600;
                 kuv::Put32(h + kStart, e.startTime);
             });
         },
         false, "is not the moment the name gives"},
        {"a photo's start time a day before its name's", 4,
         [](Bytes& s, const Layout& l) {
             ForgeHeader(s, l, 4, [](uint8_t* h, kuv::IndexEntry& e) {
                 e.startTime -= 86400;
                 kuv::Put32(h + kStart, e.startTime);
             });
         },
         false, "is not the moment the name gives"},
        {"a listed length that is not the recording's", 2,
         [](Bytes& s, const Layout& l) {
             RewriteEntry(s, l, 2, [](kuv::IndexEntry& e) { e.value += 5000; });
         },
         false, "the listed length (7.000 s) is not the recording's (2.000 s)"},
        {"a photo with a length", 4, [](Bytes& s, const Layout& l) { ForgeLength(s, l, 4, 5000); },
         false, "a photo has a length of 5.000 s"},
        {"a listed photo size that is not the photo's", 4,
         [](Bytes& s, const Layout& l) {
             RewriteEntry(s, l, 4, [](kuv::IndexEntry& e) { e.value += 1; });
         },
         false, "the listed photo size"},
        {"two channels listed for a one-channel recording", 1,
         [](Bytes& s, const Layout& l) {
             RewriteEntry(s, l, 1, [](kuv::IndexEntry& e) {
                 e.flags = (e.flags & ~uint32_t(kuv::kEntryChannelMask)) | 2;
             });
         },
         true, "the listed channel and sound bits do not match the streams"},
        {"a GPS track listed for a recording without one", 1,
         [](Bytes& s, const Layout& l) {
             RewriteEntry(s, l, 1, [](kuv::IndexEntry& e) { e.flags |= kuv::kEntryGps; });
         },
         false, "the listed GPS bit does not match the GPS track"},
    };
}

class KuvValues : public SmallCardStore
{
};

TEST_P(KuvValues, ForgedValueIsRefusedWithItsReason)
{
    const Forgery forgery = Forgeries()[size_t(GetParam())];
    SCOPED_TRACE(forgery.what);
    const Layout layout = ReadLayout(*s_store);
    ASSERT_EQ(layout.entries.size(), 5u);
    Bytes store = *s_store;
    forgery.apply(store, layout);
    QTemporaryDir card, out;
    QFile f(card.path() + "/" + kuv::kStoreFileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(store.data()), qint64(store.size()));
    f.close();
    const std::string forged = kNames[forgery.entry];

    // The library: a refusal at listing leaves the recording out of every list with its
    // reason; one at reading leaves it listed, and every read refuses it with its reason.
    const auto opened = kuv::Card::Open(card.path().toStdString());
    ASSERT_TRUE(opened);
    const kuv::CardEntry* entry = opened->Find(forged);
    ASSERT_EQ(entry != nullptr, forgery.listed);
    std::string reason;
    if (entry) {
        kuv::RecordingReader reader;
        EXPECT_FALSE(reader.Open(opened, *entry));
        reason = reader.Problem();
    } else {
        ASSERT_EQ(opened->Damages().size(), 1u);
        EXPECT_EQ(opened->Damages()[0].name, forged);
        reason = opened->Damages()[0].reason;
    }
    EXPECT_NE(reason.find(forgery.reason), std::string::npos) << reason;

    KuvHandle h;
    ASSERT_EQ(KUV_Open(h, card.path().toStdString().c_str()), 1);
    ASSERT_EQ(KUV_Set_Pcfolder(h, out.path().toStdString().c_str()), 1);
    for (int i = 0; i < 5; ++i) {
        const bool refused = i == forgery.entry;
        std::vector<uint8_t> g(KUV_TELEMETRY_BUFFER), p(KUV_TELEMETRY_BUFFER);
        if (i == 4) {
            std::vector<uint8_t> picture(KUV_PICTURE_MAX);
            uint32_t length = 0;
            EXPECT_EQ(KUV_Make_Picture_File(h, kNames[i], &length, picture.data()),
                      refused ? 0 : 1);
            continue;
        }
        KUV_RECORDING r = KUV_Open_Recording(h, kNames[i]);
        EXPECT_EQ(r != nullptr, !refused) << kNames[i];
        KUV_Close_Recording(r);
        EXPECT_EQ(KUV_Make_Play_File(h, kNames[i], g.data(), p.data()), refused ? 0 : 1)
            << kNames[i];
    }

    // The card tool's check names the recording with the same reason, and fails.
    QProcess verify;
    verify.start(ProgramDir() + "/kuvcard", {"verify", card.path()});
    ASSERT_TRUE(verify.waitForFinished(60000));
    const std::string printed = verify.readAllStandardOutput().toStdString();
    EXPECT_EQ(verify.exitCode(), 1) << printed;
    EXPECT_NE(printed.find(forged + ": " + reason + "\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("5 entries checked, 1 damaged"), std::string::npos) << printed;
}

INSTANTIATE_TEST_SUITE_P(Table, KuvValues, ::testing::Range(0, int(Forgeries().size())));

// A time base in larger numbers than it needs is the same clock: the recording opens, and
// its time base is handed out in the smallest numbers.
TEST_F(KuvValues, TimeBaseInLargerNumbersIsHandedOutReduced)
{
    const Layout layout = ReadLayout(*s_store);
    Bytes store = *s_store;
    const uint32_t num = kuv::Get32(VideoRecords(store, layout, 3)[0] + kTimeBaseNum);
    const uint32_t den = kuv::Get32(VideoRecords(store, layout, 3)[0] + kTimeBaseDen);
    ForgeVideos(store, layout, 3, kTimeBaseNum, num << 20);
    ForgeVideos(store, layout, 3, kTimeBaseDen, den << 20);
    QTemporaryDir card;
    QFile f(card.path() + "/" + kuv::kStoreFileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(store.data()), qint64(store.size()));
    f.close();

    KuvHandle h;
    ASSERT_EQ(KUV_Open(h, card.path().toStdString().c_str()), 1);
    KUV_RECORDING r = KUV_Open_Recording(h, kNames[3]);
    ASSERT_NE(r, nullptr);
    KUV_STREAM_INFO info{};
    ASSERT_EQ(KUV_Get_Recording_Stream(r, 0, &info, nullptr, 0), 1);
    EXPECT_EQ(info.timeBaseNum, num);
    EXPECT_EQ(info.timeBaseDen, den);
    KUV_Close_Recording(r);
}

// A single-recording container file whose start time disagrees with its name opens with
// its recording counted as damaged, so that the card tool can tell why.
TEST_F(KuvValues, ContainerFileWithAForgedStartTimeIsRefusedWithItsReason)
{
    QTemporaryDir card, out;
    QFile f(card.path() + "/" + kuv::kStoreFileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(s_store->data()), qint64(s_store->size()));
    f.close();
    {
        KuvHandle h;
        ASSERT_EQ(KUV_Open(h, card.path().toStdString().c_str()), 1);
        ASSERT_EQ(KUV_Set_Pcfolder(h, out.path().toStdString().c_str()), 1);
        ASSERT_EQ(KUV_Make_Kuv_File(h, kNames[1]), 1);
    }
    const QString path = out.path() + "/20161231_153100_E.kuv";
    QFile container(path);
    ASSERT_TRUE(container.open(QIODevice::ReadWrite));
    QByteArray bytes = container.readAll();
    auto* h = reinterpret_cast<uint8_t*>(bytes.data());
    kuv::Put32(h + kStart, kuv::Get32(h + kStart) + 60);
    kuv::Put32(h + kuv::kRecordingHeaderSize - 4, base::Crc32(h, kuv::kRecordingHeaderSize - 4));
    container.seek(0);
    container.write(bytes);
    container.close();

    KuvHandle h2;
    ASSERT_EQ(KUV_Open(h2, path.toStdString().c_str()), 1);
    EXPECT_EQ(KUV_Get_File_Cnt(h2, kuv::kTypeEvent), 0);
    EXPECT_EQ(KUV_Open_Recording(h2, kNames[1]), nullptr);
    QProcess verify;
    verify.start(ProgramDir() + "/kuvcard", {"verify", path});
    ASSERT_TRUE(verify.waitForFinished(60000));
    const std::string printed = verify.readAllStandardOutput().toStdString();
    EXPECT_EQ(verify.exitCode(), 1) << printed;
    EXPECT_NE(printed.find(std::string(kNames[1]) + ": the start time 2016-12-31 15:32:00 is not "
                                                    "the moment the name gives (2016-12-31 "
                                                    "15:31:00)"),
              std::string::npos)
        << printed;
}

// The checks leave real recordings alone: the card tool's demo card verifies clean.
TEST(KuvValuesDemo, DemoCardVerifiesClean)
{
    const QString card = DemoCard();
    ASSERT_FALSE(card.isEmpty());
    QProcess verify;
    verify.start(ProgramDir() + "/kuvcard", {"verify", card});
    ASSERT_TRUE(verify.waitForFinished(60000));
    const std::string printed = verify.readAllStandardOutput().toStdString();
    EXPECT_EQ(verify.exitCode(), 0) << printed;
    EXPECT_NE(printed.find(", 0 damaged"), std::string::npos) << printed;
}

} // namespace
