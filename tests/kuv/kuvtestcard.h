// A small card for the container library's tests: tiny pictures and a few seconds per
// recording, so that it is made in well under a second, but with every kind of content
// (two channels and sound, one channel without sound or GPS, a stretch of invalid fixes,
// a G-sensor spike, a photo).
#pragma once

#include "kuv/KUVLib.h"
#include "kuv/format.h"
#include "kuv/storewriter.h"
#include "tools/kuvcard/synth.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace tovra::test
{

inline kuvcard::SynthSpec SmallSpec(const char* name, int seconds, int channels)
{
    kuvcard::SynthSpec s;
    s.name = name;
    s.seconds = seconds;
    s.channels = channels;
    s.front = {160, 96, 10, 0, "ultrafast"};
    s.rear = {128, 72, 10, 0, "ultrafast"};
    s.audioRate = 16000;
    return s;
}

// The recordings of the test card, in the order they are stored.
inline std::vector<kuv::Recording> MakeSmallRecordings()
{
    av_log_set_level(AV_LOG_ERROR); // the encoders' statistics are noise here
    std::vector<kuvcard::SynthSpec> specs;
    specs.push_back(SmallSpec("20161231_153000_N.avi", 4, 2));
    specs.back().invalidFrom = 2;
    specs.back().invalidTo = 3;
    specs.push_back(SmallSpec("20161231_153100_E.avi", 3, 1));
    specs.back().audio = false;
    specs.back().gps = false;
    specs.back().bumps = {1};
    specs.push_back(SmallSpec("20161231_160000_P.avi", 2, 2));
    specs.back().parked = true;
    specs.push_back(SmallSpec("20170101_091500_I.avi", 2, 1));
    std::vector<kuv::Recording> out;
    for (const auto& recipe : specs) {
        kuv::Recording r;
        std::string error;
        EXPECT_TRUE(kuvcard::MakeSyntheticRecording(recipe, r, error)) << error;
        out.push_back(std::move(r));
    }
    kuv::Recording photo;
    std::string error;
    EXPECT_TRUE(kuvcard::MakeSyntheticPhoto("20161231_153005_J.jpg", 160, 96, photo, error))
        << error;
    out.push_back(std::move(photo));
    return out;
}

// Writes a card folder holding the recordings; the recordings' packet CRCs are set.
inline void WriteCard(const std::string& folder, std::vector<kuv::Recording>& recordings)
{
    ASSERT_EQ(kuv::CreateUnpaddedStore(folder, 16), "");
    ASSERT_EQ(kuv::WriteMenuCfg(folder, "TEST CAMERA", "FW 2.00.1 170101"), "");
    for (auto& r : recordings)
        ASSERT_EQ(kuv::AddRecording(folder, r), "");
}

// A library handle for one test.
struct KuvHandle {
    KUV_HANDLE h = KUV_Create();
    KuvHandle() = default;
    KuvHandle(const KuvHandle&) = delete;
    KuvHandle& operator=(const KuvHandle&) = delete;
    ~KuvHandle() { KUV_Delete(h); }
    operator KUV_HANDLE() const { return h; }
};

struct ListedEntry {
    std::string name;
    int32_t value1 = 0;
    int32_t value2 = 0;
};

inline std::vector<ListedEntry> List(KUV_HANDLE h, uint8_t type)
{
    const int count = KUV_Get_File_Cnt(h, type);
    std::vector<char> names(size_t(count + 1) * KUV_NAME_SLOT, 'x');
    std::vector<int32_t> v1(size_t(count + 1), -1), v2(size_t(count + 1), -1);
    const int written = KUV_Get_File_List(h, type, count, names.data(), v1.data(), v2.data());
    EXPECT_EQ(written, count);
    std::vector<ListedEntry> out;
    for (int i = 0; i < written; ++i) {
        const char* slot = names.data() + size_t(i) * KUV_NAME_SLOT;
        // Every slot is zero-filled after its name.
        const std::string name(slot);
        for (size_t k = name.size(); k < KUV_NAME_SLOT; ++k)
            EXPECT_EQ(slot[k], 0) << name;
        out.push_back({name, v1[size_t(i)], v2[size_t(i)]});
    }
    // Nothing past the count is touched.
    EXPECT_EQ(names[size_t(count) * KUV_NAME_SLOT], 'x');
    EXPECT_EQ(v1[size_t(count)], -1);
    return out;
}

inline QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace tovra::test
