#include "clip/clip.h"

#include "clip/clipjob.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
}

namespace tovra::clip
{
namespace
{

// The cause of a failure the form did not name: the file, a stop, else the media tools.
ClipFault FaultOf(const Job& job, int writerFault)
{
    if (job.fault != ClipFault::None)
        return job.fault;
    if (job.cancelled)
        return ClipFault::Cancelled;
    if (writerFault == AVERROR(ENOSPC))
        return ClipFault::DiskFull;
    if (writerFault != 0)
        return ClipFault::CannotWrite;
    return ClipFault::MediaToolFault;
}

bool WriteAll(int fd, const std::string& text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += size_t(put);
    }
    return ::fsync(fd) == 0;
}

std::string Title(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

std::string GpxPathOf(const std::string& mp4Path)
{
    const size_t slash = mp4Path.find_last_of('/');
    const size_t dot = mp4Path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return mp4Path + ".gpx";
    return mp4Path.substr(0, dot) + ".gpx";
}

ClipResult ExportClip(const ClipRequest& request)
{
    ClipResult result;
    if (!request.card) {
        result.fault = ClipFault::NoCard;
        result.error = "no card is open";
        return result;
    }
    if (request.output.empty()) {
        result.fault = ClipFault::NoOutput;
        result.error = "no file to save the clip in";
        return result;
    }
    if (!request.stamp &&
        (request.channels == Channels::Side || request.channels == Channels::Pip)) {
        result.fault = ClipFault::BothCamerasNeedStamp;
        result.error = "both cameras side by side or one in the other's corner need the stamped "
                       "form: a clip as recorded copies the pictures of one camera";
        return result;
    }
    ClipWriter writer(request.output);
    Job job(request, writer);
    job.pieces = PlanPieces(*request.card, request.fromMs, request.toMs, job.error,
                            [&](const kuv::CardEntry& e) {
                                kuv::RecordingReader reader;
                                return reader.Open(request.card, e);
                            });
    if (job.pieces.empty()) {
        result.fault =
            request.toMs <= request.fromMs ? ClipFault::EmptyStretch : ClipFault::NoRecording;
        result.error = job.error;
        return result;
    }
    const bool checked = CheckPieces(job);
    result.omissions = job.omissions;
    for (const Piece& p : job.pieces) {
        job.plannedUs += (p.toMs - p.fromMs) * 1000;
        // A recording split around damaged pictures is named once.
        if (result.recordings.empty() || result.recordings.back() != p.entry.entry.name)
            result.recordings.push_back(p.entry.entry.name);
    }
    const bool done = checked && writer.Open(job.error) &&
                      (request.stamp ? ExportStamped(job) : ExportAsRecorded(job)) &&
                      !job.Stopped() && writer.Finish(job.error);
    if (!done) {
        result.cancelled = job.cancelled;
        result.fault = FaultOf(job, writer.Fault());
        result.faultRecording = job.faultRecording;
        result.error = job.error.empty() ? "the clip could not be made" : job.error;
        return result;
    }
    // The track beside it, written whole before either file takes its name.
    std::unique_ptr<kuv::TempFile> gpx;
    bool anyFix = false;
    for (const auto& part : job.track)
        anyFix = anyFix || !part.fixes.empty();
    if (anyFix) {
        const std::string path = GpxPathOf(request.output);
        gpx = std::make_unique<kuv::TempFile>(path);
        if (!gpx->Valid() || !WriteAll(gpx->Fd(), GpxText(job.track, Title(request.output)))) {
            result.fault = errno == ENOSPC ? ClipFault::DiskFull : ClipFault::CannotWrite;
            result.error = std::string("cannot write the GPX file: ") +
                           (errno == ENOSPC ? "the disk is full" : std::strerror(errno));
            return result;
        }
        result.gpxPath = path;
    }
    if (!writer.Commit(job.error)) {
        result.fault = ClipFault::CannotWrite;
        result.error = job.error;
        result.gpxPath.clear();
        return result;
    }
    if (gpx && !gpx->Commit()) {
        ::unlink(request.output.c_str());
        result.fault = ClipFault::CannotWrite;
        result.error = "cannot rename the GPX file beside the clip";
        result.gpxPath.clear();
        return result;
    }
    result.ok = true;
    result.durationMs = job.lengthUs / 1000;
    result.firstMs = job.firstMs;
    if (request.progress)
        request.progress(1.0);
    return result;
}

} // namespace tovra::clip
