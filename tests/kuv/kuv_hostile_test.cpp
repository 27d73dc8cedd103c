// Card and output folders that hold what they should not: a FIFO, a folder or a symlink
// where the library expects a regular file, or a symlink planted where it writes. The
// library refuses without waiting, never writes outside its folder, holds no file of the
// card between calls, and fails cleanly when the card goes away under it.
#include "kuvtestcard.h"

#include "support/fakesystem.h"
#include "support/testenv.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace tovra;
using namespace tovra::test;

namespace
{

constexpr const char* kVideo = "20161231_153000_N.avi";

// Runs body on a thread; a call that waits on a FIFO would never come back, so a body still
// running after the limit fails the test and ends the process.
void WithinTimeLimit(const std::function<void()>& body)
{
    auto done = std::async(std::launch::async, body);
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "a library call is still waiting";
        std::fflush(stdout);
        std::_Exit(1);
    }
    done.get();
}

// Points the disk code at a fake machine whose removable disk sdb has the given mounts.
class FakeCardDisk
{
public:
    explicit FakeCardDisk(const QStringList& roots)
    {
        m_system.AddSystemDisk();
        m_system.AddDisk("sdb", "8:16", "pci0/usb1", true);
        int minor = 17;
        for (const QString& root : roots) {
            const QString part = QString("sdb%1").arg(minor - 16);
            const QString dev = QString("8:%1").arg(minor++);
            m_system.AddPartition("sdb", part, dev);
            m_system.Mount(dev, root);
        }
        m_disk = tovra::base::DiskNumberOfRoot(roots.value(0).toStdString(), m_system.Tables());
    }
    uint8_t Disk() const { return uint8_t(m_disk); }

private:
    FakeSystem m_system;
    const FakeSystem::ProcessTables m_tables{m_system};
    int m_disk = -1;
};

// The descriptors of this process that lead into a folder.
QStringList OpenFilesUnder(const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath() + "/";
    QStringList found;
    QDirIterator fds("/proc/self/fd", QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    while (fds.hasNext()) {
        const QString target = QFileInfo(fds.next()).symLinkTarget();
        if (target.startsWith(root))
            found << target;
    }
    return found;
}

class KuvHostile : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_recordings = new std::vector(MakeSmallRecordings()); }
    static void TearDownTestSuite() { delete s_recordings; }
    // A good card in a fresh folder.
    static void MakeCard(const QString& folder)
    {
        QDir().mkpath(folder);
        auto recordings = *s_recordings;
        WriteCard(folder.toStdString(), recordings);
    }
    static std::vector<kuv::Recording>* s_recordings;
};
std::vector<kuv::Recording>* KuvHostile::s_recordings = nullptr;

