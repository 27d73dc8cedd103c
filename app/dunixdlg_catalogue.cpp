// The main window's card and list handling: choosing the card, loading and listing its
// recordings, the kind tick boxes, clicks in the lists, and the removal of the card.
#include "app/dunixdlg.h"
#include "app/reviewtools.h"

#include "catalogue/drives.h"
#include "catalogue/drivewatch.h"
#include "catalogue/selectdrivedlg.h"
#include "skin/privatemessage.h"
#include "skin/skinbutton.h"

#include "catalogue/skinlistctrl.h"
#include <QDir>

#include <cstdio>

namespace tovra
{

void CDunixDlg::CreateLists()
{
    m_fileList = new CSkinListCtrl(this, IDC_FILE_LIST);
    m_dateList = new CSkinListCtrl(this, IDC_DATE_LIST);
    m_hourList = new CSkinListCtrl(this, IDC_HOUR_LIST);
    m_lists.SetViews(m_dateList, m_hourList, m_fileList);
    // The lists take no keys of their own: no key moves their selection.
    for (CSkinListCtrl* list : {m_dateList, m_hourList, m_fileList}) {
        list->setFocusPolicy(Qt::NoFocus);
        list->installEventFilter(this);
    }
    connect(&m_lists, &RecordingLists::dateClicked, this, &CDunixDlg::OnDateClicked);
    connect(&m_lists, &RecordingLists::hourClicked, this, &CDunixDlg::OnHourClicked);
    connect(&m_lists, &RecordingLists::fileDoubleClicked, this, &CDunixDlg::OnFileDoubleClicked);
}

void CDunixDlg::ChooseDrive()
{
    StopPlayback();
    HideVideo();
    ResetGps();
    SelectDriveDlg dialog(m_tables, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_strDrivePath = dialog.chosenPath();
    m_nDriveLetter = dialog.chosenLetter();
    ShowLoading();
    // Drive check: only a volume on a disk other than the system's is handed to the library.
    const int n = QueryDiskNumber(m_strDrivePath, m_tables);
    if (n > 0) {
        uint8_t reset = '0';
        m_kuv.Set_Device(&reset);
        m_nDiskNumber = static_cast<int8_t>(n);
        uint8_t disk = static_cast<uint8_t>(m_nDiskNumber);
        m_kuv.Set_Device(&disk);
    }
    ReloadCatalogue(false);
    EnableFileButtons(true);
    EnablePlaybackControls(true);
    HideLoading();
}

void CDunixDlg::OpenCardFolder(const QString& folder)
{
    QString root = QDir(folder).absolutePath();
    if (!root.endsWith('/'))
        root += '/';
    m_strDrivePath = root;
    m_nDriveLetter = 0;
    m_kuv.Open(root.toUtf8().constData());
    ReloadCatalogue(true);
    EnableFileButtons(true);
    EnablePlaybackControls(true);
}

void CDunixDlg::ReloadCatalogue(bool namedByUser)
{
    ClearCatalogue(m_catalogue);
    CatalogueSource source;
    source.diskNumber = m_nDiskNumber;
    source.root = m_strDrivePath;
    source.namedByUser = namedByUser;
    source.freeBytes = m_freeSpace;
    LoadCatalogue(m_catalogue, m_kuv, source);
    RebuildLists();
}

void CDunixDlg::RebuildLists()
{
    const ListRows rows = BuildLists(m_catalogue, m_kindMask, m_nSelDate, m_nSelHour);
    m_lists.Fill(rows);
    m_lists.SetEnabled(true);
    if (m_catalogue.filled >= 1 && m_lists.SelectAfterBuild(m_nSelDate, m_nSelHour))
        m_nFileRow = 0;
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
    m_nSelDate = row;
    m_nSelHour = 0;
    RebuildLists();
}

void CDunixDlg::OnHourClicked(int row)
{
    m_nSelHour = row;
    RebuildLists();
}

void CDunixDlg::OnDriveNotify(long event, const QString& path)
{
    if (event != SHCNE_DRIVEREMOVED)
        return;
    std::printf("SHCNE_DRIVEREMOVED %s %s \n", qPrintable(path), qPrintable(m_strDrivePath));
    std::fflush(stdout);
    if (path.isEmpty() || path != m_strDrivePath)
        return;
    OnDriveRemoved();
}

void CDunixDlg::OnDriveRemoved()
{
    if (m_nView == 2)
        SetViewMode(1);
    if (m_nPlayState != 0) {
        StopPlayback();
        HideVideo();
    }
    if (m_nGpsPanelMode != GpsPanelMode::Normal)
        SetGpsPanelMode(GpsPanelMode::Normal);
    m_lists.Clear();
    m_nFileRow = 0;
    m_nSelDate = 0;
    m_nSelHour = 0;
    ResetOrientation();
    if (m_gsensor.GsensorSize() != 0)
        ResetGsensor();
    if (m_gps.GpsPresent() != 0)
        ResetGps();
    if (m_nWindowMode == 3)
        OnCommand(IDC_BTN_MAXIMIZE);
    else if (m_nWindowMode == 2)
        PostPrivateMessage(this, WM_KEY_ESC);
    ClearCatalogue(m_catalogue);
    EnableFileButtons(false);
    EnablePlaybackControls(false);
}

} // namespace tovra
