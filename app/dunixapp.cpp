#include "app/dunixapp.h"

#include "app/dunixdlg.h"
#include "app/folders.h"
#include "app/keyfilter.h"
#include "app/singleinstance.h"
#include "res/resources.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include <memory>

namespace tovra
{

int CDunixApp::Run(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tovra-viewer"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.1"));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Viewer for the recordings of a TOVRA card."));
    options.addHelpOption();
    options.addVersionOption();
    options.process(app);

    // A second start raises the running viewer and ends, showing nothing.
    SingleInstance instance;
    if (!instance.TryBecomeFirst()) {
        SingleInstance::AskFirstToRaise();
        return 0;
    }

    InstanceMarker marker;
    if (marker.HeldByAnother()) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quenvale"),
                        QStringLiteral("Dunix 전용 Viewer 가 실행중입니다."), QMessageBox::Ok);
        box.exec();
        return 0;
    }

    InitResources();
    QApplication::setWindowIcon(SkinPixmap(128));

    KeyFilter keys;
    app.installEventFilter(&keys);

    auto dlg = std::make_unique<CDunixDlg>(Folders::ForThisProcess());
    keys.setMainWindow(dlg.get());
    QObject::connect(&instance, &SingleInstance::raiseRequested, dlg.get(),
                     &CDunixDlg::RaiseAndActivate);
    dlg->OnInitDialog();
    dlg->show();
    app.exec();
    app.removeEventFilter(&keys);
    dlg.reset();
    return 0;
}

} // namespace tovra