TEST_F(KuvHostile, WhatIsNotARegularFileIsRefusedWithoutWaiting)
{
    struct Case {
        const char* what;
        const char* file; // replaced on a good card
        std::function<void(const QString& path, const QString& elsewhere)> plant;
        bool storeUsable;
    };
    const auto fifo = [](const QString& path, const QString&) {
        ASSERT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0644), 0);
    };
    const auto folder = [](const QString& path, const QString&) {
        ASSERT_TRUE(QDir().mkpath(path));
    };
    const auto linkToFifo = [](const QString& path, const QString& elsewhere) {
        const QString target = elsewhere + "/pipe";
        ASSERT_EQ(::mkfifo(target.toLocal8Bit().constData(), 0644), 0);
        ASSERT_TRUE(QFile::link(target, path));
    };
    const Case cases[] = {
        {"a FIFO as the store", kuv::kStoreFileName, fifo, false},
        {"a FIFO as menu.cfg", kuv::kMenuFileName, fifo, true},
        {"a folder as the store", kuv::kStoreFileName, folder, false},
        {"a folder as menu.cfg", kuv::kMenuFileName, folder, true},
        {"a symlink to a FIFO as the store", kuv::kStoreFileName, linkToFifo, false},
        {"a symlink to a FIFO as menu.cfg", kuv::kMenuFileName, linkToFifo, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString card = dir.path() + "/card";
        MakeCard(card);
        ASSERT_TRUE(QFile::remove(card + "/" + c.file));
        c.plant(card + "/" + c.file, dir.path());
        const int usable = c.storeUsable ? 1 : 0;

        WithinTimeLimit([&] {
            KuvHandle h;
            EXPECT_EQ(KUV_Open(h, card.toStdString().c_str()), usable);
            uint8_t a = 0, b = 0, d = 0;
            EXPECT_EQ(KUV_Get_File_Flag(h, &a, &b, &d, nullptr), usable);
            EXPECT_EQ(KUV_Get_File_Cnt(h, 0), c.storeUsable ? 2 : 0);
            uint8_t config[512];
            char model[32];
            EXPECT_EQ(KUV_Get_Config_Data(h, config, sizeof config), 0);
            EXPECT_EQ(KUV_Get_Device_Name(h, model, sizeof model), 0);

            FakeCardDisk disk({card});
            KuvHandle byDisk;
            uint8_t number = disk.Disk();
            EXPECT_EQ(KUV_Set_Device(byDisk, &number), usable);
            EXPECT_EQ(KUV_Get_Device_Name(byDisk, model, sizeof model), 0);
        });
        // The card tool's check ends too, and fails only where the store is not usable.
        QProcess verify;
        verify.start(ProgramDir() + "/kuvcard", {"verify", card});
        ASSERT_TRUE(verify.waitForFinished(60000));
        EXPECT_EQ(verify.exitCode(), c.storeUsable ? 0 : 1);
    }
}

TEST_F(KuvHostile, PlantedSymlinksNeverRedirectAWrite)
{
    QTemporaryDir dir;
    const QString card = dir.path() + "/card", out = dir.path() + "/out";
    MakeCard(card);
    ASSERT_TRUE(QDir().mkpath(out));
    const QString victim = dir.path() + "/victim";
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    // Every name the library writes, and every name beside it that a fixed temporary name
    // could take, leads to the file outside.
    QStringList planted;
    for (const QString stem : {"20161231_153000_N"}) {
        for (const QString ext : {".avi", ".kuv", ".nmea", ".csv"}) {
            planted << out + "/" + stem + ext << out + "/" + stem + ext + ".new"
                    << out + "/." + stem + ext + ".new" << out + "/" + stem + ext + ".tmp";
        }
    }
    planted << card + "/menu.cfg.new" << card + "/.menu.cfg.new" << card + "/menu.cfg.tmp";
    for (const QString& link : planted)
        ASSERT_TRUE(QFile::link(victim, link)) << link.toStdString();

    // A dangling link under an output's name leads where nothing is yet.
    const QString nowhere = dir.path() + "/nowhere";
    const QStringList outputs = {"20161231_153000_N.avi", "20161231_153000_N.kuv",
                                 "20161231_153000_N.nmea", "20161231_153000_N.csv"};
    for (const QString& name : outputs) {
        ASSERT_TRUE(QFile::remove(out + "/" + name));
        ASSERT_TRUE(QFile::link(name.endsWith(".kuv") ? nowhere : victim, out + "/" + name));
    }

    KuvHandle h;
    ASSERT_EQ(KUV_Open(h, card.toStdString().c_str()), 1);
    ASSERT_EQ(KUV_Set_Pcfolder(h, out.toStdString().c_str()), 1);
    std::vector<uint8_t> g(KUV_TELEMETRY_BUFFER), p(KUV_TELEMETRY_BUFFER);
    // A link under the output's own name is neither written through nor replaced: the
    // copy is refused ...
    EXPECT_EQ(KUV_Make_Play_File(h, kVideo, g.data(), p.data()), 0);
    EXPECT_EQ(KUV_Make_Kuv_File(h, kVideo), 0);
    EXPECT_EQ(KUV_Make_Data_File(h, kVideo), 0);
    for (const QString& name : outputs)
        EXPECT_TRUE(QFileInfo(out + "/" + name).isSymLink()) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    // ... and without them the copies are made beside the links at the other names.
    for (const QString& name : outputs)
        ASSERT_TRUE(QFile::remove(out + "/" + name));
    EXPECT_EQ(KUV_Make_Play_File(h, kVideo, g.data(), p.data()), 1);
    EXPECT_EQ(KUV_Make_Kuv_File(h, kVideo), 1);
    EXPECT_EQ(KUV_Make_Data_File(h, kVideo), 1);
    uint8_t config[512];
    ASSERT_EQ(KUV_Get_Config_Data(h, config, sizeof config), 512);
    EXPECT_EQ(KUV_Set_Config_Data(h, config, sizeof config), 1);

    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
    for (const QString& name : outputs) {
        const QFileInfo written(out + "/" + name);
        EXPECT_TRUE(written.isFile() && !written.isSymLink()) << name.toStdString();
    }
    EXPECT_FALSE(QFileInfo(card + "/menu.cfg").isSymLink());
}

