#include "application.h"
#include "command_line.h"
#include "private_files.h"

#include "session_route.h"

#include <QApplication>

#include <cstdio>

namespace {

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

}  // namespace

int main(int argc, char *argv[])
{
    // Before the application object, which needs a display: `--help` and `--version` answer in a
    // terminal without one, and a mistyped option ends here rather than raising a running window.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const tessaro::CommandLineVerdict verdict = tessaro::judgeCommandLine(arguments);
    switch (verdict.outcome) {
    case tessaro::CommandLineVerdict::Outcome::PrintHelp:
        print(stdout, tessaro::helpText());
        return 0;
    case tessaro::CommandLineVerdict::Outcome::PrintVersion:
        print(stdout, tessaro::versionText());
        return 0;
    case tessaro::CommandLineVerdict::Outcome::Refuse:
        print(stderr, verdict.error + QLatin1Char('\n') + tessaro::helpText());
        return tessaro::kUsageExitStatus;
    case tessaro::CommandLineVerdict::Outcome::Run:
        break;
    }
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
