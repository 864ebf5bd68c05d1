#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tessaro {

// What one run of tessaro-translate is asked to do, from its command line.
struct TranslateCommandOptions {
    int sourceLanguage = 0; // code of kLanguageTable; 0 detects the source
    int targetLanguage = 2; // English
    int style = 0;          // General
    QString modelFile;      // empty: found as the window finds it
    // An OpenAI-compatible inference server to translate through instead of the local model; empty:
    // the local model. The other server fields are only set with it.
    QString serverUrl;
    QString serverModel;           // the "model" of each request; empty: the server's own choice
    QString apiKeyVariable;        // the environment variable holding the key; empty: the secret store's
    bool allowUnencrypted = false; // plain http to a host that is not this computer
    QString caFile;                // PEM certificates trusted besides the system's
    bool useGlossary = true;
    int parallel = 0;             // most requests decoded together; 0: as many as the engine offers
    std::optional<int> gpuLayers; // unset: the user's setting; 0..999
    QString output;               // files: the folder for the outputs; standard input: the file
    bool quiet = false;           // no progress display
    QStringList files;            // empty: standard input to standard output
};

struct CommandLine {
    enum class Action {
        Translate,
        Help,       // `text` is the help, for standard output
        Version,    // `text` is the version line, for standard output
        UsageError, // `text` says what is wrong, for standard error
    };
    Action action = Action::UsageError;
    TranslateCommandOptions options;
    QString text;
};

// The program's name in the help and the messages.
inline const QString kTranslateCommandName = QStringLiteral("tessaro-translate");

// Reads `arguments` (the program's own name first, as QCoreApplication::arguments() gives them).
// Never prints and never ends the process: the caller shows `text` and picks the exit status.
CommandLine parseCommandLine(const QStringList &arguments);

} // namespace tessaro