TEST_F(KuvHostile, AStoreThatIsALinkIsReadButNeverWrittenThrough)
{
    QTemporaryDir dir;
    const QString card = dir.path() + "/card", elsewhere = dir.path() + "/elsewhere";
    MakeCard(card);
    // The store lives elsewhere; the card holds a link to it.
    ASSERT_TRUE(QFile::rename(card + "/" + kuv::kStoreFileName, elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, card + "/" + kuv::kStoreFileName));
    const QByteArray before = [&] {
        QFile f(elsewhere);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());

    kuv::Recording extra = s_recordings->front();
    extra.name = "20161231_160000_N.avi";
    EXPECT_NE(kuv::AddRecording(card.toStdString(), extra), "");
    QFile f(elsewhere);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_TRUE(QFileInfo(card + "/" + kuv::kStoreFileName).isSymLink());
}

TEST_F(KuvHostile, NoFileOfTheCardStaysOpenBetweenCalls)
{
    QTemporaryDir dir;
    const QString card = dir.path() + "/card", out = dir.path() + "/out";
    MakeCard(card);
    ASSERT_TRUE(QDir().mkpath(out));
    FakeCardDisk disk({card});
    KuvHandle h;
    uint8_t reset = '0', number = disk.Disk();
    ASSERT_EQ(KUV_Set_Device(h, &reset), 1);
    ASSERT_EQ(KUV_Set_Device(h, &number), 1);
    ASSERT_EQ(KUV_Set_Pcfolder(h, out.toStdString().c_str()), 1);

    // The viewer's catalogue reads: the card is free while the lists are shown.
    uint8_t a, b, c;
    ASSERT_EQ(KUV_Get_File_Flag(h, &a, &b, &c, nullptr), 1);
    for (uint8_t type = 0; type <= 3; ++type)
        List(h, type);
    uint8_t config[512];
    char model[32];
    EXPECT_EQ(KUV_Get_Config_Data(h, config, sizeof config), 512);
    EXPECT_EQ(KUV_Get_Device_Name(h, model, sizeof model), 1);
    EXPECT_EQ(OpenFilesUnder(card), QStringList{});

    // A recording plays from its working copy: the card is free again.
    std::vector<uint8_t> g(KUV_TELEMETRY_BUFFER), p(KUV_TELEMETRY_BUFFER);
    ASSERT_EQ(KUV_Make_Play_File(h, kVideo, g.data(), p.data()), 1);
    std::vector<uint8_t> picture(KUV_PICTURE_MAX);
    uint32_t length = 0;
    ASSERT_EQ(KUV_Make_Picture_File(h, "20161231_153005_J.jpg", &length, picture.data()), 1);
    std::vector<uint8_t> sector(512);
    EXPECT_EQ(KUV_Read(h, 0, 1, sector.data()), 1);
    EXPECT_EQ(OpenFilesUnder(card), QStringList{});
}

