/*
 * Reads the command line in one pass from left to right into a single Options value. Arguments
 * that name a card go through TakeCard and clock offsets through TakeOffset; both write into that
 * value and answer false once they have set its error. An error ends the pass, but what was read
 * before it stays set, so error has to be looked at before the other fields.
 */
#include "app/options.h"

#include "playback/regional.h"

namespace tovra
{
namespace
{

// A file manager hands over a folder or a recording file as a plain argument; only one
// card can be listed at a time.
bool TakeCard(Options& o, const QString& path)
{
    // An empty path is refused below, so a non-empty cardFolder means that a card was already
    // taken.
    if (!o.cardFolder.isEmpty()) {
        o.error = "only one card folder or recording file can be opened";
        return false;
    }
    if (path.isEmpty()) {
        o.error = "--card needs a folder";
        return false;
    }
    o.cardFolder = path;
    return true;
}

// The parser decides what counts as a valid number. Unlike a card, an offset given twice is no
// error: the later one replaces the earlier.
bool TakeOffset(Options& o, const QString& text)
{
    const std::optional<int> minutes = ParseUtcOffsetMinutes(text);
    if (!minutes) {
        o.error = "--camera-utc-offset needs whole minutes from -840 to 840";
        return false;
    }
    o.cameraUtcOffset = minutes;
    return true;
}

} // namespace

Options Options::Parse(const QStringList& arguments)
{
    Options o;
    // Argument 0 is the program's own name. An option's value is taken with ++i, so it is not
    // examined as an option itself: "--tiles --help" takes "--help" as the map file.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version" || a == "-v") {
            o.version = true;
        } else if (a == "--card") {
            if (i + 1 >= arguments.size()) {
                o.error = "--card needs a folder";
                break;
            }
            if (!TakeCard(o, arguments[++i]))
                break;
        } else if (a.startsWith("--card=")) {
            // "--card=" has 7 characters; with nothing after it the path is empty and TakeCard
            // refuses it.
            if (!TakeCard(o, a.mid(7)))
                break;
        } else if (a == "--tiles") {
            if (i + 1 >= arguments.size()) {
                o.error = "--tiles needs a file";
                break;
            }
            // An empty value is stored too: a set but empty optional means something else than one
            // that was not given.
            o.tileFile = arguments[++i];
        } else if (a.startsWith("--tiles=")) {
            o.tileFile = a.mid(8);
        } else if (a == "--camera-utc-offset") {
            if (i + 1 >= arguments.size()) {
                o.error = "--camera-utc-offset needs whole minutes from -840 to 840";
                break;
            }
            if (!TakeOffset(o, arguments[++i]))
                break;
        } else if (a.startsWith("--camera-utc-offset=")) {
            if (!TakeOffset(o, a.mid(20)))
                break;
        } else if (a == "--lang" || a.startsWith("--lang=")) {
            // A "--lang" at the end of the line gives an empty code, which fails the check below
            // like any other wrong code.
            const QString code =
                a == "--lang" ? (i + 1 < arguments.size() ? arguments[++i] : "") : a.mid(7);
            if (code != "ko" && code != "en") {
                o.error = "--lang needs ko or en";
                break;
            }
            o.language = code;
        } else if (a.startsWith('-') && !a.startsWith("-platform") && !a.startsWith("-style")) {
            // Only the single-dash forms are let through to Qt; "--platform" ends here as unknown.
            o.error = "unknown option " + a;
            break;
        } else if (a.startsWith("-platform") || a.startsWith("-style")) {
            // Without this skip, "offscreen" in "-platform offscreen" would be taken as a card
            // folder.
            ++i; // Qt's own options take a value
        } else if (!TakeCard(o, a)) {
            break;
        }
    }
    return o;
}

const char* Options::HelpText()
{
    // The adjacent literals form one static string, which the caller must not free.
    return "Usage: tovra-viewer [--card DIR | DIR | FILE.kuv] [--tiles FILE] [--lang ko|en]\n"
           "                   [--camera-utc-offset MINUTES]\n"
           "Viewer for the recordings of a TOVRA black-box camera card.\n"
           "\n"
           "  --card DIR   list the card (or a copy of one) in DIR at start,\n"
           "               without choosing a removable drive\n"
           "  --tiles FILE draw the map from a map file (MBTiles, PNG or JPEG tiles),\n"
           "               online or not; the file is kept for the next starts.\n"
           "               --tiles \"\" goes back to the online map\n"
           "  --camera-utc-offset MINUTES\n"
           "               the camera's clock runs MINUTES east of UTC (540 for\n"
           "               UTC+9, -300 for UTC-5); without it [Camera] UtcOffsetMinutes\n"
           "               in mirror.ini, else what the recordings' GPS fixes tell,\n"
           "               else the desktop's time zone\n"
           "  --lang ko|en the window's language (Korean or English), over the\n"
           "               settings and the desktop's language\n"
           "  DIR          the same as --card DIR\n"
           "  FILE.kuv     list the single recording in FILE.kuv\n"
           "  --help       show this text\n"
           "  --version    show the version\n";
}

} // namespace tovra
