/*
 * Works out which recordings a stretch covers, reads RMC sentences into fixes, and writes the
 * time, position and GPX texts. Camera times and UTC times are both plain milliseconds here, and
 * CreationTimeText is the one place that converts between them. TimeText and timegm work without
 * the desktop's time zone, and to_chars and from_chars without its locale. FixAt and FixesWithin
 * both go through ParseRmc and hand on valid fixes alone. Nothing is kept between calls.
 */
#include "clip/clipplan.h"

#include "base/xmltext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

namespace tovra::clip
{
namespace
{

// Whole digits of a field, or -1.
int Digits(std::string_view text, size_t at, size_t count)
{
    // The -1 for a short field or a foreign character lies below every range the callers check, so
    // they need no separate test for it.
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::optional<double> Number(std::string_view text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end is compared to refuse
    // "12.3x". It also reads "inf" and "nan", which isfinite refuses.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::vector<std::string_view> Fields(std::string_view s)
{
    // The checksum is cut off so that it does not stick to the last field. Empty fields are kept,
    // since ParseRmc finds its values by position, and the views point into the caller's text.
    const size_t star = s.find('*');
    if (star != std::string_view::npos)
        s = s.substr(0, star);
    std::vector<std::string_view> out;
    for (size_t from = 0;;) {
        const size_t comma = s.find(',', from);
        out.push_back(s.substr(from, comma == std::string_view::npos ? s.npos : comma - from));
        if (comma == std::string_view::npos)
            return out;
        from = comma + 1;
    }
}

// ddmm.mmmm -> decimal degrees.
double DecimalDegrees(double nmea)
{
    // 3731.1234 is 37 degrees and 31.1234 minutes: 37 + 31.1234 / 60 = 37.518723.
    const double degrees = std::floor(nmea / 100.0);
    return degrees + (nmea - degrees * 100.0) / 60.0;
}

std::string TimeText(int64_t ms, const char* format)
{
    // Rounds down before 1970 too: -1 ms gives second -1, where plain division would give 0.
    const time_t seconds = time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[64];
    return std::string(text, std::strftime(text, sizeof text, format, &tm));
}

std::string Escaped(std::string_view raw)
{
    // A name that is not UTF-8 (an output file's, a card's) would make the file unreadable.
    const std::string text = base::ValidXmlText(raw);
    std::string out;
    for (const char c : text) {
        if (const char* entity = base::MarkupEntity(static_cast<unsigned char>(c)))
            out += entity;
        // Control characters have no place in XML 1.0 text.
        else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
            out += c;
    }
    return out;
}

} // namespace

std::vector<Piece> PlanPieces(const CardSeam& card, int64_t fromMs, int64_t toMs,
                              std::string& error,
                              const std::function<bool(const ListedRecording&)>& readable)
{
    std::vector<Piece> pieces;
    if (toMs <= fromMs) {
        error = "the end of the stretch must come after its start";
        return pieces;
    }
    // The lowest value lets the first recording through the overlap test. The list is not sorted
    // here, so it must come in order of start: the test looks at just the last end taken.
    int64_t takenUntil = INT64_MIN;
    for (const auto& e : card.Recordings()) {
        if (e.photo || e.durationMs <= 0)
            continue;
        Piece p;
        p.recording = e;
        const int64_t start = p.StartMs();
        const int64_t end = start + e.durationMs;
        // Both ends are half open. With 15:30:00 to 15:31:00 taken, an event recording from
        // 15:30:20 is passed over, while one that starts at 15:31:00 is kept.
        if (end <= fromMs || start >= toMs || start < takenUntil)
            continue;
        // For a stretch from 15:30:20 to 15:31:10, a one-minute recording from 15:30:00 gives
        // 20000 to 60000, and the next one gives 0 to 10000.
        p.fromMs = std::max<int64_t>(0, fromMs - start);
        p.toMs = std::min<int64_t>(e.durationMs, toMs - start);
        if (!readable || readable(e))
            takenUntil = end;
        pieces.push_back(p);
    }
    if (pieces.empty())
        error = "no recording lies between " + MomentText(fromMs) + " and " + MomentText(toMs);
    return pieces;
}

std::optional<int64_t> ParseMoment(std::string_view text)
{
    // Fifteen characters are the date, the underscore and the time; what follows is ignored, so a
    // recording's whole name can be given.
    if (text.size() < 15 || text[8] != '_')
        return std::nullopt;
    const int year = Digits(text, 0, 4), month = Digits(text, 4, 2), day = Digits(text, 6, 2);
    const int hour = Digits(text, 9, 2), minute = Digits(text, 11, 2), second = Digits(text, 13, 2);
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm corrects tm in place: 31 February 2017 turns into 3 March, so the changed day gives
    // the bad date away.
    const time_t t = timegm(&tm);
    if (tm.tm_mday != day) // 31 February and the like
        return std::nullopt;
    return int64_t(t) * 1000;
}

std::string MomentText(int64_t cameraMs)
{
    return TimeText(cameraMs, "%Y-%m-%d %H:%M:%S");
}

std::optional<Fix> ParseRmc(std::string_view sentence)
{
    const auto f = Fields(sentence);
    // Just the last three letters of the first field are compared, so $GPRMC and $GNRMC both pass.
    // Ten fields are needed because the date is the tenth.
    if (f.size() < 10 || f[0].size() < 6 || f[0].substr(f[0].size() - 3) != "RMC")
        return std::nullopt;
    // The first six digits are read, so a fraction such as the one in 063012.00 is dropped.
    const int hour = Digits(f[1], 0, 2), minute = Digits(f[1], 2, 2), second = Digits(f[1], 4, 2);
    const int day = Digits(f[9], 0, 2), month = Digits(f[9], 2, 2), year = Digits(f[9], 4, 2);
    if (hour < 0 || minute < 0 || second < 0 || day < 1 || month < 1 || year < 0 || hour > 23 ||
        minute > 59 || second > 60 || month > 12 || day > 31)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = 2000 + year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    Fix fix;
    fix.utcMs = int64_t(timegm(&tm)) * 1000;
    // timegm carries 31 February into March: such a date is no fix at all.
    if (tm.tm_mday != day || tm.tm_mon != month - 1)
        return std::nullopt;
    const auto lat = Number(f[3]), lon = Number(f[5]), knots = Number(f[7]);
    // A sentence without a position still gives a Fix with its time, marked not valid, so callers
    // must test valid as well as the optional.
    fix.valid = f[2] == "A" && lat && lon && knots;
    if (!fix.valid)
        return fix;
    fix.latitude = DecimalDegrees(*lat) * (f[4] == "S" ? -1 : 1);
    fix.longitude = DecimalDegrees(*lon) * (f[6] == "W" ? -1 : 1);
    // A knot is 1.852 km/h: 24.3 knots give 45.0 km/h.
    fix.speedKmh = *knots * 1.852;
    if (std::fabs(fix.latitude) > 90 || std::fabs(fix.longitude) > 180 || fix.speedKmh < 0)
        fix.valid = false;
    // The course may be missing or out of range without making the fix invalid; it just stays
    // empty.
    if (const auto course = Number(f[8]); course && *course >= 0 && *course <= 360)
        fix.course = course;
    return fix;
}

std::optional<Fix> FixAt(const std::vector<base::GpsSentence>& records, int64_t msIntoRecording)
{
    // 12900 ms lies in second 12, so a record stamped 12 is the first that can match.
    const int64_t second = msIntoRecording / 1000;
    for (const auto& r : records) {
        if (int64_t(r.second) < second)
            continue;
        auto fix = ParseRmc(r.text);
        if (fix && fix->valid)
            return fix;
        // The first record at or after the second decides: when it holds no valid fix, later ones
        // are not tried. This relies on the records being in order of time.
        return std::nullopt;
    }
    return std::nullopt;
}

std::string FixedText(double value, int decimals)
{
    char text[64];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

std::string StampText(int64_t cameraMs, const std::optional<Fix>& fix)
{
    std::string text = MomentText(cameraMs);
    if (!fix)
        return text + "  |  GPS 정보 없음";
    // The speed is cut, not rounded: 45.9 shows as 45. The valid flag is not looked at here, so
    // pass a fix that has it set, as FixAt does.
    return text + "  |  " + std::to_string(int(fix->speedKmh)) + " km/h  |  " +
           FixedText(fix->latitude, 6) + ", " + FixedText(fix->longitude, 6);
}

std::string CreationTimeText(int64_t cameraMs, int64_t utcOffsetMs)
{
    const int64_t utc = cameraMs - utcOffsetMs;
    // Keeps the remainder from 0 to 999 before 1970 too, in step with the rounding down in
    // TimeText: -1 gives 999.
    const int64_t ms = ((utc % 1000) + 1000) % 1000;
    std::string fraction = std::to_string(ms * 1000);
    // Fills up to six digits: 12 ms is 12000 microseconds and becomes "012000".
    fraction.insert(0, 6 - fraction.size(), '0');
    return TimeText(utc, "%Y-%m-%dT%H:%M:%S") + "." + fraction + "Z";
}

std::string Iso6709(double latitude, double longitude)
{
    const auto sign = [](double v) { return v < 0 ? std::string("-") : std::string("+"); };
    // The sign is written apart, so the padding goes on the absolute value. Degrees take three
    // digits in longitude and two in latitude: 7.5 becomes "007.500000" or "07.500000".
    std::string lon = FixedText(std::fabs(longitude), 6);
    if (std::fabs(longitude) < 100)
        lon.insert(0, "0");
    if (std::fabs(longitude) < 10)
        lon.insert(0, "0");
    std::string lat = FixedText(std::fabs(latitude), 6);
    if (std::fabs(latitude) < 10)
        lat.insert(0, "0");
    return sign(latitude) + lat + sign(longitude) + lon + "/";
}

std::vector<Fix> FixesWithin(const std::vector<base::GpsSentence>& records, int64_t fromMs,
                             int64_t toMs)
{
    std::vector<Fix> out;
    for (const auto& r : records) {
        const int64_t at = int64_t(r.second) * 1000;
        // The end is left out, so two pieces that meet within a recording do not both list the
        // same fix.
        if (at < fromMs || at >= toMs)
            continue;
        if (auto fix = ParseRmc(r.text); fix && fix->valid)
            out.push_back(*fix);
    }
    return out;
}

std::string GpxText(const std::vector<TrackPart>& parts, const std::string& title)
{
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
                    "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\" "
                    "version=\"1.1\" creator=\"TOVRA viewer\">\n"
                    "    <metadata>\n        <name>" +
                    Escaped(title) + "</name>\n";
    const auto iso = [](int64_t utcMs) { return TimeText(utcMs, "%Y-%m-%dT%H:%M:%SZ"); };
    // The track's time is that of the first fix in any part; with no fixes the element is left
    // out.
    for (const auto& p : parts)
        if (!p.fixes.empty()) {
            x += "        <time>" + iso(p.fixes.front().utcMs) + "</time>\n";
            break;
        }
    x += "    </metadata>\n    <trk>\n        <name>" + Escaped(title) + "</name>\n";
    std::string names;
    // Names every recording of the clip, those without fixes included, though these get no segment
    // below.
    for (const auto& p : parts)
        names += (names.empty() ? "" : ", ") + p.name;
    x += "        <desc>" + Escaped(names) + "</desc>\n";
    for (const auto& p : parts) {
        if (p.fixes.empty())
            continue;
        x += "        <trkseg>\n";
        for (const auto& f : p.fixes) {
            x += "            <trkpt lat=\"" + FixedText(f.latitude, 7) + "\" lon=\"" +
                 FixedText(f.longitude, 7) + "\">\n";
            x += "                <time>" + iso(f.utcMs) + "</time>\n";
            x += "                <extensions>\n                    <gpxtpx:TrackPointExtension>\n";
            // The extension counts speed in metres per second: 45 km/h is written as 12.500.
            x += "                        <gpxtpx:speed>" + FixedText(f.speedKmh / 3.6, 3) +
                 "</gpxtpx:speed>\n";
            if (f.course)
                x += "                        <gpxtpx:course>" + FixedText(*f.course, 2) +
                     "</gpxtpx:course>\n";
            x += "                    </gpxtpx:TrackPointExtension>\n                "
                 "</extensions>\n";
            x += "            </trkpt>\n";
        }
        x += "        </trkseg>\n";
    }
    x += "    </trk>\n</gpx>\n";
    return x;
}

} // namespace tovra::clip
