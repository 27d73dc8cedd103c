// The calls that hand a recording out for playing straight from the card: the streams, the
// packet table and each packet's bytes as stored, the telemetry as the playable copy's, no
// descriptor of the card kept between reads, and the answers 0 for every refused name,
// damaged recording, vanished or cut store.
#include "kuvtestcard.h"

#include "base/crc32.h"
#include "kuv/bytes.h"

#include <QFile>

#include <algorithm>
#include <functional>
#include <unistd.h>

using namespace tovra;
using namespace tovra::test;

namespace
{

using Bytes = std::vector<uint8_t>;

constexpr char kTwoChannels[] = "20161231_153000_N.avi";

Bytes ReadAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return Bytes(b.begin(), b.end());
}

void WriteAll(const std::string& path, const Bytes& bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

// Descriptors of this process open on a file whose path contains part.
int DescriptorsOn(const std::string& part)
{
    int n = 0;
    const QDir fds("/proc/self/fd");
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        n += target.contains(QString::fromStdString(part));
    }
    return n;
}

struct Recording {
    KUV_RECORDING r = nullptr;
    explicit Recording(KUV_RECORDING opened) : r(opened) {}
    ~Recording() { KUV_Close_Recording(r); }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
};

class KuvRecording : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir();
        s_recordings = new std::vector<kuv::Recording>(MakeSmallRecordings());
        WriteCard(s_dir->path().toStdString() + "/good", *s_recordings);
    }
    static void TearDownTestSuite()
    {
        delete s_recordings;
        delete s_dir;
    }
    static std::string GoodCard() { return s_dir->path().toStdString() + "/good"; }
    static const kuv::Recording& Stored(const std::string& name)
    {
        for (const auto& r : *s_recordings)
            if (r.name == name)
                return r;
        throw std::runtime_error("no such test recording");
    }
    // A copy of the good card in a folder of its own, its store changed by damage.
    std::string DamagedCard(const std::function<void(Bytes&)>& damage)
    {
        const std::string card = m_work.path().toStdString() + "/card";
        QDir().mkpath(QString::fromStdString(card));
        Bytes store = ReadAll(GoodCard() + "/" + kuv::kStoreFileName);
        damage(store);
        WriteAll(card + "/" + kuv::kStoreFileName, store);
        return card;
    }

    static QTemporaryDir* s_dir;
    static std::vector<kuv::Recording>* s_recordings;
    QTemporaryDir m_work;
};

QTemporaryDir* KuvRecording::s_dir = nullptr;
std::vector<kuv::Recording>* KuvRecording::s_recordings = nullptr;

// Where the first recording (the two-channel one, index entry 0) lies in a store.
struct Place {
    uint64_t recording = 0;
    kuv::RecordingHeader header;
};

Place FirstRecording(const Bytes& store)
{
    const auto sb = kuv::ParseSuperblock(store.data());
    kuv::IndexEntry e;
    kuv::ParseIndexEntry(store.data() + sb->indexOffset, e);
    return {e.offset, *kuv::ParseRecordingHeader(store.data() + e.offset)};
}

// Changes a section of the first recording and puts every checksum over it right again, as
// a forger would: only the library's own checks of the values can find it.
void Forge(Bytes& s, int section, const std::function<void(uint8_t*, size_t)>& change)
{
    const Place p = FirstRecording(s);
    const size_t at = size_t(p.recording + p.header.sections[section].offset);
    const size_t length = size_t(p.header.sections[section].length);
    change(&s[at], length);
    uint8_t* h = &s[size_t(p.recording)];
    kuv::Put32(h + 72 + size_t(section) * 24 + 16, base::Crc32(&s[at], length));
    const uint32_t headerCrc = base::Crc32(h, kuv::kRecordingHeaderSize - 4);
    kuv::Put32(h + kuv::kRecordingHeaderSize - 4, headerCrc);
    const auto sb = kuv::ParseSuperblock(s.data());
    kuv::IndexEntry e;
    kuv::ParseIndexEntry(s.data() + sb->indexOffset, e);
    e.headerCrc = headerCrc;
    const auto entry = kuv::SerializeIndexEntry(e);
    std::copy(entry.begin(), entry.end(), s.begin() + ptrdiff_t(sb->indexOffset));
}

