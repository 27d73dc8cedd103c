// kuvcard: makes and checks cards of the camera.
//
//   kuvcard make-demo DIR [--camera-utc-offset MINUTES]
//   kuvcard add CARD --front FILE [--rear FILE] [--gps FILE.nmea] [--gsensor FILE.csv]
//               [--gsensor-rate N] --name NAME
//   kuvcard add CARD --photo FILE.jpg --name NAME
//   kuvcard list CARD
//   kuvcard verify CARD
//   kuvcard format CARD --slots N --slot-size SIZE      (SIZE in bytes, or with K, M, G)
//   kuvcard clip CARD --from YYYYMMDD_HHMMSS --to YYYYMMDD_HHMMSS
//               [--channels front|rear|side|pip] [--stamp] [--no-sound]
//               [--blur FILE.blur]... [--blur-auto] -o FILE.mp4
#include "base/cameraclock.h"
#include "base/version.h"
#include "clip/clip.h"
#include "clip/clipblur.h"
#include "clip/clipplan.h"
#include "kuv/card.h"
#include "kuv/storewriter.h"
#include "privacy/boxfile.h"
#include "tools/kuvcard/autoblur.h"
#include "tools/kuvcard/cardseam.h"
#include "tools/kuvcard/demo.h"
#include "tools/kuvcard/importer.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

using namespace tovra;

namespace
{

// The usage text goes to standard output when asked for (--help, exit 0) and to standard
// error after a wrong command line (exit 2).
int Usage(bool asked = false)
{
    std::fputs("usage:\n"
               "  kuvcard make-demo DIR [--camera-utc-offset MINUTES]\n"
               "  kuvcard add CARD --front FILE [--rear FILE] [--gps FILE.nmea] "
               "[--gsensor FILE.csv] [--gsensor-rate N] --name NAME\n"
               "  kuvcard add CARD --photo FILE.jpg --name NAME\n"
               "  kuvcard list CARD\n"
               "  kuvcard verify CARD\n"
               "  kuvcard format CARD --slots N --slot-size SIZE\n"
               "  kuvcard clip CARD --from YYYYMMDD_HHMMSS --to YYYYMMDD_HHMMSS\n"
               "              [--channels front|rear|side|pip] [--stamp] [--no-sound]\n"
               "              [--blur FILE.blur]... [--blur-auto] -o FILE.mp4\n"
               "  kuvcard --help | --version\n"
               "\n"
               "clip --blur FILE blurs the boxes of a box file the viewer keeps (one recording\n"
               "each; give it again for more). --blur-auto finds faces and number plates in the\n"
               "stretch and blurs them without review, each box grown by a margin and held a\n"
               "few pictures past the last detection. Both need --stamp: a clip as recorded\n"
               "copies the pictures untouched.\n",
               asked ? stdout : stderr);
    return asked ? 0 : 2;
}

// Returns 1 so that a command can report and leave in one statement.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "kuvcard: %s\n", message.c_str());
    return 1;
}

// Options after the card: "--key value" pairs.
bool ParseOptions(int argc, char** argv, int from, std::map<std::string, std::string>& out)
{
    // Takes two arguments at a time and stores the key without its dashes. The value is taken
    // whatever it looks like, and a repeated option keeps its last value. A key without a value
    // makes the whole line wrong.
    for (int i = from; i < argc; i += 2) {
        const std::string key = argv[i];
        if (key.rfind("--", 0) != 0 || i + 1 >= argc)
            return false;
        out[key.substr(2)] = argv[i + 1];
    }
    return true;
}

// Reads a positive number with an optional K, M or G suffix, each 1024 times the one before. Zero
// is refused, so callers needn't test for it.
bool ParseSize(const std::string& text, uint64_t& out)
{
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str() || v == 0)
        return false;
    uint64_t unit = 1;
    // Whatever follows the digits must be one of the suffixes exactly, in capitals: "64M" and
    // "64MiB" pass, "64MB" does not.
    const std::string suffix = end;
    if (suffix == "K" || suffix == "KiB")
        unit = 1ull << 10;
    else if (suffix == "M" || suffix == "MiB")
        unit = 1ull << 20;
    else if (suffix == "G" || suffix == "GiB")
        unit = 1ull << 30;
    else if (!suffix.empty())
        return false;
    // Limits the result to 1 TiB by dividing, so that the multiplication below can't overflow: for
    // G the quotient is 1024, so 1024G passes and 1025G does not.
    if (v > (1ull << 40) / unit)
        return false;
    out = v * unit;
    return true;
}

