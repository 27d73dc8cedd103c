// How the program tells the user something or asks a question: title, message, whether a
// Cancel button is offered, and the message's text format. Answers 1 for OK or Enter and
// 2 for Cancel or Escape. The owner of a window chooses the implementation, so that tests
// can answer instead of a person.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tovra
{

using NotifyFunction =
    std::function<int(const QString& title, const QString& message, int withCancel, int format)>;

// A plain message box on the parent, for the moments before the skin is available.
int PlainNotify(QWidget* parent, const QString& title, const QString& message, int withCancel,
                int format);

// The skinned message box (NotifyDlg) on the parent's window: the default way.
int SkinnedNotify(QWidget* parent, const QString& title, const QString& message, int withCancel,
                  int format);

// The default implementation for a window: the skinned message box over `parent`.
NotifyFunction DefaultNotify(QWidget* parent);

} // namespace tovra
