#include "app/dunixapp.h"
#include "playback/processlimits.h"

#include "app/dunixdlg.h"
#include "app/folders.h"
#include "app/keyfilter.h"
#include "app/language.h"
#include "app/options.h"
#include "app/signalexit.h"
#include "app/singleinstance.h"
#include "base/version.h"
#include "playback/tilescheme.h"
#include "playback/webrendering.h"
#include "res/resources.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace tovra
{

int CDunixApp::Run(int argc, char** argv)
{
    // The diagnostic lines reach a pipe or a log file as they are written, not when a
    // buffer fills.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const Options options = Options::Parse(arguments);
    if (options.help || options.version || !options.error.isEmpty()) {
        if (!options.error.isEmpty())
            std::fprintf(stderr, "tovra-viewer: %s\n", qPrintable(options.error));
        if (options.version)
            std::fputs("tovra-viewer " TOVRA_VERSION "\n", stdout);
        else
            std::fputs(Options::HelpText(), options.error.isEmpty() ? stdout : stderr);
        return options.error.isEmpty() ? 0 : 2;
    }

    BoundProcessResources();
    // The map panel's web view needs shared contexts, and its renderer refuses to run as
    // root inside its sandbox.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    RegisterTileScheme();
    // The web engine describes its set-up (GL type, its start parameters) on standard error at
    // every start: nothing a user can act on. QT_LOGGING_RULES still turns it on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tovra-viewer"));
    QApplication::setApplicationVersion(QStringLiteral(TOVRA_VERSION));
    // The window's class (X11) and application id (Wayland) name the desktop entry, so the
    // desktop shows the entry's icon and name for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("tovra-viewer"));
    const Folders folders = Folders::ForThisProcess();
    ApplyLanguage(app, ChooseLanguage(SessionLanguage(),
                                      LanguageSetting(folders.settings + "mirror.ini"),
                                      LanguageFromCode(options.language)));

    // A second start of the same user hands its start (and the card folder it was given)
    // to the running viewer and ends, showing nothing.
    SingleInstance instance;
    if (!instance.TryBecomeFirst()) {
        instance.HandOver(options.cardFolder);
        return 0;
    }

    InstanceMarker marker;
    if (marker.HeldByAnother()) {
        QMessageBox box(
            QMessageBox::NoIcon, QStringLiteral("Quenvale"),
            QCoreApplication::translate("Message", "Dunix 전용 Viewer 가 실행중입니다."),
            QMessageBox::Ok);
        box.exec();
        return 0;
    }

    ChooseWebViewRendering();
    InitResources();
    QApplication::setWindowIcon(SkinPixmap(128));

    KeyFilter keys;
    app.installEventFilter(&keys);

    auto dlg = std::make_unique<CDunixDlg>(folders);
    keys.setMainWindow(dlg.get());
    dlg->setTileFileOption(options.tileFile);
    dlg->setCameraUtcOffsetOption(options.cameraUtcOffset);
    QObject::connect(&instance, &SingleInstance::raiseRequested, dlg.get(),
                     &CDunixDlg::RaiseAndActivate);
    QObject::connect(&instance, &SingleInstance::cardFolderRequested, dlg.get(),
                     &CDunixDlg::OpenCardFolder);
    // A signal to end (logout, shutdown, kill) is an accepted Exit without the question.
    SignalExit signals;
    QObject::connect(&signals, &SignalExit::requested, dlg.get(), &CDunixDlg::EndWithoutQuestion);
    dlg->OnInitDialog();
    dlg->show();
    if (!options.cardFolder.isEmpty())
        dlg->OpenCardFolder(options.cardFolder);
    app.exec();
    app.removeEventFilter(&keys);
    // The window goes first (its player, its preparation worker, its library); the marker
    // and the single-instance lock and server are released as this function returns.
    dlg.reset();
    std::fflush(stdout);
    return 0;
}

} // namespace tovra
