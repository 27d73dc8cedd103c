// A card's store file of any bytes: the index scan, every listed recording's sections,
// packets and telemetry, as the library's calls read them.
#include "fuzzinput.h"

#include "kuv/card.h"
#include "kuv/telemetry.h"

#include <vector>

using namespace tovra::kuv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = FuzzInputFile(data, size);
    if (fd < 0)
        return 0;
    const auto card = Card::FromFd(fd, false, "");
    if (!card)
        return 0;
    std::vector<uint8_t> gps(tovra::kTelemetryBufferSize), gsensor(tovra::kTelemetryBufferSize),
        photo;
    for (const auto& entry : card->Entries()) {
        (void)card->Find(entry.entry.name);
        RecordingReader reader;
        if (!reader.Open(card, entry))
            continue;
        VerifyMedia(reader);
        reader.ReadPhoto(photo, kMaxPhotoBytes);
        FillGpsBuffer(reader.Gps(), gps.data());
        FillGsensorBuffer(reader.Gsensor(), gsensor.data());
        ReadGpsBuffer(gps.data());
        ReadGsensorBuffer(gsensor.data());
    }
    return 0;
}
