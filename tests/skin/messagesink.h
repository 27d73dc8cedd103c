// A parent widget that records the private messages its children post to it.
#pragma once

#include "skin/privatemessage.h"

#include <QWidget>

#include <vector>

namespace tovra::test
{

struct Message {
    unsigned id;
    quintptr wParam;
    qintptr lParam;
    bool operator==(const Message&) const = default;
};

class MessageSink : public QWidget
{
public:
    std::vector<Message> messages;

    bool event(QEvent* event) override
    {
        if (event->type() == PrivateMessage::Type()) {
            auto* m = static_cast<PrivateMessage*>(event);
            messages.push_back({m->message(), m->wParam(), m->lParam()});
            return true;
        }
        return QWidget::event(event);
    }
};

} // namespace tovra::test
