/*
 * Carries a bus message to the UI thread and drops its reference on destruction.
 */
#include "playback/graphevents.h"

#include <gst/gst.h>

namespace tovra
{

GraphBusEvent::GraphBusEvent(std::uint64_t generation, GstMessage* message)
    : QEvent(EventType()), m_generation(generation), m_message(message)
{
}

GraphBusEvent::~GraphBusEvent()
{
    if (m_message)
        gst_message_unref(m_message);
}

QEvent::Type GraphBusEvent::EventType()
{
    // Registered once, on first use; later calls return the same type.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace tovra
