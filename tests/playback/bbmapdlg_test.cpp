// The map panel with a real web view over the map pages laid out beside the program.
#include "playback/bbmapdlg.h"
#include "playback/connectivity.h"
#include "playback/webrendering.h"
#include "support/testenv.h"
#include "support/webpage.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

using test::Eval;
using test::WaitLoaded;

// Both tests override the connectivity state through SetForcedOnline, which is not tied to a
// particular panel, so the fixture clears it afterwards.
class MapPanel : public ::testing::Test
{
protected:
    // Runs even when an ASSERT ends a test early, so the offline state forced by the first test
    // cannot leak into the next one.
    void TearDown() override { SetForcedOnline(std::nullopt); }
};

TEST_F(MapPanel, SamePageTwiceNavigatesOnceAndOfflineShowsTheNotConnectedPage)
{
    SetForcedOnline(true);
    BBMapDlg map(test::ProgramDir() + "/");
    map.resize(305, 253);
    map.show();
    // No page has been requested yet: building and showing the panel has already made the first
    // navigation, to the map.
    EXPECT_EQ(map.shownPage(), kMapPageMap);
    EXPECT_EQ(map.navigations(), 1);
    map.ShowMapPage(kMapPageMap);
    EXPECT_EQ(map.navigations(), 1);
    map.ShowMapPage(kMapPageNoGpsData);
    EXPECT_EQ(map.shownPage(), kMapPageNoGpsData);
    EXPECT_TRUE(WaitLoaded(map.browser(), "mapNoGPSData.htm"));
    EXPECT_TRUE(Eval(map.browser(), "document.body.innerText").contains("GPS 정보가 없습니다"));

    SetForcedOnline(false);
    map.ShowMapPage(kMapPageMap);
    EXPECT_EQ(map.shownPage(), kMapPageNotConnected);
    map.ShowMapPage(kMapPageMap);
    // Three navigations for five requests: map, no GPS data, not connected. The last request asks
    // for the map while the not-connected page is shown, so a repeat has to be recognised by the
    // page actually shown, not the one asked for.
    EXPECT_EQ(map.navigations(), 3);
    EXPECT_TRUE(WaitLoaded(map.browser(), "mapNotConect.htm"));
}

TEST_F(MapPanel, DrawCurrentReachesThePageWithTheTextsAndSurvivesARefresh)
{
    SetForcedOnline(true);
    BBMapDlg map(test::ProgramDir() + "/");
    map.resize(305, 253);
    map.show();
    map.FitBrowser();
    EXPECT_EQ(map.browser()->geometry(), QRect(0, 0, 305, 253));
    // The script calls below need the loaded page, so a failed load ends the test here.
    ASSERT_TRUE(WaitLoaded(map.browser(), "map.htm"));
    EXPECT_EQ(Eval(map.browser(), "typeof window.DrawCurrent"), "function");
    map.CallDrawCurrent("37.518723", "127.018723");
    map.CallDrawCurrent("37.518800", "127.018900");
    EXPECT_EQ(Eval(map.browser(), "document.body.getAttribute('data-last')"),
              "37.518800,127.018900");
    EXPECT_EQ(map.lastLatitude(), "37.518800");
    // Texts with quotes cannot break out of the call.
    map.CallDrawCurrent("x');document.title='x", "2");
    // Pasted unescaped between single quotes, the first text would close the call and set the
    // title to x.
    EXPECT_NE(Eval(map.browser(), "document.title"), "x");
    map.RefreshMap();
    ASSERT_TRUE(WaitLoaded(map.browser(), "map.htm"));
    // The route outlives the reload in session storage. It holds the two real positions; the
    // quoted text adds no third.
    EXPECT_EQ(Eval(map.browser(), "JSON.parse(sessionStorage.getItem('tovra-route')).length"), "2");
}

} // namespace
} // namespace tovra

// The web view is drawn on the processor only where OpenGL itself is drawn there.
TEST(WebViewRendering, SoftwareOnlyForRenderersThatDrawOnTheProcessor)
{
    // LLVM appears in both the llvmpipe and the Radeon names, with opposite results, so that word
    // alone cannot decide.
    const struct {
        const char* renderer;
        bool software;
    } rows[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 (swrast)", true},
        {"Software Rasterizer", true},
        {"", true}, // no OpenGL at all
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(tovra::IsSoftwareRenderer(QString::fromLatin1(row.renderer)), row.software)
            << row.renderer;
}
