#include "playback/gpstrack.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tovra
{
namespace
{

// Splits a sentence at its commas. Leading commas are skipped; every later comma ends one
// field, so empty fields keep their place; the last field runs to the end of the text.
std::vector<std::string> SplitFields(const char* text, int length)
{
    const int n = std::clamp(length, 0, 1023);
    std::string s(text, text + n);
    s.resize(std::strlen(s.c_str())); // the text ends at its first zero byte
    std::size_t i = 0;
    while (i < s.size() && s[i] == ',')
        ++i;
    std::vector<std::string> fields;
    std::string current;
    for (; i < s.size(); ++i) {
        if (s[i] == ',') {
            fields.push_back(current);
            current.clear();
        } else {
            current += s[i];
        }
    }
    fields.push_back(current);
    return fields;
}

// A sentence is ASCII text: bytes outside the printable range (up to the first zero byte)
// mean the record is not a sentence at all, and nothing of it is shown.
bool IsSentenceText(const char* text, int length)
{
    for (int i = 0; i < std::clamp(length, 0, 1023) && text[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// A fix the labels and the map can show: numbers, and a place on the earth (ddmm.mmmm up to
// 90 degrees, dddmm.mmmm up to 180). A field such as "nan", "inf" or "1e300" reads as a
// number but is none of these.
bool IsPlausibleFix(const GpsFix& f)
{
    return std::isfinite(f.latitude) && std::isfinite(f.longitude) && std::isfinite(f.speed) &&
           std::fabs(f.latitude) <= 9000.0 && std::fabs(f.longitude) <= 18000.0 &&
           std::fabs(f.speed) < 100000.0;
}

// The number at the start of a field, read the way a receiver writes it whatever the
// desktop's language: blanks, a sign, digits with a decimal point, an exponent, or "inf" and
// "nan"; whatever follows is ignored and a field without a number reads 0. A magnitude
// beyond a double is infinite, one below it zero.
double LeadingNumber(const std::string& text)
{
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    bool negative = false;
    if (p < end && *p == '+') {
        ++p;
        if (p < end && *p == '-')
            return 0; // "+-" is no number
    } else if (p < end && *p == '-') {
        negative = true;
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            return 0;
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(p, end, value);
    if (error == std::errc::result_out_of_range) {
        // The exponent's sign tells a value too large from one too small.
        const std::string_view digits(p, std::size_t(stop - p));
        const std::size_t e = digits.find_first_of("eE");
        const bool tiny =
            e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

int TwoDigits(const std::string& s, std::size_t at)
{
    if (at >= s.size())
        return 0;
    return std::atoi(s.substr(at, 2).c_str());
}

bool IsLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 31;
    return month == 2 && IsLeapYear(2000 + year) ? 29 : days[month - 1];
}

// Whether an RMC date field (ddmmyy) names a day of the calendar.
bool IsRealDate(const std::string& field)
{
    const int day = TwoDigits(field, 0);
    const int month = TwoDigits(field, 2);
    const int year = TwoDigits(field, 4);
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// Moves a UTC date and time by the camera clock's offset as a whole: minutes and hours
// carry into the day, the month and the two-digit year, in either direction.
void ToCameraTime(GpsFix& f, int offsetMinutes)
{
    int minutes = f.hour * 60 + f.minute + offsetMinutes;
    while (minutes >= 24 * 60) {
        minutes -= 24 * 60;
        if (++f.day > DaysInMonth(f.year, f.month)) {
            f.day = 1;
            if (++f.month > 12) {
                f.month = 1;
                f.year = (f.year + 1) % 100;
            }
        }
    }
    while (minutes < 0) {
        minutes += 24 * 60;
        if (--f.day < 1) {
            if (--f.month < 1) {
                f.month = 12;
                f.year = (f.year + 99) % 100;
            }
            f.day = DaysInMonth(f.year, f.month);
        }
    }
    f.hour = minutes / 60;
    f.minute = minutes % 60;
}

} // namespace

int ParseRmc(const char* text, int length, GpsFix& fix, int utcOffsetMinutes)
{
    if (!IsSentenceText(text, length))
        return 0;
    const std::vector<std::string> f = SplitFields(text, length);
    const std::size_t have = f.size();
    if (have < 2)
        return 0;
    fix.hour = TwoDigits(f[1], 0);
    fix.minute = TwoDigits(f[1], 2);
    fix.second = TwoDigits(f[1], 4);
    if (have < 3)
        return 0;
    fix.valid = !f[2].empty() && f[2][0] == 'A';
    if (have < 4)
        return 0;
    fix.latitude = LeadingNumber(f[3]);
    if (have < 5)
        return 0;
    if (f[4].empty() || f[4][0] != 'N')
        fix.latitude = -fix.latitude;
    if (have < 6)
        return 0;
    fix.longitude = LeadingNumber(f[5]);
    if (have < 7)
        return 0;
    if (f[6].empty() || f[6][0] != 'E')
        fix.longitude = -fix.longitude;
    if (have < 8)
        return 0;
    const double knots = LeadingNumber(f[7]);
    // Single precision, as the device computes it; a value beyond float's range stays a
    // non-number rather than overflowing the conversion.
    fix.speed = std::isfinite(knots) && std::fabs(knots) < 1e30
                    ? static_cast<double>(static_cast<float>(knots) * 1.852f)
                    : std::numeric_limits<double>::quiet_NaN();
    if (have < 10)
        return 0;
    fix.day = TwoDigits(f[9], 0);
    fix.month = TwoDigits(f[9], 2);
    fix.year = TwoDigits(f[9], 4);
    // A day the calendar does not have (31 February) is no fix, not a day of March.
    if (!IsRealDate(f[9]))
        fix.valid = false;
    ToCameraTime(fix, utcOffsetMinutes);
    return 1;
}

int HasValidStatus(const char* text, int length)
{
    if (!IsSentenceText(text, length))
        return 0;
    const std::vector<std::string> f = SplitFields(text, length);
    return f.size() >= 3 && !f[2].empty() && f[2][0] == 'A' && (f.size() < 10 || IsRealDate(f[9]));
}

QString ToDecimalDegrees(const QString& text)
{
    const std::string t = text.toStdString();
    const std::size_t point = t.find('.');
    if (point == std::string::npos || point < 2)
        return QStringLiteral("0.000000");
    const std::size_t p = point - 2;
    long degrees = 0;
    for (std::size_t i = 0; i < p; ++i)
        if (t[i] >= '0' && t[i] <= '9')
            degrees = degrees * 10 + (t[i] - '0');
    double minutes = LeadingNumber(t.substr(p));
    if (minutes > 0)
        minutes /= 60.0;
    QString result = QString::number(static_cast<double>(degrees) + minutes, 'f', 6);
    if (LeadingNumber(t) < 0)
        result.prepend('-');
    return result;
}

QString FixDateText(const GpsFix& f)
{
    return QString::asprintf("20%02d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour,
                             f.minute, f.second);
}

void GpsTrack::Load(const uint8_t* buffer)
{
    Reset();
    const std::vector<base::GpsSentence> sentences = ReadGpsBuffer(buffer);
    for (std::size_t w = 0; w < sentences.size() && w < m_slots.size(); ++w) {
        const base::GpsSentence& sentence = sentences[w];
        const auto length = static_cast<uint32_t>(sentence.text.size());
        GpsRecord& slot = m_slots[w];
        slot.time = sentence.second;
        slot.length = length;
        std::memcpy(slot.text, sentence.text.data(), length);
        slot.text[length] = '\0';
        ++m_count;
        if (!m_present)
            m_present = HasValidStatus(slot.text, static_cast<int>(length));
    }
}

void GpsTrack::Reset()
{
    m_slots = {};
    m_count = 0;
    m_present = 0;
}

std::optional<QString> GpsTrack::StartEndText() const
{
    if (m_count < 2)
        return QString::fromLatin1(kGpsZeroStartEnd);
    // Each record is parsed with its own length, so a longer last sentence is read whole.
    GpsFix first, last;
    const GpsRecord& a = m_slots[0];
    const GpsRecord& b = m_slots[static_cast<std::size_t>(m_count - 1)];
    if (!ParseRmc(a.text, static_cast<int>(a.length), first, m_cameraOffset) ||
        !ParseRmc(b.text, static_cast<int>(b.length), last, m_cameraOffset))
        return std::nullopt;
    return FixDateText(first) + " / " + FixDateText(last);
}

std::optional<GpsStep> GpsTrack::Step(int64_t positionMs) const
{
    // A record stamped s holds the fix of second s, the second the picture's own clock
    // reads; before the first record (second 0) that record stands in.
    const uint32_t second = static_cast<uint32_t>(positionMs / 1000);
    for (const GpsRecord& r : m_slots) {
        if (r.time < second)
            continue;
        GpsStep step;
        GpsFix fix;
        const bool parsed = ParseRmc(r.text, static_cast<int>(r.length), fix, m_cameraOffset) == 1;
        if (parsed && fix.valid && IsPlausibleFix(fix)) {
            step.valid = true;
            step.latitudeText = QString::asprintf("%010.5f", fix.latitude);
            step.longitudeText = QString::asprintf("%011.5f", fix.longitude);
            step.dateText = FixDateText(fix);
            step.mapLatitude = ToDecimalDegrees(step.latitudeText);
            step.mapLongitude = ToDecimalDegrees(step.longitudeText);
            step.fix = fix;
            step.speedShown = static_cast<int>(fix.speed);
        } else {
            step.latitudeText = step.longitudeText = QStringLiteral("0.00000");
            step.dateText = QString::fromLatin1(kGpsZeroDate);
        }
        return step;
    }
    return std::nullopt;
}

} // namespace tovra
