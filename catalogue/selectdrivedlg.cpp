#include "catalogue/selectdrivedlg.h"

#include "catalogue/drives.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace tovra
{
namespace
{

QFont ArialBold(bool bold)
{
    QFont f;
    f.setFamilies({"Arial", "Liberation Sans", "NanumGothic"});
    f.setPointSize(10);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    return f;
}

} // namespace

void DriveComboBox::showPopup()
{
    Q_EMIT aboutToDropDown();
    QComboBox::showPopup();
}

SelectDriveDlg::SelectDriveDlg(kuvdisk::SystemTables tables, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_tables(std::move(tables))
{
    setFixedSize(400, 200);
    setStyleSheet("SelectDriveDlg { background: #2b2e31; }");
    auto* title = new QLabel(QStringLiteral("블랙박스 드라이브를 선택하세요."), this);
    title->setObjectName(QString::number(IDC_DRIVE_TITLE));
    title->setGeometry(10, 5, 390, 25);
    title->setFont(ArialBold(true));
    title->setStyleSheet("color: white;");
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* prompt = new QLabel(QStringLiteral("드라이브 선택 : "), this);
    prompt->setObjectName(QString::number(IDC_DRIVE_PROMPT));
    prompt->setGeometry(10, 60, 150, 25);
    prompt->setFont(ArialBold(false));
    prompt->setStyleSheet("color: black; background: #c8c8c8;");
    prompt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_combo = new DriveComboBox(this);
    m_combo->setObjectName(QString::number(IDC_DRIVE_COMBO));
    m_combo->setGeometry(170, 60, 210, 25);
    connect(m_combo, &DriveComboBox::aboutToDropDown, this, &SelectDriveDlg::FillDrives);
    auto* ok = new QPushButton(QStringLiteral("확인"), this);
    ok->setObjectName("1");
    ok->setGeometry(40, 156, 150, 32);
    connect(ok, &QPushButton::clicked, this, &SelectDriveDlg::OnOk);
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    close->setObjectName(QString::number(IDC_DRIVE_CLOSE));
    close->setGeometry(210, 156, 150, 32);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    FillDrives();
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

void SelectDriveDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (m_combo->count() == 0)
        QTimer::singleShot(0, this, &QDialog::reject);
}

void SelectDriveDlg::OnOk()
{
    const int index = m_combo->currentIndex();
    if (index >= 0) {
        m_chosenLetter = index;
        m_chosenPath = m_combo->itemData(index).toString();
    }
    accept();
}

} // namespace tovra
