/*
 * Starts the dialog on throwaway folders and checks what its start step leaves: the window's look,
 * the files still in the folders, and the library either loaded or reported missing. The tests
 * fill a TempFolders first, build CDunixDlg on its paths, replace the notify callback and then
 * call OnInitDialog. That order matters, because the sweep, the library search and the notice
 * happen during that call.
 */
#include "app/dunixdlg.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

struct Notice {
    QString title;
    QString message;
    int withCancel;
};

// The ASSERT leaves only this helper when the file can't be opened; the calling test runs on with
// its failure recorded.
void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Declared before the dialog in each test, so the folders are deleted after the dialog is gone.
// QTemporaryDir::path() has no trailing slash, hence the "/" added to each path.
struct TempFolders {
    QTemporaryDir program, working, settings;
    Folders folders() const
    {
        return {program.path() + "/", working.path() + "/", settings.path() + "/"};
    }
};

TEST(CDunixDlg, IsAFramelessTovraWindowOf1090By720WithAnIcon)
{
    TempFolders s;
    CDunixDlg dlg(s.folders());
    dlg.setNotify([](auto&&...) { return 1; });
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.size(), QSize(1090, 720));
    EXPECT_EQ(dlg.windowTitle(), "TOVRA");
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dlg.isWindow());
    EXPECT_FALSE(dlg.windowIcon().isNull());
}

TEST(CDunixDlg, StartSweepsStaleCopiesFromTheWorkingFolderOnly)
{
    TempFolders s;
    Touch(s.working.filePath("20161231_153000_N.avi"));
    Touch(s.working.filePath("old.avi"));
    Touch(s.working.filePath("keep.jpg"));
    Touch(s.program.filePath("user.avi"));
    Touch(s.settings.filePath("mine.avi"));
    CDunixDlg dlg(s.folders());
    dlg.setNotify([](auto&&...) { return 1; });
    dlg.OnInitDialog();
    // Comparing the whole list proves both that the two .avi files are gone and that keep.jpg
    // stayed.
    EXPECT_EQ(QDir(s.working.path()).entryList(QDir::Files), QStringList{"keep.jpg"});
    EXPECT_TRUE(QFile::exists(s.program.filePath("user.avi")));
    EXPECT_TRUE(QFile::exists(s.settings.filePath("mine.avi")));
}

TEST(CDunixDlg, MissingLibraryIsReportedOnceAndStartGoesOn)
{
    TempFolders s; // a program folder without libKUVLib.so
    std::vector<Notice> notices;
    CDunixDlg dlg(s.folders());
    dlg.setNotify([&](const QString& t, const QString& m, int c, int) {
        notices.push_back({t, m, c});
        return 1;
    });
    dlg.OnInitDialog();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "KUV 오류");
    EXPECT_EQ(notices[0].message, "라이브러리를 찾을 수 없습니다.");
    EXPECT_EQ(notices[0].withCancel, 0);
    EXPECT_FALSE(dlg.kuv().IsLoaded());
    EXPECT_EQ(dlg.size(), QSize(1090, 720));
}

TEST(CDunixDlg, LibraryBesideTheProgramIsLoadedSilently)
{
    TempFolders s;
    ASSERT_TRUE(
        QFile::copy(test::ProgramDir() + "/libKUVLib.so", s.program.filePath("libKUVLib.so")));
    int notices = 0;
    CDunixDlg dlg(s.folders());
    dlg.setNotify([&](auto&&...) { return ++notices; });
    dlg.OnInitDialog();
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(dlg.kuv().IsLoaded());
}

} // namespace
} // namespace tovra