TEST_F(KuvRecording, HandsOutTheStreamsPacketsAndTelemetryAsStored)
{
    for (const char* name : {"20161231_153000_N.avi", "20161231_153100_E.avi",
                             "20161231_160000_P.avi", "20170101_091500_I.avi"}) {
        SCOPED_TRACE(name);
        const kuv::Recording& stored = Stored(name);
        KuvHandle h;
        ASSERT_EQ(KUV_Open(h, GoodCard().c_str()), 1);
        Recording rec(KUV_Open_Recording(h, name));
        ASSERT_NE(rec.r, nullptr);
        // Nothing of the card is open between the calls.
        EXPECT_EQ(DescriptorsOn(GoodCard()), 0);

        uint32_t streams = 0, packets = 0, durationMs = 0;
        ASSERT_EQ(KUV_Get_Recording_Info(rec.r, &streams, &packets, &durationMs), 1);
        ASSERT_EQ(streams, stored.streams.size());
        ASSERT_EQ(packets, stored.packets.size());
        EXPECT_EQ(durationMs, stored.durationMs);
        for (uint32_t k = 0; k < streams; ++k) {
            const kuv::StreamInfo& s = stored.streams[k];
            KUV_STREAM_INFO info{};
            Bytes setup(KUV_SETUP_MAX);
            ASSERT_EQ(KUV_Get_Recording_Stream(rec.r, k, &info, setup.data(), KUV_SETUP_MAX), 1);
            EXPECT_EQ(info.kind, uint32_t(s.kind));
            EXPECT_EQ(info.codec, uint32_t(s.codec));
            EXPECT_EQ(info.channel, s.channel);
            EXPECT_EQ(info.width, s.width);
            EXPECT_EQ(info.height, s.height);
            EXPECT_EQ(info.sampleRate, s.sampleRate);
            EXPECT_EQ(info.audioChannels, s.audioChannels);
            EXPECT_EQ(info.timeBaseNum, s.timeBaseNum);
            EXPECT_EQ(info.timeBaseDen, s.timeBaseDen);
            ASSERT_EQ(info.setupSize, s.extradata.size());
            EXPECT_TRUE(std::equal(s.extradata.begin(), s.extradata.end(), setup.begin()));
            // Set-up bytes that do not fit are not copied.
            if (info.setupSize > 0) {
                EXPECT_EQ(KUV_Get_Recording_Stream(rec.r, k, &info, setup.data(), 0), 0);
            }
        }
        KUV_STREAM_INFO none{};
        EXPECT_EQ(KUV_Get_Recording_Stream(rec.r, streams, &none, nullptr, 0), 0);

        // The table in two pieces, the second asked for past its end.
        std::vector<KUV_PACKET_INFO> table(packets + 5);
        const uint32_t half = packets / 2;
        ASSERT_EQ(KUV_Get_Recording_Packets(rec.r, 0, half, table.data()), int(half));
        ASSERT_EQ(KUV_Get_Recording_Packets(rec.r, half, packets, table.data() + half),
                  int(packets - half));
        EXPECT_EQ(KUV_Get_Recording_Packets(rec.r, packets, 1, table.data()), 0);
        Bytes bytes;
        for (uint32_t i = 0; i < packets; ++i) {
            const kuv::PacketInfo& p = stored.packets[i];
            const KUV_PACKET_INFO& q = table[i];
            ASSERT_EQ(q.pts, p.pts);
            ASSERT_EQ(q.dts, p.dts);
            ASSERT_EQ(q.size, p.size);
            ASSERT_EQ(q.duration, p.duration);
            ASSERT_EQ(q.stream, p.stream);
            ASSERT_EQ(q.flags & 1u, uint32_t(p.flags & kuv::kPacketKey));
            bytes.assign(p.size + 1, 0xAA);
            ASSERT_EQ(KUV_Read_Recording_Packet(rec.r, i, bytes.data(), p.size + 1), 1);
            ASSERT_TRUE(std::equal(bytes.begin(), bytes.begin() + p.size,
                                   stored.media.begin() + ptrdiff_t(p.offset)));
            EXPECT_EQ(bytes[p.size], 0xAA);
        }
        // A buffer too small or a packet that does not exist: 0, nothing written.
        bytes.assign(4, 0xAA);
        EXPECT_EQ(KUV_Read_Recording_Packet(rec.r, 0, bytes.data(), table[0].size - 1), 0);
        EXPECT_EQ(KUV_Read_Recording_Packet(rec.r, packets, bytes.data(), 4), 0);
        EXPECT_EQ(bytes, Bytes(4, 0xAA));
        EXPECT_EQ(DescriptorsOn(GoodCard()), 0);

        // The telemetry is what the playable copy's open fills in.
        Bytes g1(KUV_TELEMETRY_BUFFER, 0xAA), p1(KUV_TELEMETRY_BUFFER, 0xAA);
        Bytes g2(KUV_TELEMETRY_BUFFER, 0x55), p2(KUV_TELEMETRY_BUFFER, 0x55);
        ASSERT_EQ(KUV_Get_Recording_Telemetry(rec.r, g1.data(), p1.data()), 1);
        ASSERT_EQ(KUV_Set_Pcfolder(h, (m_work.path().toStdString() + "/").c_str()), 1);
        ASSERT_EQ(KUV_Make_Play_File(h, name, g2.data(), p2.data()), 1);
        EXPECT_EQ(g1, g2);
        EXPECT_EQ(p1, p2);

        // The recording handle goes on after its library handle has gone.
        KUV_Delete(h.h);
        h.h = KUV_Create();
        bytes.assign(table[0].size, 0);
        EXPECT_EQ(KUV_Read_Recording_Packet(rec.r, 0, bytes.data(), table[0].size), 1);
    }
}