// The texts are indexed by the enum's value, so their order must follow it. Values above
// kTypePhoto would read past the table and give "?" instead.
const char* TypeText(kuv::RecordingType t)
{
    static const char* const kTexts[] = {"continuous", "event", "parking", "photo"};
    return t <= kuv::kTypePhoto ? kTexts[t] : "?";
}

bool HasStore(const std::string& card)
{
    struct stat st {
    };
    // Asks only whether something of that name exists; the store's content is not read.
    return ::stat((kuv::WithSlash(card) + kuv::kStoreFileName).c_str(), &st) == 0;
}

int MakeDemo(const std::string& folder, const std::map<std::string, std::string>& options)
{
    // The same default as MakeDemoCard's own: 540 minutes, nine hours east.
    int offset = 9 * 60;
    for (const auto& [key, value] : options) {
        if (key != "camera-utc-offset")
            return Usage();
        // strtol stops at the first character it can't use, so "540x" leaves end at the x and is
        // refused. An empty value leaves end at the terminating zero and needs its own test.
        char* end = nullptr;
        const long minutes = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || minutes < -14 * 60 || minutes > 14 * 60)
            return Fail("--camera-utc-offset takes minutes east of UTC (-840 to 840), not " +
                        value);
        offset = int(minutes);
    }
    // Tested before anything is made, so an existing card is left untouched.
    if (HasStore(folder))
        return Fail(folder + " already holds a card");
    const std::string error = kuvcard::MakeDemoCard(folder, offset);
    if (!error.empty())
        return Fail(error);
    std::printf("demo card made in %s\n", folder.c_str());
    return 0;
}

int Add(const std::string& card, const std::map<std::string, std::string>& options)
{
    // Only the option names are checked here; which of them go together is decided in
    // ImportRecording. A G-sensor rate that is not a number becomes 0 through atoi and is raised
    // to 1 there.
    kuvcard::ImportSpec recipe;
    for (const auto& [key, value] : options) {
        if (key == "front")
            recipe.front = value;
        else if (key == "rear")
            recipe.rear = value;
        else if (key == "gps")
            recipe.gps = value;
        else if (key == "gsensor")
            recipe.gsensor = value;
        else if (key == "gsensor-rate")
            recipe.gsensorRate = std::atoi(value.c_str());
        else if (key == "photo")
            recipe.photo = value;
        else if (key == "name")
            recipe.name = value;
        else
            return Usage();
    }
    if (recipe.name.empty())
        return Usage();
    kuv::Recording recording;
    std::string note;
    // The import is complete before the card is touched, so media that can't be used creates
    // neither folder nor store.
    std::string error = kuvcard::ImportRecording(recipe, recording, note);
    // Printed before the error test, so the note about left-out sound appears even if the import
    // fails.
    if (!note.empty())
        std::fprintf(stderr, "kuvcard: %s\n", note.c_str());
    if (!error.empty())
        return Fail(error);
    // The first recording makes the card. The result of mkdir is not tested because the folder may
    // well exist already; CreateUnpaddedStore reports its own failure.
    if (!HasStore(card)) {
        ::mkdir(card.c_str(), 0755);
        if (!(error = kuv::CreateUnpaddedStore(card, 1024)).empty())
            return Fail(error);
        struct stat st {
        };
        // The menu file is written only where none exists, so the settings of a card that has one
        // are kept.
        if (::stat((kuv::WithSlash(card) + kuv::kMenuFileName).c_str(), &st) != 0 &&
            !(error = kuv::WriteMenuCfg(card, "KUV CAMERA", "")).empty())
            return Fail(error);
    }
    // Receives the name of the recording that had to give way, and stays empty if none did.
    std::string replaced;
    if (!(error = kuv::AddRecording(card, recording, &replaced)).empty())
        return Fail(error);
    std::printf("%s stored (%u ms, %zu streams, %zu GPS fixes, %zu G-sensor samples)\n",
                recording.name.c_str(), recording.durationMs, recording.streams.size(),
                recording.gps.size(), recording.gsensor.size());
    // A full slotted card gives up its oldest recording, as the camera does.
    if (!replaced.empty())
        std::printf("%s replaced: the card was full\n", replaced.c_str());
    return 0;
}

