// What a recording's name tells: its day, hour, minute and second, its kind, and its place
// in time order. Every function reads fixed character positions of the name and needs no
// platform; a position past the end of the name reads as a zero character.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovra
{

// The kind used by the lists, the labels and the kind filter.
enum class RecordingKind : int {
    Continuous = 0,
    Event = 1,
    Parking = 2,
    Photo = 3,
    Other = 4,
};

// The kind the playback control opens a recording as; numbered differently on purpose.
enum class PlaybackKind : int {
    Event = 0,
    Continuous = 1,
    Parking = 2,
    Photo = 3,
};

// Four bits, one per listable kind: 1 continuous, 2 event, 4 parking, 8 photo.
struct KindMask {
    unsigned bits = 15;
    bool Passes(RecordingKind kind) const;
};

// Character positions of a name.
inline constexpr int kKindLetterPos = 16;

RecordingKind KindOfName(std::string_view name);
RecordingKind KindOfName(QStringView name);

// "상시", "이벤트", "주차", "사진", or "F" for Other.
QString KindLabel(RecordingKind kind);

// No value when the letter is refused for opening.
std::optional<PlaybackKind> PlaybackKindOfName(std::string_view name);
std::optional<PlaybackKind> PlaybackKindOfName(QStringView name);

QString DateText(std::string_view name);         // 20YY-MM-DD
QString HourText(std::string_view name);         // hh
QString MinuteSecondText(std::string_view name); // mm:ss
QString StartTimeText(std::string_view name);    // 20YY-MM-DD hh:mm:ss
QString DateText(QStringView name);
QString HourText(QStringView name);
QString MinuteSecondText(QStringView name);
QString StartTimeText(QStringView name);

// YYMMDDhhmmss read as one decimal number, each character counting its code minus '0'.
std::uint64_t SortKey(std::string_view name);
std::uint64_t SortKey(QStringView name);

// Ordinal comparison of UTF-16 code units. direction 1 is ascending; any other value
// reverses the non-zero results.
int CompareTexts(QStringView a, QStringView b, int direction = 1);
inline bool TextsEqual(QStringView a, QStringView b)
{
    return CompareTexts(a, b) == 0;
}

// A name read from a 40-byte slot: up to the first NUL, at most 40 bytes.
std::string_view NameFromSlot(const char* slot);

} // namespace tovra
