// The viewer's one main window: a frameless 1090 x 720 window titled "TOVRA". It owns
// everything that lives longer than one command and receives the private messages. Its
// work is split over files by concern: dunixdlg.cpp (creation, start-up, messages),
// dunixdlg_catalogue.cpp (card choice, lists, drive removal), dunixdlg_layout.cpp.
#pragma once

#include "app/folders.h"
#include "catalogue/kuvbinding.h"
#include "catalogue/recordingcatalogue.h"
#include "catalogue/recordinglists.h"
#include "disks.h"
#include "skin/notify.h"

#include <QWidget>

#include <functional>
#include <initializer_list>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeView;

namespace tovra
{

class DriveWatch;
class PrivateMessage;

// Control numbers of the main window.
enum MainControl : int {
    IDC_BTN_EXIT = 1000,
    IDC_BTN_SAVE = 1003,
    IDC_BTN_PLAY = 1006,
    IDC_BTN_STOP = 1007,
    IDC_BTN_PREV = 1008,
    IDC_BTN_NEXT = 1009,
    IDC_BTN_PRINT = 1022,
    IDC_SWITCH_VIEW = 1026,
    IDC_BTN_DRIVE = 1033,
    IDC_SWITCH_MIRROR = 1052,
    IDC_KIND_CONTINUOUS = 1057, // 1057..1060: the kind tick boxes
    IDC_SWITCH_FLIP = 1065,
    IDC_LABEL_CONTINUOUS = 1069, // 1069..1072: their labels
    IDC_BTN_ZOOM = 1157,
};

class CDunixDlg : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 1090;
    static constexpr int kHeight = 720;

    explicit CDunixDlg(Folders folders, QWidget* parent = nullptr);
    ~CDunixDlg() override;

    // Builds the window's state in its start-up order; call once before showing.
    void OnInitDialog();
    // Brings the window to the front: another start of the viewer asked for it.
    void RaiseAndActivate();

    // Who answers the window's messages; the skinned message box by default.
    void setNotify(NotifyFunction notify) { m_notify = std::move(notify); }
    int ShowNotify(const QString& title, const QString& message, int withCancel, int format);

    // The drive button: offers the removable drives and lists the chosen card.
    void ChooseDrive();
    // Lists a card folder the user named (the --card option): no removable-drive or
    // free-space test.
    void OpenCardFolder(const QString& folder);

    void EnablePlaybackControls(bool on);
    void EnableFileButtons(bool on);
    void LayoutLists(int extraHeight);

    const Folders& folders() const { return m_folders; }
    KuvBinding& kuv() { return m_kuv; }
    RecordingLists& lists() { return m_lists; }
    const RecordingCatalogue& catalogue() const { return m_catalogue; }
    KindMask kindMask() const { return m_kindMask; }
    int selectedDateRow() const { return m_nSelDate; }
    int selectedHourRow() const { return m_nSelHour; }
    int fileRow() const { return m_nFileRow; }
    const QString& drivePath() const { return m_strDrivePath; }
    int diskNumber() const { return m_nDiskNumber; }
    // For tests: the system tables the drive code reads, and the free-space probe of the
    // card test (statvfs by default).
    void setSystemTables(const kuvdisk::SystemTables& tables);
    void setFreeSpaceProbe(std::function<uint64_t(const QString&)> probe)
    {
        m_freeSpace = std::move(probe);
    }

protected:
    bool event(QEvent* event) override;

private:
    void CreateLists();
    void CreateKindBoxes();
    void OnPrivateMessage(PrivateMessage& message);
    void LoadLibrary();
    void SetControlsEnabled(std::initializer_list<int> ids, bool on);

    // Catalogue and lists.
    void ReloadCatalogue(bool namedByUser);
    void RebuildLists();
    void OnKindTicked(int control);
    void OnDateClicked(int row);
    void OnHourClicked(int row);
    void OnFileDoubleClicked(int row);
    void OnDriveNotify(long event, const QString& path);
    void OnDriveRemoved();

    Folders m_folders;
    QString m_strExeFolder;
    KuvBinding m_kuv;
    NotifyFunction m_notify;
    kuvdisk::SystemTables m_tables;
    std::function<uint64_t(const QString&)> m_freeSpace = FreeBytesOf;

    RecordingCatalogue m_catalogue;
    RecordingLists m_lists;
    QTreeView* m_dateList = nullptr;
    QTreeView* m_hourList = nullptr;
    QTreeView* m_fileList = nullptr;
    QCheckBox* m_kindBoxes[4] = {};
    QPushButton* m_driveButton = nullptr;
    DriveWatch* m_driveWatch = nullptr;

    KindMask m_kindMask;
    int m_nSelDate = 0;
    int m_nSelHour = 0;
    int m_nFileRow = 0;
    QString m_strDrivePath;
    int m_nDriveLetter = -1;
    int8_t m_nDiskNumber = 0;
};

} // namespace tovra
