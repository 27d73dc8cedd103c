// A forged single-recording container file: the input's checksums (every packet's, every
// section's and the header's) are recomputed before it is read, so that the bytes pass the
// card reader's damage checks as a forger's would, and the checks of the values behind them
// are what the fuzzer works against. This target is built without the fuzzing build's
// checksum bypass.
//
// Whatever the reader lets through must make a good copy: a recording that the card tool's
// check passes is written as an AVI, and the AVI opens again.
#include "fuzzinput.h"

#include "kuv/avimux.h"
#include "kuv/bytes.h"
#include "kuv/card.h"
#include "kuv/crc32.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

using namespace tovra::kuv;

namespace
{

std::string g_folder;

// Places inside the recording header (kuv/FORMAT.md).
constexpr size_t kDirectory = 72;
constexpr size_t kDirectoryEntry = 24;

bool Inside(uint64_t offset, uint64_t length, size_t size)
{
    return offset <= size && length <= size - offset;
}

// Recomputes every checksum the reader compares, where the directory's numbers lie inside
// the input; the rest is left for the reader to refuse.
void RecomputeChecksums(std::vector<uint8_t>& b)
{
    if (b.size() < kRecordingHeaderSize)
        return;
    auto section = [&](int i) {
        const uint8_t* d = b.data() + kDirectory + size_t(i) * kDirectoryEntry;
        return std::pair<uint64_t, uint64_t>{Get64(d), Get64(d + 8)};
    };
    const auto [media, mediaLength] = section(kSectionMedia);
    const auto [table, tableLength] = section(kSectionPackets);
    if (Inside(media, mediaLength, b.size()) && Inside(table, tableLength, b.size())) {
        for (uint64_t at = table; at + kPacketRecordSize <= table + tableLength;
             at += kPacketRecordSize) {
            uint8_t* r = b.data() + at;
            const uint64_t offset = Get64(r);
            const uint32_t size = Get32(r + 24);
            if (Inside(offset, size, size_t(mediaLength)))
                Put32(r + 28, Crc32(b.data() + media + offset, size));
        }
    }
    for (int i = 0; i < kSectionCount; ++i) {
        const auto [offset, length] = section(i);
        if (i != kSectionMedia && Inside(offset, length, b.size()))
            Put32(b.data() + kDirectory + size_t(i) * kDirectoryEntry + 16,
                  Crc32(b.data() + offset, size_t(length)));
    }
    Put32(b.data() + kRecordingHeaderSize - 4, Crc32(b.data(), kRecordingHeaderSize - 4));
}

// Whether libavformat opens a written copy and finds its streams.
bool Reopens(const std::string& path)
{
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return false;
    // The container must open with its streams; whether forged payloads behind valid
    // stream parameters decode is the decoder's matter, not the copy's.
    const bool ok = ctx->nb_streams > 0;
    avformat_close_input(&ctx);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    av_log_set_level(AV_LOG_QUIET);
    char pattern[] = "/tmp/kuv-forged-XXXXXX";
    if (mkdtemp(pattern))
        g_folder = std::string(pattern) + "/";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    RecomputeChecksums(bytes);
    const int fd = FuzzInputFile(bytes.data(), bytes.size());
    if (fd < 0)
        return 0;
    const auto card = Card::FromFd(fd, true, "");
    if (!card || card->Entries().size() != 1)
        return 0;
    RecordingReader reader;
    if (!reader.Open(card, card->Entries()[0]))
        return 0;
    if (reader.Header().type == kTypePhoto) {
        std::vector<uint8_t> photo;
        if (reader.ReadPhoto(photo, kMaxPhotoBytes) && !IsWholeJpeg(photo.data(), photo.size()))
            __builtin_trap();
        return 0;
    }
    // The card tool's check passes this recording; the library must copy it, and the copy
    // must open. Muxing is slow next to parsing: only small recordings go all the way.
    if (g_folder.empty() || reader.Packets().size() > 400 || !VerifyMedia(reader))
        return 0;
    const std::string path = g_folder + "copy.avi";
    if (WriteAvi(reader, path) != CopyResult::Done || !Reopens(path))
        __builtin_trap();
    std::remove(path.c_str());
    return 0;
}
