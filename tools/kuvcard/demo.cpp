#include "tools/kuvcard/demo.h"

#include "kuv/storewriter.h"
#include "tools/kuvcard/synth.h"

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace tovra::kuvcard
{
namespace
{

struct DemoItem {
    SynthSpec recipe;
    bool photo = false;
};

std::vector<DemoItem> DemoItems()
{
    auto video = [](const char* name, int seconds, int channels, int driveOffset) {
        DemoItem item;
        item.recipe.name = name;
        item.recipe.seconds = seconds;
        item.recipe.channels = channels;
        item.recipe.driveOffset = driveOffset;
        return item;
    };
    auto photo = [](const char* name) {
        DemoItem item;
        item.recipe.name = name;
        item.photo = true;
        return item;
    };
    std::vector<DemoItem> items;
    // New Year's Eve: a drive through the centre, a tunnel, a hard stop, then the car
    // parked for the night.
    items.push_back(video("20161231_153000_N.avi", 60, 2, 0));
    items.push_back(video("20161231_153100_N.avi", 60, 2, 60));
    items.back().recipe.invalidFrom = 18; // the tunnel
    items.back().recipe.invalidTo = 34;
    items.push_back(video("20161231_153212_E.avi", 30, 2, 132));
    items.back().recipe.bumps = {12};
    items.push_back(photo("20161231_153230_J.jpg"));
    items.push_back(video("20161231_164500_P.avi", 8, 1, 0));
    items.back().recipe.parked = true;
    items.back().recipe.gps = false; // parked in a garage: no fix at all
    items.back().recipe.audio = false;
    items.back().recipe.bumps = {3};
    items.push_back(video("20161231_233000_M.avi", 20, 1, 0));
    items.back().recipe.parked = true;
    items.back().recipe.bumps = {11};
    // New Year's Day: the morning drive.
    items.push_back(video("20170101_091500_N.avi", 60, 1, 300));
    items.push_back(video("20170101_091600_N.avi", 60, 2, 360));
    items.push_back(video("20170101_091642_E.avi", 20, 2, 402));
    items.back().recipe.bumps = {8};
    items.push_back(photo("20170101_091700_J.jpg"));
    items.push_back(video("20170101_102030_P.avi", 15, 2, 480));
    items.back().recipe.parked = true;
    items.back().recipe.bumps = {6};
    return items;
}

} // namespace

std::string MakeDemoCard(const std::string& folder, int utcOffsetMinutes)
{
    ::mkdir(folder.c_str(), 0755);
    struct stat st {
    };
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "cannot make the folder " + folder;
    // The card's creation time is that of its first recording's day, not the clock's.
    std::string error = kuv::CreateUnpaddedStore(folder, 256, 1483142400);
    if (!error.empty())
        return error;
    error = kuv::WriteMenuCfg(folder, "KUV DEMO CAMERA", "FW 1.03.7 161220");
    if (!error.empty())
        return error;

    // The recordings are encoded on two threads, then stored in their list order, so the
    // card's bytes do not depend on which thread finished first.
    std::vector<DemoItem> items = DemoItems();
    for (DemoItem& item : items)
        item.recipe.utcOffsetMinutes = utcOffsetMinutes;
    std::vector<kuv::Recording> recordings(items.size());
    std::vector<std::string> errors(items.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < items.size(); i = next++) {
            const auto& item = items[i];
            if (item.photo)
                MakeSyntheticPhoto(item.recipe.name, 640, 360, recordings[i], errors[i]);
            else
                MakeSyntheticRecording(item.recipe, recordings[i], errors[i]);
        }
    };
    std::thread helper(work);
    work();
    helper.join();
    for (size_t i = 0; i < items.size(); ++i) {
        if (!errors[i].empty())
            return errors[i];
        error = kuv::AddRecording(folder, recordings[i]);
        if (!error.empty())
            return error;
    }
    return {};
}

} // namespace tovra::kuvcard
