#include "clip/clip.h"

#include "clip/clipjob.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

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
        result.error = "no card is open";
        return result;
    }
    if (request.output.empty()) {
        result.error = "no file to save the clip in";
        return result;
    }
    if (!request.stamp &&
        (request.channels == Channels::Side || request.channels == Channels::Pip)) {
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
    // The track beside it, written whole before either file takes its name.
    std::unique_ptr<kuv::TempFile> gpx;
    bool anyFix = false;
    for (const auto& part : job.track)
        anyFix = anyFix || !part.fixes.empty();
    if (anyFix) {
        const std::string path = GpxPathOf(request.output);
        gpx = std::make_unique<kuv::TempFile>(path);
        if (!gpx->Valid() || !WriteAll(gpx->Fd(), GpxText(job.track, Title(request.output)))) {
            result.error = std::string("cannot write the GPX file: ") +
                           (errno == ENOSPC ? "the disk is full" : std::strerror(errno));
            return result;
        }
        result.gpxPath = path;
    }
    if (!writer.Commit(job.error)) {
        result.error = job.error;
        result.gpxPath.clear();
        return result;
    }
    if (gpx && !gpx->Commit()) {
        ::unlink(request.output.c_str());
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
