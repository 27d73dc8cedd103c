/*
 * Checks how GPRMC sentences become fixes and how a buffer of timed sentences becomes a track that
 * answers by playback position. Sentences go to the parser directly, or are packed into a
 * zero-filled telemetry buffer, loaded into a track and read back through its record count, its
 * start/end label and its steps. Expected texts are in the camera's clock, so the UTC offset
 * decides the date as well as the hour. A sentence that gives no usable fix must show as zeros
 * without disturbing the records around it.
 */
#include "playback/gpstrack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tovra
{
namespace
{

// One sentence and what must come out of it. A null date means that no usable fix is expected, and
// the text, map and speed fields of that row are then not compared.
struct RmcCase {
    const char* what;
    const char* sentence;
    int result;
    const char* date;
    int valid;
    const char* latText;
    const char* lngText;
    const char* mapLat;
    const char* mapLng;
    int speed;
};

// The result and the valid flag are independent. The result tells whether the sentence was long
// enough to read, valid whether its status and date hold. Status V and 31 February give 1 and 0,
// while a sentence that stops before its date gives 0 and 1.
const RmcCase kRmc[] = {
    {"the worked example", "$GPRMC,063512,A,3731.1234,N,12701.1234,E,10.5,90.0,150516,,*1C", 1,
     "2016-05-15 15:35:12", 1, "3731.12340", "12701.12340", "37.518723", "127.018723", 19},
    {"UTC+9 rolls into the next year", "$GPRMC,153000.00,A,3731.1234,N,12701.1234,E,0.0,0.0,311216",
     1, "2017-01-01 00:30:00", 1, "3731.12340", "12701.12340", "37.518723", "127.018723", 0},
    {"leap day", "$GPRMC,200000,A,3731.1234,N,12701.1234,E,0,0,280216", 1, "2016-02-29 05:00:00", 1,
     "3731.12340", "12701.12340", "37.518723", "127.018723", 0},
    {"31 February is no fix", "$GPRMC,063512,A,3731.1234,N,12701.1234,E,10.5,90.0,310216", 1,
     nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0},
    {"month 13 is no fix", "$GPRMC,063512,A,3731.1234,N,12701.1234,E,10.5,90.0,011316", 1, nullptr,
     0, nullptr, nullptr, nullptr, nullptr, 0},
    {"29 February of a common year is no fix",
     "$GPRMC,063512,A,3731.1234,N,12701.1234,E,10.5,90.0,290217", 1, nullptr, 0, nullptr, nullptr,
     nullptr, nullptr, 0},
    {"a receiver's fix in the south, to the ten-thousandth of a minute",
     "$GPRMC,021500,A,3747.0873,S,17518.8938,E,12.3,45.0,150516", 1, "2016-05-15 11:15:00", 1,
     "-3747.08730", "17518.89380", "-37.784788", "175.314897", 22},
    {"south and west", "$GPRMC,010203,A,3351.5000,S,15112.0000,W,1.0,,010117", 1,
     "2017-01-01 10:02:03", 1, "-3351.50000", "-15112.00000", "-33.858333", "-151.200000", 1},
    {"empty hemisphere fields are negative", "$GPRMC,010203,A,3351.5000,,15112.0000,,1.0,,010117",
     1, "2017-01-01 10:02:03", 1, "-3351.50000", "-15112.00000", "-33.858333", "-151.200000", 1},
    {"an empty course keeps the date", "$GPRMC,063512,A,3731.1234,N,12701.1234,E,10.5,,150516", 1,
     "2016-05-15 15:35:12", 1, "3731.12340", "12701.12340", "37.518723", "127.018723", 19},
    {"status V", "$GPRMC,063512,V,3731.1234,N,12701.1234,E,10.5,90.0,150516", 1, nullptr, 0,
     nullptr, nullptr, nullptr, nullptr, 0},
    {"ends before the status", "$GPRMC,063512", 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
     0},
    {"ends before the date", "$GPRMC,063512,A,3731.1234,N,12701.1234,E,10.5", 0, nullptr, 1,
     nullptr, nullptr, nullptr, nullptr, 0},
};

TEST(ParseRmc, TableOfSentences)
{
    for (const RmcCase& c : kRmc) {
        SCOPED_TRACE(c.what);
        // A fresh fix for each sentence, so that a value left by the row before cannot pass for
        // this one's.
        GpsFix fix;
        EXPECT_EQ(ParseRmc(c.sentence, static_cast<int>(std::strlen(c.sentence)), fix,
                           kKoreaUtcOffsetMinutes),
                  c.result);
        EXPECT_EQ(fix.valid, c.valid);
        // The status check has to agree with the parser, also on an impossible date: status A with
        // 31 February is not valid in either.
        EXPECT_EQ(HasValidStatus(c.sentence, static_cast<int>(std::strlen(c.sentence))), c.valid);
        if (!c.date)
            continue;
        EXPECT_EQ(FixDateText(fix), c.date);
        // Degrees and minutes still run together here: 3731.1234 is 37 degrees and 31.1234
        // minutes. The width pads with zeros, and a minus sign can push the text past it, as in
        // -3747.08730 with 11 characters.
        const QString lat = QString::asprintf("%010.5f", fix.latitude);
        const QString lng = QString::asprintf("%011.5f", fix.longitude);
        EXPECT_EQ(lat, c.latText);
        EXPECT_EQ(lng, c.lngText);
        // The map wants plain degrees, so the minutes are divided by 60: 31.1234 / 60 = 0.518723,
        // which gives 37.518723. The sign applies to the whole value, not to the degrees alone.
        EXPECT_EQ(ToDecimalDegrees(lat), c.mapLat);
        EXPECT_EQ(ToDecimalDegrees(lng), c.mapLng);
        // Knots in the sentence, km/h in the fix, and the cast cuts the fraction off: 12.3 * 1.852
        // = 22.78 shows as 22.
        EXPECT_EQ(static_cast<int>(fix.speed), c.speed);
    }
}

TEST(ParseRmc, LeadingCommasAndShortLengthsAreRead)
{
    GpsFix fix;
    const char* s = ",,$GPRMC,063512,A,3731.1234,N,12701.1234,E,10.5,90.0,150516";
    EXPECT_EQ(ParseRmc(s, static_cast<int>(std::strlen(s)), fix, kKoreaUtcOffsetMinutes), 1);
    // 06 UTC plus nine hours. The two commas in front do not shift the fields that follow.
    EXPECT_EQ(fix.hour, 15);
    // A length that cuts the sentence before its date leaves it unparsed.
    EXPECT_EQ(ParseRmc(s, 40, fix, kKoreaUtcOffsetMinutes), 0);
    // The length argument rules, not the terminator: with 0 nothing of the text may be read.
    EXPECT_EQ(ParseRmc(s, 0, fix, kKoreaUtcOffsetMinutes), 0);
}

TEST(ParseRmc, DatesMoveToTheCameraClock)
{
    // Offsets are minutes and need not be whole hours. 825 is 13:45, so 15:30 becomes 29:15, which
    // is 05:15 on the next day. Going back from 1 March lands on 29 February in 2016 but on 28
    // February in 2017, and going back from year 00 gives 2099.
    const struct {
        const char* sentence;
        int offset;
        const char* date;
    } cases[] = {
        {"$GPRMC,153000,A,3731.1234,N,12701.1234,E,0,0,311216", 0, "2016-12-31 15:30:00"},
        {"$GPRMC,153000,A,3731.1234,N,12701.1234,E,0,0,311216", 540, "2017-01-01 00:30:00"},
        {"$GPRMC,153000,A,3731.1234,N,12701.1234,E,0,0,311216", 330, "2016-12-31 21:00:00"},
        {"$GPRMC,153000,A,3731.1234,N,12701.1234,E,0,0,311216", 825, "2017-01-01 05:15:00"},
        {"$GPRMC,013000,A,3731.1234,N,12701.1234,E,0,0,010117", -300, "2016-12-31 20:30:00"},
        {"$GPRMC,020000,A,3731.1234,N,12701.1234,E,0,0,010316", -180, "2016-02-29 23:00:00"},
        {"$GPRMC,020000,A,3731.1234,N,12701.1234,E,0,0,010317", -180, "2017-02-28 23:00:00"},
        {"$GPRMC,000000,A,3731.1234,N,12701.1234,E,0,0,010100", -60, "2099-12-31 23:00:00"},
        {"$GPRMC,235959,A,3731.1234,N,12701.1234,E,0,0,300416", 1, "2016-05-01 00:00:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sentence) + " at " + std::to_string(c.offset));
        GpsFix fix;
        ASSERT_EQ(ParseRmc(c.sentence, int(std::strlen(c.sentence)), fix, c.offset), 1);
        EXPECT_EQ(FixDateText(fix), c.date);
    }
}

// Builds a GPS buffer of records: time, length, text.
std::vector<uint8_t> Buffer(const std::vector<std::pair<uint32_t, std::string>>& records)
{
    // The zero fill matters: the slot after the last record has length 0, and that is where
    // loading stops.
    std::vector<uint8_t> b(kTelemetryBufferSize, 0);
    std::size_t at = 0;
    for (const auto& [time, text] : records) {
        // Records that do not fit whole are dropped, so a caller may ask for more than the buffer
        // can take.
        if (at + kGpsRecordSize > b.size())
            break;
        // The length field holds the full text size even where the copy below is cut to 128 bytes.
        const uint32_t length = static_cast<uint32_t>(text.size());
        std::memcpy(&b[at], &time, 4);
        std::memcpy(&b[at + 4], &length, 4);
        std::memcpy(&b[at + 8], text.data(), std::min<std::size_t>(text.size(), 128));
        at += kGpsRecordSize;
    }
    return b;
}

// A sentence of 57 characters at 06:35 UTC, which is 15:35 on the Korean clock. The second must
// stay within 0 to 59 to be a real time; status V turns the same position into no fix.
std::string Sentence(int second, char status = 'A')
{
    char s[128];
    std::snprintf(s, sizeof s, "$GPRMC,0635%02d,%c,3731.1234,N,12701.1234,E,10.5,90.0,150516",
                  second, status);
    return s;
}

TEST(GpsTrack, LoadCountsRecordsUpToSeventy)
{
    const struct {
        int records;
        int loaded;
    } cases[] = {{0, 0}, {1, 1}, {70, 70}, {71, 70}};
    for (const auto& c : cases) {
        std::vector<std::pair<uint32_t, std::string>> records;
        for (int i = 0; i < c.records; ++i)
            records.push_back({static_cast<uint32_t>(i + 1), Sentence(i % 60)});
        std::vector<uint8_t> b = Buffer(records);
        // Setting the length field by hand makes the slot after the 70th look filled, whether or
        // not the buffer had room for that record. The count of 70 is then the track's own limit
        // and not the end of the data.
        if (c.records == 71) { // a 71st record right after the 70th
            const uint32_t len = 20;
            std::memcpy(&b[70 * kGpsRecordSize + 4], &len, 4);
        }
        GpsTrack track;
        track.Load(b.data());
        EXPECT_EQ(track.RecordCount(), c.loaded) << c.records;
        EXPECT_EQ(track.GpsPresent(), c.loaded > 0 ? 1 : 0);
        // A range needs two ends: with no record or a single one the label stays at its zero text.
        if (c.loaded < 2) {
            EXPECT_EQ(track.StartEndText(), QString(kGpsZeroStartEnd));
        }
    }
}

TEST(GpsTrack, LengthOfZeroOr128EndsTheTrackAndTextsAreTerminated)
{
    std::vector<uint8_t> b = Buffer({{1, Sentence(1)}, {2, Sentence(2)}, {3, Sentence(3)}});
    const uint32_t bad = 128;
    // Only the length of the second record is spoiled. The third is still good, yet it must not be
    // reached, because a bad length ends the track instead of being skipped.
    std::memcpy(&b[1 * kGpsRecordSize + 4], &bad, 4);
    GpsTrack track;
    track.Load(b.data());
    EXPECT_EQ(track.RecordCount(), 1);
    EXPECT_EQ(std::strlen(track.Record(0).text), Sentence(1).size());
}

TEST(GpsTrack, StartEndLabelReadsTheLastRecordWithItsOwnLength)
{
    // The last sentence is longer than the first: read with the first's length it would lose
    // its date.
    const std::string first = "$GPRMC,063512,A,3731.1234,N,12701.1234,E,0,0,150516";
    // 61 characters against 51 in the first. Cut at 51, this sentence would end inside its course
    // field, just before the date.
    const std::string last = "$GPRMC,063612.000,A,3731.1234,N,12701.1234,E,10.5,90.0,150516";
    std::vector<uint8_t> b = Buffer({{1, first}, {2, last}});
    GpsTrack track;
    track.Load(b.data());
    EXPECT_EQ(track.StartEndText(), QString("2016-05-15 15:35:12 / 2016-05-15 15:36:12"));
}

// The position is in milliseconds and is cut to whole seconds, so 1999 belongs to second 1 and
// 2999 to second 2. Position 0 already shows the first record, although its time is 1.
TEST(GpsTrack, StepPicksTheRecordOfTheCurrentSecond)
{
    std::vector<uint8_t> b = Buffer({{1, Sentence(1)}, {2, Sentence(2, 'V')}, {3, Sentence(3)}});
    GpsTrack track;
    track.Load(b.data());
    auto at0 = track.Step(0);
    ASSERT_TRUE(at0);
    EXPECT_TRUE(at0->valid);
    EXPECT_EQ(at0->dateText, "2016-05-15 15:35:01");
    EXPECT_EQ(at0->mapLatitude, "37.518723");
    EXPECT_EQ(at0->speedShown, 19);
    EXPECT_EQ(track.Step(1999)->dateText, "2016-05-15 15:35:01"); // second 1: its own record
    auto at1 = track.Step(2999); // second 2: the record of second 2, status V
    ASSERT_TRUE(at1);
    // A record without a fix still gives a step, with zeroed values, so that the display is
    // cleared. An empty step means something else: there is no record for this second.
    EXPECT_FALSE(at1->valid);
    EXPECT_EQ(at1->dateText, kGpsZeroDate);
    EXPECT_EQ(at1->latitudeText, "0.00000");
    EXPECT_EQ(at1->speedShown, 0);
    EXPECT_EQ(at1->fix.speed, 0.0);
    EXPECT_EQ(track.Step(3000)->dateText, "2016-05-15 15:35:03");
    EXPECT_FALSE(track.Step(4000)); // past the last record nothing changes
}

TEST(GpsTrack, AllInvalidIsNotPresent)
{
    std::vector<uint8_t> b = Buffer({{1, Sentence(1, 'V')}, {2, Sentence(2, 'V')}});
    GpsTrack track;
    track.Load(b.data());
    // Both records are loaded, but presence depends on a valid status, not on the count.
    EXPECT_EQ(track.GpsPresent(), 0);
    track.Reset();
    EXPECT_EQ(track.RecordCount(), 0);
}

TEST(GpsTrack, WhatACardHandsOverThatIsNoFixShowsAsNoData)
{
    // Each sentence as the only kind on the track, between two good records.
    const struct {
        const char* what;
        std::string sentence;
    } cases[] = {
        {"a byte above ASCII in the text",
         "$GPRMC,063512,A,3731.1234,N,12701.1234,E,10.5,90.0,150516,\xC3\xA9"},
        {"a control character in the text",
         "$GPRMC,063512,A,3731.1234,N,\x1B[2J12701.1234,E,10.5,90.0,150516"},
        {"a latitude that is not a number", "$GPRMC,063512,A,nan,N,12701.1234,E,10.5,90.0,150516"},
        {"an infinite longitude", "$GPRMC,063512,A,3731.1234,N,inf,E,10.5,90.0,150516"},
        {"a latitude off the earth", "$GPRMC,063512,A,1e300,N,12701.1234,E,10.5,90.0,150516"},
        {"a speed beyond any number", "$GPRMC,063512,A,3731.1234,N,12701.1234,E,1e300,90.0,150516"},
        {"a speed that is not a number",
         "$GPRMC,063512,A,3731.1234,N,12701.1234,E,-nan,90.0,150516"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = Buffer({{1, Sentence(1)}, {2, c.sentence}, {3, Sentence(3)}});
        GpsTrack track;
        track.Load(b.data());
        // The bad record keeps its place. Were it dropped at loading, the count would be 2 and
        // second 2 would have no record of its own to clear the display.
        EXPECT_EQ(track.RecordCount(), 3);
        const auto step = track.Step(2500);
        ASSERT_TRUE(step);
        EXPECT_FALSE(step->valid);
        EXPECT_EQ(step->dateText, kGpsZeroDate);
        EXPECT_EQ(step->latitudeText, "0.00000");
        EXPECT_EQ(step->longitudeText, "0.00000");
        // A speed such as 1e300 has no defined conversion to int in C++, so the value shown has to
        // be a plain zero and not the result of a cast.
        EXPECT_EQ(step->speedShown, 0);
        EXPECT_EQ(step->fix.latitude, 0.0);
        EXPECT_TRUE(step->mapLatitude.isEmpty()); // the map is not fed
        // The good records around it still show.
        EXPECT_TRUE(track.Step(1999)->valid);
        EXPECT_TRUE(track.Step(3000)->valid);

        // A track of only such records has no GPS, whatever its status letters say.
        std::vector<uint8_t> only = Buffer({{1, c.sentence}, {2, c.sentence}});
        GpsTrack alone;
        alone.Load(only.data());
        // True when the sentence holds neither the control character nor the byte above ASCII.
        // Those two spoil the whole text, status included; in the other rows only a number is bad
        // and the A can still be read.
        const bool text = c.sentence.find_first_of("\x1B\xC3") == std::string::npos;
        EXPECT_EQ(alone.GpsPresent(), text ? 1 : 0); // a readable status still counts
        if (!text) {
            // No value at all, unlike the zero text that a track of fewer than two records gives.
            EXPECT_EQ(alone.StartEndText(), std::nullopt); // the label keeps its reset text
        }
    }
}

TEST(GpsTrack, LabelsFollowTheCameraClock)
{
    // Half past one in the morning of 1 January, so that minus five hours changes day, month and
    // year at once in both labels.
    const std::string first = "$GPRMC,013000,A,3731.1234,N,12701.1234,E,0,0,010117";
    const std::string last = "$GPRMC,013100,A,3731.1234,N,12701.1234,E,0,0,010117";
    std::vector<uint8_t> b = Buffer({{1, first}, {2, last}});
    const struct {
        int offset;
        const char* range;
        const char* date;
    } cases[] = {
        {kKoreaUtcOffsetMinutes, "2017-01-01 10:30:00 / 2017-01-01 10:31:00",
         "2017-01-01 10:30:00"},
        {0, "2017-01-01 01:30:00 / 2017-01-01 01:31:00", "2017-01-01 01:30:00"},
        {-300, "2016-12-31 20:30:00 / 2016-12-31 20:31:00", "2016-12-31 20:30:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        GpsTrack track;
        // Set before loading, so that the range label and the step's date are both made with this
        // offset.
        track.SetCameraUtcOffset(c.offset);
        track.Load(b.data());
        EXPECT_EQ(track.StartEndText(), QString(c.range));
        const auto step = track.Step(0);
        ASSERT_TRUE(step);
        EXPECT_EQ(step->dateText, c.date);
        // The offset is the camera's, not the track's: a new recording keeps it.
        track.Reset();
        EXPECT_EQ(track.cameraUtcOffset(), c.offset);
    }
}

} // namespace
} // namespace tovra
