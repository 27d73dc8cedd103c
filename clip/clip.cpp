#include "clip/clip.h"

#include "clip/clipjob.h"

#include "base/newfile.h"
#include "base/stalesweep.h"
#include "base/targetcheck.h"

#include <cstdlib>
#include <memory>
#include <vector>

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

std::string Title(const std::string& path)
{
    // "/a/trip.day.mp4" gives "trip.day"; a name whose only dot is its first character, such as
    // ".mp4", is kept whole.
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

std::string GpxPathOf(const std::string& mp4Path)
{
    // A dot counts as the extension's when it lies in the file name and is not its first
    // character: "/x/a.mp4" becomes "/x/a.gpx", but "/a.b/clip" becomes "/a.b/clip.gpx" and
    // "/x/.mp4" becomes "/x/.mp4.gpx".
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
    // The track takes the clip's name with ".gpx": a clip named so would be replaced by its
    // track, or removed as a former clip's track.
    if (GpxPathOf(request.output) == request.output) {
        result.error = request.output + " is the name the clip's GPS track takes: save the clip "
                                        "under another extension, such as .mp4";
        return result;
    }
    if (!request.stamp &&
        (request.channels == Channels::Side || request.channels == Channels::Pip)) {
        result.fault = ClipFault::BothCamerasNeedStamp;
        result.error = "both cameras side by side or one in the other's corner need the stamped "
                       "form: a clip as recorded copies the pictures of one camera";
        return result;
    }
    if (!request.stamp && request.blur) {
        result.fault = ClipFault::BlurNeedsStamp;
        result.error = "a blur needs the stamped form: a clip as recorded copies the pictures "
                       "untouched";
        return result;
    }
    // A clip cut off by a kill on a file system without unnamed files left its part here.
    base::SweepStaleTemporaries(base::FolderOf(request.output));
    ClipWriter writer(request.output);
    Job job(request, writer);
    job.pieces = PlanPieces(
        *request.card, request.fromMs, request.toMs, job.error,
        [&](const ListedRecording& e) { return request.card->Open(e).packets != nullptr; });
    if (job.pieces.empty()) {
        result.fault =
            request.toMs <= request.fromMs ? ClipFault::EmptyStretch : ClipFault::NoRecording;
        result.error = job.error;
        return result;
    }
    const bool checked = CheckPieces(job);
    result.omissions = job.omissions;
    // Every recording's boxes before the first picture: one that cannot be had fails the clip
    // before anything is encoded.
    for (size_t i = 0; checked && request.blur && i < job.pieces.size(); ++i) {
        const std::string& name = job.pieces[i].recording.name;
        if (!request.blur->Begin(name, result.error)) {
            result.fault = ClipFault::BlurUnreadable;
            result.faultRecording = name;
            return result;
        }
    }
    for (const Piece& p : job.pieces) {
        job.plannedUs += (p.toMs - p.fromMs) * 1000;
        // A recording split around damaged pictures is named once.
        if (result.recordings.empty() || result.recordings.back() != p.recording.name)
            result.recordings.push_back(p.recording.name);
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
    // The track beside it, written whole before either file takes its name; the two
    // replace what lies under their names together or not at all.
    const std::string gpxPath = GpxPathOf(request.output);
    std::unique_ptr<base::NewFile> gpx;
    bool anyFix = false;
    for (const auto& part : job.track)
        anyFix = anyFix || !part.fixes.empty();
    if (anyFix) {
        gpx = std::make_unique<base::NewFile>(gpxPath);
        const std::string text = GpxText(job.track, Title(request.output));
        if (!gpx->Valid() || !gpx->Write(text.data(), text.size())) {
            result.fault = errno == ENOSPC ? ClipFault::DiskFull : ClipFault::CannotWrite;
            result.error = "cannot write the GPX file: " + gpx->Error();
            return result;
        }
    }
    std::vector<base::NewFile*> files{&writer.File()};
    if (gpx)
        files.push_back(gpx.get());
    if (!base::CommitTogether(files, result.error)) {
        result.fault = errno == ENOSPC ? ClipFault::DiskFull : ClipFault::CannotWrite;
        result.gpxPath.clear();
        return result;
    }
    if (gpx) {
        result.gpxPath = gpxPath;
    } else if (base::RemoveOwnFile(gpxPath, &result.gpxNote)) {
        // A former clip's track beside this one would pass for its own.
        result.removedGpx = gpxPath;
    }
    result.ok = true;
    result.durationMs = job.lengthUs / 1000;
    result.firstMs = job.firstMs;
    if (request.progress)
        request.progress(1.0);
    return result;
}

} // namespace tovra::clip
