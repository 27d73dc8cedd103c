// Which recording a box is carried on into (the next of the trip, not one after a pause),
// how far along the trip it goes, and where a carried track goes in the next recording's
// set.
#include "app/blurcarry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tovra
{
namespace
{

struct TripCase {
    const char* name;
    QStringList rows;
    const char* open;
    int64_t durationMs;
    std::optional<QString> next;
};

TEST(BlurCarry, TheNextRecordingOfTheTrip)
{
    const TripCase cases[] = {
        {"the next minute",
         {"20161231_153000_N.avi", "20161231_153100_N.avi"},
         "20161231_153000_N.avi",
         60000,
         QString("20161231_153100_N.avi")},
        {"rows in any order, the nearest wins",
         {"20161231_153200_N.avi", "20161231_153100_E.avi", "20161231_153000_N.avi"},
         "20161231_153000_N.avi",
         60000,
         QString("20161231_153100_E.avi")},
        {"a gap of a few seconds",
         {"20161231_153000_N.avi", "20161231_153104_N.avi"},
         "20161231_153000_N.avi",
         60000,
         QString("20161231_153104_N.avi")},
        {"after a pause",
         {"20161231_153000_N.avi", "20161231_153500_N.avi"},
         "20161231_153000_N.avi",
         60000,
         std::nullopt},
        {"the last of the hour",
         {"20161231_153000_N.avi", "20161231_153100_N.avi"},
         "20161231_153100_N.avi",
         60000,
         std::nullopt},
        {"one that started earlier",
         {"20161231_152930_N.avi", "20161231_153000_N.avi"},
         "20161231_153000_N.avi",
         60000,
         std::nullopt},
        {"a name that is no recording's",
         {"notes.txt", "20161231_153100_N.avi"},
         "notes.txt",
         60000,
         std::nullopt},
    };
    for (const TripCase& c : cases)
        EXPECT_EQ(NextOfTrip(c.rows, c.open, c.durationMs), c.next) << c.name;
}

privacy::BoxTrack Carried(privacy::Channel channel, int x)
{
    privacy::BoxTrack track;
    track.channel = channel;
    track.boxes[0] = privacy::PictureBox{{x, 0, 10, 10}, privacy::BoxState::Tracked, 0};
    return track;
}

TEST(BlurCarry, ACarriedTrackTakesItsSourcesPlaceOrIsAdded)
{
    privacy::BoxSet set;
    set.recording = "next";
    // Free id: the carried track takes the source's id.
    PutCarried(set, Carried(privacy::Channel::Front, 1), 3);
    ASSERT_EQ(set.tracks.size(), 1u);
    EXPECT_EQ(set.tracks[0].id, 3);
    // Carried again from the same source: it replaces the first carry.
    PutCarried(set, Carried(privacy::Channel::Front, 2), 3);
    ASSERT_EQ(set.tracks.size(), 1u);
    EXPECT_EQ(set.Find(3)->boxes.at(0).rect.x, 2);
    // The id belongs to another channel's track there: a track of its own.
    PutCarried(set, Carried(privacy::Channel::Rear, 4), 3);
    ASSERT_EQ(set.tracks.size(), 2u);
    EXPECT_EQ(set.Find(3)->channel, privacy::Channel::Front);
    EXPECT_NE(set.tracks[1].id, 3);
    // Nor does it replace a found face.
    privacy::BoxTrack face = Carried(privacy::Channel::Front, 5);
    face.kind = privacy::TargetKind::Face;
    const int faceId = set.Add(face).id;
    PutCarried(set, Carried(privacy::Channel::Front, 6), faceId);
    EXPECT_EQ(set.tracks.size(), 4u);
    EXPECT_EQ(set.Find(faceId)->kind, privacy::TargetKind::Face);
}

// Along the trip: on while the tracker has the target at a recording's end, each
// recording's carry starting from the box where the one before left it.
TEST(BlurCarry, ABoxGoesOnAlongTheTripWhileItIsFollowedToTheEnd)
{
    const QStringList rows = {"20161231_153000_N.avi", "20161231_153100_N.avi",
                              "20161231_153200_N.avi", "20161231_153300_N.avi",
                              "20161231_154000_N.avi"};
    struct Case {
        const char* what;
        std::set<std::string> lostIn;     // the tracker loses the target in these
        std::set<std::string> unreadable; // these cannot be read
        int most;
        std::vector<std::string> carried;
    };
    const Case cases[] = {
        {"to the pause before 15:40",
         {},
         {},
         30,
         {"20161231_153100_N.avi", "20161231_153200_N.avi", "20161231_153300_N.avi"}},
        {"lost in the second",
         {"20161231_153200_N.avi"},
         {},
         30,
         {"20161231_153100_N.avi", "20161231_153200_N.avi"}},
        {"the third cannot be read",
         {},
         {"20161231_153300_N.avi"},
         30,
         {"20161231_153100_N.avi", "20161231_153200_N.avi"}},
        {"at most two", {}, {}, 2, {"20161231_153100_N.avi", "20161231_153200_N.avi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<cv::Rect> starts;
        const auto carry = [&](const std::string& name,
                               const cv::Rect& at) -> std::optional<CarryStep> {
            if (c.unreadable.count(name))
                return std::nullopt;
            starts.push_back(at);
            CarryStep step;
            step.track.boxes[0] = {at, privacy::BoxState::Tracked, 0};
            // The target drifts right by ten pixels over each recording.
            step.track.boxes[599] = {at + cv::Point(10, 0), privacy::BoxState::Tracked, 59966};
            step.toTheEnd = !c.lostIn.count(name);
            step.lastMs = 59966;
            return step;
        };
        const auto carried = CarryAlongTrip(rows, "20161231_153000_N.avi", 59966,
                                            cv::Rect(100, 100, 40, 20), carry, c.most);
        std::vector<std::string> names;
        for (const tovra::Carried& one : carried)
            names.push_back(one.recording);
        EXPECT_EQ(names, c.carried);
        for (size_t k = 0; k < starts.size(); ++k)
            EXPECT_EQ(starts[k], cv::Rect(100 + 10 * int(k), 100, 40, 20)) << k;
    }
}

} // namespace
} // namespace tovra
