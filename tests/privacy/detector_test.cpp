// The detector: a real photograph's face put into a picture is found; over a stretch of
// pictures its proposals become one track held past the last detection; the find job on its
// worker reports progress and, cancelled, leaves nothing.
#include "scene.h"

#include "privacy/findtargets.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace tovra::privacy;
using namespace tovra::privacy::test;

namespace
{

const cv::Size k1080(1920, 1080);

// Scales the face's fractions to the size at which the photograph is drawn, cutting off the
// decimals. For a photograph 132 wide at x 200 the face starts at 200 + int(37.5) = 237.
cv::Rect FaceOf(const cv::Rect& photo)
{
    return cv::Rect(photo.x + int(kFaceInPhoto.x * photo.width),
                    photo.y + int(kFaceInPhoto.y * photo.height),
                    int(kFaceInPhoto.width * photo.width), int(kFaceInPhoto.height * photo.height));
}

// How much of the face a box covers.
double Covers(const cv::Rect& box, const cv::Rect& face)
{
    // The share is taken of the face and not of the union, so a box much larger than the face
    // still scores 1.0. The face must have an area, as it is the divisor.
    return double((box & face).area()) / face.area();
}

// Checks with EXPECT because ASSERT returns nothing and cannot be used in a function with a
// result. The caller gets a detector even when loading failed.
std::unique_ptr<Detector> LoadedDetector()
{
    auto detector = std::make_unique<Detector>();
    EXPECT_TRUE(detector->Load());
    return detector;
}

} // namespace

TEST(Detector, NeedsItsCascades)
{
    Detector detector;
    // A failed load leaves an object that finds nothing instead of failing, and the same object
    // can be loaded again afterwards.
    EXPECT_FALSE(detector.Load("/nonexistent"));
    EXPECT_TRUE(detector.Detect(cv::Mat(100, 100, CV_8UC3)).empty());
    EXPECT_TRUE(detector.Load());
    EXPECT_TRUE(detector.Detect(cv::Mat()).empty());
}

TEST(Detector, FindsAPhotographedFace)
{
    const cv::Mat photo = LoadPhotoFace();
    ASSERT_FALSE(photo.empty()) << "opencv-doc's messi5.jpg is missing";
    // The sizes are 1.5, 2, 3 and 4 times the 88 pixel cut-out, so the face is tried at several
    // scales and places.
    const cv::Rect places[] = {
        {200, 300, 132, 132}, {1000, 150, 176, 176}, {1400, 600, 264, 264}, {60, 650, 352, 352}};
    auto detector = LoadedDetector();
    for (const cv::Rect& place : places) {
        SCOPED_TRACE(place);
        Scene scene(k1080, 1, {{Look::Photo, place, place, 0}}, photo);
        cv::Mat picture;
        ASSERT_TRUE(scene.Read(0, picture));
        // Stays 0 when no face is proposed, which fails the check below. Proposals of another kind
        // do not count even if they cover the face.
        double best = 0;
        for (const Proposal& p : detector->Detect(picture)) {
            if (p.kind == TargetKind::Face)
                best = std::max(best, Covers(p.rect, FaceOf(place)));
        }
        EXPECT_GE(best, 0.6);
    }
}

TEST(FindTargets, LinksTheFaceOverTimeAndCountsWhatItFound)
{
    const cv::Mat photo = LoadPhotoFace();
    ASSERT_FALSE(photo.empty());
    constexpr int kCount = 60;
    // The photograph moves, grows and follows a bent path, so linking cannot rely on a fixed size
    // or a straight line.
    Scene scene(k1080, kCount,
                {{Look::Photo, {200, 300, 176, 176}, {1300, 380, 264, 264}, 60},
                 {Look::Plate, {300, 800, 200, 52}, {1200, 760, 260, 68}, 0},
                 {Look::Head, {1500, 200, 120, 140}, {900, 150, 130, 150}, 0}},
                photo);
    auto detector = LoadedDetector();
    const auto tracks = FindTargets(scene, Channel::Rear, *detector, {}, {});
    ASSERT_TRUE(tracks);

    // Per target: the pictures where the detector itself found it, and where a box of the
    // output covers it (found, held or filled in).
    const char* names[] = {"photographed face", "plate", "drawn head"};
    int faceCovered = 0;
    for (size_t t = 0; t < 3; ++t) {
        int found = 0;
        int searched = 0;
        int covered = 0;
        for (int i = 0; i < kCount; ++i) {
            // The pictures counted as searched are each detectEvery-th one and the last. Found is
            // measured against these alone, since boxes on the others do not come from a detection
            // of their own.
            const bool isSearched = i % FindOptions{}.detectEvery == 0 || i == kCount - 1;
            searched += isSearched;
            // For the photograph the truth is the face within it, not the whole cut-out.
            const cv::Rect truth = scene.TargetAt(t).look == Look::Photo
                                       ? FaceOf(scene.TrueBox(t, i))
                                       : scene.TrueBox(t, i);
            bool isFound = false;
            bool isCovered = false;
            for (const BoxTrack& track : *tracks) {
                const PictureBox* box = track.At(i);
                if (!box || Covers(box->rect, truth) < 0.8)
                    continue;
                isCovered = true;
                // Only a tracked box counts as found; a box in another state just covers the
                // target. Different tracks may supply the two answers for one picture.
                isFound = isFound || box->state == BoxState::Tracked;
            }
            found += isFound && isSearched;
            covered += isCovered;
        }
        std::cout << names[t] << ": found on " << found << " of " << searched
                  << " searched pictures, covered on " << covered << " of " << kCount << "\n";
        ::testing::Test::RecordProperty(std::string(names[t]) + " found", found);
        if (t == 0)
            faceCovered = covered;
    }
    // In whole numbers this is 60 * 95 / 100 = 57 pictures. Only the photographed face has to
    // reach it; the figures for the plate and the drawn head are printed and recorded without a
    // limit.
    EXPECT_GE(faceCovered, kCount * 95 / 100);
    for (const BoxTrack& track : *tracks) {
        EXPECT_EQ(track.channel, Channel::Rear);
        EXPECT_NE(track.kind, TargetKind::Drawn);
    }
}

TEST(FindTargets, HoldsABoxPastTheLastDetection)
{
    const cv::Mat photo = LoadPhotoFace();
    ASSERT_FALSE(photo.empty());
    // With vanishAt 20 and returnAt left at -1, the face shows on pictures 0 to 19 and does not
    // come back.
    Target face{Look::Photo, {700, 300, 264, 264}, {900, 320, 264, 264}, 0, 20};
    Scene scene(k1080, 40, {face}, photo);
    auto detector = LoadedDetector();
    FindOptions options;
    const auto tracks = FindTargets(scene, Channel::Front, *detector, options, {});
    ASSERT_TRUE(tracks);
    // Stays -1 when no track qualifies, so a face that was never found fails the check too.
    int last = -1;
    for (const BoxTrack& track : *tracks) {
        // Picks the tracks that begin on the face's place at picture 0, so that a false find
        // elsewhere cannot pass for a long hold. The boxes are ordered by picture number, which
        // makes the last entry the end of the track.
        if (track.kind == TargetKind::Face && !track.boxes.empty() &&
            Covers(track.boxes.begin()->second.rect, FaceOf(scene.TrueBox(0, 0))) >= 0.8)
            last = std::max(last, track.boxes.rbegin()->first);
    }
    // The face vanishes at picture 20; its box is kept for the hold.
    EXPECT_GE(last, 19 + options.holdPictures);
}
