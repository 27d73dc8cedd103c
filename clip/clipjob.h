// What the two forms of a clip share: the stretch's pieces, the file being written, the
// progress and the stop, and the helpers that read a recording's packets and cut a stream at
// its key frames. Inside the clip engine only.
//
// Threads: the exporting thread.
#pragma once

#include "clip/clip.h"
#include "clip/clipplan.h"
#include "clip/clipwriter.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct AVCodecParameters;

namespace tovra::clip
{

inline constexpr int64_t kMicros = 1000000;

// What the stretch's first recording has, that the others are measured against.
struct Shape {
    int frontWidth = 0, frontHeight = 0;
    int rearWidth = 0, rearHeight = 0;
    int64_t frameUs = 0; // of the channel a clip as recorded copies
    bool sound = false;
    PacketStream audio; // the first recording's sound stream
};

struct Job {
    Job(const ClipRequest& r, ClipWriter& w) : request(r), writer(w) {}
    const ClipRequest& request;
    std::vector<Piece> pieces;
    Shape shape;
    ClipWriter& writer;
    int64_t plannedUs = 0; // the stretch's length, for the progress
    // Filled by the form as it goes.
    std::string error;
    ClipFault fault = ClipFault::None; // set where the cause is known; else found at the end
    std::string faultRecording;
    std::vector<Omission> omissions;
    bool cancelled = false;
    int64_t firstMs = 0;  // the camera time of the first picture
    int64_t lengthUs = 0; // the clip's length so far
    std::vector<TrackPart> track;

    bool Stopped();
    // Ends the export with a known cause; answers false.
    bool Fail(ClipFault why, const std::string& recording, std::string text);
    // Reports the share done; never goes back (packets come in decode order).
    void Progress(int64_t doneUs);
    // The look at the recordings comes first and takes this share of the progress: as
    // recorded it reads about as much as the copy, stamped it is little beside the encoding.
    double checkShare = 0;
    void CheckProgress(double checkedShare);
    double shown = -1;
};

// One recording of the stretch opened through the card seam: its streams, packets and GPS
// sentences, and why it did not open.
class PieceReader
{
public:
    // Opens the piece's recording on the request's card; false with the reason.
    bool Open(const Job& job, const Piece& piece, std::string& error);
    // Opens a recording of a card's list outside a clip (the card tool's detector).
    bool Open(const CardSeam& card, const ListedRecording& recording, std::string& error);
    const std::string& Name() const { return m_name; }
    OpenedRecording::Fault Fault() const { return m_opened.fault; }
    const std::vector<PacketStream>& Streams() const { return m_opened.packets->Streams(); }
    const std::vector<PacketEntry>& Packets() const { return m_opened.packets->Packets(); }
    const std::vector<base::GpsSentence>& Gps() const { return m_opened.gps; }
    // Packet index's bytes into out, checked; false when damaged or the card went away.
    bool ReadPacket(size_t index, uint8_t* out) const
    {
        return m_opened.packets->ReadPacket(index, out);
    }

private:
    std::string m_name;
    OpenedRecording m_opened;
};

// Reads every recording of the stretch once before anything is written and keeps what can
// be read: a recording that does not open or lacks the one camera the clip shows is left
// out, one of a single camera in a clip of both is marked to have the other drawn black, and
// around each damaged picture of a shown camera the piece is split, the stretch from the key
// frame before it to the key frame after it left out. Each is listed in job.omissions. Fills
// job.shape; false (with the fault) when the recordings cannot be joined or none is left.
bool CheckPieces(Job& job);

// The streams of a recording: the video stream of a channel (0 front, 1 rear) or the
// sound; -1 when there is none.
int VideoStream(const PieceReader& reader, int channel);
int SoundStream(const PieceReader& reader);

// The packets of one stream between its key frame at or before fromPts and its first key
// frame at or after toPts (exclusive; the stream's end when there is none), as indices into
// the recording's packet list, in decode order.
struct KeyCut {
    std::vector<size_t> packets;
    int64_t startPts = 0; // the first key frame's time
    int64_t endPts = 0;   // where the last shown picture ends
};
KeyCut CutAtKeys(const PieceReader& reader, int stream, int64_t fromPts, int64_t toPts);

// The shortest time between two pictures of a video stream (a frame's length).
int64_t FrameUs(const PieceReader& reader, int stream);

// Packet index's bytes, checked; false (with the reason) when damaged.
bool ReadPacket(const PieceReader& reader, size_t index, std::vector<uint8_t>& out,
                std::string& error);

// Milliseconds or microseconds in a stream's clock and back.
int64_t ToStream(const PacketStream& s, int64_t us);
int64_t FromStream(const PacketStream& s, int64_t ticks);

// The codec parameters of a stored stream (set-up bytes included).
void FillParameters(const PacketStream& s, AVCodecParameters* par);

// The file's metadata for a clip whose first picture is atUs into the piece's recording:
// the creation time and, when a fix is known there or later in the recording, the position.
// Called once job.firstMs holds the camera time of that first picture.
std::map<std::string, std::string> StartMetadata(const Job& job, const PieceReader& reader,
                                                 int64_t atUs);

bool ExportAsRecorded(Job& job);
bool ExportStamped(Job& job);

} // namespace tovra::clip
