// Forged cards: a single-recording container file or a card's store file whose checksums
// (every packet's, every section's, each header's, each index entry's and the
// superblock's) are recomputed before it is read, so that the bytes pass the card reader's
// damage checks as a forger's would, and the checks of the values behind them are what the
// fuzzer works against. This target is built without the fuzzing build's checksum bypass.
//
// Besides libFuzzer's own byte mutations, the forged-values mode changes the values a
// forger would (lengths, start times, time bases, picture sizes, packet times, list values),
// keeping an index entry's copies of its header's values in step.
//
// Whatever the reader refuses carries a reason; whatever it lets through agrees with itself
// (start time and name, picture sizes and time bases within their bounds) and makes a good
// copy: a recording that the card tool's check passes is written as an AVI, and the AVI
// opens again.
#include "forgery.h"
#include "fuzzinput.h"

#include "kuv/avimux.h"
#include "kuv/card.h"
#include "kuv/telemetry.h"
#include "kuv/values.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

using namespace tovra::kuv;

namespace
{

std::string g_folder;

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

// What the reader let through agrees with itself.
void CheckAccepted(const CardEntry& e, const RecordingReader& reader)
{
    if (!CheckStartTime(e.entry.name, e.entry.startTime).empty())
        __builtin_trap();
    for (const StreamInfo& s : reader.Streams()) {
        if ((s.kind == StreamKind::Video &&
             (s.width > kMaxPictureSide || s.height > kMaxPictureSide)) ||
            s.timeBaseNum == 0 || s.timeBaseNum > s.timeBaseDen ||
            uint64_t(s.timeBaseDen) > uint64_t(s.timeBaseNum) * kMaxTicksPerSecond)
            __builtin_trap();
    }
}

// Reads every recording of the card as the library's calls do, and copies at most maxCopies
// of those that pass the card tool's check.
void ReadCard(const std::shared_ptr<Card>& card, size_t maxCopies)
{
    for (const Damage& d : card->Damages())
        if (d.reason.empty())
            __builtin_trap();
    std::vector<uint8_t> gps(tovra::kTelemetryBufferSize), gsensor(tovra::kTelemetryBufferSize),
        photo;
    size_t copies = 0;
    for (const CardEntry& entry : card->Entries()) {
        RecordingReader reader;
        if (!reader.Open(card, entry)) {
            if (reader.Problem().empty())
                __builtin_trap();
            continue;
        }
        CheckAccepted(entry, reader);
        FillGpsBuffer(reader.Gps(), gps.data());
        FillGsensorBuffer(reader.Gsensor(), gsensor.data());
        if (reader.Header().type == kTypePhoto) {
            const bool read = reader.ReadPhoto(photo, kMaxPhotoBytes);
            if ((read && !IsWholeJpeg(photo.data(), photo.size())) ||
                (!read && reader.Problem().empty()))
                __builtin_trap();
            continue;
        }
        // The card tool's check passes this recording; the library must copy it, and the
        // copy must open. Muxing is slow next to parsing: only small recordings go all the
        // way.
        if (g_folder.empty() || copies >= maxCopies || reader.Packets().size() > 400 ||
            !VerifyMedia(reader))
            continue;
        ++copies;
        const std::string path = g_folder + "copy.avi";
        if (WriteAvi(reader, path) != CopyResult::Done || !Reopens(path))
            __builtin_trap();
        std::remove(path.c_str());
    }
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

// Half the mutations are libFuzzer's own; the others forge one to three values.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed)
{
    if (seed % 2 == 0 || size == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::mt19937_64 random(seed);
    std::vector<uint8_t> bytes(data, data + size);
    for (int n = 1 + int(seed / 2 % 3); n > 0; --n) {
        const uint64_t choice = random();
        tovra::fuzz::ForgeValue(bytes, choice, random());
    }
    std::copy(bytes.begin(), bytes.end(), data);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    tovra::fuzz::RecomputeChecksums(bytes);
    const bool store = tovra::fuzz::IsStore(bytes);
    const int fd = FuzzInputFile(bytes.data(), bytes.size());
    if (fd < 0)
        return 0;
    const auto card = Card::FromFd(fd, !store, "");
    if (!card)
        return 0;
    ReadCard(card, 1);
    return 0;
}
