/*
 * Reads the card's recording names from the library into fixed 40-byte slots and turns them into
 * the date, hour and file rows that the lists show. LoadCatalogue first rules out volumes that do
 * not look like a card, then asks for the counts, allocates once and lets the library fill the
 * slots type by type. BuildLists only reads the catalogue, so it can run again for each new mask
 * or selection without touching the card. Dates, hours and kinds are all derived from the names.
 */
#include "catalogue/recordingcatalogue.h"

#include <QSet>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <sys/statvfs.h>

namespace tovra
{
namespace
{

// The library's types in the order the catalogue holds them: events first.
constexpr uint8_t kTypeOrder[] = {1, 0, 2, 3};

void SortTexts(QStringList& texts)
{
    std::stable_sort(texts.begin(), texts.end(),
                     [](const QString& a, const QString& b) { return CompareTexts(a, b) < 0; });
}

} // namespace

// The index has to lie in 0 to filled - 1, as nothing is checked here. Entry 2 starts at byte 80.
// The view points into names, so it is valid only until the catalogue is loaded again or cleared.
std::string_view RecordingCatalogue::Name(int index) const
{
    return NameFromSlot(names.data() + static_cast<std::size_t>(index) * kNameSlot);
}

// The block count is widened before the multiplication, so a large volume cannot overflow a
// narrower type. It is counted in units of f_frsize: 1000 free blocks of 4096 bytes give 4096000.
uint64_t FreeBytesOf(const QString& root)
{
    struct statvfs info {
    };
    if (statvfs(root.toUtf8().constData(), &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.f_bfree) * info.f_frsize;
}

bool LoadCatalogue(RecordingCatalogue& catalogue, CatalogueReader& library,
                   const CatalogueSource& source)
{
    if (!source.namedByUser) {
        if (source.diskNumber <= 0)
            return true; // no card recognised: nothing to load
        // Without a freeBytes function, or when it answers 0, the volume passes the test. The
        // division rounds down, so the volume is refused from exactly 300 MiB of free space.
        const uint64_t free = source.freeBytes ? source.freeBytes(source.root) : 0;
        if (free / 1048576 >= kCardFreeLimitMiB)
            return false; // a volume with this much room is not a camera card
    }
    uint8_t cells[3] = {};
    uint32_t info = 0;
    library.Get_File_Flag(&cells[0], &cells[1], &cells[2], &info);

    int counts[4] = {};
    // Summed in 64 bits, since four int counts together could overflow an int.
    int64_t total = 0;
    for (int i = 0; i < 4; ++i) {
        counts[i] = std::max(0, library.Get_File_Cnt(kTypeOrder[i]));
        total += counts[i];
    }
    // The upper bound is 16777216 entries, which at 40 bytes each is 640 MiB of names. It also
    // keeps the slot offsets computed below within an int.
    if (total == 0 || total > (1 << 24))
        return false;
    try {
        catalogue.names.assign(static_cast<std::size_t>(total) * kNameSlot, '\0');
        catalogue.firstValues.assign(static_cast<std::size_t>(total), 0);
        catalogue.secondValues.assign(static_cast<std::size_t>(total), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    catalogue.total = static_cast<int>(total);
    catalogue.filled = 0;
    // Each type continues where the previous one really stopped. With counts 2, 5, 0, 1 the total
    // is 8; if the first call writes only 1 name, the second starts at slot 1 with room for 5. So
    // filled may end below total, and readers go by filled.
    for (int i = 0; i < 4; ++i) {
        // Never let the library write past the slots: it gets at most what is left.
        const int room = std::min(counts[i], catalogue.total - catalogue.filled);
        if (room <= 0)
            continue;
        const int written = library.Get_File_List(
            kTypeOrder[i], room, catalogue.names.data() + catalogue.filled * kNameSlot,
            catalogue.firstValues.data() + catalogue.filled,
            catalogue.secondValues.data() + catalogue.filled);
        catalogue.filled += std::clamp(written, 0, room);
    }
    // A library that wrote a name without its terminating zero still ends inside its slot.
    for (int i = 0; i < catalogue.filled; ++i)
        catalogue.names[static_cast<std::size_t>(i) * kNameSlot + kNameSlot - 1] = '\0';
    return true;
}

void ClearCatalogue(RecordingCatalogue& catalogue)
{
    if (catalogue.total == 0 && catalogue.filled == 0)
        return;
    catalogue = RecordingCatalogue{};
}

ListRows BuildLists(const RecordingCatalogue& catalogue, KindMask mask, int selectedDate,
                    int selectedHour)
{
    ListRows rows;
    // Entries in start-time order, ties in catalogue order, leaving out filtered kinds.
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(catalogue.filled));
    for (int i = 0; i < catalogue.filled; ++i)
        if (mask.Passes(KindOfName(catalogue.Name(i))))
            order.push_back(i);
    // Keys are worked out once per entry, not in each comparison, and are stored by catalogue
    // index; slots of filtered entries stay 0 and are not read. dateOf and hourOf use the same
    // indexing.
    std::vector<uint64_t> keys(static_cast<std::size_t>(catalogue.filled));
    for (int i : order)
        keys[static_cast<std::size_t>(i)] = SortKey(catalogue.Name(i));
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });

    std::vector<QString> dateOf(static_cast<std::size_t>(catalogue.filled));
    QSet<QString> seen;
    for (int i : order) {
        QString date = DateText(catalogue.Name(i));
        if (!seen.contains(date)) {
            seen.insert(date);
            rows.dates.append(date);
        }
        dateOf[static_cast<std::size_t>(i)] = std::move(date);
    }
    // Has to come before dateMatches is used, because selectedDate is a row in the sorted list.
    SortTexts(rows.dates);

    // A selection past the last date matches nothing, which leaves hours and files empty while the
    // dates are still filled. With a negative one, 09 recorded on two days gives a single hour row
    // that stands for both.
    auto dateMatches = [&](int i) {
        return selectedDate < 0 ||
               (selectedDate < rows.dates.size() &&
                rows.dates[selectedDate] == dateOf[static_cast<std::size_t>(i)]);
    };
    std::vector<QString> hourOf(static_cast<std::size_t>(catalogue.filled));
    for (int i : order) {
        if (!dateMatches(i))
            continue;
        QString hour = HourText(catalogue.Name(i));
        if (!rows.hours.contains(hour))
            rows.hours.append(hour);
        hourOf[static_cast<std::size_t>(i)] = std::move(hour);
    }
    SortTexts(rows.hours);

    for (int i : order) {
        if (!dateMatches(i))
            continue;
        const QString& hour = hourOf[static_cast<std::size_t>(i)];
        if (selectedHour >= 0 &&
            (selectedHour >= rows.hours.size() || rows.hours[selectedHour] != hour))
            continue;
        const std::string_view name = catalogue.Name(i);
        const QString label = KindLabel(KindOfName(name));
        rows.files.push_back(
            {{QString(), MinuteSecondText(name), label,
              QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), label}});
    }
    // Orders the rows by the name in column 3. Names that compare equal keep the start-time order
    // from above, as the sort is stable.
    std::stable_sort(rows.files.begin(), rows.files.end(), [](const FileRow& a, const FileRow& b) {
        return CompareTexts(a.columns[3], b.columns[3]) < 0;
    });
    return rows;
}

} // namespace tovra
