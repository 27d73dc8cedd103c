// The version window: the viewer's version, the firmware version read from the card, and
// the compatible device models.
#pragma once

#include "skin/memdc.h"

#include <QDialog>

#include <array>

namespace tovra
{

class CSkinButton;
class CTPStatic;

// The firmware version stored in a settings file: the bytes at offset 100, at most 20, up
// to the first NUL; empty when the file cannot be read.
QString ReadFirmwareVersion(const QString& path);

class CInformation : public QDialog
{
    Q_OBJECT
public:
    enum ControlId {
        IDOK = 1,
        IDC_INFO_TITLE = 1139,
        IDC_INFO_VIEW_VERSION = 1140,
        IDC_INFO_FIRMWARE = 1141,
        IDC_INFO_MODELS = 1142,
        IDC_INFO_VIEW_CAPTION = 1143,
        IDC_INFO_FIRMWARE_CAPTION = 1144,
        IDC_INFO_MODELS_CAPTION = 1145,
    };
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    explicit CInformation(QWidget* parent = nullptr);

    // The settings file is the device folder (the card's root, ending in a separator)
    // followed by "menu.cfg".
    void SetDeviceFolder(const QString& folder);
    const QString& SettingPath() const { return m_cstrSettingPath; }

    void OnInitDialog();
    int exec() override;

    CTPStatic* Label(int controlId) const;
    CSkinButton* OkButton() const { return m_ok; }
    const CachedBackground& Background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Enter closes the window as its OK button does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    CachedBackground m_background;
    CSkinButton* m_ok;
    std::array<CTPStatic*, 7> m_labels{}; // controls 1139 to 1145
    QString m_cstrSettingPath{"menu.cfg"};
    bool m_initialised = false;
};

} // namespace tovra
