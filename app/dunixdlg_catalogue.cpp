// The main window's card and list handling: choosing the card, loading and listing its
// recordings, the kind tick boxes, clicks in the lists, and the removal of the card.
#include "app/dunixdlg.h"
#include "app/listnotice.h"
#include "app/reviewtools.h"
#include "base/diagnostic.h"

#include "catalogue/drives.h"
#include "catalogue/drivewatch.h"
#include "catalogue/selectdrivedlg.h"
#include "skin/privatemessage.h"
#include "skin/skinbutton.h"

#include "catalogue/skinlistctrl.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cstdio>

namespace tovra
{

// Off by default; QT_LOGGING_RULES="tovra.card=true" turns it on.
namespace
{
Q_LOGGING_CATEGORY(lcCard, "tovra.card", QtCriticalMsg)
}

void CDunixDlg::CreateLists()
{
    m_fileList = new CSkinListCtrl(this, IDC_FILE_LIST);
    m_dateList = new CSkinListCtrl(this, IDC_DATE_LIST);
    m_hourList = new CSkinListCtrl(this, IDC_HOUR_LIST);
    m_lists.SetViews(m_dateList, m_hourList, m_fileList);
    m_listNotice = new ListNotice(m_fileList);
    // The lists take no keys of their own: no key moves their selection.
    for (CSkinListCtrl* list : {m_dateList, m_hourList, m_fileList})
        list->setFocusPolicy(Qt::NoFocus);
    connect(&m_lists, &RecordingLists::dateClicked, this, &CDunixDlg::OnDateClicked);
    connect(&m_lists, &RecordingLists::hourClicked, this, &CDunixDlg::OnHourClicked);
    connect(&m_lists, &RecordingLists::fileDoubleClicked, this,
            [this](int row) { OnFileDoubleClicked(row); });
}

void CDunixDlg::EndEverythingShown()
{
    // Also a wait for the next row's preparation ends here, so the wait tick can never
    // open a row of a list that has changed under it, and the preparation itself is
    // stopped with whatever it had written.
    m_waitPrefetchTimer.stop();
    HideLoading();
    StopPlayback();
    CancelPrefetch();
    ResetRecording();
    HideVideo();
}

void CDunixDlg::ChooseDrive(const QString& offered)
{
    EndEverythingShown();
    ResetGps();
    SelectDriveDlg dialog(m_tables, this);
    if (!offered.isEmpty())
        dialog.SelectRoot(offered);
    if (dialog.exec() != QDialog::Accepted) {
        // The dialog closes at once without a removable drive: the way in is said instead.
        if (RemovableDriveRoots(m_tables).isEmpty())
            m_listNotice->Say(QCoreApplication::translate(
                "Lists", "이동식 드라이브가 없습니다. 카드 폴더는 Ctrl+O 또는 카드 버튼의 "
                         "오른쪽 클릭으로 엽니다."));
        return;
    }
    if (m_driveWatch)
        m_driveWatch->WatchFolder({});
    m_selection.m_strDrivePath = dialog.chosenPath();
    ShowLoading();
    // Drive check: only a volume on a disk other than the system's is handed to the library.
    const int n = QueryDiskNumber(m_selection.m_strDrivePath, m_tables);
    if (n > 0) {
        uint8_t reset = '0';
        m_kuv.Set_Device(&reset);
        m_selection.m_nDiskNumber = static_cast<int8_t>(n);
        uint8_t disk = static_cast<uint8_t>(m_selection.m_nDiskNumber);
        m_kuv.Set_Device(&disk);
    }
    ReloadCatalogue(false);
    m_cardRead = true;
    if (m_catalogue.filled > 0)
        TellUnreadable();
    EnableFileButtons(true);
    EnablePlaybackControls(true);
    HideLoading();
}

void CDunixDlg::ChooseCardFolder()
{
    // The chooser starts at the card listed now, else in the home folder.
    QString start = m_selection.m_strDrivePath;
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    const QString title = QCoreApplication::translate("Lists", "카드 폴더 열기");
    const QString folder = m_chooseCardFolder
                               ? m_chooseCardFolder(this, start)
                               : QFileDialog::getExistingDirectory(this, title, start);
    if (!folder.isEmpty())
        OpenCardFolder(folder);
}

QString CDunixDlg::listNotice() const
{
    return m_listNotice ? m_listNotice->said() : QString();
}

void CDunixDlg::TellUnreadable()
{
    // The library lists the readable recordings only; it counts the index entries it left
    // out of the card it has just read.
    std::uint32_t damaged = 0;
    const int unreadable = m_kuv.Get_Card_Condition(&damaged, nullptr) ? int(damaged) : 0;
    if (unreadable > 0)
        m_listNotice->Say(
            QCoreApplication::translate("Lists", "카드의 녹화 %1개를 읽을 수 없습니다.")
                .arg(unreadable));
}

void CDunixDlg::OpenCardFolder(const QString& folder)
{
    EndEverythingShown();
    ResetGps();
    // A single recording file is listed as a card of one recording; the folder it lies in
    // stands for the drive, so pulling the card it sits on still empties the lists.
    const QFileInfo info(folder);
    const bool single = info.isFile();
    const bool isFolder = info.isDir();
    QString root = single ? info.absolutePath() : info.absoluteFilePath();
    if (!root.endsWith('/'))
        root += '/';
    qCInfo(lcCard, "card folder [%s] ", qPrintable(root));
    m_listNotice->Clear();
    m_selection.m_strDrivePath = root;
    // A folder is opened as it is; a plain file only when the library takes it as a
    // single-recording container.
    const bool opened =
        m_kuv.Open((single ? info.absoluteFilePath() : root).toUtf8().constData()) != 0;
    if (m_driveWatch)
        m_driveWatch->WatchFolder(opened ? root : QString());
    m_cardRead = opened;
    if (opened) {
        ReloadCatalogue(true);
        TellUnreadable();
    } else {
        // The library keeps its previous card when it cannot open this one: nothing of it
        // may be listed under the new name.
        ClearCatalogue(m_catalogue);
        m_lists.Clear();
        m_selection.m_nFileRow = 0;
    }
    EnableFileButtons(true);
    EnablePlaybackControls(true);
    if (!m_kuv.IsLoaded())
        return; // the missing library was reported at start
    QString why;
    if (!info.exists())
        why = QStringLiteral(QT_TRANSLATE_NOOP("Message", "카드 폴더를 찾을 수 없습니다."));
    else if (!opened && !isFolder)
        why = QStringLiteral(QT_TRANSLATE_NOOP("Message", "카드 폴더가 아닙니다."));
    else if (!opened && QDir(root).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        why = QStringLiteral(QT_TRANSLATE_NOOP("Message", "카드 폴더가 비어 있습니다."));
    else if (!opened)
        why = QStringLiteral(QT_TRANSLATE_NOOP("Message", "블랙박스 카드가 아닙니다."));
    else if (m_catalogue.filled == 0)
        why = QStringLiteral(QT_TRANSLATE_NOOP("Message", "카드에 녹화 파일이 없습니다."));
    if (!why.isEmpty())
        ShowNotify(QStringLiteral(QT_TRANSLATE_NOOP("Message", "카드 오류")), why, 0,
                   kMessageFormat);
}

void CDunixDlg::ReloadCatalogue(bool namedByUser)
{
    ClearCatalogue(m_catalogue);
    CatalogueSource source;
    source.diskNumber = m_selection.m_nDiskNumber;
    source.root = m_selection.m_strDrivePath;
    source.namedByUser = namedByUser;
    source.freeBytes = m_freeSpace;
    LoadCatalogue(m_catalogue, m_kuv, source);
    qCInfo(lcCard, "file count [%d] ", m_catalogue.filled);
    RebuildLists();
}

void CDunixDlg::RebuildLists()
{
    // An open (or a wait for the next row's preparation) picked its row from the lists
    // that go now: it is given up.
    if (m_openFlow.Busy() || waitingForPreparation()) {
        CancelOpen();
        HideVideo();
    }
    const ListRows rows =
        BuildLists(m_catalogue, m_kindMask, m_selection.m_nSelDate, m_selection.m_nSelHour);
    m_lists.Fill(rows);
    m_lists.SetEnabled(true);
    if (m_catalogue.filled >= 1 &&
        m_lists.SelectAfterBuild(m_selection.m_nSelDate, m_selection.m_nSelHour))
        m_selection.m_nFileRow = 0;
    if (m_review)
        m_review->OnListsRebuilt();
}

void CDunixDlg::OnKindTicked(int control)
{
    const int k = control - IDC_KIND_CONTINUOUS;
    if (k < 0 || k > 3)
        return;
    m_kindMask.bits ^= 1u << k;
    Button(control)->SetCheck((m_kindMask.bits >> k) & 1u);
    RebuildLists();
}

void CDunixDlg::OnDateClicked(int row)
{
    m_selection.m_nSelDate = row;
    m_selection.m_nSelHour = 0;
    RebuildLists();
}

void CDunixDlg::OnHourClicked(int row)
{
    m_selection.m_nSelHour = row;
    RebuildLists();
}

void CDunixDlg::OnDriveNotify(long event, const QString& path)
{
    if (event == SHCNE_DRIVEADD) {
        OnDriveAdded(path);
        return;
    }
    if (event != SHCNE_DRIVEREMOVED)
        return;
    // Mounts that are not this viewer's card are none of its business, not even a line.
    if (path.isEmpty() || path != m_selection.m_strDrivePath)
        return;
    base::Diagnostic("SHCNE_DRIVEREMOVED %s %s \n", qPrintable(path),
                     qPrintable(m_selection.m_strDrivePath));
    OnDriveRemoved();
}

void CDunixDlg::OnDriveAdded(const QString& path)
{
    // A camera card plugged in while nothing is listed is offered in the drive dialog with
    // that drive selected; the user still chooses. The watch reports each mount once, so
    // each insertion is offered once. A dialog already open (the drive dialog refills its
    // list when it drops down) or a listed card is left alone.
    if (m_catalogue.filled > 0 || !isVisible() || QApplication::activeModalWidget())
        return;
    if (!RemovableDriveRoots(m_tables).contains(path) || !HoldsCardStore(path))
        return;
    qCInfo(lcCard, "SHCNE_DRIVEADD %s ", qPrintable(path));
    ChooseDrive(path);
}

void CDunixDlg::OnDriveRemoved()
{
    if (m_nView == kViewChannel2)
        SetViewMode(kViewChannel1);
    // Any state goes idle: playing, paused, a photo on screen, or waiting for the next
    // row's preparation.
    EndEverythingShown();
    if (m_nGpsPanelMode != GpsPanelMode::Normal)
        SetGpsPanelMode(GpsPanelMode::Normal);
    m_lists.Clear();
    m_selection = m_selection.WithoutRows();
    ResetOrientation();
    if (m_gsensor.GsensorSize() != 0)
        ResetGsensor();
    if (m_gps.GpsPresent() != 0)
        ResetGps();
    if (m_nWindowMode == kWindowMaximised)
        OnCommand(IDC_BTN_MAXIMIZE);
    else if (m_nWindowMode == kWindowFullScreen)
        PostPrivateMessage(this, WM_KEY_ESC);
    ClearCatalogue(m_catalogue);
    m_cardRead = false;
    EnableFileButtons(false);
    EnablePlaybackControls(false);
    m_listNotice->Say(QCoreApplication::translate("Lists", "카드가 제거되었습니다."));
}

} // namespace tovra
