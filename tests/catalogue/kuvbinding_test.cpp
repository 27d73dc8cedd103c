/*
 * Drives KuvBinding with fake shared libraries, which are copied under the real library's name
 * into temporary folders. The complete fake writes its calls into a log, and the tests reach that
 * log through a handle of their own on the same file. That handle has to be opened before the
 * binding unloads the library, because unmapping would take the log with it. The other tests cover
 * what happens when loading fails or an entry point is missing, which of two folders wins the
 * search, and how the entry point table is laid out.
 */
#include "catalogue/cardrecording.h"
#include "catalogue/kuvbinding.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <memory>

namespace tovra
{
namespace
{

// Lays one of the fake libraries into a fresh program folder as libKUVLib.so.
struct ProgramFolder {
    // Removed with its contents after the destructor body has run, so the library is closed before
    // its file is deleted.
    QTemporaryDir dir;
    // Stays null until the first Log() call, so a test that passes it to dlsym must call Log()
    // first.
    void* probe = nullptr;

    // The name is wrapped to form the file name: "fakekuv_complete" becomes
    // libfakekuv_complete.so. A failed copy is only recorded and the test goes on, since a
    // constructor cannot use the ASSERT macros.
    explicit ProgramFolder(const char* fake)
    {
        const QString from = test::TestBinaryDir() + "/lib" + fake + ".so";
        EXPECT_TRUE(QFile::copy(from, qpath() + "libKUVLib.so")) << from.toStdString();
    }
    ~ProgramFolder()
    {
        if (probe)
            dlclose(probe);
    }
    // The trailing slash belongs to the result, because callers append the file name directly.
    std::string path() const { return (dir.path() + "/").toStdString(); }
    QString qpath() const { return dir.path() + "/"; }

