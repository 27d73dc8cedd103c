// The pictures of one channel of a recording served packet by packet (a card recording),
// decoded with FFmpeg for the blur's tracker and detector. The tracker reads backwards as
// well as forwards, so pictures are decoded a group at a time (from one key picture to the
// next) and the last groups decoded are kept.
//
// Threads: Open and the reads run on the one worker that owns the object; PictureTimes on
// any thread. The packets are shared with the player, which reads them at the same time.
#pragma once

#include "media/recordingpackets.h"
#include "privacy/picturesequence.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct AVCodecContext;
struct SwsContext;

namespace tovra
{

// The times (ms from the first picture) of channel's pictures in the order they are shown;
// empty when the recording has no such channel.
std::vector<int64_t> PictureTimes(const RecordingPackets& packets, int channel);

// The index of the picture on screen at ms: the last one shown at or before it (0 before the
// first); -1 when there are none.
int PictureAtTime(const std::vector<int64_t>& times, int64_t ms);

class RecordingPictures final : public privacy::PictureSequence
{
public:
    // Null when the recording has no H.264 stream of channel (0 front, 1 rear) or FFmpeg
    // has no decoder for it.
    static std::unique_ptr<RecordingPictures> Open(std::shared_ptr<const RecordingPackets> packets,
                                                   int channel);
    ~RecordingPictures() override;
    RecordingPictures(const RecordingPictures&) = delete;
    RecordingPictures& operator=(const RecordingPictures&) = delete;

    int Count() const override { return int(m_pictures.size()); }
    bool Read(int index, cv::Mat& picture) override;
    int64_t TimeMs(int index) const override;

private:
    RecordingPictures() = default;
    // Decodes group g into the kept groups; false when none of it could be decoded.
    bool DecodeGroup(int group);
    bool Send(size_t entry, bool first);
    void Receive(std::vector<cv::Mat>& pictures);

    struct Picture {
        size_t entry = 0; // index into m_entries
        int64_t pts = 0;
        int group = 0;
    };
    struct Group {
        int index = -1;
        std::vector<cv::Mat> pictures; // by picture index - first
        int first = 0;
    };

    std::shared_ptr<const RecordingPackets> m_packets;
    PacketStream m_stream;
    std::vector<size_t> m_entries;     // the channel's packets, decode order
    std::vector<size_t> m_groupStarts; // index into m_entries where each group begins
    std::vector<Picture> m_pictures;   // shown order
    std::deque<Group> m_kept;
    AVCodecContext* m_decoder = nullptr;
    SwsContext* m_scaler = nullptr;
    std::vector<uint8_t> m_bytes;
};

} // namespace tovra
