// Two threads on one handle, as the viewer uses it: a worker prepares the next copy while
// the user interface lists the card, opens another recording, or stops the preparation.
#include "kuvtestcard.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace tovra;
using namespace tovra::test;

namespace
{

class KuvThreads : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir();
        // A longer recording, so that a copy takes long enough to be stopped half-way.
        auto recipe = SmallSpec("20161231_170000_N.avi", 40, 2);
        recipe.front = {320, 192, 25, 0, "ultrafast"};
        recipe.noise = true;
        std::vector<kuv::Recording> recordings(1);
        std::string error;
        ASSERT_TRUE(kuvcard::MakeSyntheticRecording(recipe, recordings[0], error)) << error;
        for (auto& r : MakeSmallRecordings())
            recordings.push_back(std::move(r));
        WriteCard(s_dir->path().toStdString(), recordings);
    }
    static void TearDownTestSuite() { delete s_dir; }

    void SetUp() override
    {
        ASSERT_EQ(KUV_Open(m_h, s_dir->path().toStdString().c_str()), 1);
        ASSERT_EQ(KUV_Set_Pcfolder(m_h, m_out.path().toStdString().c_str()), 1);
    }

    static QTemporaryDir* s_dir;
    KuvHandle m_h;
    QTemporaryDir m_out;
};
QTemporaryDir* KuvThreads::s_dir = nullptr;

constexpr const char* kLong = "20161231_170000_N.avi";

TEST_F(KuvThreads, StopEndsTheRunningCopyAndLeavesNoFile)
{
    int stopped = 0;
    for (int round = 0; round < 5; ++round) {
        std::atomic<int> result{-1};
        std::thread worker([&] {
            std::vector<uint8_t> g(KUV_TELEMETRY_BUFFER), p(KUV_TELEMETRY_BUFFER);
            result = KUV_Make_Play_File(m_h, kLong, g.data(), p.data());
        });
        // Stop as soon as the copy is running.
        while (result == -1 && KUV_Stop_Make_Play_File(m_h) == 0)
            std::this_thread::yield();
        worker.join();
        if (result == 0) {
            ++stopped;
            EXPECT_TRUE(FilesIn(m_out.path()).isEmpty());
        } else {
            // The stop came after the last packet: the copy is whole.
            EXPECT_EQ(FilesIn(m_out.path()), QStringList{kLong});
            QFile::remove(m_out.path() + "/" + kLong);
        }
    }
    EXPECT_GT(stopped, 0);
}

TEST_F(KuvThreads, StopNeverReachesTheNextCopy)
{
    // A stop with nothing running is not kept for later.
    EXPECT_EQ(KUV_Stop_Make_Play_File(m_h), 0);
    std::vector<uint8_t> g(KUV_TELEMETRY_BUFFER), p(KUV_TELEMETRY_BUFFER);
    EXPECT_EQ(KUV_Make_Play_File(m_h, "20161231_153000_N.avi", g.data(), p.data()), 1);

    // A stop of one copy leaves the copy started after it alone.
    std::atomic<int> first{-1};
    std::thread worker([&] {
        std::vector<uint8_t> g1(KUV_TELEMETRY_BUFFER), p1(KUV_TELEMETRY_BUFFER);
        first = KUV_Make_Play_File(m_h, kLong, g1.data(), p1.data());
    });
    while (first == -1 && KUV_Stop_Make_Play_File(m_h) == 0)
        std::this_thread::yield();
    worker.join();
    EXPECT_EQ(KUV_Make_Play_File(m_h, "20161231_160000_P.avi", g.data(), p.data()), 1);
    EXPECT_TRUE(FilesIn(m_out.path()).contains("20161231_160000_P.avi"));
}

TEST_F(KuvThreads, CopiesAndCatalogueCallsRunSideBySide)
{
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread worker([&] {
        std::vector<uint8_t> g(KUV_TELEMETRY_BUFFER), p(KUV_TELEMETRY_BUFFER);
        for (int i = 0; i < 3; ++i)
            if (KUV_Make_Play_File(m_h, kLong, g.data(), p.data()) != 1)
                ++failures;
        done = true;
    });
    std::vector<uint8_t> g(KUV_TELEMETRY_BUFFER), p(KUV_TELEMETRY_BUFFER);
    int rounds = 0;
    while (!done || rounds < 3) {
        uint8_t a, b, c;
        EXPECT_EQ(KUV_Get_File_Flag(m_h, &a, &b, &c, nullptr), 1);
        EXPECT_EQ(KUV_Get_File_Cnt(m_h, 0), 3);
        EXPECT_EQ(KUV_Make_Play_File(m_h, "20161231_153100_E.avi", g.data(), p.data()), 1);
        KUV_Set_Pcfolder(m_h, m_out.path().toStdString().c_str());
        ++rounds;
    }
    worker.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(FilesIn(m_out.path()), (QStringList{"20161231_153100_E.avi", kLong}));
}

TEST_F(KuvThreads, HandlesOnOneCardCopyIntoTheirOwnFolders)
{
    // The viewer's handles: one per worker, each with its own output folder, all on one card.
    constexpr int kHandles = 3;
    const char* const names[kHandles] = {kLong, "20161231_153000_N.avi", "20161231_160000_P.avi"};
    KuvHandle handles[kHandles];
    QTemporaryDir folders[kHandles];
    for (int i = 0; i < kHandles; ++i) {
        ASSERT_EQ(KUV_Open(handles[i], s_dir->path().toStdString().c_str()), 1);
        ASSERT_EQ(KUV_Set_Pcfolder(handles[i], folders[i].path().toStdString().c_str()), 1);
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < kHandles; ++i)
        workers.emplace_back([&, i] {
            std::vector<uint8_t> g(KUV_TELEMETRY_BUFFER), p(KUV_TELEMETRY_BUFFER);
            for (int round = 0; round < 2; ++round) {
                if (KUV_Make_Play_File(handles[i], names[i], g.data(), p.data()) != 1 ||
                    KUV_Make_Avi_File(handles[i], names[i]) != 1)
                    ++failures;
                // Choosing a folder again (as a Save job does) changes only this handle.
                KUV_Set_Pcfolder(handles[i], folders[i].path().toStdString().c_str());
            }
        });
    // Meanwhile the user interface's handle lists the card and stops its own copies.
    for (int round = 0; round < 20; ++round) {
        uint8_t a, b, c;
        EXPECT_EQ(KUV_Get_File_Flag(m_h, &a, &b, &c, nullptr), 1);
        EXPECT_EQ(KUV_Get_File_Cnt(m_h, 0), 3);
        EXPECT_EQ(KUV_Stop_Make_Play_File(m_h), 0); // nothing of its own runs
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(failures, 0);
    for (int i = 0; i < kHandles; ++i)
        EXPECT_EQ(FilesIn(folders[i].path()), QStringList{names[i]}) << i;
    EXPECT_TRUE(FilesIn(m_out.path()).isEmpty());
}

} // namespace
