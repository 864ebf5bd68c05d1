#include "application.h"
#include "private_files.h"

#include "session_route.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before anything computes a path from HOME: a shell without it (root's, a service's) would put
    // the settings and the stores under "/.config".
    tessaro::useAccountHomeWhenUnset();
    // In a Wayland session: a native Wayland client where Qt's Wayland platform is installed,
    // otherwise XWayland. Before the application object, which picks the platform.
    const QByteArray platform = tessaro::preferredQtPlatform();
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    // Qt takes its own options out of the arguments; the program's command options stay for
    // runTessaro.
    QApplication app(argc, argv);
    tessaro::configureApplication(app);
    return tessaro::runTessaro(app);
}
