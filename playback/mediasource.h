// What a MediaGraph plays: a playable file (an AVI: the tests, the review player, any caller
// with a file) or a recording read from the card as it plays. A QString converts to the
// file form, so a path can be given wherever a source is taken.
//
// A value; copies share the card recording. Made and read on the UI thread (and by the
// standby's loader, which gets its own copy).
#pragma once

#include "media/recordingpackets.h"

#include <QString>

#include <memory>

namespace tovra
{

class MediaSource
{
public:
    MediaSource() = default;
    // The file at path; an empty path gives an empty source.
    MediaSource(const QString& path) : m_path(path) {} // NOLINT: a path is a source
    // A card recording; key tells it apart from others (a standby of the same key is taken
    // over by an open of it, whichever object serves it).
    static MediaSource Card(std::shared_ptr<const RecordingPackets> packets, const QString& key)
    {
        MediaSource source;
        source.m_packets = std::move(packets);
        source.m_key = key;
        return source;
    }

    bool IsEmpty() const { return m_path.isEmpty() && !m_packets; }
    bool IsCard() const { return m_packets != nullptr; }
    const QString& Path() const { return m_path; }
    const std::shared_ptr<const RecordingPackets>& Packets() const { return m_packets; }
    const QString& Key() const { return m_key; }
    // The same card recording: the same object or the same key.
    bool SameRecording(const MediaSource& other) const
    {
        return IsCard() && other.IsCard() &&
               (m_packets == other.m_packets || (!m_key.isEmpty() && m_key == other.m_key));
    }

private:
    QString m_path;
    std::shared_ptr<const RecordingPackets> m_packets;
    QString m_key;
};

} // namespace tovra
