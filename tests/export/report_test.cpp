/*
 * Compares the HTML report with a page rebuilt by hand, so a change to one tag, blank or line end
 * fails a test. The parameterised part passes sample values through ReportText and checks the
 * bytes against Expected, whose name and GPS text are given per case as literals. The two
 * ReportFile tests then go through WriteReport into a temporary folder: one reads the file back
 * and compares it with ReportText, the other makes the write fail and looks for leftovers. All of
 * them use one fixed stamp, from which both the picture names and the report's own name are built.
 */
#include "export/report.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include <ostream>
#include <string>
#include <vector>

// googletest finds this through argument-dependent lookup, so it has to stay in the global
// namespace beside QString. Inside tovra it would not be found, and a failed path comparison would
// not print as readable text.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tovra
{
namespace
{

const QString kStamp = "20180918_093005042";

// The report as it must read, written out line by line; {NAME}, {GPS}, {A}, {B} and the
// table height are filled in per case.
std::string Expected(const std::string& name, const std::string& gps, bool twoChannels)
{
    // The two halves of a picture cell. Only the file name between them differs by channel, so
    // both channels must have the same size and alignment.
    const std::string img = "<td align=\"center\" colspan=\"2\"><img src=\"";
    const std::string imgEnd = "\" style=\"width: 800px\" style=\"height: 480px\"></td>";
    std::vector<std::string> lines = {
        "<body style=\"margin: 0px 0px 0px 0px\">",
        std::string("<table style=\"width: 850px; height: ") + (twoChannels ? "1110" : "630") +
            "px; word-break:break-all;border:1px solid #000\" border=\"0\" cellpadding=\"0\" "
            "cellspacing=\"0\" align=\"center\">",
        "<tr><td style=\"font-size:14px;color:#000000\" align=\"center\" height=\"40\">",
        "<b>Tovra VIEWER REPORT &nbsp;",
        "</td></tr>",
        "<tr valign=\"top\">",
        "<tr><td>",
        "&nbsp;&nbsp;&nbsp;File name : " + name + " ",
        "</td></tr>",
        "<tr><td>",
        "</td></tr>",
        "<tr><td>",
        "</td></tr>",
        "<tr><td>",
        "&nbsp;&nbsp;&nbsp;GPS speed :  " + gps + " ",
        "</td></tr>",
        "</tr>",
        "<tr valign=\"top\">",
        "<td align=\"center\">",
        "<table border=\"0\" align=\"center\" cellpadding=\"3\" cellspacing=\"3\" "
        "style=\"padding:1px; border:1px solid #000\">",
        "<tr><td>",
        "ch.1",
        "</td></tr>",
        "<tr>",
        img + "20180918_093005042_A.bmp" + imgEnd,
        "</tr>",
    };
    // A second channel adds six lines, which takes the page from 36 line ends to 42. The table
    // height grows from 630 to 1110 to match, by exactly the 480 pixels of one more picture.
    if (twoChannels) {
        for (const std::string& l :
             {std::string("<tr><td>"), std::string("ch.2"), std::string("</td></tr>"),
              std::string("<tr>"), img + "20180918_093005042_B.bmp" + imgEnd, std::string("</tr>")})
            lines.push_back(l);
    }
    for (const char* l : {"<tr>", "</tr>", "</table>", "</td>", "</tr>", "<tr>", "<td>"})
        lines.push_back(l);
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    // The last three line ends are written out here because the cell's content and its closing tag
    // share a line. With one channel that makes 26 + 7 + 3 = 36.
    text += "&nbsp;</td>\r\n</tr>\r\n</table>\r\n";
    return text;
}

struct ReportCase {
    // Becomes the last part of the test's name, so it has to be unique among the cases and made of
    // letters and digits.
    const char* label;
    ReportValues values;
    std::string name; // as written in the page
    std::string gps;
    int lines; // line ends in the file
};

class ReportTextCase : public ::testing::TestWithParam<ReportCase>
{
};

TEST_P(ReportTextCase, IsTheTableByteForByte)
{
    const ReportCase& c = GetParam();
    const QByteArray text = ReportText(c.values, kStamp);
    EXPECT_EQ(text.toStdString(), Expected(c.name, c.gps, c.values.twoChannels));
    // This count and the next must agree: a lone LF would raise the second but not the first. The
    // number is given by hand per case, so it does not depend on Expected being right.
    EXPECT_EQ(text.count("\r\n"), c.lines);
    EXPECT_EQ(text.count('\n'), c.lines) << "every line end is CR LF";
}

// Takes the name as UTF-8, which lets a case hold Korean or accented letters. The unit comes last
// with a default, so a case names it only when it wants miles.
ReportValues Values(const char* name, bool fix, double speed, double lat, double lng, bool two,
                    SpeedUnit unit = SpeedUnit::Kmh)
{
    ReportValues v;
    v.speedUnit = unit;
    v.fileName = QString::fromUtf8(name);
    v.hasFix = fix;
    v.speed = speed;
    v.latitude = lat;
    v.longitude = lng;
    v.twoChannels = two;
    return v;
}

// Speeds are cut, not rounded: 57.9 shows as 57. Coordinates get six decimals, so 126.9779692 ends
// in 977969. Without a fix the page shows zeros even where the values hold 33.0 and 37.5, which
// proves that stale readings are not printed. The NaN case does have a fix, so its coordinates
// must still appear.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportTextCase,
    ::testing::Values(
        ReportCase{"OneChannelWithFix",
                   Values("20161231_153000_N.avi", true, 57.9, 37.566535, 126.9779692, false),
                   "20161231_153000_N.avi", "57 km/s, Lat : 37.566535, Lng : 126.977969", 36},
        ReportCase{"OneChannelWithoutFix",
                   Values("20161231_164500_P.avi", false, 33.0, 37.5, 127.0, false),
                   "20161231_164500_P.avi", "0 km/s, Lat : 0.000000, Lng : 0.000000", 36},
        ReportCase{"TwoChannelsWithFix",
                   Values("20170101_091600_N.avi", true, 102.2, -33.8688, 151.2093, true),
                   "20170101_091600_N.avi", "102 km/s, Lat : -33.868800, Lng : 151.209300", 42},
        ReportCase{"TwoChannelsWithoutFix", Values("", false, 0, 0, 0, true), "",
                   "0 km/s, Lat : 0.000000, Lng : 0.000000", 42},
        // The name is text of the page, never markup; what is not ASCII is a character
        // reference, so the page reads the same in any encoding.
        ReportCase{"NameWithMarkup",
                   Values("a<script>alert('x')</script>&\"b.avi", false, 0, 0, 0, false),
                   "a&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;&quot;b.avi",
                   "0 km/s, Lat : 0.000000, Lng : 0.000000", 36},
        ReportCase{"NameOutsideAscii", Values("주차_é.avi", false, 0, 0, 0, false),
                   "&#xC8FC;&#xCC28;_&#xE9;.avi", "0 km/s, Lat : 0.000000, Lng : 0.000000", 36},
        // A speed that is no number is shown as 0, not as whatever the cast makes of it.
        ReportCase{"SpeedNotANumber", Values("x.avi", true, std::nan(""), 1, 2, false), "x.avi",
                   "0 km/s, Lat : 1.000000, Lng : 2.000000", 36},
        // Where miles are the measure: 100 km/h are 62 mph.
        ReportCase{"SpeedInMiles",
                   Values("x.avi", true, 100.0, -3747.0873, -17518.8938, false, SpeedUnit::Mph),
                   "x.avi", "62 mph, Lat : -3747.087300, Lng : -17518.893800", 36}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ReportFile, IsWrittenWholeBesideItsPictures)
{
    QTemporaryDir dir;
    // The folder is passed with its closing slash, since the paths are expected to be folder,
    // stamp and extension simply joined.
    const QString folder = dir.path() + "/";
    ReportValues v = Values("20161231_153000_N.avi", true, 40, 1, 2, true);
    ASSERT_TRUE(WriteReport(folder, kStamp, v));
    QFile f(ReportPath(folder, kStamp));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), ReportText(v, kStamp));
    // An exact listing, so a temporary file left from the writing would fail here too.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{kStamp + ".html"});
    EXPECT_EQ(ReportPdfPath(folder, kStamp), folder + kStamp + ".pdf");
}

TEST(ReportFile, ThatCannotBeWrittenLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    // The report's name is taken by a folder: the write fails at its last step.
    ASSERT_TRUE(QDir(folder).mkdir(kStamp + ".html"));
    EXPECT_FALSE(WriteReport(folder, kStamp, ReportValues{}));
    // Hidden entries are listed as well, so a half-written file under a dotted name would be
    // noticed. The blocking folder itself must survive the failed write.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{kStamp + ".html"});
    // A folder that does not exist is the other way to fail: the call must report it and not claim
    // success.
    EXPECT_FALSE(WriteReport(folder + "missing/", kStamp, ReportValues{}));
}

} // namespace
} // namespace tovra
