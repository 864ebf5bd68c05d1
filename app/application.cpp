#include "application.h"

#include "abandoned_model_copies.h"
#include "app_settings.h"
#include "command_action.h"
#include "command_line.h"
#include "single_instance.h"
#include "termination_signals.h"
#include "tessaro_window.h"
#include "theme.h"
#include "translation_types.h"
#include "ui_language.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <memory>

namespace tessaro {

void configureApplication(QApplication &app)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationVersion(QLatin1String(kTessaroVersion));
    // The desktop entry the window belongs to (its Wayland app id; X11 matches WM_CLASS "Tessaro").
    QGuiApplication::setDesktopFileName(QStringLiteral("app.tessaro.Tessaro"));
    // Closing or hiding every window must not end the process; only an explicit quit does.
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(QIcon(QStringLiteral(":/assets/tessaro.ico")));
    registerTranslationMetaTypes();
}

int runTessaro(QApplication &app)
{
    // A second start brings the running window back instead of fighting it over the hotkeys and
    // the databases.
    // A start with one of the command options (a desktop's keyboard shortcut) hands its action over
    // the same way; with no Tessaro running, this process becomes it and then acts.
    const CommandAction action = commandActionFor(app.arguments());
    SingleInstance instance;
    QString error;
    switch (instance.start(action, &error)) {
    case SingleInstance::Start::HandedOver:
        return 0;
    case SingleInstance::Start::Alone:
        qWarning("Tessaro: a second start will not find this one: %s", qPrintable(error));
        break;
    case SingleInstance::Start::Instance:
        break;
    }

    // A logout or `kill` quits as "Quit Completely" does, so that the window's destructor runs; a
    // signal that comes before the window exists waits in the pipe for the event loop.
    TerminationSignals terminationSignals;
    // Copies that a run ended by a crash or a kill could not remove; each is as large as the model.
    removeAbandonedModelCopies();

    AppSettings::instance().load();
    installUiTranslator();

    auto window = std::make_unique<Tessaro>();
    window->setWindowIcon(app.windowIcon());
    QObject::connect(&instance, &SingleInstance::showRequested, window.get(), &Tessaro::showFromTray);
    QObject::connect(&instance, &SingleInstance::actionRequested, window.get(), &Tessaro::onCommandAction);
    // A first start for a shortcut's action leaves the window in the tray, as the hotkeys do: it
    // would otherwise take the focus from the selection and stand in the screenshot.
    if (action == CommandAction::Show)
        window->show();
    else
        QTimer::singleShot(0, window.get(), [w = window.get(), action] { w->onCommandAction(action); });
    applyTheme();
    QObject::connect(&terminationSignals, &TerminationSignals::received, window.get(), &Tessaro::onQuitApp);

    const int exitCode = app.exec();
    // The window goes before the application object; its destructor releases the model and stores.
    window.reset();
    return exitCode;
}

}  // namespace tessaro
