/*
 * Draws a message band as a child label over the bottom of a list. Say sets the text and
 * visibility and has Place fit the band, and an event filter on the list calls Place again when
 * the list is resized.
 */
#include "app/listnotice.h"

#include <QEvent>
#include <QFont>
#include <QMouseEvent>

#include <algorithm>

namespace tovra
{

ListNotice::ListNotice(QWidget* list) : QLabel(list)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setMargin(6);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    f.setBold(true);
    setFont(f);
    setStyleSheet(QStringLiteral("color: #ffffff; background: rgba(150, 40, 30, 225);"));
    list->installEventFilter(this);
    hide();
}

void ListNotice::Say(const QString& text)
{
    m_text = text;
    setText(text);
    setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        Place();
        raise();
    }
}

bool ListNotice::eventFilter(QObject* watched, QEvent* event)
{
    // A hidden band is not moved; Say places it when it next has text.
    if (watched == parent() && event->type() == QEvent::Resize && isVisible())
        Place();
    return QLabel::eventFilter(watched, event);
}

void ListNotice::mousePressEvent(QMouseEvent* event)
{
    // A click puts it away; it never reaches the list or moves the window.
    event->accept();
    Clear();
}

void ListNotice::Place()
{
    const QWidget* list = parentWidget();
    const int width = list->width();
    // A text needing 40 pixels in a list 200 high puts the band at y 160; a taller one is limited
    // to the list's height.
    const int height = std::min(list->height(), heightForWidth(width));
    setGeometry(0, list->height() - height, width, height);
}

} // namespace tovra
