// Changes made to a card's store bytes as a forger (or a confused writer) would make
// them: every checksum over a change is recomputed, so that only the library's checks of
// the values themselves can find it.
#pragma once

#include "kuvtestcard.h"

#include "base/crc32.h"
#include "kuv/bytes.h"
#include "kuv/format.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace tovra::test
{

using Bytes = std::vector<uint8_t>;

struct Layout {
    kuv::Superblock sb;
    std::vector<kuv::IndexEntry> entries; // in index order
    std::vector<kuv::RecordingHeader> headers;
};

inline Layout ReadLayout(const Bytes& store)
{
    Layout l;
    l.sb = *kuv::ParseSuperblock(store.data());
    for (uint32_t i = 0; i < l.sb.indexCapacity; ++i) {
        kuv::IndexEntry e;
        if (kuv::ParseIndexEntry(store.data() + l.sb.indexOffset + i * kuv::kIndexEntrySize, e) !=
            kuv::EntryState::Valid)
            break;
        l.entries.push_back(e);
        l.headers.push_back(*kuv::ParseRecordingHeader(store.data() + e.offset));
    }
    return l;
}

inline size_t EntryAt(const Layout& l, int i)
{
    return size_t(l.sb.indexOffset + uint64_t(i) * kuv::kIndexEntrySize);
}

// Rewrites an index entry with a changed field and a correct checksum, as a confused
// writer would.
inline void RewriteEntry(Bytes& store, const Layout& l, int i,
                         const std::function<void(kuv::IndexEntry&)>& f)
{
    kuv::IndexEntry e = l.entries[size_t(i)];
    f(e);
    const auto bytes = kuv::SerializeIndexEntry(e);
    std::copy(bytes.begin(), bytes.end(), store.begin() + ptrdiff_t(EntryAt(l, i)));
}

inline size_t SectionAt(const Layout& l, int i, int section)
{
    return size_t(l.entries[size_t(i)].offset + l.headers[size_t(i)].sections[section].offset);
}

// Changes a section of recording i and recomputes every checksum over it, as a forger
// would: the section's CRC in the header's directory, the header's CRC and the index
// entry's copy of it. Only the library's own checks of the values can then find it.
inline void Forge(Bytes& s, const Layout& l, int i, int section,
                  const std::function<void(uint8_t* bytes, size_t length)>& change)
{
    const size_t at = SectionAt(l, i, section);
    const size_t length = size_t(l.headers[size_t(i)].sections[section].length);
    change(&s[at], length);
    uint8_t* h = &s[size_t(l.entries[size_t(i)].offset)];
    kuv::Put32(h + 72 + size_t(section) * 24 + 16, base::Crc32(&s[at], length));
    const uint32_t headerCrc = base::Crc32(h, kuv::kRecordingHeaderSize - 4);
    kuv::Put32(h + kuv::kRecordingHeaderSize - 4, headerCrc);
    RewriteEntry(s, l, i, [&](kuv::IndexEntry& e) { e.headerCrc = headerCrc; });
}

// The stream record of recording i's sound.
inline uint8_t* SoundRecord(Bytes& s, const Layout& l, int i)
{
    const size_t at = SectionAt(l, i, kuv::kSectionStreams);
    for (uint32_t k = 0; k < l.headers[size_t(i)].streamCount; ++k)
        if (s[at + k * kuv::kStreamRecordSize] == uint8_t(kuv::StreamKind::Audio))
            return &s[at + k * kuv::kStreamRecordSize];
    return nullptr;
}

// Changes the header of recording i (its 256 bytes, with the index entry's copy of its
// fields) and recomputes the header's checksum and the entry's copy of it.
inline void ForgeHeader(Bytes& s, const Layout& l, int i,
                        const std::function<void(uint8_t* header, kuv::IndexEntry& entry)>& change)
{
    uint8_t* h = &s[size_t(l.entries[size_t(i)].offset)];
    kuv::IndexEntry e = l.entries[size_t(i)];
    change(h, e);
    e.headerCrc = base::Crc32(h, kuv::kRecordingHeaderSize - 4);
    kuv::Put32(h + kuv::kRecordingHeaderSize - 4, e.headerCrc);
    RewriteEntry(s, l, i, [&](kuv::IndexEntry& entry) { entry = e; });
}

// The store bytes of a card of small recordings, written once for a suite whose cases
// change their own copy of them.
class SmallCardStore : public ::testing::TestWithParam<int>
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir();
        auto recordings = MakeSmallRecordings();
        WriteCard(s_dir->path().toStdString(), recordings);
        QFile f(s_dir->path() + "/" + kuv::kStoreFileName);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        s_store = new Bytes(all.begin(), all.end());
    }
    static void TearDownTestSuite()
    {
        delete s_store;
        delete s_dir;
    }
    static inline QTemporaryDir* s_dir = nullptr;
    static inline Bytes* s_store = nullptr;
};

} // namespace tovra::test
