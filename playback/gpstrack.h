// The GPS track of the opened recording: up to 70 NMEA RMC sentences, each stamped with its
// second from the start, as the card lays them into its GPS buffer (media/telemetrybuffer.h
// reads it). Parsing and the per-tick step are plain functions; the main window shows their
// results.
#pragma once

#include "media/telemetrybuffer.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace tovra
{

inline constexpr char kGpsZeroStartEnd[] = "0000-00-00 00:00:00 / 0000-00-00 00:00:00";
inline constexpr char kGpsZeroDate[] = "0000-00-00 00:00:00";
inline constexpr char kGpsZeroCoordinate[] = "000000";

struct GpsFix {
    int year = 0; // two digits
    int month = 0;
    int day = 0;
    int hour = 0; // on the camera's clock
    int minute = 0;
    int second = 0;
    int valid = 0;
    double latitude = 0;  // ddmm.mmmm, negative in the south
    double longitude = 0; // dddmm.mmmm, negative in the west
    double speed = 0;     // km/h
};

struct GpsRecord {
    uint32_t time = 0; // seconds from the start
    uint32_t length = 0;
    char text[128] = {};
};

// The camera's clock in Korea, where it is sold: UTC+9.
inline constexpr int kKoreaUtcOffsetMinutes = 9 * 60;

// 1 when all ten fields were present; fix keeps what was read before a missing field. A
// text with bytes outside printable ASCII is no sentence: 0, and fix is left alone. The
// sentence's UTC date and time are moved to the camera's clock, utcOffsetMinutes east of
// UTC (0 keeps UTC). Numbers are read with a decimal point whatever the desktop's language.
int ParseRmc(const char* text, int length, GpsFix& fix, int utcOffsetMinutes);
// 1 when field 2 (the status) starts with 'A' (and the text is a sentence at all).
int HasValidStatus(const char* text, int length);
// "3731.12340" (ddmm.mmmmm as "%010.5f" writes it) -> "37.518723"; a negative text keeps its
// minus sign. Read and written with a decimal point whatever the desktop's language.
QString ToDecimalDegrees(const QString& text);
// "20%02d-%02d-%02d %02d:%02d:%02d" of a fix.
QString FixDateText(const GpsFix& fix);

// What one playback tick shows.
struct GpsStep {
    bool valid = false;
    QString dateText;      // label 1018
    QString latitudeText;  // label 1020, "%010.5f" or "0.00000"
    QString longitudeText; // label 1019, "%011.5f" or "0.00000"
    QString mapLatitude;   // decimal degrees for the map page (valid fixes only)
    QString mapLongitude;
    GpsFix fix;         // the report's current fix (zero for an invalid one)
    int speedShown = 0; // whole km/h
};

class GpsTrack
{
public:
    // Reads the records from the buffer (exactly kTelemetryBufferSize bytes).
    void Load(const uint8_t* buffer);
    void Reset();
    // The camera clock's offset from UTC that the dates shown are on; kept over Reset.
    void SetCameraUtcOffset(int minutes) { m_cameraOffset = minutes; }
    int cameraUtcOffset() const { return m_cameraOffset; }

    int RecordCount() const { return m_count; }
    int GpsPresent() const { return m_present; }
    const GpsRecord& Record(int i) const { return m_slots[static_cast<std::size_t>(i)]; }
    // The start/end label's text; no value when the label keeps its text.
    std::optional<QString> StartEndText() const;
    // The sentence for the position: the first record whose time is the current second or
    // later, so the fix of the picture on screen. No value when none is (nothing changes). A fix
    // whose numbers are not numbers or lie off the earth is shown as an invalid one.
    std::optional<GpsStep> Step(int64_t positionMs) const;

private:
    std::array<GpsRecord, kGpsMaxRecords> m_slots{};
    int m_count = 0;
    int m_present = 0;
    int m_cameraOffset = kKoreaUtcOffsetMinutes;
};

} // namespace tovra
