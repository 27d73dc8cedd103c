#include "export/savecommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QWidget>

#include <memory>

namespace tovra
{

QString ChooserStartFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QDir(desktop).exists())
        return desktop;
    return QDir::homePath();
}

QString ChooseFolder(QWidget* owner)
{
    QString folder = QFileDialog::getExistingDirectory(
        owner ? owner->window() : nullptr, QCoreApplication::translate("Save", "디렉터리 선택"),
        ChooserStartFolder());
    if (folder.isEmpty())
        return {};
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

int SaveTickedRecordings(QWidget* owner, KuvBinding& library, const QStringList& tickedNames,
                         const std::function<void()>& untickAll, const SaveCommandHooks& hooks)
{
    const NotifyFunction notify = hooks.notify ? hooks.notify : DefaultNotify(owner);
    if (tickedNames.isEmpty()) {
        notify(QString::fromUtf8(kNoTickTitle), QString::fromUtf8(kNoTickMessage), 0, 0);
        return 0;
    }
    const QString folder = hooks.chooseFolder ? hooks.chooseFolder(owner) : QString();
    if (folder.isEmpty()) {
        notify(QString::fromUtf8(kCancelledTitle), QString::fromUtf8(kCancelledMessage), 0, 0);
        return 0;
    }
    // The job works on a handle of its own on the same card: the output folder it sets is
    // never changed under it by the window or the next-row preparation. It is closed once
    // the progress window (and with it the worker) has ended.
    const std::unique_ptr<KuvBinding> own = library.OpenSibling();
    {
        CFormProgress progress(owner ? owner->window() : nullptr, folder, ConversionKind::ToAvi);
        progress.SetLibrary(own.get());
        progress.SetNotify(notify);
        progress.SetOpenFolder(hooks.openFolder ? hooks.openFolder : OpenFolderInFileManager);
        progress.SetConvertFunction(hooks.convert ? hooks.convert : ConvertOne);
        progress.Names().clear();
        progress.Names() << tickedNames;
        progress.exec();
    }
    if (untickAll)
        untickAll();
    return 1;
}

} // namespace tovra
