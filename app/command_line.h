#pragma once

#include <QString>
#include <QStringList>

namespace tessaro {

// The version the about box and `tessaro --version` show.
inline constexpr char kTessaroVersion[] = "0.1.0-mvp";

// What the arguments of a start ask before any window exists: `--help` and `--version` answer on
// the terminal and end the process, so they must work where no display is; an option that neither
// the program nor Qt knows ends it with the usage, before it could raise a running window.
struct CommandLineVerdict {
    enum class Outcome {
        Run,          // start (or hand the action over to the running Tessaro)
        PrintHelp,    // print helpText() to standard output, exit 0
        PrintVersion, // print versionText() to standard output, exit 0
        Refuse,       // print error and helpText() to standard error, exit 2
    };
    Outcome outcome = Outcome::Run;
    QString error;
};

// The arguments as main() receives them, the program's name first and Qt's own options
// (-platform xcb, -style Fusion, --reverse, …) still among them. Arguments that are no option
// change nothing, as before.
CommandLineVerdict judgeCommandLine(const QStringList &arguments);

QString helpText();
QString versionText();

// The exit status of a refused command line, as other command-line programs use it.
inline constexpr int kUsageExitStatus = 2;

} // namespace tessaro
