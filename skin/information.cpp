/*
 * Builds the skinned information window: a title, three captions with their texts, and an OK
 * button on a picture background. The constructor creates the child controls without text or
 * position. exec runs OnInitDialog before the modal loop, which reads the firmware version and
 * fills the labels. The layout runs once per object, so SetDeviceFolder has to come before the
 * first exec to have an effect on what is shown.
 */
#include "skin/information.h"

#include "base/diagnostic.h"
#include "skin/notifydlg.h"
#include "skin/skinbutton.h"
#include "skin/skintext.h"
#include "skin/tpstatic.h"

#include <QFile>
#include <QKeyEvent>
#include <QPainter>

namespace tovra
{

QString ReadFirmwareVersion(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (!file.seek(100))
        return {};
    // A file that ends inside the field gives fewer bytes: one of 110 bytes gives 10.
    QByteArray bytes = file.read(20);
    const int nul = bytes.indexOf('\0');
    // A version that fills all 20 bytes has no NUL and is kept whole.
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromLocal8Bit(bytes);
}

CInformation::CInformation(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_ok(new CSkinButton(this, IDOK))
{
    // Qt no longer clears the window before a paint, so paintEvent has to cover the whole client
    // area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(tr("Tovra 정보"));
    for (int i = 0; i < 7; ++i)
        m_labels[i] = new CTPStatic(this, IDC_INFO_TITLE + i);
    connect(m_ok, &QAbstractButton::clicked, this, &QDialog::accept);
}

void CInformation::SetDeviceFolder(const QString& folder)
{
    // Joined as it stands: "E:/" gives "E:/menu.cfg", but "E:/card" would give "E:/cardmenu.cfg".
    m_cstrSettingPath = folder + "menu.cfg";
    base::Diagnostic("info path [%s] \n", m_cstrSettingPath.toLocal8Bit().constData());
}

CTPStatic* CInformation::Label(int controlId) const
{
    // The ids run on from 1139 without a gap: 1144 gives index 5, while 1146 gives 7 and so null.
    const int index = controlId - IDC_INFO_TITLE;
    return index >= 0 && index < 7 ? m_labels[index] : nullptr;
}

void CInformation::OnInitDialog()
{
    if (m_initialised)
        return;
    m_initialised = true;
    setFixedSize(kWidth, kHeight);
    CentreOnScreen(this, parentWidget());
    m_ok->SetStateBitmaps(380, 381, 381, 0, 0, 0, 2, 0, 0);
    m_ok->setGeometry(125, 256, 150, 32);

    struct Line {
        int id;
        QString text;
        QColor colour;
        QRect rect;
        bool bold;
        int format;
    };
    const QColor black(0, 0, 0), white(255, 255, 255);
    const Line lines[] = {
        {IDC_INFO_TITLE,
         tr("Tovra 정보"),
         white,
         {10, 5, 300, 25},
         true,
         DT_SINGLELINE | DT_VCENTER},
        {IDC_INFO_VIEW_CAPTION, "1. View version", black, {25, 65, 250, 18}, true, 0},
        {IDC_INFO_VIEW_VERSION,
         "Date : 2018-09-18\nVersion :1.0.0.1",
         black,
         {45, 85, 250, 38},
         false,
         0},
        {IDC_INFO_FIRMWARE_CAPTION, "2. Firmware version", black, {25, 125, 250, 18}, true, 0},
        {IDC_INFO_FIRMWARE,
         ReadFirmwareVersion(m_cstrSettingPath),
         black,
         {45, 145, 250, 38},
         false,
         0},
        {IDC_INFO_MODELS_CAPTION,
         tr("3. 호환 가능한 단말기 모델명"),
         black,
         {25, 185, 250, 18},
         true,
         0},
        {IDC_INFO_MODELS, "- KX20, KX40, KX60, TR2, ORBIT7", black, {45, 205, 250, 38}, false, 0},
    };
    // The rows stand in reading order, not id order, so each finds its label by id; an id outside
    // the seven would give a null label here.
    for (const Line& line : lines) {
        CTPStatic* label = Label(line.id);
        label->setText(line.text);
        label->SetTextColour(line.colour);
        label->SetFontFace("Arial", 10);
        if (line.bold)
            label->SetWeight(700);
        if (line.format)
            label->AddTextFormat(line.format);
        label->setGeometry(line.rect);
    }
}

int CInformation::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

void CInformation::keyPressEvent(QKeyEvent* event)
{
    // The skinned OK button is no default button, so the dialog's own Enter would do nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    // Escape goes this way, and QDialog rejects the dialog on it.
    QDialog::keyPressEvent(event);
}

void CInformation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_background.Paint(p, rect(), PictureBackground(375),
                       {m_labels[0], m_labels[1], m_labels[2], m_labels[3], m_labels[4],
                        m_labels[5], m_labels[6]});
}

} // namespace tovra
