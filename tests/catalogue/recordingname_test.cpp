/*
 * Checks the functions that derive kind, date, time and sort key from a recording's name by
 * character position alone. Positions 2 to 7 hold the date, 9 to 14 the time and 16 the kind
 * letter; the rest is ignored. Most checks run from tables, and many put the same name through the
 * narrow and the wide overload, which must agree. The remaining tests cover the kind filter, text
 * comparison and reading a name out of a fixed-size slot.
 */
#include "catalogue/recordingname.h"

#include <gtest/gtest.h>

#include <string>

namespace tovra
{
namespace
{

// The playback field is empty for a letter that is listed under a kind but has no playback kind.
struct KindCase {
    char letter;
    RecordingKind kind;
    const char* label;
    std::optional<PlaybackKind> playback;
};

constexpr auto kNone = std::nullopt;

// Letter case does not change the listed kind, but it can change the playback kind: 'n' is listed
// as continuous and has none, while 'e' and 'j' count the same as 'E' and 'J'. Unknown letters
// fall to Other with the label "F".
const KindCase kKindCases[] = {
    {'N', RecordingKind::Continuous, "상시", PlaybackKind::Continuous},
    {'n', RecordingKind::Continuous, "상시", kNone},
    {'R', RecordingKind::Continuous, "상시", PlaybackKind::Continuous},
    {'r', RecordingKind::Continuous, "상시", kNone},
    {'I', RecordingKind::Continuous, "상시", PlaybackKind::Continuous},
    {'i', RecordingKind::Continuous, "상시", kNone},
    {'E', RecordingKind::Event, "이벤트", PlaybackKind::Event},
    {'e', RecordingKind::Event, "이벤트", PlaybackKind::Event},
    {'P', RecordingKind::Parking, "주차", PlaybackKind::Parking},
    {'p', RecordingKind::Parking, "주차", kNone},
    {'M', RecordingKind::Parking, "주차", PlaybackKind::Parking},
    {'m', RecordingKind::Parking, "주차", kNone},
    {'U', RecordingKind::Photo, "사진", kNone},
    {'u', RecordingKind::Photo, "사진", kNone},
    {'J', RecordingKind::Photo, "사진", PlaybackKind::Photo},
    {'j', RecordingKind::Photo, "사진", PlaybackKind::Photo},
    {'X', RecordingKind::Other, "F", kNone},
    {'0', RecordingKind::Other, "F", kNone},
};

TEST(RecordingName, KindsLabelsAndPlaybackKindsOfEveryLetter)
{
    for (const KindCase& c : kKindCases) {
        // These are 16 characters, so the letter appended next lands at position 16, where the
        // kind is read.
        std::string name = "20161231_153000_";
        name += c.letter;
        name += ".avi";
        const QString wide = QString::fromStdString(name);
        SCOPED_TRACE(name);
        EXPECT_EQ(KindOfName(name), c.kind);
        EXPECT_EQ(KindOfName(wide), c.kind);
        EXPECT_EQ(KindLabel(KindOfName(name)), QString::fromUtf8(c.label));
        EXPECT_EQ(PlaybackKindOfName(name), c.playback);
        EXPECT_EQ(PlaybackKindOfName(wide), c.playback);
    }
}

TEST(RecordingName, NameTooShortForTheKindLetterIsOther)
{
    // Sixteen characters end just before the kind letter, so this is the longest name that still
    // has none.
    EXPECT_EQ(KindOfName(std::string_view("20161231_153000_")), RecordingKind::Other);
    EXPECT_EQ(KindOfName(QStringView()), RecordingKind::Other);
    EXPECT_FALSE(PlaybackKindOfName(std::string_view("2016")).has_value());
}

// One name with the four texts derived from it; the start text joins the other three with a blank
// and a colon.
struct TextCase {
    const char* name;
    const char* date;
    const char* hour;
    const char* minuteSecond;
    const char* start;
};

const TextCase kTextCases[] = {
    {"20161231_153000_N.avi", "2016-12-31", "15", "30:00", "2016-12-31 15:30:00"},
    // Only the century "20" can ever show.
    {"19991231_235959_E.avi", "2099-12-31", "23", "59:59", "2099-12-31 23:59:59"},
    // Positions 0-1, 8 and 15 are never read.
    {"xx170102x030405xP", "2017-01-02", "03", "04:05", "2017-01-02 03:04:05"},
    // Non-digits are shown as they stand.
    {"20AB1231_1x3000_N", "20AB-12-31", "1x", "30:00", "20AB-12-31 1x:30:00"},
    // A zero byte landing in a text ends it there.
    {"2016", "2016-", "", "", "2016-"},
    {"20161231_15", "2016-12-31", "15", "", "2016-12-31 15:"},
    {"", "20", "", "", "20"},
};

// Short names show how the pieces are built. "20161231_15" gives the start text "2016-12-31 15:",
// because the separator is written before the missing minute ends the text. An empty name still
// gives the date "20", since the century is not taken from the name.
TEST(RecordingName, DerivedTextsNarrowAndWide)
{
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        const std::string_view narrow(c.name);
        const QString wide = QString::fromUtf8(c.name);
        EXPECT_EQ(DateText(narrow), QString::fromUtf8(c.date));
        EXPECT_EQ(HourText(narrow), QString::fromUtf8(c.hour));
        EXPECT_EQ(MinuteSecondText(narrow), QString::fromUtf8(c.minuteSecond));
        EXPECT_EQ(StartTimeText(narrow), QString::fromUtf8(c.start));
        EXPECT_EQ(DateText(wide), DateText(narrow));
        EXPECT_EQ(HourText(wide), HourText(narrow));
        EXPECT_EQ(MinuteSecondText(wide), MinuteSecondText(narrow));
        EXPECT_EQ(StartTimeText(wide), StartTimeText(narrow));
    }
}

TEST(RecordingName, SortKeyIsTheTwelveDigitsAsOneNumber)
{
    // Year 13, month 12, day 31 and time 23:59:59 are strung together as 131231235959; the century
    // and the kind letter take no part.
    EXPECT_EQ(SortKey(std::string_view("20131231_235959_N.avi")), 131231235959ull);
    EXPECT_EQ(SortKey(QStringView(u"20131231_235959_N.avi")), 131231235959ull);
    EXPECT_EQ(SortKey(std::string_view("20000000_000000_N")), 0ull);
    // A non-digit counts its code minus '0': 'A' is 17 in the year's tens place.
    EXPECT_EQ(SortKey(std::string_view("20A01231_000000_N")),
              17ull * 100000000000ull + 1231000000ull);
    // Time order across days, hours and seconds.
    EXPECT_LT(SortKey(std::string_view("20161231_235959_N")),
              SortKey(std::string_view("20170101_000000_N")));
    // The kind letters run against the time order here, 'N' before 'E', so the result shows that
    // the time alone decides.
    EXPECT_LT(SortKey(std::string_view("20161231_105959_N")),
              SortKey(std::string_view("20161231_110000_E")));
}

TEST(RecordingName, NamesDifferingOnlyInUnreadPositionsAreEqualInEverything)
{
    // The two names differ in the century, both separators and everything after the kind letter,
    // and agree in the date, the time and the letter N.
    const std::string_view a = "20161231_153000_N_front.avi";
    const std::string_view b = "qq161231-153000xNzzz";
    EXPECT_EQ(SortKey(a), SortKey(b));
    EXPECT_EQ(DateText(a), DateText(b));
    EXPECT_EQ(HourText(a), HourText(b));
    EXPECT_EQ(MinuteSecondText(a), MinuteSecondText(b));
    EXPECT_EQ(StartTimeText(a), StartTimeText(b));
}

TEST(RecordingName, KindMaskPassesOnlyListableKindsWithTheirBit)
{
    // The order matters: the kind at index k belongs to bit k. Mask 5, binary 0101, passes
    // Continuous and Parking and stops Event and Photo.
    const RecordingKind kinds[] = {RecordingKind::Continuous, RecordingKind::Event,
                                   RecordingKind::Parking, RecordingKind::Photo};
    for (unsigned bits = 0; bits < 16; ++bits) {
        const KindMask mask{bits};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(mask.Passes(kinds[k]), (bits >> k) & 1u) << "bits " << bits << " kind " << k;
        // Other has no bit of its own and stays out even with mask 15, which passes all four
        // listable kinds.
        EXPECT_FALSE(mask.Passes(RecordingKind::Other));
    }
}

// The expected value is exactly -1, 0 or 1, because it is compared for equality and also negated.
struct CompareCase {
    const char16_t* a;
    const char16_t* b;
    int expected;
};

const CompareCase kCompareCases[] = {
    {u"2016-12-31", u"2016-12-31", 0},
    {u"a", u"a ", -1}, // a trailing blank makes a longer, later text
    {u"A", u"a", -1},  // upper case before lower case
    {u"b", u"a", 1},
    {u"", u"", 0},
    {u"\uAC00", u"z", 1}, // code units compare unsigned
    {u"20161231_1", u"20161231_0", 1},
};

TEST(RecordingName, OrdinalTextComparison)
{
    for (const CompareCase& c : kCompareCases) {
        const QStringView a(c.a), b(c.b);
        EXPECT_EQ(CompareTexts(a, b), c.expected) << a.toString().toStdString();
        // A third argument of 0 turns the order round: "a" against "a " gives -1 normally and 1
        // here. Equal texts stay 0 either way.
        EXPECT_EQ(CompareTexts(a, b, 0), -c.expected);
        EXPECT_EQ(TextsEqual(a, b), c.expected == 0);
    }
}

TEST(RecordingName, NameFromSlotStopsAtNulOrFortyBytes)
{
    // The rest of the array is filled with zero bytes, so the name ends at the first of them.
    char slot[40] = "20161231_153000_N.avi";
    EXPECT_EQ(NameFromSlot(slot), "20161231_153000_N.avi");
    // Now no zero byte is left in the slot, so only the limit of 40 bytes can end the name.
    std::fill(std::begin(slot), std::end(slot), 'a');
    EXPECT_EQ(NameFromSlot(slot).size(), 40u);
}

} // namespace
} // namespace tovra
