// The blur: the detail of every box is gone (its high-frequency energy at most a tenth of
// the original's, and what a sharpening brings back does not resemble the original), the
// picture outside the boxes is untouched, and the stamp drawn afterwards stays sharp.
#include "scene.h"

#include "privacy/blur.h"
#include "privacy/boxtrack.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <iostream>

using namespace tovra::privacy;
using namespace tovra::privacy::test;

namespace
{

const cv::Size k1080(1920, 1080);

// The correlation of two pictures' Laplacians inside box: how much of one's detail the
// other still shows.
double DetailLikeness(const cv::Mat& a, const cv::Mat& b, const cv::Rect& box)
{
    cv::Mat ga;
    cv::Mat gb;
    cv::cvtColor(a(box), ga, cv::COLOR_BGR2GRAY);
    cv::cvtColor(b(box), gb, cv::COLOR_BGR2GRAY);
    cv::Mat la;
    cv::Mat lb;
    cv::Laplacian(ga, la, CV_32F);
    cv::Laplacian(gb, lb, CV_32F);
    const double ab = la.dot(lb);
    const double aa = la.dot(la);
    const double bb = lb.dot(lb);
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

} // namespace

TEST(Blur, TakesTheDetailOutOfEveryBox)
{
    struct Case {
        const char* name;
        Look look;
        cv::Rect box;
    };
    const Case cases[] = {
        {"small plate", Look::Plate, {300, 600, 90, 24}},
        {"plate", Look::Plate, {800, 600, 200, 52}},
        {"close plate", Look::Plate, {400, 300, 520, 135}},
        {"small head", Look::Head, {1200, 200, 40, 48}},
        {"head", Look::Head, {1000, 400, 120, 140}},
        {"close head", Look::Head, {100, 100, 400, 470}},
        {"plate at the edge", Look::Plate, {1780, 1040, 140, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(k1080, 1, {{c.look, c.box, c.box, 0}});
        cv::Mat original;
        ASSERT_TRUE(scene.Read(0, original));
        cv::Mat blurred = original.clone();
        // The box as it is blurred: with the margin that BoxesAt gives.
        BoxSet set;
        BoxTrack t;
        t.SetKey(0, c.box, 0);
        set.Add(t);
        const auto boxes = BoxesAt(set, Channel::Front, 0, k1080);
        ASSERT_EQ(boxes.size(), 1u);
        ApplyBlur(blurred, boxes);

        const double before = DetailEnergy(original, c.box);
        const double after = DetailEnergy(blurred, c.box);
        std::cout << c.name << ": detail left " << 100.0 * after / before << " %\n";
        EXPECT_LE(after, 0.10 * before);

        // A strong sharpening does not bring the plate's characters or the face back.
        cv::Mat soft;
        cv::GaussianBlur(blurred, soft, cv::Size(0, 0), 3.0);
        cv::Mat sharpened;
        cv::addWeighted(blurred, 4.0, soft, -3.0, 0, sharpened);
        EXPECT_LT(DetailLikeness(original, sharpened, c.box), 0.25);

        // Outside the boxes not a pixel changed.
        cv::Mat outside = cv::Mat::ones(k1080, CV_8U) * 255;
        outside(boxes[0]).setTo(0);
        cv::Mat diff;
        cv::absdiff(original, blurred, diff);
        cv::cvtColor(diff, diff, cv::COLOR_BGR2GRAY);
        EXPECT_EQ(cv::countNonZero(diff & outside), 0);
    }
}

TEST(Blur, StampIsDrawnOnTopAndStaysSharp)
{
    const cv::Rect box(700, 900, 500, 120);
    Scene scene(k1080, 1, {{Look::Plate, box, box, 0}});
    cv::Mat picture;
    ASSERT_TRUE(scene.Read(0, picture));
    // The stamp line crosses the blurred box.
    const auto stamp = [](cv::Mat& p) {
        cv::rectangle(p, cv::Rect(600, 940, 900, 50), cv::Scalar(0, 0, 0), cv::FILLED);
        cv::putText(p, "2017-01-01 12:00:00  45 km/h", cv::Point(610, 980),
                    cv::FONT_HERSHEY_SIMPLEX, 1.2, cv::Scalar(255, 255, 255), 2);
    };
    cv::Mat expected = picture.clone();
    stamp(expected);
    ApplyBlur(picture, {box}, stamp);
    const cv::Rect band(600, 940, 900, 50);
    cv::Mat diff;
    cv::absdiff(picture(band), expected(band), diff);
    EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
    // Around the stamp, the box is blurred.
    const cv::Rect above(box.x, box.y, box.width, 40);
    EXPECT_LE(DetailEnergy(picture, above), 0.10 * DetailEnergy(expected, above));
}

TEST(Blur, BoxesAreTakenFromTheirOwnChannelAndPicture)
{
    BoxSet set;
    BoxTrack front;
    front.SetKey(3, {100, 100, 50, 20}, 100);
    BoxTrack rear;
    rear.channel = Channel::Rear;
    rear.SetKey(3, {10, 10, 50, 50}, 100);
    rear.boxes[4] = {{1250, 700, 100, 40}, BoxState::Lost, 133};
    set.Add(front);
    set.Add(rear);
    const cv::Size rearSize(1280, 720);
    EXPECT_EQ(BoxesAt(set, Channel::Front, 3, k1080).size(), 1u);
    EXPECT_TRUE(BoxesAt(set, Channel::Front, 4, k1080).empty());
    EXPECT_EQ(BoxesAt(set, Channel::Rear, 3, rearSize).size(), 1u);
    // A lost box is blurred too, grown by the margin and cut at the picture's edge.
    const auto lost = BoxesAt(set, Channel::Rear, 4, rearSize);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0], cv::Rect(1242, 696, 38, 24));
}

TEST(Blur, BoxesOutsideThePictureAreIgnored)
{
    cv::Mat picture(100, 200, CV_8UC3, cv::Scalar(10, 20, 30));
    cv::Mat grey(100, 200, CV_8UC1, cv::Scalar(7));
    const std::vector<cv::Rect> boxes = {
        {-50, -50, 20, 20}, {190, 90, 100, 100}, {0, 0, 0, 0}, {300, 10, 10, 10}, {0, 0, 1, 1}};
    ApplyBlur(picture, boxes);
    ApplyBlur(grey, boxes);
    EXPECT_EQ(cv::countNonZero(grey != 7), 0);
    EXPECT_EQ(picture.at<cv::Vec3b>(99, 199), cv::Vec3b(10, 20, 30));
}
