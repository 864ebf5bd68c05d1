#include "application.h"

#include "app_settings.h"
#include "single_instance.h"
#include "tessaro_window.h"
#include "theme.h"
#include "translation_types.h"
#include "ui_language.h"

#include <QApplication>
#include <QIcon>

#include <memory>

namespace tessaro {

void configureApplication(QApplication &app)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0-mvp"));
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
    SingleInstance instance;
    if (instance.handOverToRunningInstance())
        return 0;
    QString error;
    if (!instance.listen(&error))
        qWarning("Tessaro: a second start will not find this one: %s", qPrintable(error));

    AppSettings::instance().load();
    installUiTranslator();

    auto window = std::make_unique<Tessaro>();
    window->setWindowIcon(app.windowIcon());
    QObject::connect(&instance, &SingleInstance::showRequested, window.get(), &Tessaro::showFromTray);
    window->show();
    applyTheme();

    const int exitCode = app.exec();
    // The window goes before the application object; its destructor releases the model and stores.
    window.reset();
    return exitCode;
}

}  // namespace tessaro
