// The conversion job behind Save: the ticked recordings copied out of the card into a
// folder, videos as files the library writes, photos as JPEG files, one after the other
// on one worker thread.
//
// Threads: ConversionThread and ConvertOne run on the worker; everything the progress
// window shows crosses over in ConversionProgress, whose fields are atomics that the
// window reads on the UI thread. The worker never touches a widget.
#pragma once

#include "catalogue/kuvbinding.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tovra
{

enum class ConversionKind : std::uint8_t {
    ToAvi = 1, // videos become AVI files
    ToKuv = 2, // videos become files of the card's own container format
};

// What the status label tells; the worker hands the kind over, the window adds the name.
enum class ConversionStatus : int {
    None = 0,
    Avi = 1,
    Kuv = 2,
    Jpg = 3,
};

// "%s 파일 AVI 변환중입니다." and its two siblings, with the name; empty for None.
QString StatusText(ConversionStatus status, const QString& name);

// "jpg" anywhere in the name, in small letters, makes a recording a photo.
bool IsPhotoName(std::string_view name);

// The completion box's message: the first 18 characters of the folder and "..". When some
// recordings could not be saved, a last line says how many.
QString CompletionMessage(const QString& folder, int failed = 0);

// Where the visible bar stands while file index of count is converted (1, 2, 0, 1, ...
// of 3), and where both bars stand once the last one is done.
inline constexpr int kCycleBarRange = 3;
inline int CycleBarPosition(int index)
{
    return (index + 1) % kCycleBarRange;
}

// The hand-over from the worker to the progress window. Written by the worker only,
// read by the window.
struct ConversionProgress {
    std::atomic<int> overallRange{0};
    std::atomic<int> overall{0};
    std::atomic<int> cycleRange{0};
    std::atomic<int> cycle{0};
    std::atomic<int> current{-1}; // index of the name being converted
    // What the status label shows, index and status in one value so that the two are
    // always read together: -1 for nothing yet, else index * 4 + ConversionStatus.
    std::atomic<int> label{-1};
    // Recordings that could not be written (refused name, the library's failure, a full
    // disk); nothing of them is left in the folder.
    std::atomic<int> failed{0};
    std::atomic<bool> done{false};
};

inline int PackLabel(int index, ConversionStatus status)
{
    return index * 4 + static_cast<int>(status);
}
inline int LabelIndex(int packed)
{
    return packed < 0 ? -1 : packed / 4;
}
inline ConversionStatus LabelStatus(int packed)
{
    return packed < 0 ? ConversionStatus::None : static_cast<ConversionStatus>(packed % 4);
}

// One job: what to convert and where. The names and the folder are fixed before the
// worker starts and only read afterwards, by both threads, through const access (at()),
// so that neither side ever detaches the shared list.
struct ConversionJob {
    KuvBinding* library = nullptr; // not owned; a handle of the job's own
    ConversionKind kind = ConversionKind::ToAvi;
    QString folder;       // ends in '/'
    QStringList names;    // in list order
    bool running = false; // set when the worker is started
    ConversionProgress progress;
};

// Converts one recording of the job; a recording that could not be written is counted in
// the job's progress. Called on the worker only.
void ConvertOne(ConversionJob& job, const QString& name);

using ConvertFunction = std::function<void(ConversionJob& job, const QString& name)>;

// The worker's routine: every name through convert (ConvertOne unless a test hands in
// another), the bars moved per file, then the done flag. Answers 0.
int ConversionThread(ConversionJob& job, const ConvertFunction& convert = ConvertOne);

// Writes bytes to path as export/filesave.h does: a failed write leaves neither a partial
// file nor a changed old one, and a link, a folder or a read-only file under the name is
// left as it is. True when the file is in place.
bool WriteFileWhole(const QString& path, const char* data, std::int64_t size);

} // namespace tovra
