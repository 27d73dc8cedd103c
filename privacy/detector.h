// Faces (frontal and both profiles) and number plates found with the Haar cascades of
// Debian's opencv-data. A detector proposes; the user decides. One detector is used by one
// thread at a time (OpenCV's cascades keep state while they search).
#pragma once

#include "privacy/boxtrack.h"

#include <opencv2/objdetect.hpp>

#include <string>
#include <vector>

namespace tovra::privacy
{

inline constexpr char kCascadeFolder[] = "/usr/share/opencv4/haarcascades";

struct Proposal {
    cv::Rect rect;
    TargetKind kind = TargetKind::Face;
};

class Detector
{
public:
    // Loads the cascades from folder; false when a face or a plate cascade is missing or
    // broken (the find command is then not offered).
    bool Load(const std::string& folder = kCascadeFolder);

    // The proposals on an 8-bit BGR or grey picture, in the picture's coordinates, tight
    // as the cascades give them (the caller adds its margin). Overlapping proposals of one
    // kind are merged into the box that covers them.
    std::vector<Proposal> Detect(const cv::Mat& picture);

    // The picture is searched on a copy at most this wide (speed); faces and plates
    // smaller than the cascades' window on that copy are not found.
    void SetSearchWidth(int width) { m_searchWidth = width; }

private:
    cv::CascadeClassifier m_frontal;
    cv::CascadeClassifier m_profile;
    std::vector<cv::CascadeClassifier> m_plates;
    int m_searchWidth = 960;
};

} // namespace tovra::privacy