    // Keeps the library mapped after the binding unloads it, so its log can be read.
    std::string Log()
    {
        // Opening a path that is already mapped raises its reference count and gives access to the
        // same static data, so the log read here is the one the binding's calls wrote. The handle
        // is kept, so the single dlclose in the destructor balances it.
        if (!probe)
            probe = dlopen((path() + "libKUVLib.so").c_str(), RTLD_NOW);
        // A fake that has no log function yields an empty string.
        auto log = reinterpret_cast<const char* (*)()>(dlsym(probe, "FakeKuv_Log"));
        return log ? log() : "";
    }
};

TEST(KuvBinding, CompleteLibraryLoadsAndRoutesEveryCallWithTheHandle)
{
    ProgramFolder folder("fakekuv_complete");
    folder.Log(); // map it first so the log survives the unload
    {
        KuvBinding kuv;
        ASSERT_TRUE(kuv.Load(folder.path()));
        EXPECT_EQ(kuv.LoadedPath(), folder.path() + "libKUVLib.so");
        // The character '0' has code 48, which is the number the expected log shows for
        // Set_Device.
        uint8_t device = '0';
        // Room for the two name slots of 40 bytes that Get_File_List is asked for below.
        char names[40 * 2] = {};
        int32_t v1[2] = {}, v2[2] = {};
        uint8_t gs[16] = {}, gps[16] = {};
        uint32_t length = 0;
        EXPECT_EQ(kuv.Set_Device(&device), 1);
        EXPECT_EQ(kuv.Get_File_Cnt(2), 12);
        EXPECT_EQ(kuv.Get_File_List(1, 2, names, v1, v2), 1);
        EXPECT_STREQ(names, "20161231_153000_N.avi");
        EXPECT_EQ(kuv.Get_File_Flag(&device, &device, &device, nullptr), 1);
        EXPECT_EQ(kuv.Set_Pcfolder("/tmp/"), 1);
        EXPECT_EQ(kuv.Make_Play_File("a", gs, gps), 1);
        EXPECT_EQ(kuv.Stop_Make_Play_File(), 1);
        EXPECT_EQ(kuv.Make_Avi_File("a"), 1);
        EXPECT_EQ(kuv.Make_Kuv_File("a"), 1);
        EXPECT_EQ(kuv.Make_Picture_File("a", &length, gs), 1);
        EXPECT_EQ(kuv.Open("/card"), 1);
    }
    // Compared after the inner scope has closed, so the log also holds the Delete that the
    // binding's destructor causes.
    EXPECT_EQ(folder.Log(), "Create;Set_Device(48);Get_File_Cnt(2);Get_File_List;Get_File_Flag;"
                            "Set_Pcfolder;Make_Play_File;Stop_Make_Play_File;Make_Avi_File;"
                            "Make_Kuv_File;Make_Picture_File;Open;Delete;");
}

// A sibling handle is a new handle of the same library on the card chosen last; it
// outlives nothing of the binding it came from.
TEST(KuvBinding, SiblingHandleChoosesTheSameCardAgain)
{
    ProgramFolder folder("fakekuv_complete");
    // Called for its side effect: it sets the probe that the next line searches, and keeps one log
    // alive across all the cases.
    folder.Log();
    auto clear = reinterpret_cast<void (*)()>(dlsym(folder.probe, "FakeKuv_ClearLog"));
    ASSERT_NE(clear, nullptr);
    // Each log lists the sibling's calls alone, because the log is cleared between the choice and
    // OpenSibling().
    const struct {
        const char* what;
        std::function<void(KuvBinding&)> choose;
        const char* log;
    } cases[] = {
        {"no card", [](KuvBinding&) {}, "Create;Delete;"},
        {"card folder", [](KuvBinding& k) { k.Open("/media/card/"); }, "Create;Open;Delete;"},
        {"card by disk",
         [](KuvBinding& k) {
             // The character '0' resets the choice while the number 2 picks a disk. Only the last
             // choice counts, so the sibling repeats Set_Device(2) and not the reset before it.
             uint8_t reset = '0', disk = 2;
             k.Set_Device(&reset);
             k.Set_Device(&disk);
         },
         "Create;Set_Device(2);Delete;"},
        {"card reset",
         [](KuvBinding& k) {
             // The same two calls in the opposite order leave no card chosen, so the sibling makes
             // no Set_Device call at all.
             uint8_t disk = 2, reset = '0';
             k.Set_Device(&disk);
             k.Set_Device(&reset);
         },
         "Create;Delete;"},
    };
    for (const auto& c : cases) {
        KuvBinding kuv;
        ASSERT_TRUE(kuv.Load(folder.path()));
        c.choose(kuv);
        clear();
        // The sibling is destroyed at once, which puts its Delete into the log while the first
        // binding is still alive. That binding's own Delete comes at the end of the loop pass and
        // is wiped by the next clear().
        kuv.OpenSibling().reset();
        EXPECT_EQ(folder.Log(), c.log) << c.what;
    }
    // A binding that never loaded still hands out an object, so callers need no null check; the
    // object is unloaded and its calls answer 0.
    KuvBinding none;
    const std::unique_ptr<KuvBinding> sibling = none.OpenSibling();
    ASSERT_NE(sibling, nullptr);
    EXPECT_FALSE(sibling->IsLoaded());
    EXPECT_EQ(sibling->Make_Avi_File("a"), 0);
}

TEST(KuvBinding, OptionalEntryPointsMayBeMissing)
{
    ProgramFolder folder("fakekuv_no_optional");
    KuvBinding kuv;
    EXPECT_TRUE(kuv.Load(folder.path()));
}

// A library without the calls that hand out a recording loads as before; a recording is then
// not played from the card (the caller makes the playable copy).
TEST(KuvBinding, ALibraryWithoutTheRecordingCallsGivesNoCardSource)
{
    ProgramFolder folder("fakekuv_complete");
    KuvBinding kuv;
    ASSERT_TRUE(kuv.Load(folder.path()));
    EXPECT_FALSE(kuv.HasRecordingCalls());
    EXPECT_EQ(kuv.Open_Recording("20161231_153000_N.avi"), nullptr);
    EXPECT_TRUE(CardMediaSource(kuv, "20161231_153000_N.avi").IsEmpty());
    // A binding without any library gives the same empty source as one whose library lacks the
    // recording calls.
    KuvBinding unloaded;
    EXPECT_TRUE(CardMediaSource(unloaded, "20161231_153000_N.avi").IsEmpty());
}

struct FailureCase {
    const char* fake;
    const char* what;
};

const FailureCase kFailures[] = {
    {"fakekuv_missing_required", "a required entry point is missing"},
    {"fakekuv_null_create", "KUV_Create answers 0"},
};

TEST(KuvBinding, FailedLoadUnloadsAndEveryCallAnswersZero)
{
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.what);
        // Log() must not be called on this folder: its handle would keep the library mapped and
        // the RTLD_NOLOAD check at the end would find it.
        ProgramFolder folder(c.fake);
        KuvBinding kuv;
        EXPECT_FALSE(kuv.Load(folder.path()));
        EXPECT_FALSE(kuv.IsLoaded());
        EXPECT_TRUE(kuv.LoadedPath().empty());
        uint8_t device = 1;
        char names[40] = {};
        EXPECT_EQ(kuv.Set_Device(&device), 0);
        EXPECT_EQ(kuv.Get_File_Cnt(0), 0);
        EXPECT_EQ(kuv.Get_File_List(0, 1, names, nullptr, nullptr), 0);
        EXPECT_EQ(kuv.Make_Play_File("a", nullptr, nullptr), 0);
        // The name buffer keeps its initial zero, so a call without a library does not write to
        // its output.
        EXPECT_EQ(names[0], 0);
        // Nothing of the failed library may stay mapped.
        const std::string lib = folder.path() + "libKUVLib.so";
        // With RTLD_NOLOAD dlopen loads nothing and returns a handle only if the library is still
        // mapped, so null proves that the failed load was undone.
        EXPECT_EQ(dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    }
}

TEST(KuvBinding, InstalledProgramFindsTheLibraryInItsPrivateFolderUnlessOneLiesBeside)
{
    // An installed tree: the program in bin/, the library in the private library folder.
    QTemporaryDir root;
    const QString bin = root.path() + "/bin/";
    // The library folder is given relative to the program folder. Both this path and LoadedPath()
    // are cleaned before they are compared, so a different spelling of the same path does not
    // matter.
    const QString installed =
        QDir::cleanPath(bin + KuvBinding::kInstalledLibraryFolder) + "/libKUVLib.so";
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(installed).path()));
    ASSERT_TRUE(QFile::copy(test::TestBinaryDir() + "/libfakekuv_complete.so", installed));
    {
        KuvBinding kuv;
        ASSERT_TRUE(kuv.Load(bin.toStdString()));
        EXPECT_EQ(QDir::cleanPath(QString::fromStdString(kuv.LoadedPath())), installed);
        EXPECT_EQ(kuv.Get_File_Cnt(2), 12);
    }
    // A library beside the program (the build folder) comes first.
    ASSERT_TRUE(
        QFile::copy(test::TestBinaryDir() + "/libfakekuv_no_optional.so", bin + "libKUVLib.so"));
    // The installed copy is still in place, so both candidates exist and the loaded path shows
    // which one was preferred.
    KuvBinding kuv;
    ASSERT_TRUE(kuv.Load(bin.toStdString()));
    EXPECT_EQ(kuv.LoadedPath(), (bin + "libKUVLib.so").toStdString());
}