TEST_F(KuvRecording, RefusesWhatItCannotPlay)
{
    KuvHandle h;
    EXPECT_EQ(KUV_Open_Recording(h, kTwoChannels), nullptr); // no card yet
    ASSERT_EQ(KUV_Open(h, GoodCard().c_str()), 1);
    const char* const names[] = {"",
                                 ".",
                                 "..",
                                 "../20161231_153000_N.avi",
                                 "/tmp/20161231_153000_N.avi",
                                 "..\\20161231_153000_N.avi",
                                 "20161231_153000_N.avi\n",
                                 "0123456789012345678901234567890123456789.avi",
                                 "20991231_000000_N.avi", // well-formed, but not on the card
                                 "20161231_153005_J.jpg", // a photo
                                 nullptr};
    for (const char* name : names) {
        SCOPED_TRACE(name ? name : "(null)");
        EXPECT_EQ(KUV_Open_Recording(h, name), nullptr);
    }
    EXPECT_EQ(KUV_Open_Recording(nullptr, kTwoChannels), nullptr);

    // The recording calls on no recording, or on something else, answer 0.
    int notARecording = 0;
    for (KUV_RECORDING r :
         {static_cast<KUV_RECORDING>(nullptr), static_cast<KUV_RECORDING>(&notARecording), h.h}) {
        uint32_t n = 7;
        KUV_STREAM_INFO info{};
        KUV_PACKET_INFO packet{};
        uint8_t byte = 0;
        Bytes g(KUV_TELEMETRY_BUFFER, 0xAA);
        EXPECT_EQ(KUV_Get_Recording_Info(r, &n, &n, &n), 0);
        EXPECT_EQ(KUV_Get_Recording_Stream(r, 0, &info, nullptr, 0), 0);
        EXPECT_EQ(KUV_Get_Recording_Packets(r, 0, 1, &packet), 0);
        EXPECT_EQ(KUV_Read_Recording_Packet(r, 0, &byte, 1), 0);
        EXPECT_EQ(KUV_Get_Recording_Telemetry(r, g.data(), nullptr), 0);
        EXPECT_EQ(n, 7u);
        EXPECT_EQ(g, Bytes(KUV_TELEMETRY_BUFFER, 0xAA));
        KUV_Close_Recording(r); // harmless
    }
}

// A handle given another's card plays from it as read then: the card's index is not read
// again (a store replaced since cannot be chosen, yet the shared card still lists and opens
// its recordings); a handle without a card, or no handle, shares nothing and leaves the
// receiver's choice as it was.
TEST_F(KuvRecording, ASharedCardIsTheCardAsItsOwnerReadIt)
{
    const std::string card = DamagedCard([](Bytes&) {});
    KuvHandle owner, receiver, empty;
    ASSERT_EQ(KUV_Open(owner, card.c_str()), 1);
    const std::string store = card + "/" + kuv::kStoreFileName;
    const Bytes bytes = ReadAll(store);
    WriteAll(store, Bytes(bytes.size(), 0));
    EXPECT_EQ(KUV_Open(receiver, card.c_str()), 0) << "the index is gone from the file";
    ASSERT_EQ(KUV_Share_Card(receiver, owner), 1);
    EXPECT_GT(KUV_Get_File_Cnt(receiver, 0), 0);
    EXPECT_EQ(KUV_Get_File_Cnt(receiver, 0), KUV_Get_File_Cnt(owner, 0));
    WriteAll(store, bytes); // the recording's own bytes are read when it opens
    Recording shared(KUV_Open_Recording(receiver, kTwoChannels));
    ASSERT_NE(shared.r, nullptr);
    uint32_t streams = 0;
    EXPECT_EQ(KUV_Get_Recording_Info(shared.r, &streams, nullptr, nullptr), 1);
    EXPECT_EQ(streams, Stored(kTwoChannels).streams.size());

    EXPECT_EQ(KUV_Share_Card(receiver, empty), 0);
    EXPECT_EQ(KUV_Get_File_Cnt(receiver, 0), KUV_Get_File_Cnt(owner, 0)) << "the choice stays";
    EXPECT_EQ(KUV_Share_Card(receiver, nullptr), 0);
    EXPECT_EQ(KUV_Share_Card(nullptr, owner), 0);
}

