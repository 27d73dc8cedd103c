/*
 * Paints pictures whose targets stand at places that can be computed, and measures how much fine
 * detail an area holds. The constructor makes one background; Read copies it and draws each
 * visible target where TrueBox puts it. Tests call TrueBox for the same index, so the expected
 * place and the painted one come from the same formula. Nothing carries over from one Read to the
 * next, so pictures can be read in any order.
 */
#include "scene.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace tovra::privacy::test
{

namespace
{

void DrawPlate(cv::Mat& picture, const cv::Rect& r)
{
    cv::rectangle(picture, r, cv::Scalar(245, 245, 245), cv::FILLED);
    cv::rectangle(picture, r, cv::Scalar(20, 20, 20), std::max(1, r.height / 14));
    // The letters grow with the plate's height and are then shrunk if they take more than 90 % of
    // its width. A plate of 200 by 52 starts at scale 1.3 and leaves 180 pixels for the text.
    const double scale = r.height / 40.0;
    const int thick = std::max(1, int(r.height / 14));
    int base = 0;
    const cv::Size text =
        cv::getTextSize("12 AB 3456", cv::FONT_HERSHEY_SIMPLEX, scale, thick, &base);
    const double fit = std::min(1.0, (r.width * 0.9) / text.width);
    // Measured again at the final scale, because centring needs the real size. putText takes the
    // left end of the baseline, hence half the sum of the two heights below.
    const cv::Size fitted =
        cv::getTextSize("12 AB 3456", cv::FONT_HERSHEY_SIMPLEX, scale * fit, thick, &base);
    cv::putText(picture, "12 AB 3456",
                cv::Point(r.x + (r.width - fitted.width) / 2, r.y + (r.height + fitted.height) / 2),
                cv::FONT_HERSHEY_SIMPLEX, scale * fit, cv::Scalar(15, 15, 15), thick, cv::LINE_AA);
}

void DrawHead(cv::Mat& picture, const cv::Rect& r)
{
    const cv::Point c(r.x + r.width / 2, r.y + r.height / 2);
    const auto at = [&](double fx, double fy) {
        return cv::Point(r.x + int(r.width * fx), r.y + int(r.height * fy));
    };
    // At least one pixel each way, so the features of a very small head do not shrink to nothing.
    const auto len = [&](double fx, double fy) {
        return cv::Size(std::max(1, int(r.width * fx)), std::max(1, int(r.height * fy)));
    };
    cv::ellipse(picture, c, len(0.5, 0.5), 0, 0, 360, cv::Scalar(120, 160, 215), cv::FILLED,
                cv::LINE_AA);
    // With y pointing down, the angles 180 to 360 are the upper half of the ellipse; the mouth
    // uses 0 to 180 for the lower half. The skin is painted first, as it would cover both.
    cv::ellipse(picture, at(0.5, 0.22), len(0.48, 0.22), 0, 180, 360, cv::Scalar(30, 35, 50),
                cv::FILLED, cv::LINE_AA);
    for (const double fx : {0.32, 0.68}) {
        cv::ellipse(picture, at(fx, 0.45), len(0.1, 0.05), 0, 0, 360, cv::Scalar(250, 250, 250),
                    cv::FILLED, cv::LINE_AA);
        cv::circle(picture, at(fx, 0.45), std::max(1, r.width / 25), cv::Scalar(40, 30, 20),
                   cv::FILLED, cv::LINE_AA);
    }
    cv::line(picture, at(0.5, 0.5), at(0.46, 0.66), cv::Scalar(70, 100, 150),
             std::max(1, r.width / 40), cv::LINE_AA);
    cv::ellipse(picture, at(0.5, 0.76), len(0.16, 0.05), 0, 0, 180, cv::Scalar(60, 60, 150),
                std::max(1, r.width / 30), cv::LINE_AA);
}

} // namespace

// The photograph is kept as a cv::Mat copy, which shares its pixels with the caller's, so they
// must not be changed while the scene is in use.
Scene::Scene(cv::Size size, int count, std::vector<Target> targets, const cv::Mat& photo)
    : m_size(size), m_count(count), m_targets(std::move(targets)), m_photo(photo)
{
    // Asphalt-like noise with a few lane marks and blocks, the same on every picture.
    cv::Mat noise(size, CV_8UC3);
    // The fixed seed gives the same background in every run, so measured detail and detections can
    // be compared between runs.
    cv::RNG rng(34);
    rng.fill(noise, cv::RNG::NORMAL, cv::Scalar(110, 105, 100), cv::Scalar(28, 28, 28));
    cv::GaussianBlur(noise, m_background, cv::Size(0, 0), 2.0);
    for (int i = 0; i < 24; ++i) {
        const cv::Point a(rng.uniform(0, size.width), rng.uniform(0, size.height));
        const cv::Point b(a.x + rng.uniform(-300, 300), a.y + rng.uniform(-200, 200));
        cv::line(m_background, a, b, cv::Scalar(rng.uniform(0, 255), rng.uniform(0, 255), 200),
                 rng.uniform(2, 9));
    }
}

cv::Rect Scene::TrueBox(size_t target, int index) const
{
    const Target& t = m_targets[target];
    // Divides by count - 1 so that the last picture lands exactly on to; a single picture stays at
    // from. In the 60 picture test the photograph at index 30 has f = 30 / 59, which gives x 200 +
    // 559.3 = 759 and, with a bend of almost the full 60 added to y, y 401.
    const double f = m_count > 1 ? double(index) / (m_count - 1) : 0.0;
    const auto mix = [f](int a, int b) { return a + (b - a) * f; };
    const double bend = t.arc * std::sin(f * M_PI);
    return cv::Rect(int(std::lround(mix(t.from.x, t.to.x))),
                    int(std::lround(mix(t.from.y, t.to.y) + bend)),
                    int(std::lround(mix(t.from.width, t.to.width))),
                    int(std::lround(mix(t.from.height, t.to.height))));
}

bool Scene::Read(int index, cv::Mat& picture)
{
    // Past either end the caller's picture is left as it was.
    if (index < 0 || index >= m_count)
        return false;
    // A copy, so that drawing the targets never marks the shared background.
    m_background.copyTo(picture);
    for (size_t i = 0; i < m_targets.size(); ++i) {
        const Target& t = m_targets[i];
        // The range is half open: hidden at vanishAt, visible again at returnAt, and gone for good
        // when returnAt is negative.
        if (t.vanishAt >= 0 && index >= t.vanishAt && (t.returnAt < 0 || index < t.returnAt))
            continue;
        const cv::Rect r = TrueBox(i, index);
        if (t.look == Look::Plate) {
            DrawPlate(picture, r);
        } else if (t.look == Look::Head) {
            DrawHead(picture, r);
        } else if (!m_photo.empty()) {
            // The drawing functions clip by themselves, but a region of a cv::Mat must lie within
            // it, so the photograph is cut first. At x -10, inside starts at 0 and the copy starts
            // 10 pixels into the scaled photograph.
            const cv::Rect inside = r & cv::Rect(cv::Point(0, 0), m_size);
            cv::Mat scaled;
            cv::resize(m_photo, scaled, r.size(), 0, 0, cv::INTER_AREA);
            scaled(cv::Rect(inside.tl() - r.tl(), inside.size())).copyTo(picture(inside));
        }
    }
    return true;
}

cv::Mat LoadPhotoFace()
{
    const cv::Mat photo = cv::imread("/usr/share/doc/opencv-doc/examples/data/messi5.jpg");
    if (photo.empty())
        return photo;
    // The fractions in kFaceInPhoto are measured on this 88 by 88 cut-out, so the two must be
    // changed together. The clone lets the full photograph be freed.
    return photo(cv::Rect(202, 62, 88, 88)).clone();
}

double DetailEnergy(const cv::Mat& picture, const cv::Rect& box)
{
    cv::Mat grey;
    cv::cvtColor(picture(box), grey, cv::COLOR_BGR2GRAY);
    cv::Mat lap;
    // Float output keeps the negative values, which 8 bits would cut to 0. The filter sees only
    // the grey copy of the box, so its values at the rim rest on made-up neighbours; those are
    // left out below.
    cv::Laplacian(grey, lap, CV_32F);
    // The box must be more than 4 pixels wide and high to leave anything to sum; 200 by 52 leaves
    // 196 by 48.
    const cv::Rect inner(2, 2, box.width - 4, box.height - 4);
    return cv::sum(lap(inner).mul(lap(inner)))[0];
}

} // namespace tovra::privacy::test