TEST(KuvBinding, NoLibraryAnywhereFailsQuietly)
{
    QTemporaryDir empty;
    KuvBinding kuv;
    // The default search path has no libKUVLib.so in the test environment.
    if (dlopen("libKUVLib.so", RTLD_NOW | RTLD_NOLOAD) == nullptr) {
        // Reached only if no library of that name is already mapped in the process, since a lookup
        // by bare name could find such a one.
        EXPECT_FALSE(kuv.Load((empty.path() + "/").toStdString()));
        EXPECT_EQ(kuv.Get_File_Cnt(1), 0);
    }
}

TEST(KuvBinding, EntryPointTableListsTheThirtyFiveCallsInOrderWithFourOptional)
{
    ASSERT_EQ(KuvBinding::kEntryPointCount, 35);
    EXPECT_STREQ(KuvBinding::kEntryPoints[0], "KUV_Create");
    EXPECT_STREQ(KuvBinding::kEntryPoints[34], "KUV_Make_Picture_File");
    int optional = 0;
    // A trailing asterisk in the table marks an entry point as optional.
    for (int i = 0; i < KuvBinding::kEntryPointCount; ++i)
        optional += QByteArray(KuvBinding::kEntryPoints[i]).endsWith('*');
    EXPECT_EQ(optional, 4);
}

} // namespace
} // namespace tovra
