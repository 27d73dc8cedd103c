// The clip's MP4 file: libavformat's MP4 muxer writing to a new temporary file beside the
// final name (".NAME.XXXXXX", made exclusively), with the index moved to the front when the
// file is finished, and renamed into place only when whole. Destroyed without Commit, it
// removes the temporary file, so a failed or stopped export leaves nothing behind.
//
// Threads: one thread at a time (the exporting thread).
#pragma once

#include "kuv/fileio.h"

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
    // Renames the finished file to its final name.
    bool Commit(std::string& error);
    // The FFmpeg error code of the last failure of the file (AVERROR(ENOSPC) for a full
    // disk), 0 while none failed.
    int Fault() const { return m_fault; }
    const std::string& TempPath() const { return m_temp ? m_temp->Path() : m_empty; }

private:
    std::string m_final;
    std::string m_empty;
    std::unique_ptr<kuv::TempFile> m_temp;
    AVFormatContext* m_ctx = nullptr;
    std::vector<int64_t> m_lastDts;
    bool m_started = false;
    int m_fault = 0;
};

} // namespace tovra::clip
