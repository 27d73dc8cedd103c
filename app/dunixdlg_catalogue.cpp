// The main window's card and list handling: choosing the card, loading and listing its
// recordings, the kind tick boxes, clicks in the lists, and the removal of the card.
#include "app/dunixdlg.h"

#include "catalogue/drives.h"
#include "catalogue/drivewatch.h"
#include "catalogue/selectdrivedlg.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include <cstdio>

namespace tovra
{
namespace
{

const char* const kKindLabels[] = {"상시", "이벤트", "주차", "사진"};

} // namespace

void CDunixDlg::CreateKindBoxes()
{
    for (int k = 0; k < 4; ++k) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QString::number(IDC_KIND_CONTINUOUS + k));
        box->setChecked(true);
        box->setGeometry(784 + 70 * k, 41, 16, 16);
        connect(box, &QCheckBox::clicked, this,
                [this, k] { OnKindTicked(IDC_KIND_CONTINUOUS + k); });
        m_kindBoxes[k] = box;
        auto* label = new QLabel(QString::fromUtf8(kKindLabels[k]), this);
        label->setObjectName(QString::number(IDC_LABEL_CONTINUOUS + k));
        label->setGeometry(803 + 70 * k, 41, 44, 30);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setStyleSheet("color: white;");
    }
    m_driveButton = new QPushButton(this);
    m_driveButton->setObjectName(QString::number(IDC_BTN_DRIVE));
    m_driveButton->setToolTip(QStringLiteral("파일 열기"));
    m_driveButton->setGeometry(876, 652, 50, 50);
    connect(m_driveButton, &QPushButton::clicked, this, &CDunixDlg::ChooseDrive);
}

void CDunixDlg::ChooseDrive()
{
    SelectDriveDlg dialog(m_tables, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_strDrivePath = dialog.chosenPath();
    m_nDriveLetter = dialog.chosenLetter();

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
}

void CDunixDlg::OnKindTicked(int control)
{
    const int k = control - IDC_KIND_CONTINUOUS;
    if (k < 0 || k > 3)
        return;
    m_kindMask.bits ^= 1u << k;
    m_kindBoxes[k]->setChecked((m_kindMask.bits >> k) & 1u);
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

void CDunixDlg::OnFileDoubleClicked(int row)
{
    m_nFileRow = row;
    m_lists.HighlightFile(row);
    m_fileList->viewport()->update();
}

void CDunixDlg::OnDriveNotify(long event, const QString& path)
{
    if (event != SHCNE_DRIVEREMOVED || path.isEmpty() || path != m_strDrivePath)
        return;
    std::printf("SHCNE_DRIVEREMOVED %s %s \n", qPrintable(path), qPrintable(m_strDrivePath));
    std::fflush(stdout);
    OnDriveRemoved();
}

void CDunixDlg::OnDriveRemoved()
{
    m_lists.Clear();
    m_nSelDate = 0;
    m_nSelHour = 0;
    m_nFileRow = 0;
    ClearCatalogue(m_catalogue);
    EnableFileButtons(false);
    EnablePlaybackControls(false);
}

} // namespace tovra
