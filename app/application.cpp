#include "application.h"

#include "app_settings.h"
#include "tessaro_window.h"
#include "translation_types.h"

#include <QApplication>
#include <QIcon>

#include <memory>

namespace tessaro {

void configureApplication(QApplication &app)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0-mvp"));
    // Closing or hiding every window must not end the process; only an explicit quit does.
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(QIcon(QStringLiteral(":/assets/tessaro.ico")));
    registerTranslationMetaTypes();
}

int runTessaro(QApplication &app)
{
    AppSettings::instance().load();

    // The interface translation chosen by the settings is installed here, before any widget
    // exists, once the interface languages are part of the program.

    auto window = std::make_unique<Tessaro>();
    window->setWindowIcon(app.windowIcon());
    window->show();

    // The theme from the settings is applied here, after the window is shown, once themes are
    // part of the program.

    const int exitCode = app.exec();
    // The window goes before the application object; its destructor releases the model and stores.
    window.reset();
    return exitCode;
}

}  // namespace tessaro
