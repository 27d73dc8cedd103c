// A single-recording container file of any bytes, read and written out as an AVI through
// libavformat: stream set-ups and time stamps a damaged file may hold reach the muxer.
#include "fuzzinput.h"

#include "kuv/avimux.h"
#include "kuv/card.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

using namespace tovra::kuv;

namespace
{
std::string g_folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    av_log_set_level(AV_LOG_QUIET);
    char pattern[] = "/tmp/kuv-fuzz-XXXXXX";
    if (mkdtemp(pattern))
        g_folder = std::string(pattern) + "/";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = FuzzInputFile(data, size);
    if (fd < 0)
        return 0;
    const auto card = Card::FromFd(fd, true, "");
    if (!card || card->Entries().size() != 1)
        return 0;
    RecordingReader reader;
    if (!reader.Open(card, card->Entries()[0]))
        return 0;
    std::vector<uint8_t> photo;
    reader.ReadPhoto(photo, kMaxPhotoBytes);
    // Muxing is slow next to parsing: only small recordings go all the way.
    if (!g_folder.empty() && reader.Packets().size() <= 400) {
        const std::string path = g_folder + "copy.avi";
        if (WriteAvi(reader, path) == CopyResult::Done)
            std::remove(path.c_str());
    }
    return 0;
}
