#include "app/dunixdlg.h"

#include "res/resources.h"
#include "skin/privatemessage.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

namespace tovra
{

CDunixDlg::CDunixDlg(Folders folders, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_folders(std::move(folders))
{
    setWindowTitle(QStringLiteral("TOVRA"));
    setWindowIcon(SkinPixmap(128));
    m_notify = [this](const QString& t, const QString& m, int c, int f) {
        return PlainNotify(this, t, m, c, f);
    };
}

CDunixDlg::~CDunixDlg() = default;

int CDunixDlg::ShowNotify(const QString& title, const QString& message, int withCancel, int format)
{
    return m_notify ? m_notify(title, message, withCancel, format) : 1;
}

void CDunixDlg::OnInitDialog()
{
    setFixedSize(kWidth, kHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(kWidth / 2, kHeight / 2));
    }
    m_strExeFolder = m_folders.program;
    SweepStaleCopies(m_folders.working);
    LoadLibrary();
}

void CDunixDlg::LoadLibrary()
{
    if (!m_kuv.Load(m_strExeFolder.toStdString()))
        ShowNotify(QStringLiteral("KUV 오류"), QStringLiteral("라이브러리를 찾을 수 없습니다."), 0,
                   37);
}

void CDunixDlg::RaiseAndActivate()
{
    std::printf("raise requested by another start \n");
    std::fflush(stdout);
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

bool CDunixDlg::event(QEvent* event)
{
    if (event->type() == PrivateMessage::Type()) {
        OnPrivateMessage(*static_cast<PrivateMessage*>(event));
        return true;
    }
    return QWidget::event(event);
}

void CDunixDlg::OnPrivateMessage(PrivateMessage& message)
{
    switch (message.message()) {
    case WM_KEY_ESC:
    case WM_KEY_SPACE:
    case WM_KEY_LEFT:
    case WM_KEY_RIGHT:
    case WM_KEY_PGUP:
    case WM_KEY_PGDN:
        // The key messages act once playback and the window modes exist.
        break;
    default:
        break;
    }
}

} // namespace tovra
