#include "skin/keytable.h"

#include "skin/keymap.h"
#include "skin/notifydlg.h"
#include "skin/skinbutton.h"

#include <QCoreApplication>
#include <QPainter>

namespace tovra
{
namespace
{

// Where the rows go: under the title strip, above the button bar of the background
// picture (its darker band begins at y 246): thirteen rows of 15 pixels fit.
constexpr int kTop = 39;
constexpr int kRowHeight = 15;
constexpr int kKeysLeft = 22;
constexpr int kWhatLeft = 118;

// The keys are written as on the keyboard; what they do is in the window's language.
QString Tr(const char* text)
{
    // The context has to match the one in the QT_TRANSLATE_NOOP marks, or the lookup misses and
    // the Korean source text comes back.
    return QCoreApplication::translate("KeyTable", text);
}

} // namespace

QString KeyTableTitle()
{
    return Tr(QT_TRANSLATE_NOOP("KeyTable", "키 목록"));
}

std::vector<KeyTableRow> KeyTableRows()
{
    // A binding without keys of its own goes on the row above it ("←, →" is two bindings).
    std::vector<KeyTableRow> rows;
    for (const KeyBinding& b : KeyBindings())
        if (b.keys && b.help)
            rows.push_back({QString::fromUtf8(b.keys), Tr(b.help)});
    return rows;
}

KeyTable::KeyTable(QWidget* parent)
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

void KeyTable::paintEvent(QPaintEvent*)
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
