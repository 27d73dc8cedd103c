// One video channel's end of the pipeline: the renderer (an appsink) whose pictures go into
// the channel's mailbox, the newest picture at the stream's own size kept for a grab, and the
// waker that tells the UI thread a panel has a new picture.
//
// Threads: the callbacks in channelsink.cpp (the renderer's new pictures, the decoder's
// probe) run on the chain's GStreamer streaming thread; Grab on any thread; FrameWaker
// receives its events on the UI thread. The graph makes and
// sets up a ChannelSink on the thread that builds it, before any data flows, and owns it;
// the sink lives until the pipeline is down, since the streaming threads use it to the
// last. The UI thread reads the mailbox and the kept picture (each under its own lock),
// and receives the waker's events.
#pragma once

#include "playback/decoderplan.h"
#include "playback/framemailbox.h"

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QSize>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

typedef struct _GstElement GstElement;
typedef struct _GstSample GstSample;

namespace tovra
{

// The elements of one video chain and the mailbox of its panel.
struct ChannelSink {
    int index = 0;
    GstElement* decoder = nullptr;
    GstElement* flip = nullptr;
    GstElement* convertor = nullptr;
    GstElement* renderer = nullptr;
    GstElement* sizeFilter = nullptr;
    // The element before sizeFilter, and whether it also converts into the renderer's
    // format (then the convertor after it has nothing left to do).
    GstElement* scaler = nullptr;
    bool scalerConverts = false;
    QSize nativeSize;
    QSize shownSize;
    // The stream's load and the threads its decoder was given; while keyFramesOnly is set
    // (the UI thread sets it, the chain's streaming thread reads it) the pictures between
    // key frames are dropped before the decoder.
    VideoLoad load;
    int decoderThreads = 1;
    std::atomic<bool> keyFramesOnly{false};
    std::shared_ptr<FrameMailbox> mailbox = std::make_shared<FrameMailbox>();
    QObject* waker = nullptr; // a FrameWaker on the UI thread; the graph owns it
    bool transformsOn = false;
    bool mirror = false;
    bool flipped = false;
    // The newest decoded picture at the stream's own size, before it is scaled for the
    // panel: what Grab gives. Written on the chain's streaming thread.
    mutable std::mutex fullMutex;
    GstSample* full = nullptr;

    ChannelSink() = default;
    ChannelSink(const ChannelSink&) = delete;
    ChannelSink& operator=(const ChannelSink&) = delete;
    ~ChannelSink();

    // The building thread, once renderer and flip are made and before data flows: the
    // renderer's pictures go to the mailbox (waking waker), flip's to the kept picture.
    void Connect();
    // The building thread, before data flows: the stream's packets pass the key frame rule
    // on their way into decoderBin.
    void WatchPackets(GstElement* decoderBin);
    // Any thread: the newest picture, deep-copied, at the stream's own size when one was
    // kept, else as the panel shows it. False before the first picture.
    bool Grab(QImage& image) const;
};

// Lives on the UI thread; the streaming threads post to it when a panel has a new picture,
// and it calls onFrame with the channel's index.
class FrameWaker : public QObject
{
public:
    explicit FrameWaker(std::function<void(int)> onFrame) : m_onFrame(std::move(onFrame)) {}
    bool event(QEvent* event) override;
    // UI thread: the graph is gone; its pipeline may still post until it is taken down.
    void Detach() { m_onFrame = nullptr; }

private:
    std::function<void(int)> m_onFrame;
};

} // namespace tovra