int List(const std::string& path)
{
    const auto card = kuv::Card::Open(path);
    if (!card)
        return Fail(path + " holds no readable card");
    for (const auto& e : card->Entries()) {
        const auto& x = e.entry;
        // For a photo the entry's value is printed as its size in bytes; other recordings show
        // their length, channel count and the extras their flags name.
        if (x.type == kuv::kTypePhoto)
            std::printf("%-40s %-10s %s  %u bytes\n", x.name.c_str(), TypeText(x.type),
                        base::CameraClockText(x.startTime).c_str(), x.value);
        else
            std::printf("%-40s %-10s %s  %6.1f s  %u ch%s%s%s\n", x.name.c_str(), TypeText(x.type),
                        base::CameraClockText(x.startTime).c_str(), x.durationMs / 1000.0,
                        x.flags & kuv::kEntryChannelMask,
                        (x.flags & kuv::kEntryAudio) ? " sound" : "",
                        (x.flags & kuv::kEntryGps) ? " gps" : "",
                        (x.flags & kuv::kEntryGsensor) ? " g-sensor" : "");
    }
    // Damaged entries are counted here but don't change the exit code; Verify is the command that
    // fails on them.
    std::printf("%zu recordings, %d damaged entries\n", card->Entries().size(),
                card->DamagedCount());
    return 0;
}

// Works in two passes: first the entries found damaged when the card was opened, then the contents
// of each readable entry. It goes on after a damage, so one run reports them all.
int Verify(const std::string& path)
{
    const auto card = kuv::Card::Open(path);
    if (!card)
        return Fail(path + " holds no readable card (store missing or superblock damaged)");
    int bad = 0;
    for (const auto& d : card->Damages()) {
        std::printf("damaged: entry %u%s%s: %s\n", d.index, d.name.empty() ? "" : " ",
                    d.name.c_str(), d.reason.c_str());
        ++bad;
    }
    for (const auto& e : card->Entries()) {
        // The same checks as the library's copies make, so that a recording this passes
        // is one the library copies.
        kuv::RecordingReader reader;
        // Stays empty as long as the entry passes; any text in it counts the entry as damaged.
        std::string reason;
        std::vector<uint8_t> photo;
        // A recording that can't be opened is not read further. Otherwise a photo is read whole
        // and other kinds have their media verified. The reader's own explanation is preferred,
        // with a general text when it has none.
        if (!reader.Open(card, e))
            reason = reader.Problem().empty() ? "a section of the recording is damaged"
                                              : reader.Problem();
        else if (e.entry.type == kuv::kTypePhoto
                     ? !reader.ReadPhoto(photo, kuv::kMaxPhotoSectionBytes)
                     : !kuv::VerifyMedia(reader))
            reason =
                reader.Problem().empty() ? "the recording's media is damaged" : reader.Problem();
        if (!reason.empty()) {
            std::printf("damaged: entry %u %s: %s\n", e.index, e.entry.name.c_str(),
                        reason.c_str());
            ++bad;
        }
    }
    // The total adds both lists, so entries already damaged in the index are counted as checked
    // too.
    std::printf("%zu entries checked, %d damaged\n",
                card->Entries().size() + card->Damages().size(), bad);
    // A damaged card gives exit code 1, so a script can test the result.
    return bad ? 1 : 0;
}

int Format(const std::string& card, const std::map<std::string, std::string>& options)
{
    uint64_t slots = 0, slotSize = 0;
    // Exactly two options with both names present leaves no room for an unknown one. The slot
    // count goes through ParseSize as well, so "1K" means 1024 slots.
    if (options.size() != 2 || !options.count("slots") || !options.count("slot-size") ||
        !ParseSize(options.at("slots"), slots) || !ParseSize(options.at("slot-size"), slotSize) ||
        slots > kuv::kMaxIndexCapacity)
        return Usage();
    ::mkdir(card.c_str(), 0755);
    // The old store is deleted with all its recordings before the new one is made. Whatever the
    // command line can get wrong therefore has to be refused above this point.
    const std::string store = kuv::WithSlash(card) + kuv::kStoreFileName;
    ::unlink(store.c_str());
    std::string error = kuv::CreateSlottedStore(card, uint32_t(slots), slotSize);
    if (!error.empty())
        return Fail(error);
    struct stat st {
    };
    // Formatting replaces the store only; a menu file already on the card is kept.
    if (::stat((kuv::WithSlash(card) + kuv::kMenuFileName).c_str(), &st) != 0 &&
        !(error = kuv::WriteMenuCfg(card, "KUV CAMERA", "")).empty())
        return Fail(error);
    struct statvfs vfs {
    };
    // Only for the message, so a failure here is no error. The product is formed before the shift
    // to MiB: 256 blocks of 4096 bytes are 1048576 bytes, or 1 MiB. f_bavail counts the blocks an
    // ordinary user may still use.
    if (::statvfs(card.c_str(), &vfs) == 0)
        std::printf("store of %llu slots of %llu bytes made; %llu MiB left free\n",
                    (unsigned long long)slots, (unsigned long long)slotSize,
                    (unsigned long long)(uint64_t(vfs.f_bavail) * vfs.f_frsize >> 20));
    return 0;
}

