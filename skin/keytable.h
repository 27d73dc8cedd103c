// The key table: every key of the main window and what it does (the listed rows of the key
// map), in a skinned information window that F1 or '?' opens. The window is not modal and
// closes with its button, Esc or Enter. UI thread.
#pragma once

#include "skin/memdc.h"

#include <QDialog>
#include <QString>

#include <vector>

namespace tovra
{

class CSkinButton;

struct KeyTableRow {
    QString keys; // as printed on the keyboard
    QString what; // what the key does
};

// The window's title and its rows, in the window's language.
QString KeyTableTitle();
std::vector<KeyTableRow> KeyTableRows();

class KeyTable : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    explicit KeyTable(QWidget* parent = nullptr);
    CSkinButton* OkButton() const { return m_ok; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CachedBackground m_background;
    CSkinButton* m_ok;
};

} // namespace tovra
