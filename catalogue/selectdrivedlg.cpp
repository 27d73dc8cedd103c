/*
 * Lets the user pick one removable drive root in a frameless dialog of fixed size. FillDrives
 * reads the roots in the constructor and again each time the combo is about to drop down, so the
 * list is fresh when it opens. OK copies the current row and its root into members and accepts;
 * the close button rejects, and a dialog shown without drives rejects itself.
 */
#include "catalogue/selectdrivedlg.h"

#include "catalogue/drives.h"

#include "skin/skinbutton.h"
#include "skin/skintext.h"
#include "skin/tpstatic.h"
#include <QGuiApplication>

#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace tovra
{
void DriveComboBox::showPopup()
{
    // The signal goes out before the base call so that the connected FillDrives has replaced the
    // rows by the time the popup opens.
    Q_EMIT aboutToDropDown();
    QComboBox::showPopup();
}

SelectDriveDlg::SelectDriveDlg(base::SystemTables tables, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_tables(std::move(tables))
{
    setFixedSize(400, 200);
    m_title = new CTPStatic(this, IDC_DRIVE_TITLE);
    setWindowTitle(tr("드라이브 선택"));
    m_title->setText(tr("블랙박스 드라이브를 선택하세요."));
    m_title->SetTextColour(Qt::white);
    m_title->SetFontFace(QStringLiteral("Arial"), 10);
    m_title->SetWeight(700);
    m_title->AddTextFormat(DT_SINGLELINE | DT_VCENTER);
    m_title->setGeometry(10, 5, 390, 25);
    m_prompt = new CTPStatic(this, IDC_DRIVE_PROMPT);
    m_prompt->setText(tr("드라이브 선택 : "));
    m_prompt->SetTextColour(Qt::black);
    m_prompt->SetFontFace(QStringLiteral("Arial"), 10);
    m_prompt->AddTextFormat(DT_SINGLELINE | DT_VCENTER);
    m_prompt->setGeometry(10, 60, 150, 25);
    m_combo = new DriveComboBox(this);
    m_combo->setObjectName(QString::number(IDC_DRIVE_COMBO));
    m_combo->setFont(SkinFont(QStringLiteral("Arial"), 13));
    m_combo->setGeometry(170, 60, 210, 25);
    connect(m_combo, &DriveComboBox::aboutToDropDown, this, &SelectDriveDlg::FillDrives);
    auto* ok = new CSkinButton(this, 1);
    ok->SetStateBitmaps(380, 381, 381, 0);
    ok->setGeometry(40, 156, 150, 32);
    connect(ok, &CSkinButton::clicked, this, &SelectDriveDlg::OnOk);
    auto* close = new CSkinButton(this, IDC_DRIVE_CLOSE);
    close->SetStateBitmaps(378, 379, 379, 0);
    close->setGeometry(210, 156, 150, 32);
    connect(close, &CSkinButton::clicked, this, &QDialog::reject);
    // Filled before the dialog is shown: SelectRoot needs the rows, and showEvent closes the
    // dialog when there are none.
    FillDrives();
}

void SelectDriveDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_background.Paint(p, rect(), PictureBackground(374), {m_title, m_prompt});
}

void SelectDriveDlg::FillDrives()
{
    QStringList roots = RemovableDriveRoots(m_tables);
    roots.sort(Qt::CaseSensitive);
    m_combo->clear();
    // Each entry carries its own root, so the choice and the text can never disagree.
    for (const QString& root : roots)
        m_combo->addItem(root, root);
    if (m_combo->count() > 0)
        m_combo->setCurrentIndex(0);
}

void SelectDriveDlg::SelectRoot(const QString& root)
{
    const int index = m_combo->findData(root);
    // A root that is not listed gives -1 and leaves the current row alone.
    if (index >= 0)
        m_combo->setCurrentIndex(index);
}

void SelectDriveDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // On a free area of 1920 by 1080 at the origin the centre is (959, 539) and the dialog's own
    // is (199, 99), so it moves to (760, 440).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The zero timer puts the reject off to the event loop, after the showing in progress has
    // finished.
    if (m_combo->count() == 0)
        QTimer::singleShot(0, this, &QDialog::reject);
}

void SelectDriveDlg::OnOk()
{
    const int index = m_combo->currentIndex();
    if (index >= 0) {
        // This takes the row number in the sorted list; the path comes from the data stored with
        // that row.
        m_chosenLetter = index;
        m_chosenPath = m_combo->itemData(index).toString();
    }
    accept();
}

} // namespace tovra
