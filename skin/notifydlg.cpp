/*
 * Shows a skinned message box and waits for its answer. ShowNotify translates the texts, stores
 * them in a dialog through its setters and runs exec, which lays the box out before showing it.
 * That layout happens once per dialog, so title, message, format and Cancel choice have to be set
 * before it. Buttons and keys end in done(1) or done(2), and closing the window is refused.
 */
#include "skin/notifydlg.h"

#include "skin/skinbutton.h"
#include "skin/skintext.h"
#include "skin/tpstatic.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace tovra
{

QString NotifyText(const QString& text)
{
    // translate takes a UTF-8 pointer, so the bytes stay in a local until the call returns.
    const QByteArray source = text.toUtf8();
    return QCoreApplication::translate("Message", source.constData());
}

void CentreOnScreen(QWidget* window, const QWidget* reference)
{
    QScreen* screen = reference ? reference->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect r(QPoint(0, 0), window->size());
    // The available area leaves out task bars: on 1920 by 1040 at (0, 0) a 400 by 200 window goes
    // to (760, 420).
    r.moveCenter(screen->availableGeometry().center());
    window->move(r.topLeft());
}

NotifyDlg::NotifyDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_ok(new CSkinButton(this, IDC_NOTIFY_OK)),
      m_cancel(new CSkinButton(this, IDC_NOTIFY_CANCEL)),
      m_titleLabel(new CTPStatic(this, IDC_NOTIFY_TITLE)),
      m_messageLabel(new CTPStatic(this, IDC_NOTIFY_MESSAGE))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_ok, &QAbstractButton::clicked, this, [this] { done(1); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { done(2); });
}

void NotifyDlg::OnInitDialog()
{
    if (m_initialised)
        return;
    m_initialised = true;
    setFixedSize(kWidth, kHeight);
    CentreOnScreen(this, parentWidget());

    m_ok->SetStateBitmaps(380, 381, 381, 0, 0, 0, 2, 0, 0);
    m_cancel->SetStateBitmaps(376, 377, 377, 0, 0, 0, 2, 0, 0);
    // Two buttons leave 40 pixels at each side and 20 between them (40 + 150 + 20 + 150 + 40 =
    // 400); one alone is centred at (400 - 150) / 2 = 125.
    if (m_withCancel) {
        m_ok->setGeometry(40, 156, 150, 32);
        m_cancel->setGeometry(210, 156, 150, 32);
    } else {
        m_ok->setGeometry(125, 156, 150, 32);
        m_cancel->setGeometry(0, 0, 0, 0);
        m_cancel->hide();
    }

    // The title line names the window too, for task bars, window lists and screen readers.
    setWindowTitle(m_title.isEmpty() ? QStringLiteral(" ") : m_title);
    m_titleLabel->setText(m_title);
    m_titleLabel->SetTextColour(QColor(255, 255, 255));
    m_titleLabel->SetFontFace("Arial", 16);
    m_titleLabel->setGeometry(10, 10, 390, 25);
    m_titleLabel->SetWeight(700);
    m_titleLabel->AddTextFormat(DT_SINGLELINE | DT_VCENTER);

    m_messageLabel->setText(m_message);
    m_messageLabel->SetTextColour(QColor(0, 0, 0));
    m_messageLabel->SetFontFace("Arial", 16);
    m_messageLabel->AddTextFormat(DT_VCENTER | m_messageFormat);
    m_messageLabel->setGeometry(30, 60, 350, 76);
}

int NotifyDlg::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

// QDialog's own reject would answer 0, which is not the value for Cancel.
void NotifyDlg::reject()
{
    done(2);
}

void NotifyDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_background.Paint(p, rect(), PictureBackground(374), {m_titleLabel, m_messageLabel});
}

void NotifyDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        done(1);
        return;
    case Qt::Key_Escape:
        done(2);
        return;
    case Qt::Key_F4:
        // Alt+F4 stops here; a plain F4 goes on to QDialog.
        if (event->modifiers() & Qt::AltModifier)
            return;
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void NotifyDlg::closeEvent(QCloseEvent* event)
{
    // Only the two buttons and the two keys end the box.
    event->ignore();
}

int ShowNotify(QWidget* parent, const QString& title, const QString& message, int withCancel,
               int format)
{
    NotifyDlg dialog(parent ? parent->window() : nullptr);
    dialog.SetTitle(NotifyText(title));
    dialog.SetMessage(NotifyText(message));
    dialog.SetWithCancel(withCancel);
    if (format)
        dialog.AddMessageFormat(format);
    const int result = dialog.exec();
    // Anything but 1 counts as Cancel, such as the 0 that exec answers when the dialog is hidden
    // without a result.
    return result == 1 ? 1 : 2;
}

} // namespace tovra
