// The card tool's blur of a clip: the box files the viewer keeps, given on the command line,
// and the boxes the detector finds in the stretch without review (--blur-auto).
//
// Threads: the card tool's main thread; cancel may be set from a signal handler.
#pragma once

#include "clip/clip.h"
#include "media/cardseam.h"
#include "privacy/boxtrack.h"
#include "privacy/picturesequence.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace tovra::kuvcard
{

// The box sets of the request's clip: each file's set (a recording named by two files takes
// the tracks of both), and with automatic the tracks the detector finds on the cameras the
// clip shows, over each recording's share of the stretch. Empty on success, else why not
// (a refused file, a missing cascade, a stop).
std::string BlurSets(const clip::ClipRequest& request, const std::vector<std::string>& files,
                     bool automatic, std::vector<privacy::BoxSet>& sets);

// The pictures of one camera of a recording between two times (ms into it), decoded as they
// are asked for. A picture's index in the sequence plus first() is its index in the recording.
// Near pictures are kept, so the tracker's few steps back cost nothing; a picture further
// back decodes the sequence again from its start.
class RecordingPictures : public privacy::PictureSequence
{
public:
    ~RecordingPictures() override;
    // Null (with the reason) when the recording or its camera cannot be read.
    static std::unique_ptr<RecordingPictures> Open(const CardSeam& card,
                                                   const ListedRecording& recording, int camera,
                                                   int64_t fromMs, int64_t toMs,
                                                   std::string& error);

    int Count() const override;
    bool Read(int index, cv::Mat& picture) override;
    int64_t TimeMs(int index) const override;
    int first() const { return m_first; }

private:
    RecordingPictures();
    struct State;
    std::unique_ptr<State> m_state;
    int m_first = 0;
};

} // namespace tovra::kuvcard
