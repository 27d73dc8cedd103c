/*
 * Checks how a card's recordings are loaded into one catalogue and then filtered into date, hour
 * and file rows. A fake library supplies names and counts per type, and Card() supplies the disk
 * number and free space that decide whether loading goes ahead. LoadCatalogue has to fill the
 * catalogue first; BuildLists then works from that catalogue alone, given a kind mask and the
 * selected date and hour rows.
 */
#include "catalogue/recordingcatalogue.h"
#include "fakecatalogue.h"

#include <gtest/gtest.h>

namespace tovra
{
namespace
{

using test::FakeCatalogue;

constexpr uint64_t MiB = 1048576;

// The defaults pass both gates, with disk 1 and 10 MiB free, so a test can vary one condition at a
// time. The callback ignores the path it is asked about and captures the figure by value, because
// it is called after this function has returned.
CatalogueSource Card(uint64_t freeMiB = 10)
{
    CatalogueSource s;
    s.diskNumber = 1;
    s.root = "/media/card/";
    s.freeBytes = [freeMiB](const QString&) { return freeMiB * MiB; };
    return s;
}

// Column 3 holds the file name; the row order is kept, so comparisons with the result also check
// sorting.
QStringList Names(const ListRows& rows)
{
    QStringList names;
    for (const FileRow& f : rows.files)
        names << f.columns[3];
    return names;
}

// A card of two days: continuous, event, parking recordings and a photo.
FakeCatalogue TwoDays()
{
    FakeCatalogue f;
    // Type 0 is listed out of time order, 15:30 before 15:01, so sorted rows can only come from
    // BuildLists.
    f.byType[0] = {"20161231_153000_N.avi", "20161231_150100_N.avi", "20170101_090000_N.avi",
                   "20161231_160000_N.avi"};
    f.byType[1] = {"20161231_153500_E.avi", "20170101_091500_E.avi"};
    f.byType[2] = {"20170101_220000_P.avi"};
    f.byType[3] = {"20161231_153005_J.jpg"};
    return f;
}

// The flag is read first, then all the counts, then the lists, since the total has to be known
// before names are placed. Both passes take type 1 ahead of type 0.
TEST(LoadCatalogue, ReadsTypesOneZeroTwoThreeIntoOneCatalogue)
{
    FakeCatalogue lib = TwoDays();
    RecordingCatalogue cat;
    ASSERT_TRUE(LoadCatalogue(cat, lib, Card()));
    EXPECT_EQ(lib.calls, (std::vector<std::string>{"flag", "cnt1", "cnt0", "cnt2", "cnt3", "list1",
                                                   "list0", "list2", "list3"}));
    EXPECT_EQ(cat.total, 8);
    EXPECT_EQ(cat.filled, 8);
    // Slots follow the loading order: two events in 0 and 1, four continuous in 2 to 5, parking in
    // 6 and the photo in 7.
    EXPECT_EQ(cat.Name(0), "20161231_153500_E.avi");
    EXPECT_EQ(cat.Name(2), "20161231_153000_N.avi");
    EXPECT_EQ(cat.Name(7), "20161231_153005_J.jpg");
    // The fake writes the library type as each entry's first value, so slot 2 (continuous) holds 0
    // and slot 0 (event) holds 1.
    EXPECT_EQ(cat.firstValues[2], 0);
    EXPECT_EQ(cat.firstValues[0], 1);
}

// ok and filled are separate because an absent card is a successful load of nothing, while a disk
// with too much free space is a failure.
struct GateCase {
    const char* what;
    int8_t disk;
    uint64_t freeMiB;
    bool namedByUser;
    bool ok;
    int filled;
};

const GateCase kGates[] = {
    {"no card recognised", 0, 10, false, true, 0},
    {"negative disk number", -1, 10, false, true, 0},
    {"299 MiB free is a card", 1, 299, false, true, 8},
    {"300 MiB free is not", 1, 300, false, false, 0},
    {"a card the user named skips both tests", 0, 5000, true, true, 8},
};

TEST(LoadCatalogue, DiskNumberAndFreeSpaceGates)
{
    for (const GateCase& c : kGates) {
        SCOPED_TRACE(c.what);
        FakeCatalogue lib = TwoDays();
        RecordingCatalogue cat;
        CatalogueSource s = Card(c.freeMiB);
        s.diskNumber = c.disk;
        s.namedByUser = c.namedByUser;
        EXPECT_EQ(LoadCatalogue(cat, lib, s), c.ok);
        EXPECT_EQ(cat.filled, c.filled);
    }
}

TEST(LoadCatalogue, EmptyCardFailsAndShortListsKeepOnlyWhatWasWritten)
{
    FakeCatalogue empty;
    RecordingCatalogue cat;
    // Every count is 0 here, which is a failure even though both gates pass.
    EXPECT_FALSE(LoadCatalogue(cat, empty, Card()));
    EXPECT_EQ(cat.filled, 0);

    FakeCatalogue lib = TwoDays();
    lib.shortBy[0] = 2; // the library promised four continuous recordings and lists two
    ASSERT_TRUE(LoadCatalogue(cat, lib, Card()));
    // total keeps the promised 2 + 4 + 1 + 1 = 8, while filled counts the entries really written,
    // 8 - 2 = 6. Readers must stop at filled.
    EXPECT_EQ(cat.total, 8);
    EXPECT_EQ(cat.filled, 6);
    // The parking entry follows right after the two continuous ones.
    EXPECT_EQ(cat.Name(4), "20170101_220000_P.avi");
    // With -1 for both rows nothing is narrowed by date or hour, so each filled entry gives one
    // file row.
    const ListRows rows = BuildLists(cat, KindMask{}, -1, -1);
    EXPECT_EQ(rows.files.size(), 6u);

    ClearCatalogue(cat);
    EXPECT_EQ(cat.total, 0);
    EXPECT_EQ(cat.filled, 0);
    EXPECT_TRUE(cat.names.empty());
}

class Build : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeCatalogue lib = TwoDays();
        ASSERT_TRUE(LoadCatalogue(cat, lib, Card()));
    }
    RecordingCatalogue cat;
};

