// The main window's private messages: one event type that carries a message number and
// its two parameters. "Post" queues the message for the receiver's thread; "send"
// delivers it at once and answers the receiver's result.
#pragma once

#include <QEvent>
#include <QString>

class QObject;

namespace tovra
{

enum PrivateMessageId : unsigned {
    WM_KEY_ESC = 0x040D,
    WM_DRIVE_NOTIFY = 0x040E,
    WM_KEY_SPACE = 0x0425,
    WM_KEY_LEFT = 0x0428,
    WM_KEY_RIGHT = 0x0429,
    WM_KEY_PGUP = 0x042A,
    WM_KEY_PGDN = 0x042B,
    WM_GPS_POSITION = 0x0464,
    WM_SLIDER_MOVING = 0x28D1, // SliderMoving
    WM_SLIDER_MOVED = 0x28D2,  // SliderMoved
};

class PrivateMessage : public QEvent
{
public:
    PrivateMessage(unsigned message, quintptr wParam, qintptr lParam, QString text = {});

    static QEvent::Type Type();

    unsigned message() const { return m_message; }
    quintptr wParam() const { return m_wParam; }
    qintptr lParam() const { return m_lParam; }
    // Text carried with the message where the parameters would point at one (a drive's
    // root, a position's texts).
    const QString& text() const { return m_text; }
    void setResult(qintptr result) { m_result = result; }
    qintptr result() const { return m_result; }

private:
    unsigned m_message;
    quintptr m_wParam;
    qintptr m_lParam;
    QString m_text;
    qintptr m_result = 0;
};

// Thread-safe: queues the message for the receiver's thread.
void PostPrivateMessage(QObject* receiver, unsigned message, quintptr wParam = 0,
                        qintptr lParam = 0, const QString& text = {});
// UI thread only: delivers at once and answers the receiver's result.
qintptr SendPrivateMessage(QObject* receiver, unsigned message, quintptr wParam = 0,
                           qintptr lParam = 0, const QString& text = {});

} // namespace tovra
