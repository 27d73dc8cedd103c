// The box file: what is written is read back the same, whatever the recording's name holds;
// a damaged file is refused with a reason; the file's name cannot leave the viewer's folder.
#include "privacy/boxfile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <set>
#include <sys/stat.h>

using namespace tovra::privacy;

namespace
{

// One set with the forms a file must carry: a key point, tracked, lost and held boxes, both
// channels, a box of one pixel, a large picture number and a track without boxes. The damage cases
// search for pieces of this set's text, such as "100 200 180 46 user", so changed values here must
// be changed there too.
BoxSet SampleSet(const std::string& recording)
{
    BoxSet set;
    set.recording = recording;
    BoxTrack plate;
    plate.kind = TargetKind::Plate;
    plate.SetKey(0, cv::Rect(100, 200, 180, 46), 0);
    plate.boxes[1] = {cv::Rect(104, 201, 181, 46), BoxState::Tracked, 33};
    plate.boxes[2] = {cv::Rect(104, 201, 181, 46), BoxState::Lost, 66};
    BoxTrack face;
    face.channel = Channel::Rear;
    face.kind = TargetKind::Face;
    face.boxes[7] = {cv::Rect(0, 0, 1, 1), BoxState::Held, 233};
    // Picture 900000 at 30 pictures a second is 30000000 ms, more than eight hours in.
    face.boxes[900000] = {cv::Rect(1800, 1000, 120, 80), BoxState::Tracked, 30000000};
    set.Add(plate);
    set.Add(face);
    set.Add(BoxTrack{});
    return set;
}

// The box counts are compared first, so looking up each of x's pictures in y is enough to show
// that y has no extra ones. A failed ASSERT leaves only this helper; the calling test goes on.
void ExpectSame(const BoxSet& a, const BoxSet& b)
{
    EXPECT_EQ(a.recording, b.recording);
    ASSERT_EQ(a.tracks.size(), b.tracks.size());
    for (size_t i = 0; i < a.tracks.size(); ++i) {
        const BoxTrack& x = a.tracks[i];
        const BoxTrack& y = b.tracks[i];
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.channel, y.channel);
        EXPECT_EQ(x.kind, y.kind);
        ASSERT_EQ(x.boxes.size(), y.boxes.size());
        for (const auto& [picture, box] : x.boxes) {
            const PictureBox* other = y.At(picture);
            ASSERT_NE(other, nullptr) << picture;
            EXPECT_EQ(box.rect, other->rect);
            EXPECT_EQ(box.state, other->state);
            EXPECT_EQ(box.timeMs, other->timeMs);
        }
    }
}

} // namespace

TEST(BoxFile, RoundTripsThroughTheDisk)
{
    // The third name holds line breaks followed by text that looks like the file's own lines, and
    // would end the file early if written as it is. The last one mixes the percent sign, which the
    // file uses for escapes, with a tab, a control byte and a three-byte UTF-8 character.
    const std::string names[] = {"20170101_120000_N.avi", "", "a name\nend\ntrack 9 front face",
                                 "100%\t\x01\xed\x95\x9c.avi"};
    QTemporaryDir dir;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const BoxSet set = SampleSet(name);
        // The path comes from BoxFileName, so the empty name and the one with line breaks are also
        // tried as real files.
        const std::string path = dir.path().toStdString() + "/" + BoxFileName(name);
        ASSERT_TRUE(WriteBoxFile(path, set));
        const BoxFileResult back = ReadBoxFile(path);
        ASSERT_TRUE(back.set) << back.reason;
        ExpectSame(set, *back.set);
        // Written again over itself: a second save replaces the first whole.
        ASSERT_TRUE(WriteBoxFile(path, *back.set));
        // The temporary result lives until the end of this statement, so the reference passed to
        // ExpectSame stays valid during the call.
        ExpectSame(set, *ReadBoxFile(path).set);
    }
}

