/*
 * Builds a time-ordered list of the card's recordings from the library's lists per type, and opens
 * them on a handle of its own. LibraryCardSeam gathers the list through the viewer's binding, then
 * hands it with a sibling binding to a LibrarySeam. The sibling may only have noted its card, so
 * the first Open chooses it. When an opening fails, StillListed decides between an unreadable
 * recording and a card that is gone.
 */
#include "catalogue/librarycard.h"

#include "catalogue/cardrecording.h"
#include "media/telemetrybuffer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace tovra
{
namespace
{

// The library's types of recording: continuous, event, parking, photo.
constexpr std::uint8_t kTypes[] = {0, 1, 2, 3};
constexpr std::uint8_t kPhotoType = 3;

class LibrarySeam : public CardSeam
{
public:
    LibrarySeam(std::vector<ListedRecording> list, std::unique_ptr<KuvBinding> own)
        : m_list(std::move(list)), m_own(std::move(own))
    {
    }

    const std::vector<ListedRecording>& Recordings() const override { return m_list; }

    OpenedRecording Open(const ListedRecording& recording) const override
    {
        // This must come before m_own is used, as it may have no card until then. Later calls skip
        // it, and it does nothing when the card was shared.
        std::call_once(m_chosen, [this] { m_own->ChooseNotedCard(); });
        OpenedRecording opened;
        std::array<std::uint8_t, kTelemetryBufferSize> gps{};
        auto packets = CardRecording::Open(*m_own, recording.name, nullptr, gps.data());
        if (packets) {
            opened.gps = ReadGpsBuffer(gps.data());
            opened.packets = std::move(packets);
            return opened;
        }
        opened.fault = StillListed(recording) ? OpenedRecording::Fault::Unreadable
                                              : OpenedRecording::Fault::CardGone;
        return opened;
    }

private:
    // Whether the card is still the one listed and still holds the recording where it was.
    bool StillListed(const ListedRecording& recording) const
    {
        std::uint8_t present = 1;
        // A 0 answer, as from a library without this call, says nothing about the card; the index
        // check below then decides alone.
        if (m_own->Get_Card_Condition(nullptr, &present) && !present)
            return false;
        std::uint32_t start = 0, durationMs = 0;
        // The start time must match too, so another recording under the same name does not pass
        // for the listed one.
        return m_own->Get_File_Index_Info(recording.name.c_str(), &start, &durationMs) &&
               std::int64_t(start) * 1000 == recording.startMs;
    }

    std::vector<ListedRecording> m_list;
    std::unique_ptr<KuvBinding> m_own;
    mutable std::once_flag m_chosen;
};

} // namespace

std::shared_ptr<const CardSeam> LibraryCardSeam(KuvBinding& kuv)
{
    if (!kuv.IsLoaded() || kuv.CardIdentity().empty())
        return nullptr;
    std::vector<ListedRecording> list;
    for (const std::uint8_t type : kTypes) {
        const int count = std::max(0, kuv.Get_File_Cnt(type));
        if (count == 0)
            continue;
        std::vector<char> names(std::size_t(count) * KUV_NAME_SLOT, '\0');
        std::vector<std::int32_t> lengths(std::size_t(count), 0);
        // An answer above count would make the loop read past the slots; a negative one is taken
        // as no rows.
        const int written = std::clamp(
            kuv.Get_File_List(type, count, names.data(), lengths.data(), nullptr), 0, count);
        for (int i = 0; i < written; ++i) {
            const char* slot = names.data() + std::size_t(i) * KUV_NAME_SLOT;
            ListedRecording r;
            // A name that fills its slot has no terminator, so the search stops at the slot's
            // size.
            r.name.assign(slot, strnlen(slot, KUV_NAME_SLOT));
            r.photo = type == kPhotoType;
            std::uint32_t start = 0, durationMs = 0;
            if (!kuv.Get_File_Index_Info(r.name.c_str(), &start, &durationMs))
                continue;
            // Widened before multiplying: 1,700,000,000 seconds times 1000 does not fit in 32
            // bits.
            r.startMs = std::int64_t(start) * 1000;
            r.durationMs = std::int64_t(durationMs);
            r.entry = std::uint32_t(list.size());
            list.push_back(std::move(r));
        }
    }
    // One list over the kinds, in the order the library keeps the card's index.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a.startMs != b.startMs ? a.startMs < b.startMs : a.name < b.name;
    });
    return std::make_shared<LibrarySeam>(std::move(list), kuv.OpenSibling(false));
}

} // namespace tovra
