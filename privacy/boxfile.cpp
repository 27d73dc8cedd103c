/*
 * Writes a box set as text and reads it back, one record a line: a header with the version, the
 * recording's name, each track followed by its boxes, and a closing "end". ReadBoxFile loads the
 * whole file within a size limit and hands it to ParseBoxFile, which gives up at the first line it
 * cannot accept and answers a reason instead of a partial set. BoxFileName derives a file name
 * from the recording's.
 */
#include "privacy/boxfile.h"

#include "base/newfile.h"

#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tovra::privacy
{

namespace
{

constexpr char kMagic[] = "TOVRA-BLUR";
constexpr int kVersion = 1;
// Far beyond any recording's boxes; a larger file is not one of ours.
constexpr size_t kMaxFileSize = 64u << 20;
// Each number of a box line is held to these limits on reading, so x + width is at most 131072 and
// cannot overflow an int.
constexpr int kMaxPicture = 10'000'000;
constexpr int kMaxCoordinate = 1 << 16;
constexpr int64_t kMaxTimeMs = int64_t(1) << 40;

const char* ChannelName(Channel c)
{
    return c == Channel::Front ? "front" : "rear";
}

std::optional<Channel> ChannelFromName(const std::string& name)
{
    if (name == "front")
        return Channel::Front;
    if (name == "rear")
        return Channel::Rear;
    return std::nullopt;
}

// The recording's name from the card may hold any byte; a space, a line break or '%' is
// written as %XX so that the name cannot add lines or fields of its own.
std::string EscapeName(const std::string& name)
{
    std::string out;
    // The bytes are unsigned so that those above 0x7f print as two hex digits. A name "a b%"
    // becomes "a%20b%25".
    for (const unsigned char c : name) {
        if (c > 0x20 && c < 0x7f && c != '%') {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::optional<std::string> UnescapeName(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        unsigned value = 0;
        // Both digits must be there: "%4" at the end of the text is refused, while "%41" gives
        // "A".
        if (i + 2 >= text.size())
            return std::nullopt;
        const auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        if (ec != std::errc() || end != text.data() + i + 3)
            return std::nullopt;
        out += char(value);
        i += 2;
    }
    return out;
}

std::vector<std::string> Fields(const std::string& line)
{
    // Any run of white space separates fields and a carriage return counts as such, so CRLF line
    // ends make no difference.
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string f;
    while (in >> f)
        out.push_back(f);
    return out;
}

template <typename T>
bool Number(const std::string& text, T low, T high, T& value)
{
    // The whole text must be the number, so "12x" and an empty field fail. value is written before
    // its range is checked, so use it only when the answer is true.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

BoxFileResult Refuse(int line, const std::string& why)
{
    return {std::nullopt, "line " + std::to_string(line) + ": " + why};
}

} // namespace

std::string FormatBoxFile(const BoxSet& set)
{
    std::string out = std::string(kMagic) + " " + std::to_string(kVersion) + "\n";
    out += "recording " + EscapeName(set.recording) + "\n";
    for (const BoxTrack& t : set.tracks) {
        out += "track " + std::to_string(t.id) + " " + ChannelName(t.channel) + " " +
               KindName(t.kind) + "\n";
        for (const auto& [picture, box] : t.boxes) {
            char line[160];
            std::snprintf(line, sizeof line, "box %d %lld %d %d %d %d %s\n", picture,
                          static_cast<long long>(box.timeMs), box.rect.x, box.rect.y,
                          box.rect.width, box.rect.height, StateName(box.state));
            out += line;
        }
    }
    out += "end\n";
    return out;
}

BoxFileResult ParseBoxFile(const std::string& text)
{
    if (text.size() > kMaxFileSize)
        return {std::nullopt, "the file is too large"};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    BoxSet set;
    BoxTrack* track = nullptr;
    bool ended = false;
    while (std::getline(in, line)) {
        ++number;
        // Checked before blank lines are skipped, so even an empty line after "end" is refused;
        // the line break that closes "end" itself starts no new line.
        if (ended)
            return Refuse(number, "text after the end");
        if (number == 1) {
            const auto f = Fields(line);
            int version = 0;
            if (f.size() != 2 || f[0] != kMagic)
                return Refuse(number, "not a box file");
            if (!Number(f[1], 1, 1000, version) || version != kVersion)
                return Refuse(number, "a version this viewer does not read");
            continue;
        }
        const auto f = Fields(line);
        if (f.empty())
            continue;
        // The writer puts nothing after the keyword when the name is empty, so a single field
        // means an empty name.
        if (f[0] == "recording" && f.size() <= 2 && number == 2) {
            const auto name = UnescapeName(f.size() == 2 ? f[1] : std::string());
            if (!name)
                return Refuse(number, "a broken recording name");
            set.recording = *name;
        } else if (f[0] == "track" && f.size() == 4) {
            BoxTrack t;
            const auto channel = ChannelFromName(f[2]);
            const auto kind = KindFromName(f[3]);
            if (!Number(f[1], 1, 1'000'000, t.id) || !channel || !kind)
                return Refuse(number, "a broken track");
            if (set.Find(t.id))
                return Refuse(number, "a track id given twice");
            t.channel = *channel;
            t.kind = *kind;
            set.tracks.push_back(std::move(t));
            // Taken anew after each push_back, which may move the tracks and leave an older
            // pointer dangling.
            track = &set.tracks.back();
        } else if (f[0] == "box" && f.size() == 8) {
            if (!track)
                return Refuse(number, "a box before any track");
            int picture = 0;
            PictureBox box;
            const auto state = StateFromName(f[7]);
            if (!Number(f[1], 0, kMaxPicture, picture) ||
                !Number<int64_t>(f[2], 0, kMaxTimeMs, box.timeMs) ||
                !Number(f[3], 0, kMaxCoordinate, box.rect.x) ||
                !Number(f[4], 0, kMaxCoordinate, box.rect.y) ||
                !Number(f[5], 1, kMaxCoordinate, box.rect.width) ||
                !Number(f[6], 1, kMaxCoordinate, box.rect.height) || !state)
                return Refuse(number, "a broken box");
            box.state = *state;
            // emplace leaves an existing entry as it is and answers false, so a second box for a
            // picture is refused rather than replacing the first.
            if (!track->boxes.emplace(picture, box).second)
                return Refuse(number, "a picture given twice in one track");
        } else if (f[0] == "end" && f.size() == 1) {
            ended = true;
        } else {
            return Refuse(number, "a line this viewer does not know");
        }
    }
    if (number == 0)
        return {std::nullopt, "the file is empty"};
    // A file cut short (a full disk when it was copied) misses its last line.
    if (!ended)
        return {std::nullopt, "the file is cut short"};
    return {std::move(set), {}};
}

bool WriteBoxFile(const std::string& path, const BoxSet& set)
{
    const std::string text = FormatBoxFile(set);
    return base::WriteWholeFile(path, text.data(), text.size());
}

BoxFileResult ReadBoxFile(const std::string& path)
{
    // Without waiting for a writer on a FIFO; only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return {std::nullopt, "the file cannot be opened"};
    }
    std::string text;
    bool read = uint64_t(st.st_size) <= kMaxFileSize;
    if (read) {
        text.resize(size_t(st.st_size));
        for (size_t done = 0; read && done < text.size();) {
            const ssize_t n = ::pread(fd, text.data() + done, text.size() - done, off_t(done));
            // pread may give fewer bytes than asked, so done moves on by what came: 1000 bytes may
            // arrive as 600 and 400. Zero means that the file shrank after fstat, and reading
            // fails rather than leave zero bytes at the end.
            read = n > 0;
            done += read ? size_t(n) : 0;
        }
    }
    ::close(fd);
    if (uint64_t(st.st_size) > kMaxFileSize)
        return {std::nullopt, "the file is too large"};
    if (!read)
        return {std::nullopt, "the file cannot be read"};
    return ParseBoxFile(text);
}

std::string BoxFileName(const std::string& recording)
{
    // FNV-1a over the raw bytes.
    uint64_t hash = 14695981039346656037ull;
    // The hash covers the full name, while kept holds 48 characters at most and loses the replaced
    // ones; the tail helps to tell apart names that look alike there.
    for (const unsigned char c : recording) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    std::string kept;
    for (const char c : recording) {
        if (kept.size() >= 48)
            break;
        // No slash gets through and a leading dot becomes '_', so the result is a single path
        // component: "../a" gives "_._a".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                           (c == '.' && !kept.empty());
        kept += plain ? c : '_';
    }
    char tail[24];
    // The upper half of the hash is folded into the lower to fit eight digits. The tail adds 14
    // characters, so a name has at most 62.
    std::snprintf(tail, sizeof tail, "-%08x.blur", unsigned(hash ^ (hash >> 32)));
    return kept + tail;
}

} // namespace tovra::privacy