TEST(BoxFile, RefusesDamageWithAReason)
{
    // Every damage case starts from this valid text and changes one thing, so the refusal can be
    // traced to that change.
    const std::string good = FormatBoxFile(SampleSet("20170101_120000_N.avi"));
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    // Replaces the first occurrence only. If from is not in the text, find gives npos and replace
    // throws, so a case that no longer matches the format fails loudly instead of testing
    // undamaged text.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // The huge number has 20 digits and does not fit in 64 bits. The binary case passes its length
    // of 16, 13 for the first line with its line break and 3 for the raw bytes, because a string
    // built without a length would stop at the zero byte.
    const Case cases[] = {
        {"empty", "", "empty"},
        {"another file", "[Mirror]\nmirror=1\n", "not a box file"},
        {"newer version", replaced("TOVRA-BLUR 1", "TOVRA-BLUR 2"), "version"},
        {"no end", good.substr(0, good.rfind("end")), "cut short"},
        {"text after the end", good + "box 1 2 3 4 5 6 user\n", "after the end"},
        {"box before a track", replaced("track 1 front plate\n", ""), "before any track"},
        {"unknown state", replaced(" lost\n", " gone\n"), "broken box"},
        {"zero width", replaced("180 46 user", "0 46 user"), "broken box"},
        {"negative place", replaced("100 200 180", "-100 200 180"), "broken box"},
        {"huge number", replaced("100 200 180", "99999999999999999999 200 180"), "broken box"},
        {"missing field", replaced("100 200 180 46 user", "100 200 180 user"), "does not know"},
        {"unknown channel", replaced("rear face", "left face"), "broken track"},
        {"id twice", replaced("track 2 rear", "track 1 rear"), "twice"},
        {"picture twice", replaced("box 2 66", "box 1 66"), "twice"},
        {"broken name", replaced("recording 20170101", "recording %G0170101"), "name"},
        {"binary", std::string("TOVRA-BLUR 1\n\0\xff\xfe", 16), "does not know"},
    };
    for (const Case& c : cases) {
        const BoxFileResult r = ParseBoxFile(c.text);
        EXPECT_FALSE(r.set) << c.name;
        // Only a fragment of the reason is looked for, so the wording around it may change, but a
        // refusal for a different cause still fails.
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.name << ": " << r.reason;
    }
    // Cut at every length (a copy that ran out of room): refused, never a crash, never a
    // partial set taken for the whole.
    for (size_t n = 0; n + 1 < good.size(); ++n)
        EXPECT_FALSE(ParseBoxFile(good.substr(0, n)).set) << n;
}

TEST(BoxFile, ReadsOnlyRegularFiles)
{
    QTemporaryDir dir;
    const std::string fifo = dir.path().toStdString() + "/fifo.blur";
    // Opening a FIFO for reading normally waits for a writer, and none exists here, so a reader
    // that does not guard against it would hang this test rather than fail it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO planted at the path neither blocks the reader nor is read.
    EXPECT_FALSE(ReadBoxFile(fifo).set);
    // A directory exists and can be opened, but is no regular file either.
    EXPECT_FALSE(ReadBoxFile(dir.path().toStdString()).set);
    EXPECT_FALSE(ReadBoxFile(dir.path().toStdString() + "/missing.blur").set);
}

TEST(BoxFile, NameStaysInsideTheFolder)
{
    // "a/b", "a_b", "a b" and "a\nb" would become the same file if each odd character were simply
    // turned into an underscore, and one recording's boxes would then overwrite another's. The 300
    // character name tests the length limit.
    const std::string names[] = {"20170101_120000_N.avi",
                                 "../../etc/passwd",
                                 "/etc/passwd",
                                 "..",
                                 ".hidden",
                                 "a/b",
                                 "a_b",
                                 "a b",
                                 "a\nb",
                                 std::string(300, 'x'),
                                 ""};
    std::set<std::string> seen;
    for (const std::string& name : names) {
        const std::string file = BoxFileName(name);
        EXPECT_EQ(file.find('/'), std::string::npos) << file;
        EXPECT_NE(file.front(), '.') << file;
        EXPECT_LT(file.size(), 80u) << file;
        // The subtraction needs a name of at least 5 characters; a shorter one would wrap around
        // and make substr throw.
        EXPECT_EQ(file.substr(file.size() - 5), ".blur");
        // Names that differ only in what the file name drops still get files of their own.
        EXPECT_TRUE(seen.insert(file).second) << file;
    }
    // An ordinary name stays readable at the front: its 21 characters come through unchanged.
    EXPECT_EQ(BoxFileName("20170101_120000_N.avi").substr(0, 21), "20170101_120000_N.avi");
}
