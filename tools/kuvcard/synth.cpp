/*
 * Builds recordings from formulas rather than captured data. Speed is the root quantity: it comes
 * from a repeating table of drives and stops, its running sum gives distance, and distance along a
 * closed street loop gives position and heading. DriveAt bundles these for one moment, and the
 * GPS, G-sensor, audio and picture code each ask it for times counted from the same driveOffset,
 * so the tracks agree without passing data to each other. MakeSyntheticRecording encodes video,
 * then audio, and replaces its output only once both have succeeded.
 */
#include "tools/kuvcard/synth.h"

#include "kuv/numbertext.h"
#include "tools/kuvcard/font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <numbers>

extern "C" {
#include <libavutil/frame.h>
}

namespace tovra::kuvcard
{
namespace
{

constexpr double kPi = std::numbers::pi;
// Holds for latitude; a degree of longitude is shorter by the cosine of the latitude, as
// SegmentLength allows for.
constexpr double kMetresPerDegree = 111320.0;
// A loop through the city centre: north-south along the main avenue, east through the
// shopping streets, back west along the old main road.
constexpr std::array<std::array<double, 2>, 12> kRoute = {{
    {37.57590, 126.97680},
    {37.57100, 126.97700},
    {37.56630, 126.97790},
    {37.56000, 126.97530},
    {37.55850, 126.97800},
    {37.56100, 126.98600},
    {37.56580, 126.99100},
    {37.56900, 126.99100},
    {37.57040, 126.99200},
    {37.57000, 126.98300},
    {37.57050, 126.97800},
    {37.57300, 126.97700},
}};

// Traffic-light cycles: cruise speed (km/h), seconds on the move, seconds at the light.
struct Cycle {
    double cruise;
    double moving;
    double stopped;
};
constexpr std::array<Cycle, 5> kCycles = {{
    {48, 46, 18},
    {56, 62, 14},
    {37, 31, 24},
    {61, 71, 11},
    {44, 38, 20},
}};

double SmoothStep(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// Folds time into one run of the table, 335 seconds, then takes off each moving and stopped span
// until t falls inside one. At t = 70 the first cycle's 64 seconds are gone, so the car is 6
// seconds into the 56 km/h cycle. Negative times count as 0.
double SpeedKmhAt(double t)
{
    double period = 0;
    for (const auto& c : kCycles)
        period += c.moving + c.stopped;
    t = std::fmod(std::max(t, 0.0), period);
    for (const auto& c : kCycles) {
        if (t < c.moving) {
            // Pulling away takes 9 seconds and braking 7. The smaller factor wins, so the speed is
            // 0 at both ends of the span and meets the stop without a jump.
            const double up = SmoothStep(t / 9.0), down = SmoothStep((c.moving - t) / 7.0);
            const double wobble = 3.5 * std::sin(t / 5.3) + 1.5 * std::sin(t / 1.7);
            return std::max(0.0, (c.cruise + wobble) * std::min(up, down));
        }
        t -= c.moving;
        if (t < c.stopped)
            return 0;
        t -= c.stopped;
    }
    return 0;
}

struct RoutePoint {
    double lat, lon;
};

double SegmentLength(size_t i)
{
    const auto& a = kRoute[i];
    // The modulo joins the last waypoint to the first, which closes the loop.
    const auto& b = kRoute[(i + 1) % kRoute.size()];
    const double dy = (b[0] - a[0]) * kMetresPerDegree;
    const double dx = (b[1] - a[1]) * kMetresPerDegree * std::cos(a[0] * kPi / 180);
    return std::hypot(dx, dy);
}

RoutePoint PointAtDistance(double d)
{
    double total = 0;
    for (size_t i = 0; i < kRoute.size(); ++i)
        total += SegmentLength(i);
    d = std::fmod(d, total);
    // std::fmod keeps the sign of d, and HeadingAtDistance asks for d - 12 near the start, so a
    // negative rest is moved to the end of the loop.
    if (d < 0)
        d += total;
    for (size_t i = 0; i < kRoute.size(); ++i) {
        const double len = SegmentLength(i);
        // The last segment is taken even if rounding leaves d slightly over its length; the min
        // then holds f at 1.
        if (d <= len || i + 1 == kRoute.size()) {
            const double f = len > 0 ? std::min(d / len, 1.0) : 0;
            const auto& a = kRoute[i];
            const auto& b = kRoute[(i + 1) % kRoute.size()];
            return {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f};
        }
        d -= len;
    }
    return {kRoute[0][0], kRoute[0][1]};
}

double Bearing(const RoutePoint& a, const RoutePoint& b)
{
    const double dy = b.lat - a.lat;
    const double dx = (b.lon - a.lon) * std::cos(a.lat * kPi / 180);
    // Giving atan2 east before north measures clockwise from north: due east is 90, due west is
    // -90 and so becomes 270.
    double deg = std::atan2(dx, dy) * 180 / kPi;
    return deg < 0 ? deg + 360 : deg;
}

// Distance travelled, integrated in tenths of a second from the drive's start; the sums
// are kept for the first two hours of the drive.
double DistanceAt(double t)
{
    static const std::vector<double> sums = [] {
        std::vector<double> v(72001, 0.0);
        // Each tenth adds the speed at its midpoint, in metres: 36 km/h adds 1. The table is built
        // once, on the first call.
        for (size_t i = 1; i < v.size(); ++i)
            v[i] = v[i - 1] + SpeedKmhAt((double(i) - 0.5) / 10) / 3.6 / 10;
        return v;
    }();
    // The clamp keeps the index at or below 72000, the last entry. The part of a tenth left over
    // is added at the current speed.
    t = std::clamp(t, 0.0, double(sums.size() - 1) / 10);
    const size_t steps = size_t(t * 10);
    return sums[steps] + SpeedKmhAt(t) / 3.6 * (t - double(steps) / 10);
}

// Turn-smoothed heading: the direction from a little behind to a little ahead.
double HeadingAtDistance(double d)
{
    // Spreads a corner over 24 metres of road instead of turning at once, and keeps the heading
    // steady while the car stands, since it depends on distance and not on time.
    return Bearing(PointAtDistance(d - 12), PointAtDistance(d + 12));
}

// A small deterministic generator (xorshift), seeded from a text and a purpose.
class Random
{
public:
    // Different salts give one seed separate sequences: the G-sensor uses 1 and the audio 2 with
    // the same recording name.
    Random(const std::string& seed, uint64_t salt)
    {
        m_state = 1469598103934665603ull ^ salt;
        for (unsigned char c : seed)
            m_state = (m_state ^ c) * 1099511628211ull;
        // Shifts and xors of zero stay zero, so the generator could never leave that state.
        if (m_state == 0)
            m_state = 1;
    }
    uint64_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    double Uniform() { return double(Next() >> 11) / double(1ull << 53) * 2 - 1; } // -1..1
    // A sum of three uniform values is roughly bell-shaped but bounded, staying within about 1.77
    // of zero.
    double Gauss() { return (Uniform() + Uniform() + Uniform()) / 1.7; }

private:
    uint64_t m_state;
};

// Uses gmtime_r so that the host's time zone plays no part; a local camera time comes out as its
// own local clock.
std::tm Clock(uint32_t t)
{
    const time_t tt = time_t(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    return tm;
}

// Each bump is a half sine that starts at its second, peaks at 1 after 0.2 s and ends after 0.4 s.
// Bumps that coincide add up.
double BumpShape(double t, const std::vector<int>& bumps)
{
    double s = 0;
    for (int b : bumps) {
        const double dt = t - b;
        if (dt >= 0 && dt < 0.4)
            s += std::sin(kPi * dt / 0.4);
    }
    return s;
}

} // namespace

DriveState DriveAt(double second)
{
    DriveState s;
    const double d = DistanceAt(second);
    const RoutePoint p = PointAtDistance(d);
    s.latitude = p.lat;
    s.longitude = p.lon;
    s.speedKmh = SpeedKmhAt(second);
    s.course = HeadingAtDistance(d);
    // Difference over half a second, in m/s: a rise of 3.6 km/h across it gives 2 m/s^2.
    s.accel = (SpeedKmhAt(second + 0.25) - SpeedKmhAt(second - 0.25)) / 3.6 / 0.5;
    double turn =
        HeadingAtDistance(DistanceAt(second + 0.5)) - HeadingAtDistance(DistanceAt(second - 0.5));
    // Headings wrap at north, so the difference is brought back into -180..180: from 359 to 1 is
    // -358, which becomes a turn of 2.
    if (turn > 180)
        turn -= 360;
    if (turn < -180)
        turn += 360;
    // Speed times turning rate; turn spans one second, so it is already a rate. 36 km/h and 9
    // degrees give 10 * 0.157 = 1.57, positive for a right turn.
    s.lateral = s.speedKmh / 3.6 * (turn * kPi / 180);
    return s;
}

std::string RmcSentence(uint32_t localTime, const DriveState& st, bool valid, int utcOffsetMinutes)
{
    // The date moves with the time: with 540 minutes, 08:30 local becomes 23:30 UTC of the day
    // before.
    const std::tm utc = Clock(uint32_t(int64_t(localTime) - int64_t(utcOffsetMinutes) * 60));
    char body[160];
    if (valid) {
        // The decimal numbers are written with a point in every language.
        const double lat = std::fabs(st.latitude), lon = std::fabs(st.longitude);
        const int latDeg = int(lat), lonDeg = int(lon);
        // RMC wants whole degrees followed by minutes: 37.5759 becomes 37 and 0.5759 * 60 =
        // 34.554. The sign goes into the N/S and E/W letters.
        const std::string latMin = kuv::FixedNumber((lat - latDeg) * 60, 4, 7);
        const std::string lonMin = kuv::FixedNumber((lon - lonDeg) * 60, 4, 7);
        const std::string knots = kuv::FixedNumber(st.speedKmh / 1.852, 2);
        const std::string course = kuv::FixedNumber(st.course, 1);
        std::snprintf(
            body, sizeof body, "GPRMC,%02d%02d%02d.00,A,%02d%s,%c,%03d%s,%c,%s,%s,%02d%02d%02d,,,A",
            utc.tm_hour, utc.tm_min, utc.tm_sec, latDeg, latMin.c_str(),
            st.latitude < 0 ? 'S' : 'N', lonDeg, lonMin.c_str(), st.longitude < 0 ? 'W' : 'E',
            knots.c_str(), course.c_str(), utc.tm_mday, utc.tm_mon + 1, utc.tm_year % 100);
    } else {
        std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d.00,V,,,,,,,%02d%02d%02d,,,N",
                      utc.tm_hour, utc.tm_min, utc.tm_sec, utc.tm_mday, utc.tm_mon + 1,
                      utc.tm_year % 100);
    }
    // The checksum is the xor of the characters between $ and *, so body is built without either
    // of them.
    unsigned checksum = 0;
    for (const char* c = body; *c; ++c)
        checksum ^= static_cast<unsigned char>(*c);
    char sentence[176];
    std::snprintf(sentence, sizeof sentence, "$%s*%02X", body, checksum);
    return sentence;
}

std::vector<kuv::GpsRecord> SynthGps(const SynthSpec& recipe, uint32_t startTime)
{
    std::vector<kuv::GpsRecord> out;
    if (!recipe.gps)
        return out;
    // A fix arrives at the end of every whole second of the recording.
    const int count = std::min(recipe.seconds, kuv::kMaxGpsRecords);
    for (int k = 1; k <= count; ++k) {
        DriveState st = DriveAt(recipe.driveOffset + k);
        // Every fix of a parked recording repeats the place and course at driveOffset.
        if (recipe.parked) {
            st = DriveAt(recipe.driveOffset);
            st.speedKmh = 0;
        }
        // Both ends are included. With invalidTo at its default of -1 no k matches, and all fixes
        // are valid.
        const bool valid = !(k >= recipe.invalidFrom && k <= recipe.invalidTo);
        out.push_back({uint32_t(k),
                       RmcSentence(startTime + uint32_t(k), st, valid, recipe.utcOffsetMinutes)});
    }
    return out;
}

std::vector<kuv::GsensorSample> SynthGsensor(const SynthSpec& recipe)
{
    std::vector<kuv::GsensorSample> out;
    if (recipe.gsensorRate <= 0)
        return out;
    Random rnd(recipe.name, 1);
    const int count = std::min(recipe.seconds * recipe.gsensorRate, kuv::kMaxGsensorSamples);
    for (int j = 0; j < count; ++j) {
        // Samples sit in the middle of their interval: 0.05, 0.15 and so on at 10 a second.
        const double t = (j + 0.5) / recipe.gsensorRate;
        // Values are in g, so z rests at 1 and the m/s^2 figures are divided by 9.81 below.
        double x = 0, y = 0, z = 1.0;
        if (recipe.parked) {
            x += 0.004 * rnd.Gauss();
            y += 0.004 * rnd.Gauss();
            z += 0.004 * rnd.Gauss();
        } else {
            const DriveState st = DriveAt(recipe.driveOffset + t);
            // The noise scale grows with speed, from 0.01 g at a stop to 0.06 g at 60 km/h.
            const double road = 0.01 + 0.05 * st.speedKmh / 60;
            x += st.accel / 9.81 + road * 0.5 * rnd.Gauss();
            y += st.lateral / 9.81 + road * 0.5 * rnd.Gauss();
            z += road * rnd.Gauss();
        }
        // Applied outside the branch above, so a parked car can be hit too.
        const double bump = BumpShape(t, recipe.bumps);
        x -= 2.4 * bump;
        y += 0.9 * bump;
        z += 1.3 * bump;
        out.push_back({float(x), float(y), float(z)});
    }
    return out;
}

std::vector<float> SynthAudio(const SynthSpec& recipe)
{
    Random rnd(recipe.name, 2);
    const size_t count = size_t(recipe.seconds) * size_t(recipe.audioRate);
    std::vector<float> out(count);
    double phase = 0, speed = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / recipe.audioRate;
        // The speed is refreshed every 2205 samples, a tenth of a second at 22050 Hz, instead of
        // for each sample.
        if (i % 2205 == 0)
            speed = recipe.parked ? 0 : DriveAt(recipe.driveOffset + t).speedKmh;
        double v;
        if (recipe.parked) {
            v = 0.01 * rnd.Uniform(); // engine off: only the street
        } else {
            // Phase is accumulated, not computed from t, so a new speed changes the pitch without
            // a break in the wave. At 50 km/h the base tone is 26 + 45 = 71 Hz.
            phase += 2 * kPi * (26 + speed * 0.9) / recipe.audioRate;
            v = 0.22 * std::sin(phase) + 0.10 * std::sin(2 * phase + 0.3) +
                0.06 * std::sin(3 * phase + 1.1) + (0.01 + 0.05 * speed / 60) * rnd.Uniform();
        }
        // A bump is a 55 Hz thud with noise; its decay leaves about 1 percent when it is cut at
        // half a second.
        for (int b : recipe.bumps) {
            const double dt = t - b;
            if (dt >= 0 && dt < 0.5)
                v += std::exp(-dt * 9) * (0.6 * std::sin(2 * kPi * 55 * dt) + 0.3 * rnd.Uniform());
        }
        // Engine, noise and overlapping bumps can add up to more than full scale.
        out[i] = float(std::clamp(v, -1.0, 1.0));
    }
    return out;
}

// Paints in layers, each over the last; the grain comes before the labels so that they stay clear.
// The frame must hold 8-bit planar YUV with colour planes of half size, rounded up.
void PaintFrame(AVFrame* f, const std::string& channel, uint32_t startTime, int index, int fps,
                double speedKmh, bool noise)
{
    const int w = f->width, h = f->height;
    const bool rear = channel == "REAR";
    const Plane y{f->data[0], f->linesize[0], w, h};
    const Plane u{f->data[1], f->linesize[1], (w + 1) / 2, (h + 1) / 2};
    const Plane v{f->data[2], f->linesize[2], (w + 1) / 2, (h + 1) / 2};
    const int horizon = h * 45 / 100;

    // Sky with a gradient, then the road.
    for (int row = 0; row < h; ++row) {
        const uint8_t value = row < horizon ? uint8_t(190 - 40 * row / std::max(horizon, 1)) : 72;
        FillRect(y, 0, row, w, 1, value);
    }
    // Colour rows cover two picture rows, hence horizon / 2. The front sky is bluish and the rear
    // one warmer; 128 in both planes is grey.
    FillRect(u, 0, 0, u.width, horizon / 2, rear ? 118 : 152);
    FillRect(v, 0, 0, v.width, horizon / 2, rear ? 142 : 112);
    FillRect(u, 0, horizon / 2, u.width, u.height - horizon / 2, 128);
    FillRect(v, 0, horizon / 2, v.width, v.height - horizon / 2, 128);
    // Lane markings that move with the car.
    const int period = std::max(h / 6, 8);
    // Six rows per metre: at 36 km/h and 15 fps the dashes move 4 rows a frame.
    const int shift = int(index * speedKmh / 3.6 * 6 / std::max(fps, 1)) % period;
    // Starts a period above the horizon so that dashes emerge from it gradually. With h = 360
    // (horizon 162, period 60) and shift 40, the first top is 142, and only 10 of its 30 rows
    // show.
    for (int top = horizon - period + shift; top < h; top += period)
        FillRect(y, w / 2 - w / 160 - 1, std::max(top, horizon), w / 80 + 2,
                 std::max(0, std::min(period / 2, top + period / 2 - horizon)), 220);

    if (noise) {
        // The start time and index go into the salt, so the grain differs from frame to frame yet
        // repeats on each run.
        Random rnd(channel, uint64_t(startTime) * 100000 + uint64_t(index));
        for (int row = 0; row < h; ++row) {
            uint8_t* p = y.data + row * y.stride;
            for (int col = 0; col < w; col += 8) {
                const uint64_t r = rnd.Next();
                // One draw serves eight pixels, five bits from each byte, for a change of -16 to
                // 15; the clamp keeps to the video luma range.
                for (int k = 0; k < 8 && col + k < w; ++k)
                    p[col + k] = uint8_t(
                        std::clamp(int(p[col + k]) + int((r >> (8 * k)) & 31) - 16, 16, 235));
            }
        }
    }

    // Channel, clock, date and speed, on dark boxes so that they read on any picture.
    const std::tm tm = Clock(startTime + uint32_t(index / std::max(fps, 1)));
    char clock[48], date[48], speed[32];
    // The whole division above changes the clock once every fps frames: at 15 fps, frames 0 to 14
    // show the start second.
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday);
    std::snprintf(speed, sizeof speed, "%d KM/H", int(speedKmh));

