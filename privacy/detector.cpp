/*
 * Finds faces and plates in a picture with OpenCV's Haar cascades. Load has to come first, since
 * Detect gives nothing while the frontal cascade is empty. Detect prepares one grey picture,
 * reduced if it is too wide, and passes it to Search once per cascade; the hits gather in one list
 * in the full picture's coordinates, and Merge then joins those that overlap.
 */
#include "privacy/detector.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace tovra::privacy
{

namespace
{

// Proposals of one kind that overlap this much are one target.
constexpr double kMergeOverlap = 0.25;
// The step between the sizes searched: a coarser step misses the smaller faces.
constexpr double kScaleStep = 1.1;

void Search(cv::CascadeClassifier& cascade, const cv::Mat& grey, double back, TargetKind kind,
            bool mirrored, int neighbours, std::vector<Proposal>& out)
{
    std::vector<cv::Rect> found;
    cascade.detectMultiScale(grey, found, kScaleStep, neighbours, 0, cv::Size());
    for (cv::Rect r : found) {
        // The flip is undone before scaling, while r and grey.cols share the reduced scale. In a
        // picture 640 wide, a hit at x 100 with width 50 belongs at 490.
        if (mirrored)
            r.x = grey.cols - r.x - r.width;
        out.push_back({cv::Rect(int(r.x * back), int(r.y * back), int(r.width * back + 0.5),
                                int(r.height * back + 0.5)),
                       kind});
    }
}

void Merge(std::vector<Proposal>& proposals)
{
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < proposals.size() && !merged; ++i) {
            for (size_t j = i + 1; j < proposals.size(); ++j) {
                const cv::Rect a = proposals[i].rect;
                const cv::Rect b = proposals[j].rect;
                // Measured against the smaller box, so a small hit inside a large one scores 1
                // however much their sizes differ.
                const double overlap =
                    double((a & b).area()) / std::max(1, std::min(a.area(), b.area()));
                if (proposals[i].kind == proposals[j].kind && overlap >= kMergeOverlap) {
                    proposals[i].rect = a | b;
                    proposals.erase(proposals.begin() + long(j));
                    // The search starts over because the joined box may now reach boxes already
                    // passed. Each join removes one proposal, so the loop ends.
                    merged = true;
                    break;
                }
            }
        }
    }
}

} // namespace

bool Detector::Load(const std::string& folder)
{
    // Loading again replaces the plate cascades instead of adding to them.
    m_plates.clear();
    if (!m_frontal.load(folder + "/haarcascade_frontalface_alt2.xml") ||
        !m_profile.load(folder + "/haarcascade_profileface.xml"))
        return false;
    for (const char* name :
         {"haarcascade_russian_plate_number.xml", "haarcascade_licence_plate_rus_16stages.xml"}) {
        cv::CascadeClassifier plate;
        if (plate.load(folder + "/" + name))
            m_plates.push_back(std::move(plate));
    }
    // Both face cascades are required, but one plate cascade is enough.
    return !m_plates.empty();
}

std::vector<Proposal> Detector::Detect(const cv::Mat& picture)
{
    std::vector<Proposal> out;
    if (picture.empty() || m_frontal.empty())
        return out;
    cv::Mat grey;
    if (picture.channels() == 3)
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    else if (picture.channels() == 4)
        cv::cvtColor(picture, grey, cv::COLOR_BGRA2GRAY);
    else
        grey = picture;
    double back = 1.0;
    if (m_searchWidth > 0 && grey.cols > m_searchWidth) {
        const double s = double(m_searchWidth) / grey.cols;
        cv::resize(grey, grey, cv::Size(), s, s, cv::INTER_AREA);
        // Takes hits back to full size: a picture 1920 wide searched at 960 gives s 0.5 and back
        // 2.
        back = 1.0 / s;
    }
    cv::equalizeHist(grey, grey);
    cv::Mat mirrored;
    cv::flip(grey, mirrored, 1);
    Search(m_frontal, grey, back, TargetKind::Face, false, 3, out);
    // The profile cascade knows faces turned one way; the mirrored picture gives the other.
    Search(m_profile, grey, back, TargetKind::Face, false, 3, out);
    Search(m_profile, mirrored, back, TargetKind::Face, true, 3, out);
    for (cv::CascadeClassifier& plate : m_plates)
        Search(plate, grey, back, TargetKind::Plate, false, 3, out);
    // One face can be hit by the frontal and both profile searches, so joining waits until all
    // have run.
    Merge(out);
    return out;
}

} // namespace tovra::privacy
