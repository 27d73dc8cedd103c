// The map file at the main window's start: named on the command line or kept in the
// settings, told once when it cannot be used, and kept for the next start when it can.
#include "app/dunixdlg.h"
#include "playback/bbmapdlg.h"
#include "playback/connectivity.h"
#include "playback/orientation.h"
#include "playback/tilefile.h"
#include "playback/tilescheme.h"
#include "support/testenv.h"
#include "support/tilefixture.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace tovra
{
namespace
{

// The scheme must be known before the QApplication of the test main is made.
const bool g_schemeRegistered = [] {
    RegisterTileScheme();
    return true;
}();

struct Notice {
    QString title;
    QString message;
};

TEST(MapFileAtStart, OptionAndSettingDecideTheFileAndOnlyAGoodOneIsKept)
{
    ASSERT_TRUE(g_schemeRegistered);
    QTemporaryDir files;
    const QString good = files.filePath("seoul.mbtiles");
    ASSERT_TRUE(test::WriteTileFile(good));
    const QString broken = files.filePath("broken.mbtiles");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    const QString gone = files.filePath("gone.mbtiles");

    const struct {
        const char* what;
        QString kept;                  // the settings' file before the start
        std::optional<QString> option; // --tiles
        QString notice;                // what the user is told, once
        MapSource source;              // offline
        QString keptAfter;
    } cases[] = {
        {"kept file", good, std::nullopt, "", MapSource::File, good},
        {"kept file gone", gone, std::nullopt, "지도 파일을 찾을 수 없습니다.", MapSource::None,
         gone},
        {"option kept", "", good, "", MapSource::File, good},
        {"broken option", good, broken, "지도 파일의 형식이 올바르지 않습니다.", MapSource::None,
         good},
        {"empty option forgets", good, QString(""), "", MapSource::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetForcedOnline(false);
        QTemporaryDir working, settings;
        const QString ini = SettingsFilePath(settings.path() + "/");
        {
            QSettings mirror(ini, QSettings::IniFormat);
            mirror.setValue("Mirror/m_Mirror_state", "1");
        }
        if (!c.kept.isEmpty()) {
            ASSERT_TRUE(WriteTileFileSetting(ini, c.kept));
        }
        // No map cache: the web view keeps nothing on disk here.
        Folders folders{test::ProgramDir() + "/", working.path() + "/", settings.path() + "/"};
        std::vector<Notice> notices;
        {
            CDunixDlg dlg(folders);
            dlg.setNotify([&](const QString& t, const QString& m, int, int) {
                notices.push_back({t, m});
                return 1;
            });
            dlg.setTileFileOption(c.option);
            dlg.OnInitDialog();
            ASSERT_NE(dlg.mapPanel(), nullptr);
            EXPECT_EQ(dlg.mapPanel()->shownSource(), c.source);
            EXPECT_EQ(dlg.mapPanel()->shownPage(),
                      c.source == MapSource::File ? kMapPageMap : kMapPageNotConnected);
        }
        if (c.notice.isEmpty()) {
            EXPECT_TRUE(notices.empty());
        } else {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].title, "지도 오류");
            EXPECT_EQ(notices[0].message, c.notice);
        }
        EXPECT_EQ(ReadTileFileSetting(ini), c.keptAfter);
        EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("Mirror/m_Mirror_state").toString(),
                  "1");
    }
    SetForcedOnline(std::nullopt);
}

} // namespace
} // namespace tovra
