// The small dialog that offers the removable drives. It closes itself as cancelled when
// there is none; its list is read again each time it drops down.
#pragma once

#include "base/disks.h"
#include "skin/memdc.h"

#include <QComboBox>
#include <QDialog>

namespace tovra
{

class CTPStatic;

inline constexpr int IDC_DRIVE_TITLE = 1131;
inline constexpr int IDC_DRIVE_PROMPT = 1132;
inline constexpr int IDC_DRIVE_COMBO = 1133;
inline constexpr int IDC_DRIVE_CLOSE = 1130;

// A combo box that fills itself again just before it drops down.
class DriveComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
Q_SIGNALS:
    void aboutToDropDown();
};

class SelectDriveDlg : public QDialog
{
    Q_OBJECT
public:
    explicit SelectDriveDlg(base::SystemTables tables, QWidget* parent = nullptr);

    // The chosen drive's root ("/media/user/CARD/"), empty when none; its place in the
    // offered list, -1 when none.
    QString chosenPath() const { return m_chosenPath; }
    int chosenLetter() const { return m_chosenLetter; }
    DriveComboBox* driveList() const { return m_combo; }

    // Fills the list with the removable drives (sorted) and selects the first.
    void FillDrives();
    // Selects the entry of this root, if it is offered.
    void SelectRoot(const QString& root);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnOk();

    base::SystemTables m_tables;
    CachedBackground m_background;
    CTPStatic* m_title;
    CTPStatic* m_prompt;
    DriveComboBox* m_combo;
    QString m_chosenPath;
    int m_chosenLetter = -1;
};

} // namespace tovra
