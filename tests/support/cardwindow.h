// The main window as the benchmarks start it: over empty working and settings folders of its
// own, every notice answered with OK, shown, and with a card's lists filled.
#pragma once

#include "app/dunixdlg.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tovra::test
{

struct CardWindow {
    QTemporaryDir working, settings;
    std::unique_ptr<CDunixDlg> dlg;

    // programDir is the build's program folder, card the card folder to list.
    CardWindow(const QString& programDir, const QString& card)
    {
        dlg = std::make_unique<CDunixDlg>(
            Folders{programDir + "/", working.path() + "/", settings.path() + "/"});
        dlg->setNotify([](auto&&...) { return 1; });
        dlg->OnInitDialog();
        dlg->show();
        dlg->OpenCardFolder(card);
    }
};

} // namespace tovra::test