// Set by the signal handler and passed to the export as its cancel flag; it is global because a
// signal handler takes no context.
std::atomic<bool> g_stop{false};

// Only sets the flag, since little else is allowed inside a signal handler. The running work has
// to look at the flag and end by itself.
void OnInterrupt(int)
{
    g_stop.store(true);
}

// Exit codes of the clip command: 0 saved, 1 failed, 2 wrong use, 3 stopped (Ctrl+C).
// A clip written without part of its stretch exits with this status.
constexpr int kExitLeftOut = 4;

std::string OmissionText(const clip::Omission& o)
{
    const std::string seconds = clip::FixedText(double(o.ms) / 1000.0, 3) + " s";
    // Has no default case, so compilers can warn when a new reason is added without a text. The
    // return after the switch covers a value outside the enum.
    switch (o.reason) {
    case clip::OmissionReason::Unreadable:
        return o.recording + " cannot be read (" + seconds + ")";
    case clip::OmissionReason::CardGone:
        return o.recording + " cannot be read: the card's file is gone or was replaced (" +
               seconds + ")";
    case clip::OmissionReason::DamagedPictures:
        return o.recording + " has damaged pictures (" + seconds + ")";
    case clip::OmissionReason::NoFrontPicture:
        return o.recording + " has no front picture (" + seconds + ")";
    case clip::OmissionReason::NoRearPicture:
        return o.recording + " has no rear picture (" + seconds + ")";
    case clip::OmissionReason::NoKeyFrame:
        return o.recording + " has no key frame to start from (" + seconds + ")";
    case clip::OmissionReason::FrontDrawnBlack:
        return o.recording + " has no front picture, drawn black (" + seconds + ")";
    case clip::OmissionReason::RearDrawnBlack:
        return o.recording + " has no rear picture, drawn black (" + seconds + ")";
    }
    return o.recording + " (" + seconds + ")";
}