// Row 0 of the dates and row 0 of the hours mean 2016-12-31, 15 h. Files of different kinds are
// merged by time, and the 16:00 recording stays out.
TEST_F(Build, DatesHoursAndFilesOfTheSelection)
{
    const ListRows rows = BuildLists(cat, KindMask{}, 0, 0);
    EXPECT_EQ(rows.dates, (QStringList{"2016-12-31", "2017-01-01"}));
    EXPECT_EQ(rows.hours, (QStringList{"15", "16"}));
    EXPECT_EQ(Names(rows), (QStringList{"20161231_150100_N.avi", "20161231_153000_N.avi",
                                        "20161231_153005_J.jpg", "20161231_153500_E.avi"}));
    const FileRow& photo = rows.files[2];
    EXPECT_EQ(photo.columns[0], "");
    // Column 1 is minutes and seconds only, 153005 giving 30:05, because the hour is already
    // chosen in its own list.
    EXPECT_EQ(photo.columns[1], "30:05");
    EXPECT_EQ(photo.columns[2], "사진");
    EXPECT_EQ(photo.columns[4], "사진");
}

// Each mask bit admits one kind: 1 continuous, 2 event, 4 parking, 8 photo, so 14 is everything
// but continuous. date and hour are row indexes into the filtered lists, not values: with parking
// only, date 0 is 2017-01-01, because the earlier day has dropped out.
struct ClickCase {
    const char* what;
    unsigned mask;
    int date;
    int hour;
    QStringList dates;
    QStringList hours;
    QStringList files;
};

TEST_F(Build, KindFilterAndClicks)
{
    const ClickCase cases[] = {
        {"second date, first hour",
         15,
         1,
         0,
         {"2016-12-31", "2017-01-01"},
         {"09", "22"},
         {"20170101_090000_N.avi", "20170101_091500_E.avi"}},
        {"second date, second hour",
         15,
         1,
         1,
         {"2016-12-31", "2017-01-01"},
         {"09", "22"},
         {"20170101_220000_P.avi"}},
        {"a date beyond the rows", 15, 5, 0, {"2016-12-31", "2017-01-01"}, {}, {}},
        {"no date selected matches every date",
         15,
         -1,
         -1,
         {"2016-12-31", "2017-01-01"},
         {"09", "15", "16", "22"},
         {}},
        {"all kinds off", 0, 0, 0, {}, {}, {}},
        {"events only", 2, 0, 0, {"2016-12-31", "2017-01-01"}, {"15"}, {"20161231_153500_E.avi"}},
        {"parking only drops the first date",
         4,
         0,
         0,
         {"2017-01-01"},
         {"22"},
         {"20170101_220000_P.avi"}},
        {"continuous off drops hour 16",
         14,
         0,
         0,
         {"2016-12-31", "2017-01-01"},
         {"15"},
         {"20161231_153005_J.jpg", "20161231_153500_E.avi"}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ListRows rows = BuildLists(cat, KindMask{c.mask}, c.date, c.hour);
        EXPECT_EQ(rows.dates, c.dates);
        EXPECT_EQ(rows.hours, c.hours);
        // This case leaves its files empty and checks only their number: all eight entries match
        // when no date or hour is selected.
        if (c.date == -1)
            EXPECT_EQ(rows.files.size(), 8u);
        else
            EXPECT_EQ(Names(rows), c.files);
    }
}

// Rows are not merged by name. The kind letter matches in either case, so _n is listed, while _X
// belongs to no kind and is left out.
TEST(BuildLists, EqualNamesGiveTwoRowsAndOtherKindsAreNeverListed)
{
    FakeCatalogue lib;
    lib.byType[0] = {"20161231_153000_N.avi", "20161231_153000_N.avi", "20161231_154000_X.avi",
                     "20161231_154500_n.avi"};
    RecordingCatalogue cat;
    ASSERT_TRUE(LoadCatalogue(cat, lib, Card()));
    const ListRows rows = BuildLists(cat, KindMask{}, 0, 0);
    EXPECT_EQ(rows.dates, QStringList{"2016-12-31"});
    EXPECT_EQ(Names(rows), (QStringList{"20161231_153000_N.avi", "20161231_153000_N.avi",
                                        "20161231_154500_n.avi"}));
    for (const FileRow& f : rows.files)
        EXPECT_NE(f.columns[2], "F");
}

TEST(BuildLists, NamesWithoutTerminatorStayInsideTheirSlot)
{
    // A library that fills all 40 bytes of a slot.
    class FullSlots : public FakeCatalogue
    {
        int Get_File_List(uint8_t, int count, char* names, int32_t*, int32_t*) override
        {
            std::memset(names, 'E', static_cast<std::size_t>(count) * 40);
            return count;
        }
    } lib;
    // These names only make the count 2; the overridden list call writes its own bytes.
    lib.byType[1] = {"x", "y"};
    RecordingCatalogue cat;
    ASSERT_TRUE(LoadCatalogue(cat, lib, Card()));
    // One of the 40 bytes is kept for the terminator, so reading a full slot ends at 39 characters
    // and doesn't run into the next.
    EXPECT_EQ(cat.Name(0).size(), 39u);
    EXPECT_EQ(BuildLists(cat, KindMask{}, -1, -1).files.size(), 2u);
}

} // namespace
} // namespace tovra
