#pragma once

#include "command_line.h"

namespace tessaro {

// Exit statuses of tessaro-translate.
constexpr int kExitSuccess = 0; // every file (or standard input) translated
constexpr int kExitFailure = 1; // a file failed, no model could be loaded, or the server did not answer
constexpr int kExitUsage = 2;   // the command line is wrong (a refused server address, an unset key variable)

// Runs one translation as `options` asks, in an application object that already exists
// (QCoreApplication is enough), and returns the exit status. Translations go to standard output
// or into files; failures, one line each ("<file name>: <reason>"), and the progress line (while
// standard error is a terminal) go to standard error. The model is looked for from
// `applicationDirectory` as the window looks for it; with a server in `options` none is, and the
// blocks go to that server.
int runTranslateCommand(const TranslateCommandOptions &options, const QString &applicationDirectory);

} // namespace tessaro
