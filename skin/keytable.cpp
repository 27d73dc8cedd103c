#include "skin/keytable.h"

#include "skin/notifydlg.h"
#include "skin/skinbutton.h"

#include <QCoreApplication>
#include <QPainter>

namespace tovra
{
namespace
{

// Where the rows go: under the title strip, above the button bar of the background
// picture (its darker band begins at y 246).
constexpr int kTop = 39;
constexpr int kRowHeight = 17;
constexpr int kKeysLeft = 22;
constexpr int kWhatLeft = 118;

// The keys are written as on the keyboard; what they do is in the window's language.
QString Tr(const char* text)
{
    return QCoreApplication::translate("KeyTable", text);
}

} // namespace

QString KeyTableTitle()
{
    return Tr(QT_TRANSLATE_NOOP("KeyTable", "키 목록"));
}

std::vector<KeyTableRow> KeyTableRows()
{
    return {
        {QStringLiteral("F1, ?"), Tr(QT_TRANSLATE_NOOP("KeyTable", "이 키 목록"))},
        {QStringLiteral("Space"), Tr(QT_TRANSLATE_NOOP("KeyTable", "재생 / 일시 정지"))},
        {QStringLiteral("←, →"), Tr(QT_TRANSLATE_NOOP("KeyTable", "이전 / 다음 녹화"))},
        {QStringLiteral("Page Up"), Tr(QT_TRANSLATE_NOOP("KeyTable", "전체 화면"))},
        {QStringLiteral("Page Down"), Tr(QT_TRANSLATE_NOOP("KeyTable", "최대화 / 보통 창"))},
        {QStringLiteral("Esc"), Tr(QT_TRANSLATE_NOOP("KeyTable", "전체 화면 끝내기"))},
        {QStringLiteral("[ , ]"),
         Tr(QT_TRANSLATE_NOOP("KeyTable", "느리게 / 빠르게 (0.25x ~ 8x)"))},
        {QStringLiteral("\\"), Tr(QT_TRANSLATE_NOOP("KeyTable", "보통 속도 (1x)"))},
        {QStringLiteral(". , ,"),
         Tr(QT_TRANSLATE_NOOP("KeyTable", "일시 정지 중 한 프레임 앞 / 뒤"))},
        {QStringLiteral("S"), Tr(QT_TRANSLATE_NOOP("KeyTable", "두 채널의 사진 저장"))},
        {QStringLiteral("M"), Tr(QT_TRANSLATE_NOOP("KeyTable", "다음 이벤트 표시로 이동"))},
        {QStringLiteral("I , O , E"),
         Tr(QT_TRANSLATE_NOOP("KeyTable", "클립의 시작 / 끝 표시, 클립 저장"))},
    };
}

CKeyTable::CKeyTable(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_ok(new CSkinButton(this, 1))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The title names the window for task bars, window switchers and screen readers.
    setWindowTitle(KeyTableTitle());
    setFixedSize(kWidth, kHeight);
    m_ok->SetStateBitmaps(380, 381, 381, 0, 0, 0, 2, 0, 0);
    m_ok->setGeometry(125, 256, 150, 32);
    connect(m_ok, &QAbstractButton::clicked, this, &QDialog::accept);
    CentreOnScreen(this, parent);
}

void CKeyTable::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_background.Paint(p, rect(), PictureBackground(375), {});
    p.setPen(QColor(255, 255, 255));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(10, 5, 300, 25), Qt::AlignLeft | Qt::AlignVCenter, KeyTableTitle());
    p.setPen(QColor(0, 0, 0));
    const std::vector<KeyTableRow> rows = KeyTableRows();
    for (int i = 0; i < int(rows.size()); ++i) {
        const int y = kTop + i * kRowHeight;
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(kKeysLeft, y, kWhatLeft - kKeysLeft - 4, kRowHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, rows[size_t(i)].keys);
        font.setBold(false);
        p.setFont(font);
        p.drawText(QRect(kWhatLeft, y, kWidth - kWhatLeft - 12, kRowHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, rows[size_t(i)].what);
    }
}

} // namespace tovra