TEST_F(KuvHostile, ACardThatGoesAwayFailsTheNextCallCleanly)
{
    struct Case {
        const char* what;
        std::function<void(const QString& card)> change;
        bool comesBack; // after a fresh read of the catalogue
    };
    const Case cases[] = {
        {"the card folder renamed",
         [](const QString& card) { ASSERT_TRUE(QDir().rename(card, card + "-moved")); }, false},
        {"the card removed",
         [](const QString& card) { ASSERT_TRUE(QDir(card).removeRecursively()); }, false},
        {"another card under the same name",
         [](const QString& card) {
             // The same store, but a new file: the old index must not be read against it.
             const QString store = card + "/" + kuv::kStoreFileName;
             ASSERT_TRUE(QFile::copy(store, store + ".copy"));
             ASSERT_TRUE(QFile::remove(store));
             ASSERT_TRUE(QFile::rename(store + ".copy", store));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString card = dir.path() + "/card", out = dir.path() + "/out";
        MakeCard(card);
        ASSERT_TRUE(QDir().mkpath(out));
        KuvHandle h;
        ASSERT_EQ(KUV_Open(h, card.toStdString().c_str()), 1);
        ASSERT_EQ(KUV_Set_Pcfolder(h, out.toStdString().c_str()), 1);
        ASSERT_EQ(KUV_Get_File_Cnt(h, 0), 2);
        c.change(card);

        std::vector<uint8_t> g(KUV_TELEMETRY_BUFFER, 0xAA), p(KUV_TELEMETRY_BUFFER, 0xAA);
        std::vector<uint8_t> picture(KUV_PICTURE_MAX);
        uint32_t length = 0;
        std::vector<uint8_t> sector(512);
        EXPECT_EQ(KUV_Make_Play_File(h, kVideo, g.data(), p.data()), 0);
        EXPECT_EQ(KUV_Make_Avi_File(h, kVideo), 0);
        EXPECT_EQ(KUV_Make_Picture_File(h, "20161231_153005_J.jpg", &length, picture.data()), 0);
        EXPECT_EQ(KUV_Read(h, 0, 1, sector.data()), 0);
        EXPECT_EQ(FilesIn(out), QStringList{});
        EXPECT_EQ(g[0], 0xAA);

        uint8_t a, b, d;
        EXPECT_EQ(KUV_Get_File_Flag(h, &a, &b, &d, nullptr), c.comesBack ? 1 : 0);
        EXPECT_EQ(KUV_Get_File_Cnt(h, 0), c.comesBack ? 2 : 0);
        EXPECT_EQ(KUV_Make_Play_File(h, kVideo, g.data(), p.data()), c.comesBack ? 1 : 0);
    }
}

TEST_F(KuvHostile, SetDeviceTakesTheFirstFileSystemThatHoldsAStore)
{
    QTemporaryDir dir;
    const QString empty = dir.path() + "/empty", pipe = dir.path() + "/pipe",
                  card = dir.path() + "/card";
    ASSERT_TRUE(QDir().mkpath(empty));
    ASSERT_TRUE(QDir().mkpath(pipe));
    ASSERT_EQ(::mkfifo((pipe + "/" + kuv::kStoreFileName).toLocal8Bit().constData(), 0644), 0);
    MakeCard(card);
    // The disk's first file systems hold no store (one only a FIFO under its name).
    FakeCardDisk disk({empty, pipe, card});
    WithinTimeLimit([&] {
        KuvHandle h;
        uint8_t number = disk.Disk();
        ASSERT_EQ(KUV_Set_Device(h, &number), 1);
        EXPECT_EQ(KUV_Get_File_Cnt(h, 0), 2);
        char model[32];
        ASSERT_EQ(KUV_Get_Device_Name(h, model, sizeof model), 1);
        EXPECT_STREQ(model, "TEST CAMERA");
    });
}

} // namespace
