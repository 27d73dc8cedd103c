#include "app/dunixdlg.h"

#include "catalogue/drivewatch.h"
#include "res/resources.h"
#include "skin/privatemessage.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

#include <cstdio>

namespace tovra
{

CDunixDlg::CDunixDlg(Folders folders, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_folders(std::move(folders)),
      m_tables(kuvdisk::SystemTables::FromEnvironment())
{
    setWindowTitle(QStringLiteral("TOVRA"));
    setWindowIcon(SkinPixmap(128));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(30, 32, 34));
    setPalette(p);
    m_notify = [this](const QString& t, const QString& m, int c, int f) {
        return PlainNotify(this, t, m, c, f);
    };
    CreateLists();
}

CDunixDlg::~CDunixDlg() = default;

void CDunixDlg::CreateLists()
{
    m_fileList = new QTreeView(this);
    m_fileList->setObjectName(QString::number(IDC_FILE_LIST));
    m_dateList = new QTreeView(this);
    m_dateList->setObjectName(QString::number(IDC_DATE_LIST));
    m_hourList = new QTreeView(this);
    m_hourList->setObjectName(QString::number(IDC_HOUR_LIST));
    m_lists.SetViews(m_dateList, m_hourList, m_fileList);
    connect(&m_lists, &RecordingLists::dateClicked, this, &CDunixDlg::OnDateClicked);
    connect(&m_lists, &RecordingLists::hourClicked, this, &CDunixDlg::OnHourClicked);
    connect(&m_lists, &RecordingLists::fileDoubleClicked, this, &CDunixDlg::OnFileDoubleClicked);
}

void CDunixDlg::setSystemTables(const kuvdisk::SystemTables& tables)
{
    m_tables = tables;
    delete m_driveWatch;
    m_driveWatch = new DriveWatch(m_tables, this, this);
}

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
    if (!m_driveWatch)
        m_driveWatch = new DriveWatch(m_tables, this, this);
    m_strExeFolder = m_folders.program;
    SweepStaleCopies(m_folders.working);
    LoadLibrary();
    CreateKindBoxes();
    LayoutLists(0);
    m_kindMask = KindMask{15};
    EnablePlaybackControls(false);
    EnableFileButtons(false);
}

void CDunixDlg::LoadLibrary()
{
    if (!m_kuv.Load(m_strExeFolder.toStdString()))
        ShowNotify(QStringLiteral("KUV 오류"), QStringLiteral("라이브러리를 찾을 수 없습니다."), 0,
                   37);
}

void CDunixDlg::SetControlsEnabled(std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        if (QWidget* w = findChild<QWidget*>(QString::number(id)))
            w->setEnabled(on);
}

void CDunixDlg::EnablePlaybackControls(bool on)
{
    SetControlsEnabled({IDC_BTN_PLAY, IDC_BTN_STOP, IDC_BTN_NEXT, IDC_BTN_PREV, IDC_BTN_SAVE,
                        IDC_SWITCH_FLIP, IDC_SWITCH_MIRROR, IDC_SWITCH_VIEW, IDC_BTN_ZOOM},
                       on);
}

void CDunixDlg::EnableFileButtons(bool on)
{
    SetControlsEnabled({IDC_BTN_PRINT, IDC_BTN_SAVE, IDC_BTN_ZOOM}, on);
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
    case WM_DRIVE_NOTIFY:
        OnDriveNotify(static_cast<long>(message.lParam()), message.text());
        break;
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
