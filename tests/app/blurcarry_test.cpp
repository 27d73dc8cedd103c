// Which recording a box is carried on into (the next of the trip, not one after a pause),
// and where a carried track goes in the next recording's set.
#include "app/blurcarry.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tovra