    auto boxed = [&](int x, int top, int scale, const char* text) {
        const int pad = scale * 2;
        const int bw = TextWidth(text, scale) + 2 * pad, bh = TextHeight(scale) + 2 * pad;
        FillRect(y, x, top, bw, bh, 16);
        // Text is drawn in luma only, so the colour under the box is set to neutral; the extra 1
        // covers odd positions and sizes.
        FillRect(u, x / 2, top / 2, bw / 2 + 1, bh / 2 + 1, 128);
        FillRect(v, x / 2, top / 2, bw / 2 + 1, bh / 2 + 1, 128);
        DrawText(y, x + pad, top + pad, scale, text, 235);
        return bh;
    };
    // Channel top left, date top right, clock across the middle, speed bottom left.
    const int labelScale = std::max(2, h / 60);
    // Must match the height that boxed computes, text plus a pad of two scales above and below.
    const int labelBox = TextHeight(labelScale) + 4 * labelScale;
    boxed(labelScale * 2, labelScale * 2, labelScale, channel.c_str());
    // The box is four scales wider than its text, so taking off six leaves the same margin of two
    // as on the left.
    boxed(w - TextWidth(date, labelScale) - labelScale * 6, labelScale * 2, labelScale, date);
    // Picks the scale at which the clock fills up to 70 percent of the width.
    const int clockScale = std::max(2, w * 7 / 10 / TextWidth(clock, 1));
    boxed((w - TextWidth(clock, clockScale)) / 2 - clockScale * 2,
          h / 2 - TextHeight(clockScale) / 2 - clockScale * 2, clockScale, clock);
    boxed(labelScale * 2, h - labelBox - labelScale * 2, labelScale, speed);
}

