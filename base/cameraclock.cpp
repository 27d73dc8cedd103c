/*
 * Turns the digits of a recording's name and the text of its GPS sentences into seconds since
 * 1970, and takes the difference between the two as the clock's offset. LearnUtcOffsetMinutes gets
 * its UTC times from FixUtcSeconds; its answer is one of the candidates ResolveUtcOffsetMinutes
 * ranks, and InstantOf subtracts the offset it is given. Text that does not parse yields an empty
 * optional, and the functions share no state.
 */
#include "base/cameraclock.h"

#include <cmath>
#include <ctime>
#include <string>

namespace tovra::base
{
namespace
{

// Field index of a comma-separated sentence ("$GPRMC" is field 0); empty past the end.
std::string_view Field(std::string_view s, int index)
{
    for (int i = 0; i < index; ++i) {
        const size_t comma = s.find(',');
        if (comma == std::string_view::npos)
            return {};
        s.remove_prefix(comma + 1);
    }
    // With no comma left, find gives npos and substr takes the rest, so the last field is read
    // too; two commas in a row give an empty field.
    return s.substr(0, s.find(','));
}

// Two digits at the front of text + at; -1 when they are not digits.
int Pair(std::string_view text, size_t at)
{
    if (text.size() < at + 2 || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' ||
        text[at + 1] > '9')
        return -1;
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

} // namespace

std::optional<uint32_t> StartTimeOfName(const std::string& name)
{
    if (name.size() < 15)
        return std::nullopt;
    auto digits = [&](size_t at, size_t count) -> int {
        int v = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (name[i] < '0' || name[i] > '9')
                return -1;
            v = v * 10 + (name[i] - '0');
        }
        return v;
    };
    // A non-digit makes digits return -1, which the range test below rejects; index 8, the
    // separator, is not looked at.
    const int year = digits(0, 4), month = digits(4, 2), day = digits(6, 2);
    const int hour = digits(9, 2), minute = digits(11, 2), second = digits(13, 2);
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    // Days since 1970 by the civil-calendar formula; the camera's clock has no zone.
    const int y = year - (month <= 2);
    // Years run from March here, so a leap day is the last day of its year. 2016-12-31 gives era
    // 5, yoe 16, doy 305, doe 6149 and days 17166.
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = int64_t(era) * 146097 + doe - 719468;
    const int64_t t = days * 86400 + hour * 3600 + minute * 60 + second;
    if (t < 0 || t > int64_t(UINT32_MAX))
        return std::nullopt;
    return uint32_t(t);
}

std::optional<int64_t> FixUtcSeconds(std::string_view sentence)
{
    const std::string_view time = Field(sentence, 1), status = Field(sentence, 2),
                           date = Field(sentence, 9);
    if (status.empty() || status.front() != 'A')
        return std::nullopt;
    const int hour = Pair(time, 0), minute = Pair(time, 2), second = Pair(time, 4);
    const int day = Pair(date, 0), month = Pair(date, 2), year = Pair(date, 4);
    // Second 60 passes because UTC has leap seconds; timegm carries it into the next minute.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60 ||
        day < 1 || day > 31 || month < 1 || month > 12 || year < 0)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = 100 + year;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return int64_t(timegm(&tm));
}

std::optional<int> LearnUtcOffsetMinutes(int64_t startSeconds, const std::vector<GpsSentence>& gps)
{
    for (const GpsSentence& r : gps) {
        const std::optional<int64_t> utc = FixUtcSeconds(r.text);
        if (!utc)
            continue;
        const int64_t camera = startSeconds + int64_t(r.second);
        // A camera time 32402 s ahead of the fix gives 36.002 quarters, rounded to 36, so 540
        // minutes. An offset out of range moves on to the next fix.
        const int minutes = int(std::llround(double(camera - *utc) / 900.0)) * 15;
        if (std::abs(minutes) <= kMaxUtcOffsetMinutes)
            return minutes;
    }
    return std::nullopt;
}

int ResolveUtcOffsetMinutes(std::optional<int> setting, std::optional<int> learnt,
                            int desktopMinutes)
{
    // Presence decides, not value: a setting of 0 still wins.
    if (setting)
        return *setting;
    return learnt.value_or(desktopMinutes);
}

Instant InstantOf(int64_t startSeconds, int64_t positionMs, int utcOffsetMinutes)
{
    Instant i;
    i.cameraMs = startSeconds * 1000 + positionMs;
    i.utcMs = i.cameraMs - int64_t(utcOffsetMinutes) * 60000;
    i.utcOffsetMinutes = utcOffsetMinutes;
    return i;
}

std::string CameraClockText(uint32_t seconds)
{
    const time_t t = time_t(seconds);
    std::tm tm{};
    // The seconds already hold the camera's local time, so localtime_r would add the desktop's
    // zone on top.
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

} // namespace tovra::base
