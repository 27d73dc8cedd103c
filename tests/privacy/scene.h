// Generated footage for the privacy tests: a textured road-like background with targets (a
// number plate, a face-sized head, a photograph) that move on known paths, so that every
// picture's true box is known.
#pragma once

#include "privacy/picturesequence.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace tovra::privacy::test
{

enum class Look {
    Plate,
    Head,
    Photo,
};

struct Target {
    Look look = Look::Plate;
    // The box on the first and on the last picture; in between it moves on a straight line,
    // bent sideways by arc pixels at the middle.
    cv::Rect from;
    cv::Rect to;
    int arc = 0;
    // The pictures on which it is hidden: from vanishAt (-1: never) up to, not including,
    // returnAt (-1: for good).
    int vanishAt = -1;
    int returnAt = -1;
};

class Scene : public PictureSequence
{
public:
    Scene(cv::Size size, int count, std::vector<Target> targets, const cv::Mat& photo = {});
    int Count() const override { return m_count; }
    bool Read(int index, cv::Mat& picture) override;
    int64_t TimeMs(int index) const override { return index * 1000 / 30; }

    cv::Rect TrueBox(size_t target, int index) const;
    const Target& TargetAt(size_t target) const { return m_targets[target]; }

private:
    cv::Size m_size;
    int m_count;
    std::vector<Target> m_targets;
    cv::Mat m_photo;
    cv::Mat m_background;
};

// A head cut from opencv-doc's messi5.jpg (empty when the package is missing); its face
// is kFaceInPhoto of it.
inline const cv::Rect2d kFaceInPhoto(25.0 / 88, 32.0 / 88, 38.0 / 88, 38.0 / 88);
cv::Mat LoadPhotoFace();

// High-frequency energy: the sum of the squared Laplacian of the grey picture inside box,
// leaving out a border of 2 pixels.
double DetailEnergy(const cv::Mat& picture, const cv::Rect& box);

} // namespace tovra::privacy::test
