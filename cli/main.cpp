// tessaro-translate: Tessaro's translation from a shell, without a display. A core application is
// enough: Qt PDF renders pages into images and both OCR engines read images without a GUI
// application, so the command runs on a server and in a plain SSH session.
#include "command_line.h"
#include "private_files.h"
#include "translate_command.h"
#include "translation_types.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Before anything computes a path from HOME: a shell without it would put the settings and the
    // glossary under "/.config".
    tessaro::useAccountHomeWhenUnset();
    // A closed standard output (`| head`) is reported as a write failure, not a silent death that
    // would leave the unscrambled model copy behind.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    // The window's names: its settings, its glossary and its model memory are the ones used.
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSARO_VERSION));
    tessaro::registerTranslationMetaTypes();

    const tessaro::CommandLine line = tessaro::parseCommandLine(QCoreApplication::arguments());
    switch (line.action) {
    case tessaro::CommandLine::Action::Help:
    case tessaro::CommandLine::Action::Version:
        std::fputs(line.text.toUtf8().constData(), stdout);
        return std::fflush(stdout) == 0 ? tessaro::kExitSuccess : tessaro::kExitFailure;
    case tessaro::CommandLine::Action::UsageError:
        std::fprintf(stderr, "%s: %s\n", qPrintable(tessaro::kTranslateCommandName), line.text.toUtf8().constData());
        return tessaro::kExitUsage;
    case tessaro::CommandLine::Action::Translate:
        break;
    }
    return tessaro::runTranslateCommand(line.options, QCoreApplication::applicationDirPath());
}
