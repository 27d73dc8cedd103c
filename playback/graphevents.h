// The events a media graph sends to the UI thread from the threads that run its pipeline.
//
// Threads: made on whichever thread posts them (a GStreamer streaming thread or the thread
// that posts a bus message), received and destroyed on the UI thread.
#pragma once

#include <QEvent>

#include <cstdint>

typedef struct _GstMessage GstMessage;

namespace tovra
{

// A bus message of the pipeline with the generation of the graph that posted it, so that
// the receiver can drop the messages of a graph that has been torn down since. Owns one
// reference to the message.
class GraphBusEvent : public QEvent
{
public:
    GraphBusEvent(std::uint64_t generation, GstMessage* message);
    ~GraphBusEvent() override;
    static QEvent::Type EventType();
    std::uint64_t generation() const { return m_generation; }
    GstMessage* message() const { return m_message; }

private:
    std::uint64_t m_generation;
    GstMessage* m_message;
};

} // namespace tovra
