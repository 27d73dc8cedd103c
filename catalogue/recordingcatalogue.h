// The chosen card's recordings as the library lists them, and the three row sets the
// lists show: the dates that hold recordings, the hours of the selected date, and the
// recordings of the selected hour. Loading and building run on the UI thread.
#pragma once

#include "catalogue/kuvbinding.h"
#include "catalogue/recordingname.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace tovra
{

inline constexpr int kNameSlot = 40;

struct RecordingCatalogue {
    std::vector<char> names; // total slots of 40 bytes, zero-filled
    std::vector<int32_t> firstValues;
    std::vector<int32_t> secondValues;
    int total = 0;
    int filled = 0;

    std::string_view Name(int index) const;
};

// What the load needs besides the library: the card's disk number as the drive check stored
// it, and the free space of the card's volume. A card the user named directly skips both
// tests.
struct CatalogueSource {
    int8_t diskNumber = 0;
    QString root;
    bool namedByUser = false;
    // Free bytes of the volume at root; a failure counts as 0.
    std::function<uint64_t(const QString& root)> freeBytes;
};

// Free bytes of the file system holding root (statvfs); 0 when it cannot be read.
uint64_t FreeBytesOf(const QString& root);

inline constexpr uint64_t kCardFreeLimitMiB = 300;

bool LoadCatalogue(RecordingCatalogue& catalogue, CatalogueReader& library,
                   const CatalogueSource& source);
void ClearCatalogue(RecordingCatalogue& catalogue);

struct FileRow {
    std::array<QString, 5> columns; // empty, minute-second, kind label, name, kind label
};

struct ListRows {
    QStringList dates;
    QStringList hours;
    std::vector<FileRow> files;
};

// The three row sets from the catalogue, the kind mask and the selected date and hour rows
// (a negative selection matches every date or hour).
ListRows BuildLists(const RecordingCatalogue& catalogue, KindMask mask, int selectedDate,
                    int selectedHour);

} // namespace tovra
