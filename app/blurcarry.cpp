/*
 * Carries a blur box from the end of one recording through those that follow it on the trip.
 * CarryAlongTrip is the loop: NextOfTrip picks the next name by start time, the caller's carry
 * function follows the box through that recording, and the last box and last picture time it
 * returns feed the next turn. CarryTrack does one such step on a card's recordings, and PutCarried
 * places a finished track in a box set.
 */
#include "app/blurcarry.h"

#include "app/recordingpictures.h"
#include "catalogue/cardrecording.h"
#include "catalogue/kuvbinding.h"
#include "catalogue/recordingname.h"
#include "privacy/boxtracker.h"

#include <QDateTime>

namespace tovra
{

namespace
{

std::optional<QDateTime> StartOf(const QString& name)
{
    const QDateTime start = QDateTime::fromString(StartTimeText(QStringView(name)),
                                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A name whose time text does not fit the pattern has no start: NextOfTrip skips it among the
    // candidates and gives up when it is the name asked about.
    if (!start.isValid())
        return std::nullopt;
    return start;
}

} // namespace

std::optional<QString> NextOfTrip(const QStringList& names, const QString& name, int64_t durationMs,
                                  int64_t gapMs)
{
    const auto start = StartOf(name);
    if (!start)
        return std::nullopt;
    std::optional<QString> next;
    int64_t nextAfter = 0;
    for (const QString& other : names) {
        const auto at = StartOf(other);
        if (!at || other == name)
            continue;
        const int64_t after = start->msecsTo(*at);
        // With a 60000 ms recording and a 5000 ms gap, a start 65000 ms later still fits and 65001
        // does not. Zero or less is the same start or an earlier one.
        if (after <= 0 || after > durationMs + gapMs)
            continue;
        if (!next || after < nextAfter) {
            next = other;
            nextAfter = after;
        }
    }
    return next;
}

std::optional<CarryStep> CarryTrack(KuvBinding& kuv, const std::string& next,
                                    privacy::Channel channel, const cv::Rect& rect,
                                    const privacy::JobControl& control)
{
    kuv.ChooseNotedCard();
    auto recording = CardRecording::Open(kuv, next);
    if (!recording)
        return std::nullopt;
    auto pictures = RecordingPictures::Open(recording, int(channel));
    if (!pictures || pictures->Count() == 0)
        return std::nullopt;
    const auto followed = privacy::Follow(*pictures, 0, rect, +1, pictures->Count(),
                                          privacy::BoxState::Tracked, {}, control);
    if (!followed)
        return std::nullopt;
    privacy::BoxTrack track;
    track.channel = channel;
    track.kind = privacy::TargetKind::Drawn;
    // The given box is entered for picture 0 by hand, so the track has at least one box and rbegin
    // below is valid.
    track.boxes[0] = privacy::PictureBox{rect, privacy::BoxState::Tracked, pictures->TimeMs(0)};
    for (const auto& [picture, box] : *followed)
        track.boxes[picture] = box;
    CarryStep step;
    const auto& [last, box] = *track.boxes.rbegin();
    // Of 1800 pictures the last box must be at 1799 and not lost; a track ending at 1200 stops the
    // carry here.
    step.toTheEnd = last == pictures->Count() - 1 && box.state != privacy::BoxState::Lost;
    step.lastMs = pictures->TimeMs(pictures->Count() - 1);
    step.track = std::move(track);
    return step;
}

std::vector<Carried> CarryAlongTrip(const QStringList& names, const QString& from, int64_t lastMs,
                                    cv::Rect rect, const CarryOne& carry, int maxRecordings)
{
    std::vector<Carried> out;
    QString current = from;
    for (int n = 0; n < maxRecordings; ++n) {
        const auto next = NextOfTrip(names, current, lastMs);
        if (!next)
            break;
        const std::string name = next->toStdString();
        std::optional<CarryStep> step = carry(name, rect);
        if (!step || step->track.boxes.empty())
            break;
        // The last box is read before the track is moved into out below.
        rect = step->track.boxes.rbegin()->second.rect;
        lastMs = step->lastMs;
        const bool onwards = step->toTheEnd;
        out.push_back({name, std::move(step->track)});
        // The recording in which the target was lost is still kept; only later ones are left
        // untried.
        if (!onwards)
            break;
        current = *next;
    }
    return out;
}

void PutCarried(privacy::BoxSet& set, privacy::BoxTrack carried, int sourceId)
{
    privacy::BoxTrack* before = set.Find(sourceId);
    if (before && before->channel == carried.channel &&
        before->kind == privacy::TargetKind::Drawn) {
        carried.id = sourceId;
        *before = std::move(carried);
        return;
    }
    if (!before) {
        // The source's id is free: the next carry from it finds this track again.
        carried.id = sourceId;
        set.tracks.push_back(std::move(carried));
        return;
    }
    // The id belongs to another channel's track or to one that was not drawn, which must stay, so
    // the carried track goes in beside it.
    set.Add(std::move(carried));
}

} // namespace tovra