bool MakeSyntheticRecording(const SynthSpec& recipe, kuv::Recording& out, std::string& error)
{
    const auto start = kuv::StartTimeOfName(recipe.name);
    // The kind letter is the 17th character, so the length is checked before it is read.
    const auto type =
        recipe.name.size() > 16 ? kuv::TypeOfKindLetter(recipe.name[16]) : std::nullopt;
    if (!start || !type || *type == kuv::kTypePhoto) {
        error = "not a video recording name: " + recipe.name;
        return false;
    }
    std::vector<EncodedStream> streams;
    for (int ch = 0; ch < recipe.channels; ++ch) {
        const VideoSettings& vs = ch == 0 ? recipe.front : recipe.rear;
        H264Encoder enc;
        if (!enc.Open(vs, uint8_t(ch), error))
            return false;
        const int frames = recipe.seconds * vs.fps;
        // Each frame is painted into the encoder's own picture before Encode takes it, in rising
        // order of i.
        for (int i = 0; i < frames; ++i) {
            const double t = double(i) / vs.fps;
            const double speed = recipe.parked ? 0 : DriveAt(recipe.driveOffset + t).speedKmh;
            PaintFrame(enc.Frame(), ch == 0 ? "FRONT" : "REAR", *start, i, vs.fps, speed,
                       recipe.noise);
            if (!enc.Encode(i)) {
                error = "the video encoder failed";
                return false;
            }
        }
        streams.emplace_back();
        if (!enc.Finish(streams.back())) {
            error = "the video encoder failed";
            return false;
        }
    }
    if (recipe.audio) {
        AacEncoder enc;
        if (!enc.Open(recipe.audioRate, 64000, error))
            return false;
        const auto samples = SynthAudio(recipe);
        streams.emplace_back();
        if (!enc.Encode(samples.data(), samples.size()) || !enc.Finish(streams.back())) {
            error = "the audio encoder failed";
            return false;
        }
    }
    // Nothing above writes to out, so a failed call leaves the caller's recording as it was.
    out = kuv::Recording();
    out.name = recipe.name;
    out.type = *type;
    out.startTime = *start;
    AssembleRecording(streams, out);
    out.gps = SynthGps(recipe, *start);
    // A negative rate would wrap to a huge number when made unsigned; SynthGsensor returns no
    // samples for it.
    out.gsensorRate = uint32_t(std::max(recipe.gsensorRate, 0));
    out.gsensor = SynthGsensor(recipe);
    return true;
}

bool MakeSyntheticPhoto(const std::string& name, int width, int height, kuv::Recording& out,
                        std::string& error)
{
    const auto start = kuv::StartTimeOfName(name);
    if (!start || name.size() <= 16 || name[16] != 'J') {
        error = "not a photo name: " + name;
        return false;
    }
    AVFrame* frame = AllocFrame(width, height, true);
    if (!frame) {
        error = "out of memory";
        return false;
    }
    // Index 0 makes the clock show exactly the start time in the name.
    PaintFrame(frame, "FRONT", *start, 0, 1, 0, false);
    out = kuv::Recording();
    out.name = name;
    out.type = kuv::kTypePhoto;
    out.startTime = *start;
    out.photo = EncodeJpeg(frame);
    // Freed before the result is checked, so success and failure both release the frame.
    av_frame_free(&frame);
    if (out.photo.empty()) {
        error = "the JPEG encoder failed";
        return false;
    }
    return true;
}

} // namespace tovra::kuvcard
