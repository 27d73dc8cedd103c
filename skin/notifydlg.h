// The skinned message box: a title line, a message, and OK (answers 1) or OK and Cancel
// (Cancel answers 2). Enter acts as OK, Escape as Cancel, and the window cannot be closed
// any other way.
#pragma once

#include "skin/memdc.h"

#include <QDialog>

namespace tovra
{

class CSkinButton;
class CTPStatic;

class NotifyDlg : public QDialog
{
    Q_OBJECT
public:
    enum ControlId {
        IDC_NOTIFY_OK = 1135,
        IDC_NOTIFY_CANCEL = 1136,
        IDC_NOTIFY_TITLE = 1137,
        IDC_NOTIFY_MESSAGE = 1138,
    };
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 200;

    explicit NotifyDlg(QWidget* parent = nullptr);

    void SetTitle(const QString& title) { m_title = title; }
    void SetMessage(const QString& message) { m_message = message; }
    void SetWithCancel(int withCancel) { m_withCancel = withCancel; }
    void AddMessageFormat(int flags) { m_messageFormat |= flags; }

    // Lays the box out from the values set; exec() does it by itself.
    void OnInitDialog();
    int exec() override;

    CSkinButton* OkButton() const { return m_ok; }
    CSkinButton* CancelButton() const { return m_cancel; }
    CTPStatic* TitleLabel() const { return m_titleLabel; }
    CTPStatic* MessageLabel() const { return m_messageLabel; }
    const CachedBackground& Background() const { return m_background; }

public Q_SLOTS:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CSkinButton* m_ok;
    CSkinButton* m_cancel;
    CTPStatic* m_titleLabel;
    CTPStatic* m_messageLabel;
    CachedBackground m_background;
    QString m_title;
    QString m_message;
    int m_withCancel = 0;
    int m_messageFormat = 0;
    bool m_initialised = false;
};

// A message box's title or message in the window's language: the program's own texts are
// handed over as they are written and translated here, where they are shown; any other
// text (one already translated, a name) comes back unchanged.
QString NotifyText(const QString& text);

// Shows a NotifyDlg over `parent` and answers 1 (OK, Enter) or 2 (Cancel, Escape); the
// title and the message go through NotifyText. A format of 0 adds nothing to the message's
// text format.
int ShowNotify(QWidget* parent, const QString& title, const QString& message, int withCancel,
               int format);

// Centres a top-level window of the given size on the screen that holds `reference` (or
// the primary screen).
void CentreOnScreen(QWidget* window, const QWidget* reference = nullptr);

} // namespace tovra
