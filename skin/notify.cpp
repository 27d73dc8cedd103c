#include "skin/notify.h"

#include <QMessageBox>

namespace tovra
{

int PlainNotify(QWidget* parent, const QString& title, const QString& message, int withCancel,
                int /*format*/)
{
    QMessageBox box(QMessageBox::NoIcon, title, message,
                    withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, parent);
    return box.exec() == QMessageBox::Ok ? 1 : 2;
}

} // namespace tovra
