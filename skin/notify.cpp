/*
 * Offers three ways to ask the user, all answering 1 or 2; the plain one uses a QMessageBox and
 * the two others pass their texts on unchanged to ShowNotify, which translates them.
 */
#include "skin/notify.h"

#include "skin/notifydlg.h"

#include <QMessageBox>
#include <QPointer>

namespace tovra
{

int PlainNotify(QWidget* parent, const QString& title, const QString& message, int withCancel,
                int /*format*/)
{
    QMessageBox box(QMessageBox::NoIcon, NotifyText(title), NotifyText(message),
                    withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, parent);
    return box.exec() == QMessageBox::Ok ? 1 : 2;
}

int SkinnedNotify(QWidget* parent, const QString& title, const QString& message, int withCancel,
                  int format)
{
    return ShowNotify(parent, title, message, withCancel, format);
}

NotifyFunction DefaultNotify(QWidget* parent)
{
    // QPointer turns null when the parent is destroyed, so a stored function then shows a box
    // without an owner instead of using a dangling pointer.
    QPointer<QWidget> owner(parent);
    return [owner](const QString& title, const QString& message, int withCancel, int format) {
        return ShowNotify(owner.data(), title, message, withCancel, format);
    };
}

} // namespace tovra
