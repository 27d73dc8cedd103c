#include "clip/clip.h"

#include "clip/clipjob.h"

#include "base/newfile.h"
#include "base/stalesweep.h"
#include "base/targetcheck.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace tovra::clip
{
namespace
{

std::string Name(const Piece& p)
{
    return p.entry.entry.name;
}

// Reads every recording of the stretch once before anything is written: each must open,
// hold the channels asked for, and (as recorded) have the first one's picture size and sound.
bool Check(Job& job)
{
    const ClipRequest& r = job.request;
    const bool front = r.channels != Channels::Rear;
    const bool rear = r.channels != Channels::Front;
    for (size_t n = 0; n < job.pieces.size(); ++n) {
        if (job.Stopped())
            return false;
        const Piece& piece = job.pieces[n];
        kuv::RecordingReader reader;
        if (!OpenPiece(job, piece, reader, job.error))
            return false;
        const int fs = VideoStream(reader, 0), rs = VideoStream(reader, 1);
        const int as = SoundStream(reader);
        if ((front && fs < 0) || (rear && rs < 0)) {
            job.error = "the recording " + Name(piece) + " has no picture of the " +
                        (front && fs < 0 ? "front" : "rear") + " camera";
            return false;
        }
        const auto& streams = reader.Streams();
        const kuv::StreamInfo* f = fs >= 0 ? &streams[size_t(fs)] : nullptr;
        const kuv::StreamInfo* b = rs >= 0 ? &streams[size_t(rs)] : nullptr;
        const kuv::StreamInfo* a = as >= 0 ? &streams[size_t(as)] : nullptr;
        Shape& s = job.shape;
        if (n == 0) {
            if (f) {
                s.frontWidth = f->width;
                s.frontHeight = f->height;
            }
            if (b) {
                s.rearWidth = b->width;
                s.rearHeight = b->height;
            }
            s.frameUs = FrameUs(reader, r.channels == Channels::Rear ? rs : fs);
            s.sound = a != nullptr && a->sampleRate > 0 && a->audioChannels > 0;
            if (s.sound)
                s.audio = *a;
            continue;
        }
        if (r.stamp)
            continue; // other sizes are scaled, other sound resampled
        const kuv::StreamInfo* v = r.channels == Channels::Rear ? b : f;
        const int w = r.channels == Channels::Rear ? s.rearWidth : s.frontWidth;
        const int h = r.channels == Channels::Rear ? s.rearHeight : s.frontHeight;
        if (v->width != w || v->height != h) {
            job.error = "the recording " + Name(piece) + " has pictures of " +
                        std::to_string(v->width) + "x" + std::to_string(v->height) + ", not " +
                        std::to_string(w) + "x" + std::to_string(h) +
                        " as the first one: a clip as recorded cannot join them (the stamped "
                        "form scales them)";
            return false;
        }
        const int64_t frameUs = FrameUs(reader, r.channels == Channels::Rear ? rs : fs);
        if (std::abs(frameUs - s.frameUs) * 100 > s.frameUs) {
            const auto rate = [](int64_t us) { return FixedText(1e6 / double(us), 2); };
            job.error = "the recording " + Name(piece) + " has " + rate(frameUs) +
                        " pictures a second, not " + rate(s.frameUs) +
                        " as the first one: a clip as recorded cannot join them (the stamped "
                        "form can)";
            return false;
        }
        if (r.sound && s.sound && a &&
            (a->codec != s.audio.codec || a->sampleRate != s.audio.sampleRate ||
             a->audioChannels != s.audio.audioChannels || a->extradata != s.audio.extradata)) {
            job.error = "the recording " + Name(piece) +
                        " has sound of another kind than the first one: a clip as recorded "
                        "cannot join them (leave the sound out, or use the stamped form)";
            return false;
        }
    }
    return true;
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
        result.error = "no card is open";
        return result;
    }
    if (request.output.empty()) {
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
        result.error = "both cameras side by side or one in the other's corner need the stamped "
                       "form: a clip as recorded copies the pictures of one camera";
        return result;
    }
    // A clip cut off by a kill on a file system without unnamed files left its part here.
    base::SweepStaleTemporaries(base::FolderOf(request.output));
    ClipWriter writer(request.output);
    Job job(request, writer);
    job.pieces = PlanPieces(*request.card, request.fromMs, request.toMs, job.error);
    if (job.pieces.empty()) {
        result.error = job.error;
        return result;
    }
    for (const Piece& p : job.pieces) {
        job.plannedUs += (p.toMs - p.fromMs) * 1000;
        result.recordings.push_back(p.entry.entry.name);
    }
    const bool done = Check(job) && writer.Open(job.error) &&
                      (request.stamp ? ExportStamped(job) : ExportAsRecorded(job)) &&
                      !job.Stopped() && writer.Finish(job.error);
    if (!done) {
        result.cancelled = job.cancelled;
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
            result.error = "cannot write the GPX file: " + gpx->Error();
            return result;
        }
    }
    std::vector<base::NewFile*> files{&writer.File()};
    if (gpx)
        files.push_back(gpx.get());
    if (!base::CommitTogether(files, result.error))
        return result;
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
