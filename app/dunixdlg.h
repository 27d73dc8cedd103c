// The viewer's one main window: a frameless 1090 x 720 window titled "TOVRA". It owns
// everything that lives longer than one command and receives the private messages.
#pragma once

#include "app/folders.h"
#include "catalogue/kuvbinding.h"
#include "skin/notify.h"

#include <QWidget>

namespace tovra
{

class PrivateMessage;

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

    const Folders& folders() const { return m_folders; }
    KuvBinding& kuv() { return m_kuv; }

protected:
    bool event(QEvent* event) override;

private:
    void OnPrivateMessage(PrivateMessage& message);
    void LoadLibrary();

    Folders m_folders;
    QString m_strExeFolder;
    KuvBinding m_kuv;
    NotifyFunction m_notify;
};

} // namespace tovra
