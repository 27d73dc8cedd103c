// The clip's MP4 file: libavformat's MP4 muxer writing to a new file beside the final name
// (base/newfile.h: unnamed until whole where the file system allows), with the index moved to
// the front when the file is finished. The caller puts it in place (with its GPX track)
// through File(); destroyed before that, it removes the new file, so a failed or stopped
// export leaves nothing behind.
//
// Threads: one thread at a time (the exporting thread).
#pragma once

#include "base/newfile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct AVCodecParameters;
struct AVFormatContext;
struct AVPacket;
struct AVStream;
struct AVRational;

namespace tovra::clip
{

// The text of an FFmpeg error code; "the disk is full" for ENOSPC.
std::string AvErrorText(int err);

class ClipWriter
{
public:
    explicit ClipWriter(const std::string& finalPath);
    ~ClipWriter();
    ClipWriter(const ClipWriter&) = delete;
    ClipWriter& operator=(const ClipWriter&) = delete;

    // Makes the temporary file and the muxer; false with the reason.
    bool Open(std::string& error);
    // A stream of these parameters (copied), stored in the time base given. The index of the
    // stream, or -1.
    int AddStream(const AVCodecParameters* parameters, int timeBaseNum, int timeBaseDen);
    // Writes the file's head with the metadata (creation_time, location, ...).
    bool Start(const std::map<std::string, std::string>& metadata, std::string& error);
    // Writes a packet of stream pkt->stream_index with its times in microseconds of the
    // clip; decode times are kept increasing. Takes the packet's data.
    bool Write(AVPacket* pkt, std::string& error);
    // Writes the index and closes the file.
    bool Finish(std::string& error);
    // The finished file, for the caller to commit; Open must have succeeded.
    base::NewFile& File() { return *m_temp; }
    // The FFmpeg error code of the last failure of the file (AVERROR(ENOSPC) for a full
    // disk), 0 while none failed.
    int Fault() const { return m_fault; }

private:
    std::string m_final;
    std::unique_ptr<base::NewFile> m_temp;
    AVFormatContext* m_ctx = nullptr;
    std::vector<int64_t> m_lastDts;
    bool m_started = false;
    int m_fault = 0;
};

} // namespace tovra::clip
