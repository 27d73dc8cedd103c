/*
 * Carries a numbered message as a Qt event, either queued or delivered at once; both senders
 * ignore a null receiver.
 */
#include "skin/privatemessage.h"

#include <QCoreApplication>

namespace tovra
{

PrivateMessage::PrivateMessage(unsigned message, quintptr wParam, qintptr lParam, QString text)
    : QEvent(Type()), m_message(message), m_wParam(wParam), m_lParam(lParam),
      m_text(std::move(text))
{
}

QEvent::Type PrivateMessage::Type()
{
    // Registered once, on first use: a second registration would give another number, and
    // receivers would no longer recognise the event.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostPrivateMessage(QObject* receiver, unsigned message, quintptr wParam, qintptr lParam,
                        const QString& text)
{
    // The queue takes ownership and deletes the event after delivery, so it has to be on the heap.
    if (receiver)
        QCoreApplication::postEvent(receiver, new PrivateMessage(message, wParam, lParam, text));
}

qintptr SendPrivateMessage(QObject* receiver, unsigned message, quintptr wParam, qintptr lParam,
                           const QString& text)
{
    if (!receiver)
        return 0;
    PrivateMessage event(message, wParam, lParam, text);
    QCoreApplication::sendEvent(receiver, &event);
    return event.result();
}

} // namespace tovra
