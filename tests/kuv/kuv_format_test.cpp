// The container format's pieces: name rules, kind letters, the telemetry buffer layouts the
// viewer reads byte for byte, and the checksums that find damage.
#include "base/crc32.h"
#include "kuv/bytes.h"
#include "kuv/format.h"
#include "kuv/telemetry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace tovra::kuv;

TEST(KuvNames, KindLettersGiveTheFourTypes)
{
    // Matching is by case: 'N' gives 0 but 'n' gives no type, and neither does a zero byte.
    // Several letters may share one type.
    const struct {
        char letter;
        int type; // -1: no type
    } cases[] = {{'N', 0}, {'R', 0},  {'I', 0},  {'E', 1},  {'P', 2},  {'M', 2},
                 {'J', 3}, {'n', -1}, {'e', -1}, {'U', -1}, {'X', -1}, {0, -1}};
    for (const auto& c : cases) {
        // The result is optional; an empty one is mapped to -1 so that it can be compared with the
        // table.
        const auto t = TypeOfKindLetter(c.letter);
        EXPECT_EQ(t ? int(*t) : -1, c.type) << c.letter;
    }
}

TEST(KuvNames, StartTimeReadsTheCameraClock)
{
    // The digits are taken as UTC with no zone shift: 1483198200 is 15:30:00 UTC on 31 December
    // 2016. The next name is a leap day in a century year.
    EXPECT_EQ(StartTimeOfName("20161231_153000_N.avi"), 1483198200u);
    EXPECT_EQ(StartTimeOfName("20000229_000000_N.avi"), 951782400u);
    // No start time comes from a letter among the digits, month 13, minute 60 or a name that ends
    // after the date.
    EXPECT_FALSE(StartTimeOfName("2016123x_153000_N.avi"));
    EXPECT_FALSE(StartTimeOfName("20161331_153000_N.avi"));
    EXPECT_FALSE(StartTimeOfName("20161231_156000_N.avi"));
    EXPECT_FALSE(StartTimeOfName("20161231"));
}

TEST(KuvChecksum, IsTheStandardCrc32InAnyPieces)
{
    const char text[] = "123456789";
    EXPECT_EQ(tovra::base::Crc32(text, 9), 0xCBF43926u);
    // Passing the checksum of "1234" as the start value continues it over "56789", so data can be
    // summed in pieces.
    EXPECT_EQ(tovra::base::Crc32(text + 4, 5, tovra::base::Crc32(text, 4)), 0xCBF43926u);
}

TEST(KuvTelemetry, GpsBufferHoldsAtMost70RecordsOf136Bytes)
{
    std::vector<GpsRecord> records;
    // One record more than fits; numbering from 1 shows below that the first 70 are kept and
    // number 71 is dropped.
    for (uint32_t i = 1; i <= 71; ++i)
        records.push_back(
            {i, "$GPRMC,063000.00,A,3733.0000,N,12658.0000,E,10.00,90.0,311216,,,A*00"});
    // The non-zero fill exposes any byte that the call leaves unwritten.
    std::vector<uint8_t> buffer(tovra::kTelemetryBufferSize, 0xAA);
    FillGpsBuffer(records, buffer.data());
    for (int i = 0; i < 70; ++i) {
        const uint8_t* r = buffer.data() + i * 136;
        EXPECT_EQ(Get32(r), uint32_t(i + 1));
        EXPECT_EQ(Get32(r + 4), records[0].text.size());
        EXPECT_EQ(std::memcmp(r + 8, records[0].text.data(), records[0].text.size()), 0);
        for (size_t k = 8 + records[0].text.size(); k < 136; ++k)
            ASSERT_EQ(r[k], 0);
    }
    // Records end at byte 70 * 136 = 9520; the rest must be zero.
    for (size_t k = 70 * 136; k < tovra::kTelemetryBufferSize; ++k)
        ASSERT_EQ(buffer[k], 0) << k;
    EXPECT_EQ(ReadGpsBuffer(buffer.data()).size(), 70u);

    // The buffer still holds 70 records here, so an empty track has to clear them.
    FillGpsBuffer({}, buffer.data());
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0),
              std::ptrdiff_t(tovra::kTelemetryBufferSize));
}

TEST(KuvTelemetry, GsensorBufferSizeBoundsTheSamples)
{
    const struct {
        size_t stored;
        size_t kept;
    } cases[] = {{0, 0}, {1, 1}, {600, 600}, {1365, 1365}, {2000, 1365}};
    for (const auto& c : cases) {
        std::vector<GsensorSample> samples;
        for (size_t i = 0; i < c.stored; ++i)
            samples.push_back({float(i), -float(i) / 4, 1.0f});
        std::vector<uint8_t> buffer(tovra::kTelemetryBufferSize, 0xAA);
        FillGsensorBuffer(samples, buffer.data());
        // The leading word counts bytes including itself: one sample gives 16, 1365 give 16384,
        // but no samples give 0 rather than 4.
        EXPECT_EQ(Get32(buffer.data()), c.kept ? 4 + 12 * c.kept : 0) << c.stored;
        for (size_t i = 0; i < c.kept; ++i) {
            // Whole numbers and quarters of this size are exact in a float, so plain equality is
            // enough.
            ASSERT_EQ(GetFloat(buffer.data() + 4 + 12 * i), float(i));
            ASSERT_EQ(GetFloat(buffer.data() + 8 + 12 * i), -float(i) / 4);
            ASSERT_EQ(GetFloat(buffer.data() + 12 + 12 * i), 1.0f);
        }
        for (size_t k = 4 + 12 * c.kept; k < tovra::kTelemetryBufferSize; ++k)
            ASSERT_EQ(buffer[k], 0) << c.stored << " at " << k;
        EXPECT_EQ(ReadGsensorBuffer(buffer.data()).size(), c.kept);
    }
}

TEST(KuvContainer, EveryByteOfAHeaderIsChecked)
{
    Recording r;
    r.name = "20161231_153005_J.jpg";
    r.type = kTypePhoto;
    r.photo = {0xFF, 0xD8, 0xFF, 0xD9};
    const auto blob = SerializeRecording(r);
    ASSERT_TRUE(ParseRecordingHeader(blob.data()));
    for (size_t i = 0; i < kRecordingHeaderSize; ++i) {
        // A fresh copy each round keeps the damage to a single bit.
        auto damaged = blob;
        damaged[i] ^= 0x10;
        EXPECT_FALSE(ParseRecordingHeader(damaged.data())) << "byte " << i;
    }
}