// Reads its own command line, because it has options without a value and --blur may be repeated;
// the key-value map of ParseOptions can hold neither. Requests that can't work are refused before
// the card is opened.
int Clip(int argc, char** argv)
{
    const std::string card = argv[2];
    clip::ClipRequest request;
    std::string from, to;
    std::vector<std::string> blurFiles;
    bool blurAuto = false;
    for (int i = 3; i < argc; ++i) {
        const std::string key = argv[i];
        // A last option without its value fails the hasValue tests below and ends in the usage
        // text.
        const bool hasValue = i + 1 < argc;
        if (key == "--stamp") {
            request.stamp = true;
        } else if (key == "--no-sound") {
            request.sound = false;
        } else if (key == "--blur" && hasValue) {
            // The increment consumes the value, so the loop goes on with the next option.
            blurFiles.push_back(argv[++i]);
        } else if (key == "--blur-auto") {
            blurAuto = true;
        } else if (key == "--from" && hasValue) {
            from = argv[++i];
        } else if (key == "--to" && hasValue) {
            to = argv[++i];
        } else if ((key == "-o" || key == "--output") && hasValue) {
            request.output = argv[++i];
        } else if (key == "--channels" && hasValue) {
            const std::string c = argv[++i];
            if (c == "front")
                request.channels = clip::Channels::Front;
            else if (c == "rear")
                request.channels = clip::Channels::Rear;
            else if (c == "side")
                request.channels = clip::Channels::Side;
            else if (c == "pip")
                request.channels = clip::Channels::Pip;
            else
                return Fail("--channels takes front, rear, side or pip, not " + c);
        } else {
            return Usage();
        }
    }
    if (from.empty() || to.empty() || request.output.empty())
        return Usage();
    const auto fromMs = clip::ParseMoment(from), toMs = clip::ParseMoment(to);
    // YYYYMMDD_HHMMSS is 8 + 1 + 6 = 15 characters. The length is tested as well, so no other form
    // that ParseMoment might accept gets through.
    if (!fromMs || from.size() != 15)
        return Fail("--from takes a moment as YYYYMMDD_HHMMSS, not " + from);
    if (!toMs || to.size() != 15)
        return Fail("--to takes a moment as YYYYMMDD_HHMMSS, not " + to);
    if (!request.stamp &&
        (request.channels == clip::Channels::Side || request.channels == clip::Channels::Pip))
        return Fail("--channels side and pip need --stamp: a clip as recorded copies the "
                    "pictures of one camera");
    if (!request.stamp && (blurAuto || !blurFiles.empty()))
        return Fail(std::string(blurAuto ? "--blur-auto" : "--blur") +
                    " needs --stamp: a clip as recorded copies the pictures untouched");
    request.card = kuvcard::OpenCardSeam(card);
    if (!request.card)
        return Fail(card + " holds no readable card");
    request.fromMs = *fromMs;
    request.toMs = *toMs;
    // The flag is global and so outlives the request that points to it.
    request.cancel = &g_stop;
    // Installed just before the long work begins; until then Ctrl+C ends the program at once. From
    // here on it only sets the flag that the request carries.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    // The blur boxes must be complete before ExportClip starts, so a box file that fails stops the
    // command with no clip written.
    if (blurAuto || !blurFiles.empty()) {
        std::vector<privacy::BoxSet> sets;
        if (const std::string error = kuvcard::BlurSets(request, blurFiles, blurAuto, sets);
            !error.empty())
            return Fail(error + "; nothing was saved");
        request.blur = clip::BlurOfSets(std::move(sets));
    }
    // Starts at -1 so that 0% counts as a change and is shown.
    int shown = -1;
    // Writes only when the whole percent changes: 0.426 and 0.429 both give 42, so the second
    // prints nothing. The carriage return overwrites the line in place. It holds a reference to
    // shown, which lives until after the export.
    request.progress = [&shown](double share) {
        const int percent = int(share * 100);
        if (percent != shown) {
            shown = percent;
            std::fprintf(stderr, "\rkuvcard: clip %3d%%", percent);
        }
    };
    const clip::ClipResult result = clip::ExportClip(request);
    // Ends the progress line, if one was drawn, so that the next message starts on its own line.
    if (shown >= 0)
        std::fputc('\n', stderr);
    if (!result.ok) {
        // The 1 that Fail returns is dropped here, because a stopped clip has to exit with 3.
        Fail(result.error + "; nothing was saved");
        return result.cancelled ? 3 : 1;
    }
    std::printf("%s saved: %s s from %s, %zu recordings%s%s\n", request.output.c_str(),
                clip::FixedText(double(result.durationMs) / 1000.0, 3).c_str(),
                clip::MomentText(result.firstMs).c_str(), result.recordings.size(),
                result.gpxPath.empty() ? "" : ", track in ", result.gpxPath.c_str());
    if (!result.removedGpx.empty())
        std::printf("%s removed: the stretch has no GPS fix, and that track was a former "
                    "clip's\n",
                    result.removedGpx.c_str());
    // Goes to standard error and leaves the exit code alone, since the clip itself was saved.
    if (!result.gpxNote.empty())
        std::fprintf(stderr, "kuvcard: the stretch has no GPS fix, but %s\n",
                     result.gpxNote.c_str());
    for (const clip::Omission& o : result.omissions)
        std::printf("left out: %s\n", OmissionText(o).c_str());
    // A clip with gaps is saved but reported apart from a full one, so that a script can tell the
    // two.
    return result.omissions.empty() ? 0 : kExitLeftOut;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return Usage(true);
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("kuvcard %s\n", TOVRA_VERSION);
        return 0;
    }
    // Each command needs at least its own name and a card or folder.
    if (argc < 3)
        return Usage();
    // Keeps FFmpeg's warnings off the terminal, where they would break into the progress line; its
    // errors still show.
    av_log_set_level(AV_LOG_ERROR);
    const std::string command = argv[1];
    const std::string card = argv[2];
    // Has to come before ParseOptions, which would refuse a line such as "--stamp -o FILE.mp4" for
    // not being made of pairs.
    if (command == "clip")
        return Clip(argc, argv);
    std::map<std::string, std::string> options;
    if (!ParseOptions(argc, argv, 3, options))
        return Usage();
    if (command == "make-demo")
        return MakeDemo(card, options);
    if (command == "add")
        return Add(card, options);
    // List and verify take no options; with any given, the call falls through to the usage text at
    // the end, as an unknown command does.
    if (command == "list" && options.empty())
        return List(card);
    if (command == "verify" && options.empty())
        return Verify(card);
    if (command == "format")
        return Format(card, options);
    return Usage();
}
