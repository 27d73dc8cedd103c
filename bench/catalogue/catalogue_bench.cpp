// Loading and listing a large card: LoadCatalogue + BuildLists + filling the three lists
// over 20,000 recordings, and the rebuild that a date click runs. Prints the median and the
// worst of several runs against the goals (100 ms and 30 ms).
#include "catalogue/recordingcatalogue.h"
#include "catalogue/recordinglists.h"

#include "catalogue/skinlistctrl.h"
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// 20,000 names over 42 days, in the library's per-type order, as a camera writes them:
// one-minute continuous recordings, events and parking recordings between them, photos.
class GeneratedCard : public tovra::CatalogueReader
{
public:
    // Indexed by the type number that the reader calls receive, 0 to 3, in the same order as the
    // letters in kinds.
    std::vector<std::string> byType[4];
    GeneratedCard()
    {
        const char kinds[4] = {'N', 'E', 'P', 'J'};
        for (int i = 0; i < 20000; ++i) {
            // Each day holds 480 names three minutes apart, so 20,000 names end partway through
            // day index 41. For i = 483 this gives day 1, minute 9 and type 1:
            // 20160102_000903_E.avi.
            const int day = i / 480, minuteOfDay = (i % 480) * 3;
            // The tests don't overlap: i % 25 == 5 needs a last digit of 0 or 5. The split is
            // 15,200 N, 2,000 E, 2,000 P and 800 J.
            const int type = i % 10 == 3 ? 1 : i % 10 == 7 ? 2 : i % 25 == 5 ? 3 : 0;
            char name[40];
            std::snprintf(name, sizeof name, "20%02d%02d%02d_%02d%02d%02d_%c.%s", 16 + day / 360,
                          1 + (day / 28) % 12, 1 + day % 28, minuteOfDay / 60, minuteOfDay % 60,
                          i % 60, kinds[type], type == 3 ? "jpg" : "avi");
            byType[type].push_back(name);
        }
    }
    int Get_File_Flag(uint8_t*, uint8_t*, uint8_t*, void*) override { return 1; }
    int Get_File_Cnt(uint8_t t) override { return static_cast<int>(byType[t].size()); }
    // The names buffer is a row of 40-byte slots, so the caller must provide count * 40 bytes, and
    // count entries in both a and b. A larger count than the type holds is cut down, and the
    // return value tells how many slots were filled.
    int Get_File_List(uint8_t t, int count, char* names, int32_t* a, int32_t* b) override
    {
        const int n = std::min<int>(count, static_cast<int>(byType[t].size()));
        for (int i = 0; i < n; ++i) {
            // The extra byte copies the terminating zero; the rest of the slot keeps its old
            // contents.
            std::memcpy(names + i * 40, byType[t][static_cast<std::size_t>(i)].c_str(),
                        byType[t][static_cast<std::size_t>(i)].size() + 1);
            a[i] = b[i] = i;
        }
        return n;
    }
};

// Needs at least one run, since the median and the worst are read from the sorted times. With 15
// runs the median is index 7.
template <typename F>
void Measure(const char* what, double goalMs, int runs, F&& f)
{
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    // Only the median decides between ok and OVER; the worst is just printed, and the exit code
    // stays 0 either way.
    std::printf("%-46s median %7.2f ms  worst %7.2f ms  goal %5.0f ms  %s\n", what,
                ms[ms.size() / 2], ms.back(), goalMs, ms[ms.size() / 2] <= goalMs ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs the application object before any widget is created.
    QApplication app(argc, argv);
    GeneratedCard card;
    tovra::RecordingCatalogue cat;
    tovra::RecordingLists lists;
    QWidget window;
    auto* date = new tovra::CSkinListCtrl(&window, 1067);
    auto* hour = new tovra::CSkinListCtrl(&window, 1068);
    auto* file = new tovra::CSkinListCtrl(&window, 1066);
    lists.SetViews(date, hour, file);
    tovra::CatalogueSource source;
    source.namedByUser = true;

    std::printf("catalogue of %d recordings\n", 20000);
    Measure("LoadCatalogue + BuildLists + fill (first date)", 100, 15, [&] {
        // Clearing is inside the timed step, so its cost counts towards the goal.
        tovra::ClearCatalogue(cat);
        tovra::LoadCatalogue(cat, card, source);
        lists.Fill(tovra::BuildLists(cat, tovra::KindMask{}, 0, 0));
        lists.SelectAfterBuild(0, 0);
    });
    int date_row = 0;
    // Works on the catalogue left loaded by the last run above, so it must come second.
    Measure("date click: BuildLists + fill", 30, 25, [&] {
        // Steps seven rows so that successive runs pick different dates: with 42 rows, 7, 14, 21,
        // 28, 35, 0 and round again. The max keeps the modulo from dividing by zero when the list
        // is empty.
        date_row = (date_row + 7) % std::max(1, lists.DateCount());
        lists.Fill(tovra::BuildLists(cat, tovra::KindMask{}, date_row, 0));
        lists.SelectAfterBuild(date_row, 0);
    });
    return 0;
}
