/*
 * Reads a recording's day, time, kind and sort order straight from fixed character positions of
 * its name. The text functions copy single characters into a sample text through the placement
 * tables, the kind functions look at one letter, and the sort key folds twelve characters into a
 * number. Each comes in a narrow and a UTF-16 form that share the same tables and letter rules, so
 * a change to a table reaches both. Nothing checks that the characters are digits; a short name
 * shows up as a shortened text.
 */
#include "catalogue/recordingname.h"

#include <QCoreApplication>

#include <cstring>
#include <string>

namespace tovra
{
namespace
{

// Template position <- name position, for each derived text.
struct Placement {
    int to;
    int from;
};

// Only the two-digit year comes from the name; the leading "20" and the separators stay from the
// template. With 240315 at name positions 2 to 7 the date becomes "2024-03-15". Position 8 is not
// read by any table.
constexpr Placement kDatePlaces[] = {{2, 2}, {3, 3}, {5, 4}, {6, 5}, {8, 6}, {9, 7}};
constexpr Placement kHourPlaces[] = {{0, 9}, {1, 10}};
constexpr Placement kMinuteSecondPlaces[] = {{0, 11}, {1, 12}, {3, 13}, {4, 14}};
constexpr Placement kStartTimePlaces[] = {{2, 2},   {3, 3},   {5, 4},   {6, 5},
                                          {8, 6},   {9, 7},   {11, 9},  {12, 10},
                                          {14, 11}, {15, 12}, {17, 13}, {18, 14}};
constexpr int kKeyPositions[] = {2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14};

char32_t At(std::string_view name, int pos)
{
    // The cast through unsigned char keeps bytes above 127 from turning into huge values when a
    // signed char is widened.
    return pos < static_cast<int>(name.size()) ? static_cast<unsigned char>(name[pos]) : 0;
}

char32_t At(QStringView name, int pos)
{
    return pos < name.size() ? name[pos].unicode() : 0;
}

RecordingKind KindOfLetter(char32_t c)
{
    switch (c) {
    case 'N':
    case 'n':
    case 'R':
    case 'r':
    case 'I':
    case 'i':
        return RecordingKind::Continuous;
    case 'E':
    case 'e':
        return RecordingKind::Event;
    case 'P':
    case 'p':
    case 'M':
    case 'm':
        return RecordingKind::Parking;
    case 'U':
    case 'u':
    case 'J':
    case 'j':
        return RecordingKind::Photo;
    default:
        return RecordingKind::Other;
    }
}

// Stricter than KindOfLetter: lower-case n, r, i, p and m and both cases of U get a list kind
// there but no value here, so a listed recording may still be refused for opening.
std::optional<PlaybackKind> PlaybackKindOfLetter(char32_t c)
{
    switch (c) {
    case 'E':
    case 'e':
        return PlaybackKind::Event;
    case 'N':
    case 'R':
    case 'I':
        return PlaybackKind::Continuous;
    case 'P':
    case 'M':
        return PlaybackKind::Parking;
    case 'J':
    case 'j':
        return PlaybackKind::Photo;
    default:
        return std::nullopt;
    }
}

// Narrow names are overwritten into a narrow template and widened as UTF-8, so that a
// multi-byte character the device put into the name comes out whole.
template <std::size_t N>
QString Derive(std::string_view name, const char* tmpl, const Placement (&places)[N])
{
    std::string text(tmpl);
    for (const Placement& p : places)
        text[p.to] = static_cast<char>(At(name, p.from));
    // With the five-character name "xx240" the month's second digit reads as zero, so the date
    // comes out as "2024-0". Without the cut the zero byte and the rest of the template would stay
    // in the text.
    text.resize(std::strlen(text.c_str())); // a zero byte ends the text there
    return QString::fromUtf8(text);
}

template <std::size_t N>
QString Derive(QStringView name, const char* tmpl, const Placement (&places)[N])
{
    QString text = QString::fromLatin1(tmpl);
    for (const Placement& p : places)
        text[p.to] = QChar(static_cast<char16_t>(At(name, p.from)));
    const qsizetype end = text.indexOf(QChar(0));
    if (end >= 0)
        text.truncate(end);
    return text;
}

template <typename Name>
std::uint64_t Key(Name name)
{
    // 240315 and 081530 give 240315081530, so a larger key is a later time. Twelve digits fit
    // easily in 64 bits. A character below '0' wraps around in unsigned arithmetic, so time order
    // holds only for names with digits at all twelve positions.
    std::uint64_t key = 0;
    for (int pos : kKeyPositions)
        key = key * 10 + (static_cast<std::uint64_t>(At(name, pos)) - '0');
    return key;
}

} // namespace

bool KindMask::Passes(RecordingKind kind) const
{
    // Other is 4 and fails the range check, so no mask lets it pass. Bits 5 pass Continuous (bit
    // 0) and Parking (bit 2).
    const int k = static_cast<int>(kind);
    return k >= 0 && k <= 3 && (bits & (1u << k)) != 0;
}

RecordingKind KindOfName(std::string_view name)
{
    return KindOfLetter(At(name, kKindLetterPos));
}
RecordingKind KindOfName(QStringView name)
{
    return KindOfLetter(At(name, kKindLetterPos));
}

QString KindLabel(RecordingKind kind)
{
    switch (kind) {
    case RecordingKind::Continuous:
        return QCoreApplication::translate("Recording", "상시");
    case RecordingKind::Event:
        return QCoreApplication::translate("Recording", "이벤트");
    case RecordingKind::Parking:
        return QCoreApplication::translate("Recording", "주차");
    case RecordingKind::Photo:
        return QCoreApplication::translate("Recording", "사진");
    case RecordingKind::Other:
        break;
    }
    return QStringLiteral("F");
}

std::optional<PlaybackKind> PlaybackKindOfName(std::string_view name)
{
    return PlaybackKindOfLetter(At(name, kKindLetterPos));
}

std::optional<PlaybackKind> PlaybackKindOfName(QStringView name)
{
    return PlaybackKindOfLetter(At(name, kKindLetterPos));
}

QString DateText(std::string_view n)
{
    return Derive(n, "2017-12-31", kDatePlaces);
}
QString HourText(std::string_view n)
{
    return Derive(n, "23", kHourPlaces);
}
QString MinuteSecondText(std::string_view n)
{
    return Derive(n, "59:59", kMinuteSecondPlaces);
}
QString StartTimeText(std::string_view n)
{
    return Derive(n, "2017-12-31 23:59:59", kStartTimePlaces);
}
QString DateText(QStringView n)
{
    return Derive(n, "2017-12-31", kDatePlaces);
}
QString HourText(QStringView n)
{
    return Derive(n, "23", kHourPlaces);
}
QString MinuteSecondText(QStringView n)
{
    return Derive(n, "59:59", kMinuteSecondPlaces);
}
QString StartTimeText(QStringView n)
{
    return Derive(n, "2017-12-31 23:59:59", kStartTimePlaces);
}

std::uint64_t SortKey(std::string_view name)
{
    return Key(name);
}
std::uint64_t SortKey(QStringView name)
{
    return Key(name);
}

// The first differing code unit decides; if there is none, the shorter text comes first. "AB"
// against "ABC" gives -1, and 1 with direction 0. Digits compare as characters, so "10" comes
// before "9".
int CompareTexts(QStringView a, QStringView b, int direction)
{
    const qsizetype n = std::min(a.size(), b.size());
    int result = 0;
    for (qsizetype i = 0; i < n && result == 0; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y)
            result = x < y ? -1 : 1;
    }
    if (result == 0 && a.size() != b.size())
        result = a.size() < b.size() ? -1 : 1;
    return direction == 1 ? result : -result;
}

std::string_view NameFromSlot(const char* slot)
{
    // A name that fills all 40 bytes has no NUL, hence the bounded length. The view points into
    // the slot, which must outlive it.
    return {slot, strnlen(slot, 40)};
}

} // namespace tovra
