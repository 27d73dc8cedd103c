// Damaged cards: each damage of the table is done to a copy of a good card. The library
// must answer 0 for what the damage touches, keep listing and copying what it does not, and
// never crash or read outside the store (the AddressSanitizer build runs this too).
#include "forgery.h"
#include "kuvtestcard.h"

#include "base/crc32.h"
#include "kuv/aviplan.h"
#include "kuv/bytes.h"
#include "kuv/card.h"

#include "support/testenv.h"

#include <QFile>
#include <QProcess>

#include <cstdio>
#include <functional>
#include <set>

using namespace tovra;
using namespace tovra::test;

namespace
{

// The test card's entries, in index order: 0 ..153000_N (two channels, GPS), 1 ..153100_E,
// 2 ..160000_P, 3 ..091500_I, 4 the photo.
const char* const kNames[] = {"20161231_153000_N.avi", "20161231_153100_E.avi",
                              "20161231_160000_P.avi", "20170101_091500_I.avi",
                              "20161231_153005_J.jpg"};

struct Damage {
    const char* what;
    std::function<void(Bytes&, const Layout&)> apply;
    bool opens;               // the card is still recognised
    std::set<int> listed;     // entries that stay listed
    std::set<int> unreadable; // listed entries whose copy answers 0
};

const std::set<int> kAll = {0, 1, 2, 3, 4};

std::vector<Damage> Damages()
{
    return {
        {"nothing", [](Bytes&, const Layout&) {}, true, kAll, {}},
        {"flipped byte in the superblock",
         [](Bytes& s, const Layout&) { s[40] ^= 1; },
         false,
         {},
         {}},
        {"store cut inside the superblock",
         [](Bytes& s, const Layout&) { s.resize(100); },
         false,
         {},
         {}},
        {"store cut inside the index",
         [](Bytes& s, const Layout& l) { s.resize(EntryAt(l, 2) + 50); },
         true,
         {},
         {}},
        {"store cut inside the last recording",
         [](Bytes& s, const Layout& l) {
             s.resize(size_t(l.entries[4].offset + l.entries[4].length / 2));
         },
         true,
         {0, 1, 2, 3},
         {}},
        {"store cut inside a packet of the last video",
         [](Bytes& s, const Layout& l) {
             // Move the photo away first so that the video is the store's last recording.
             s.resize(size_t(l.entries[3].offset + l.entries[3].length - 100));
         },
         true,
         {0, 1, 2},
         {}},
        {"flipped byte in an index entry",
         [](Bytes& s, const Layout& l) { s[EntryAt(l, 1) + 30] ^= 0x20; },
         true,
         {0, 2, 3, 4},
         {}},
        {"wrong length in an index entry",
         [](Bytes& s, const Layout& l) {
             RewriteEntry(s, l, 2, [](kuv::IndexEntry& e) { e.length += 512; });
         },
         true,
         {0, 1, 3, 4},
         {}},
        {"index entry pointing at another recording",
         [](Bytes& s, const Layout& l) {
             RewriteEntry(s, l, 1, [&](kuv::IndexEntry& e) { e.offset = l.entries[0].offset; });
         },
         true,
         {0, 2, 3, 4},
         {}},
        {"index entry pointing past the end",
         [](Bytes& s, const Layout& l) {
             RewriteEntry(s, l, 3, [](kuv::IndexEntry& e) { e.offset = ~0ull - 100; });
         },
         true,
         {0, 1, 2, 4},
         {}},
        {"index entry pointing into the index",
         [](Bytes& s, const Layout& l) {
             RewriteEntry(s, l, 3, [&](kuv::IndexEntry& e) { e.offset = l.sb.indexOffset; });
         },
         true,
         {0, 1, 2, 4},
         {}},
        {"missing slot (recording zeroed)",
         [](Bytes& s, const Layout& l) {
             std::fill_n(s.begin() + ptrdiff_t(l.entries[0].offset), l.entries[0].length, 0);
         },
         true,
         {1, 2, 3, 4},
         {}},
        {"flipped byte in a recording header",
         [](Bytes& s, const Layout& l) { s[size_t(l.entries[3].offset) + 100] ^= 4; },
         true,
         {0, 1, 2, 4},
         {}},
        {"flipped byte in a packet",
         [](Bytes& s, const Layout& l) { s[SectionAt(l, 0, kuv::kSectionMedia) + 200] ^= 0x80; },
         true,
         kAll,
         {0}},
        {"flipped byte in the packet table",
         [](Bytes& s, const Layout& l) { s[SectionAt(l, 1, kuv::kSectionPackets) + 24] ^= 0x01; },
         true,
         kAll,
         {1}},
        {"flipped byte in the GPS track",
         [](Bytes& s, const Layout& l) { s[SectionAt(l, 0, kuv::kSectionGps) + 20] ^= 0x01; },
         true,
         kAll,
         {0}},
        {"flipped byte in the G-sensor track",
         [](Bytes& s, const Layout& l) { s[SectionAt(l, 2, kuv::kSectionGsensor) + 5] ^= 0x01; },
         true,
         kAll,
         {2}},
        {"flipped byte in a photo",
         [](Bytes& s, const Layout& l) { s[SectionAt(l, 4, kuv::kSectionPhoto) + 300] ^= 0x01; },
         true,
         kAll,
         {4}},
        {"packet table with a size beyond its section",
         [](Bytes& s, const Layout& l) {
             // A table whose checksum is right but whose packet points past the media: a
             // writer's fault rather than a flipped bit.
             Forge(s, l, 3, kuv::kSectionPackets,
                   [](uint8_t* table, size_t) { kuv::Put32(table + 24, 0x7FFFFFF0); });
         },
         true,
         kAll,
         {3}},
        // Forged cards: every checksum recomputed, so only checks of the values find them.
        {"forged AAC set-up with a sampling rate index that does not exist",
         [](Bytes& s, const Layout& l) {
             const uint32_t setupAt = kuv::Get32(SoundRecord(s, l, 0) + 24);
             Forge(s, l, 0, kuv::kSectionExtradata, [&](uint8_t* setup, size_t) {
                 setup[setupAt] = 0x16; // AAC LC, sampling rate index 13
                 setup[setupAt + 1] = 0x88;
             });
         },
         true,
         kAll,
         {0}},
        {"forged sound time base that its sample rate cannot hold",
         [](Bytes& s, const Layout& l) {
             Forge(s, l, 0, kuv::kSectionStreams,
                   [&](uint8_t*, size_t) { kuv::Put32(SoundRecord(s, l, 0) + 12, 2000000000); });
         },
         true,
         kAll,
         {0}},
        {"forged decode times that go backwards",
         [](Bytes& s, const Layout& l) {
             Forge(s, l, 1, kuv::kSectionPackets, [](uint8_t* table, size_t) {
                 const uint64_t a = kuv::Get64(table + 40 + 16), b = kuv::Get64(table + 80 + 16);
                 kuv::Put64(table + 40 + 16, b);
                 kuv::Put64(table + 80 + 16, a);
             });
         },
         true,
         kAll,
         {1}},
        {"forged decode time leaping ahead by years",
         [](Bytes& s, const Layout& l) {
             // The AVI would be filled with empty frames up to it.
             Forge(s, l, 1, kuv::kSectionPackets, [](uint8_t* table, size_t length) {
                 uint8_t* last = table + length - kuv::kPacketRecordSize;
                 kuv::Put64(last + 8, kuv::Get64(last + 8) + (uint64_t(1) << 40));
                 kuv::Put64(last + 16, kuv::Get64(last + 16) + (uint64_t(1) << 40));
             });
         },
         true,
         kAll,
         {1}},
        {"forged decode time leaping ahead by an hour",
         [](Bytes& s, const Layout& l) {
             // Inside the frame count an AVI stream holds, but more empty frames than the
             // muxer writes into one gap.
             Forge(s, l, 1, kuv::kSectionPackets, [](uint8_t* table, size_t length) {
                 uint8_t* last = table + length - kuv::kPacketRecordSize;
                 const uint8_t* before = last - kuv::kPacketRecordSize;
                 while (before > table && before[36] != last[36])
                     before -= kuv::kPacketRecordSize;
                 const uint64_t step = kuv::Get64(last + 16) - kuv::Get64(before + 16);
                 const uint64_t leap = step * uint64_t(kuv::kMaxAviSkippedFrames + 10);
                 kuv::Put64(last + 8, kuv::Get64(last + 8) + leap);
                 kuv::Put64(last + 16, kuv::Get64(last + 16) + leap);
             });
         },
         true,
         kAll,
         {1}},
        {"forged first video packet without a start code",
         [](Bytes& s, const Layout& l) {
             // The AVI muxer refuses an H.264 stream whose first packet has none.
             const size_t media = SectionAt(l, 3, kuv::kSectionMedia);
             Forge(s, l, 3, kuv::kSectionPackets, [&](uint8_t* table, size_t) {
                 uint8_t* first = table; // the table starts with the front video's packet
                 uint8_t* packet = &s[media + kuv::Get64(first)];
                 std::fill_n(packet, 4, uint8_t(0x55));
                 kuv::Put32(first + 28, base::Crc32(packet, kuv::Get32(first + 24)));
             });
         },
         true,
         kAll,
         {3}},
        {"forged photo without its JPEG start",
         [](Bytes& s, const Layout& l) {
             Forge(s, l, 4, kuv::kSectionPhoto, [](uint8_t* photo, size_t) { photo[0] = 0; });
         },
         true,
         kAll,
         {4}},
        {"forged photo without its JPEG end",
         [](Bytes& s, const Layout& l) {
             Forge(s, l, 4, kuv::kSectionPhoto,
                   [](uint8_t* photo, size_t length) { photo[length - 1] = 0; });
         },
         true,
         kAll,
         {4}},
    };
}

class KuvDamage : public SmallCardStore
{
};

TEST_P(KuvDamage, DamageIsFoundEntryByEntry)
{
    const Damage damage = Damages()[size_t(GetParam())];
    SCOPED_TRACE(damage.what);
    const Layout layout = ReadLayout(*s_store);
    ASSERT_EQ(layout.entries.size(), 5u);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(layout.entries[size_t(i)].name, kNames[i]);

    Bytes store = *s_store;
    damage.apply(store, layout);
    QTemporaryDir card, out;
    QFile f(card.path() + "/" + kuv::kStoreFileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(store.data()), qint64(store.size()));
    f.close();

    KuvHandle h;
    ASSERT_EQ(KUV_Open(h, card.path().toStdString().c_str()), damage.opens ? 1 : 0);
    ASSERT_EQ(KUV_Set_Pcfolder(h, out.path().toStdString().c_str()), 1);
    uint8_t loop = 0, full = 0, damaged = 0;
    EXPECT_EQ(KUV_Get_File_Flag(h, &loop, &full, &damaged, nullptr), damage.opens ? 1 : 0);
    if (damage.opens && damage.listed != kAll) {
        EXPECT_EQ(damaged, 1);
    }
    // The count of damaged entries the lists leave out, as the card's own index has it, and
    // in step with the flag.
    uint32_t count = 99;
    uint8_t present = 9;
    EXPECT_EQ(KUV_Get_Card_Condition(h, &count, &present), damage.opens ? 1 : 0);
    if (damage.opens) {
        const auto read = kuv::Card::Open(card.path().toStdString());
        ASSERT_TRUE(read);
        EXPECT_EQ(count, uint32_t(read->DamagedCount()));
        EXPECT_EQ(damaged, count > 0 ? 1 : 0);
        EXPECT_EQ(present, 1);
    }

    std::set<std::string> listed;
    for (uint8_t type = 0; type <= 3; ++type)
        for (const auto& e : List(h, type))
            listed.insert(e.name);
    std::set<std::string> expected;
    for (int i : damage.listed)
        expected.insert(kNames[i]);
    EXPECT_EQ(listed, expected);

    // Every call on every name: copies of intact recordings work, the others answer 0 and
    // leave nothing behind.
    QStringList written;
    for (int i = 0; i < 5; ++i) {
        const char* name = kNames[i];
        const bool readable = damage.listed.count(i) && !damage.unreadable.count(i);
        std::vector<uint8_t> g(KUV_TELEMETRY_BUFFER), p(KUV_TELEMETRY_BUFFER);
        std::vector<uint8_t> picture(KUV_PICTURE_MAX);
        uint32_t length = 0;
        if (i == 4) {
            EXPECT_EQ(KUV_Make_Picture_File(h, name, &length, picture.data()), readable ? 1 : 0)
                << name;
            continue;
        }
        EXPECT_EQ(KUV_Make_Play_File(h, name, g.data(), p.data()), readable ? 1 : 0) << name;
        EXPECT_EQ(KUV_Make_Kuv_File(h, name), readable ? 1 : 0) << name;
        if (readable)
            written << name << QString(name).replace(".avi", ".kuv");
    }
    written.sort();
    EXPECT_EQ(FilesIn(out.path()), written);

    // The card tool's check reports exactly the damaged cards.
    const bool intact = damage.opens && damage.listed == kAll && damage.unreadable.empty();
    QProcess verify;
    verify.start(ProgramDir() + "/kuvcard", {"verify", card.path()});
    ASSERT_TRUE(verify.waitForFinished(60000));
    EXPECT_EQ(verify.exitCode(), intact ? 0 : 1) << verify.readAllStandardOutput().constData();
}

INSTANTIATE_TEST_SUITE_P(Table, KuvDamage, ::testing::Range(0, int(Damages().size())));

// Whether the card is still the store that was read: not once it is removed or another
// file takes its name; no card, no answer.
TEST_F(KuvDamage, TheCardsConditionSaysWhenItsStoreIsGoneOrReplaced)
{
    struct Case {
        const char* what;
        void (*change)(const QString& store);
    };
    const Case cases[] = {
        {"removed", [](const QString& store) { ASSERT_TRUE(QFile::remove(store)); }},
        {"replaced",
         [](const QString& store) {
             ASSERT_TRUE(QFile::copy(store, store + ".next"));
             ASSERT_EQ(
                 std::rename((store + ".next").toUtf8().constData(), store.toUtf8().constData()),
                 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir card;
        const QString store = card.path() + "/" + kuv::kStoreFileName;
        QFile f(store);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(s_store->data()), qint64(s_store->size()));
        f.close();
        KuvHandle h;
        ASSERT_EQ(KUV_Open(h, card.path().toStdString().c_str()), 1);
        uint8_t present = 0;
        uint32_t damaged = 99;
        ASSERT_EQ(KUV_Get_Card_Condition(h, &damaged, &present), 1);
        EXPECT_EQ(present, 1);
        EXPECT_EQ(damaged, 0u);
        c.change(store);
        ASSERT_EQ(KUV_Get_Card_Condition(h, nullptr, &present), 1);
        EXPECT_EQ(present, 0);
        ASSERT_EQ(KUV_Close(h), 1);
        EXPECT_EQ(KUV_Get_Card_Condition(h, &damaged, &present), 0);
    }
    EXPECT_EQ(KUV_Get_Card_Condition(nullptr, nullptr, nullptr), 0);
}

} // namespace