struct DamageCase {
    const char* what;
    std::function<void(Bytes&)> damage;
    bool opens;
};

TEST_F(KuvRecording, DamagedRecordingsAreRefusedAsTheirCopiesAre)
{
    const std::vector<DamageCase> cases = {
        {"nothing", [](Bytes&) {}, true},
        {"a byte of the packet table",
         [](Bytes& s) {
             const Place p = FirstRecording(s);
             s[size_t(p.recording + p.header.sections[kuv::kSectionPackets].offset + 9)] ^= 0x10;
         },
         false},
        {"a byte of the stream records",
         [](Bytes& s) {
             const Place p = FirstRecording(s);
             s[size_t(p.recording + p.header.sections[kuv::kSectionStreams].offset + 4)] ^= 1;
         },
         false},
        {"forged decode times that go back",
         [](Bytes& s) {
             Forge(s, kuv::kSectionPackets, [](uint8_t* table, size_t length) {
                 // The last packet decoded before every other of its stream.
                 kuv::Put64(table + length - 40 + 16, uint64_t(int64_t(-1000000)));
             });
         },
         false},
        {"forged picture shown before it is decoded",
         [](Bytes& s) {
             Forge(s, kuv::kSectionPackets, [](uint8_t* table, size_t) {
                 kuv::Put64(table + 40 * 3 + 8, uint64_t(int64_t(-1000)));
             });
         },
         false},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string card = DamagedCard(c.damage);
        KuvHandle h;
        ASSERT_EQ(KUV_Open(h, card.c_str()), 1);
        ASSERT_EQ(KUV_Set_Pcfolder(h, (m_work.path().toStdString() + "/").c_str()), 1);
        Recording rec(KUV_Open_Recording(h, kTwoChannels));
        EXPECT_EQ(rec.r != nullptr, c.opens);
        // Exactly where the copy would be refused too.
        Bytes g(KUV_TELEMETRY_BUFFER), p(KUV_TELEMETRY_BUFFER);
        EXPECT_EQ(KUV_Make_Play_File(h, kTwoChannels, g.data(), p.data()), c.opens ? 1 : 0);
        // The other recordings of the card are not touched by the damage.
        Recording other(KUV_Open_Recording(h, "20161231_153100_E.avi"));
        EXPECT_NE(other.r, nullptr);
    }
}

TEST_F(KuvRecording, APacketThatCannotBeReadAnswersZeroAndTheOthersStillRead)
{
    const kuv::Recording& stored = Stored(kTwoChannels);
    const size_t damaged = stored.packets.size() / 2;
    Bytes good = ReadAll(GoodCard() + "/" + kuv::kStoreFileName);
    const Place place = FirstRecording(good);
    const size_t media = size_t(place.recording + place.header.sections[kuv::kSectionMedia].offset);
    const std::string card = DamagedCard(
        [&](Bytes& s) { s[media + size_t(stored.packets[damaged].offset) + 3] ^= 0x40; });
    const std::string store = card + "/" + kuv::kStoreFileName;
    KuvHandle h;
    ASSERT_EQ(KUV_Open(h, card.c_str()), 1);
    Recording rec(KUV_Open_Recording(h, kTwoChannels));
    ASSERT_NE(rec.r, nullptr);
    auto read = [&](size_t i) {
        Bytes b(stored.packets[i].size);
        return KUV_Read_Recording_Packet(rec.r, uint32_t(i), b.data(), uint32_t(b.size()));
    };
    EXPECT_EQ(read(damaged), 0);
    EXPECT_EQ(read(damaged - 1), 1);
    EXPECT_EQ(read(damaged + 1), 1);

    // The store cut short after the open: the packets before the cut still read.
    const size_t last = stored.packets.size() - 1;
    ASSERT_EQ(::truncate(store.c_str(), off_t(media + stored.packets[last].offset)), 0);
    EXPECT_EQ(read(last), 0);
    EXPECT_EQ(read(0), 1);

    // The store gone from its name (the card pulled), then another file under that name
    // (the old one kept aside, so that the new one cannot reuse its inode).
    const Bytes cut = ReadAll(store);
    ASSERT_TRUE(
        QFile::rename(QString::fromStdString(store), QString::fromStdString(store + ".old")));
    EXPECT_EQ(read(0), 0);
    WriteAll(store, cut);
    EXPECT_EQ(read(0), 0);
    EXPECT_EQ(DescriptorsOn(card), 0);
}

} // namespace
