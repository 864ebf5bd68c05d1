/*
 * Turns the command line into a CommandLine value without printing or exiting. The option
 * declarations feed both the generated help and the parse, so the two cannot drift apart. After a
 * successful parse, help and version are answered first; then each value is checked and copied
 * into the options, and the first problem returns a usage error built from scratch. Translate is
 * set at the very end, so a caller that sees it holds options that passed every check here.
 * Nothing is opened or contacted: files, URL and environment variable are passed on as text.
 */
#include "command_line.h"

#include "language_names.h"

#include <QCommandLineParser>

namespace tessaro {

namespace {

// Used for both the range check and the number quoted in its error message, so a change here keeps
// the two in step. The 0..999 noted beside gpuLayers in the header has to follow by hand.
constexpr int kMaxGpuLayers = 999;

// Builds a fresh CommandLine, so options already filled in by the parser are dropped and the
// result carries defaults plus the message.
CommandLine usageError(const QString &text)
{
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    // The arg() call binds to the literal alone, before the +, so a "%1" the user typed and that
    // is quoted in `text` is left as it is.
    line.text = text + QStringLiteral("\nTry '%1 --help' for more information.").arg(kTranslateCommandName);
    return line;
}

// A whole number within [minimum, maximum], or nothing.
std::optional<int> boundedNumber(const QString &text, int minimum, int maximum)
{
    bool ok = false;
    // toInt() clears `ok` for empty text, for anything but a whole number and for a value beyond
    // int, so all of these end as nothing. With the range 1 to 1024, " 8 " gives 8, while "4.5",
    // "0" and "2000" give nothing.
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

// QCommandLineParser names the program by the running executable; a test that parses for it has
// another name, and the help must read the same from either.
QString helpFor(const QCommandLineParser &parser)
{
    QString help = parser.helpText();
    // Qt puts the usage on the first line of its help text. Only the characters before the first
    // line break are replaced, so the break itself and the description and option list below it
    // stay.
    const int endOfUsage = help.indexOf(QLatin1Char('\n'));
    const QString usage = QStringLiteral("Usage: %1 [options] [FILE... | -]").arg(kTranslateCommandName);
    help.replace(0, endOfUsage, usage);
    return help;
}

} // namespace

// The order matters: syntax first, then help and version, then values, then the combinations with
// --server. Where a command line has several mistakes, only the first one found is reported.
CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Translates text and documents (TXT, Markdown, DOCX, PDF) offline with Tessaro's local model.\n"
                       "Without a file, or with \"-\", it translates standard input to standard output; each FILE is\n"
                       "translated into <FILE>.translated.txt (and a Word file also into <FILE>.translated.docx)\n"
                       "beside it, or in the --output folder.\n"
                       "With --server the text of every block, the glossary entries found in it and the API key go\n"
                       "to that server instead, and no local model is loaded; the files themselves, their OCR and\n"
                       "the outputs stay on this computer."));
    // The default value lets an absent --from go through the same lookup as a typed one. Options
    // without a default are tested with isSet() further down instead.
    const QCommandLineOption from(QStringLiteral("from"),
                                  QStringLiteral("The source language: a name (French) or code (fr), or auto "
                                                 "(default: auto)."),
                                  QStringLiteral("LANG"), QStringLiteral("auto"));
    const QCommandLineOption to(QStringLiteral("to"),
                                QStringLiteral("The target language: a name or code (default: English)."),
                                QStringLiteral("LANG"), QStringLiteral("English"));
    const QCommandLineOption style(QStringLiteral("style"),
                                   QStringLiteral("General, Technical or Business (default: General)."),
                                   QStringLiteral("STYLE"), QStringLiteral("General"));
    const QCommandLineOption model(QStringLiteral("model"),
                                   QStringLiteral("The model file to load instead of the one Tessaro finds."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption noGlossary(QStringLiteral("no-glossary"),
                                        QStringLiteral("Leave the glossary of Tessaro's window out."));
    const QCommandLineOption parallel(QStringLiteral("parallel"),
                                      QStringLiteral("Translate at most N blocks together (default: as many as the "
                                                     "model offers; with --server, the server's parallel slots, "
                                                     "else 4)."),
                                      QStringLiteral("N"));
    const QCommandLineOption gpuLayers(QStringLiteral("gpu-layers"),
                                       QStringLiteral("Model layers to offload to the GPU (default: the window's "
                                                      "setting)."),
                                       QStringLiteral("N"));
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("The folder for the translations of the files, or the file for "
                                                   "that of standard input."),
                                    QStringLiteral("PATH"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Show no progress."));
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("Translate through the OpenAI-compatible inference server at URL "
                                                   "(e.g. http://127.0.0.1:8080/v1) instead of the local model."),
                                    QStringLiteral("URL"));
    const QCommandLineOption serverModel(QStringLiteral("server-model"),
                                         QStringLiteral("The model the server is asked for (default: the server's "
                                                        "own)."),
                                         QStringLiteral("NAME"));
    const QCommandLineOption apiKeyEnv(QStringLiteral("api-key-env"),
                                       QStringLiteral("Send the API key held by the environment variable VAR "
                                                      "(default: the key saved in Tessaro's settings, if any)."),
                                       QStringLiteral("VAR"));
    const QCommandLineOption allowUnencrypted(QStringLiteral("allow-unencrypted"),
                                              QStringLiteral("Allow plain http:// to a server that is not this "
                                                             "computer."));
    const QCommandLineOption caFile(QStringLiteral("ca-file"),
                                    QStringLiteral("Trust the PEM certificates in PATH besides the system's for an "
                                                   "https:// server."),
                                    QStringLiteral("PATH"));
    // Options have to be registered before parse(), which reports unregistered ones as errors. The
    // local objects stay in use afterwards as the keys for isSet() and value().
    parser.addOptions({from, to, style, model, noGlossary, parallel, gpuLayers, output, quiet, server, serverModel,
                       apiKeyEnv, allowUnencrypted, caFile});
    // Besides --help this also registers --help-all, which has no object of its own here and is
    // therefore looked up by name below.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("Files to translate; none or \"-\" reads standard input."),
                                 QStringLiteral("[FILE... | -]"));

    // parse() only records the error; process() would print it and end the process, which the
    // header rules out.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());

    CommandLine line;
    // Answered before any value is checked, so "--help --from nonsense" still shows the help. An
    // unknown option has already failed in parse(), and help wins when --version is given too.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        line.action = CommandLine::Action::Help;
        line.text = helpFor(parser);
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        line.text = QStringLiteral("%1 %2\n").arg(kTranslateCommandName, QStringLiteral(TESSARO_VERSION));
        return line;
    }

    // A reference into `line`, so the values are filled in place and leave with the final return.
    TranslateCommandOptions &options = line.options;
    options.sourceLanguage = languageCodeForName(parser.value(from));
    // The message passes both texts in one arg() call, which substitutes them in a single pass: a
    // "%2" inside the user's text is not taken for a placeholder.
    if (options.sourceLanguage == kUnknownName)
        return usageError(QStringLiteral("Unknown source language \"%1\". Known languages: auto, %2.")
                              .arg(parser.value(from), knownLanguagesText()));
    options.targetLanguage = languageCodeForName(parser.value(to));
    if (options.targetLanguage == kUnknownName)
        return usageError(QStringLiteral("Unknown target language \"%1\". Known languages: auto, %2.")
                              .arg(parser.value(to), knownLanguagesText()));
    options.style = styleForName(parser.value(style));
    if (options.style == kUnknownName)
        return usageError(
            QStringLiteral("Unknown style \"%1\". Known styles: %2.").arg(parser.value(style), knownStylesText()));

    // 0 in the options means that --parallel was not given, so the range starts at 1 and a typed 0
    // is refused rather than read as the default.
    if (parser.isSet(parallel)) {
        const std::optional<int> n = boundedNumber(parser.value(parallel), 1, 1024);
        if (!n)
            return usageError(QStringLiteral("--parallel takes a whole number of at least 1, not \"%1\".")
                                  .arg(parser.value(parallel)));
        options.parallel = *n;
    }
    // Here 0 is a valid request, which is why the field is optional: unset keeps the user's
    // setting, while "--gpu-layers 0" stores 0.
    if (parser.isSet(gpuLayers)) {
        const std::optional<int> n = boundedNumber(parser.value(gpuLayers), 0, kMaxGpuLayers);
        if (!n)
            return usageError(QStringLiteral("--gpu-layers takes a whole number from 0 to %1, not \"%2\".")
                                  .arg(kMaxGpuLayers)
                                  .arg(parser.value(gpuLayers)));
        options.gpuLayers = *n;
    }
    // "--model=" counts as set but has an empty value. Since an empty modelFile means that the
    // model is to be found, it is refused instead of silently falling back.
    if (parser.isSet(model)) {
        options.modelFile = parser.value(model);
        if (options.modelFile.isEmpty())
            return usageError(QStringLiteral("--model needs a file."));
    }
    if (parser.isSet(output)) {
        // Not trimmed, unlike the URL: spaces can be a genuine part of a path.
        options.output = parser.value(output);
        if (options.output.isEmpty())
            return usageError(QStringLiteral("--output needs a path."));
    }
    if (parser.isSet(server)) {
        // Trimmed before the test, so a value of blanks alone is refused as well; an empty
        // serverUrl would select the local model.
        options.serverUrl = parser.value(server).trimmed();
        if (options.serverUrl.isEmpty())
            return usageError(QStringLiteral("--server needs a URL."));
        // A server run loads no model: a model option would be silently ignored.
        for (const QCommandLineOption *local : {&model, &gpuLayers}) {
            if (parser.isSet(*local))
                return usageError(QStringLiteral("--%1 is for the local model and cannot be given with --server.")
                                      .arg(local->names().constFirst()));
        }
    } else {
        // Keeps the header's rule that the other server fields are set only together with
        // serverUrl. "--ca-file x.pem" alone stops here and names ca-file; with several such
        // options, the first in this list is named, whatever their order on the command line.
        for (const QCommandLineOption *remote : {&serverModel, &apiKeyEnv, &allowUnencrypted, &caFile}) {
            if (parser.isSet(*remote))
                return usageError(QStringLiteral("--%1 is for a server: give --server URL with it.")
                                      .arg(remote->names().constFirst()));
        }
    }
    // From here on a server option that is set implies --server, because the branch above has
    // returned otherwise.
    if (parser.isSet(serverModel)) {
        options.serverModel = parser.value(serverModel).trimmed();
        if (options.serverModel.isEmpty())
            return usageError(QStringLiteral("--server-model needs a name."));
    }
    if (parser.isSet(apiKeyEnv)) {
        options.apiKeyVariable = parser.value(apiKeyEnv);
        // The option takes a variable's name, not its content. A name cannot contain "=", so
        // "KEY=value" is caught here; whether the variable exists is not looked up.
        if (options.apiKeyVariable.isEmpty() || options.apiKeyVariable.contains(QLatin1Char('=')))
            return usageError(QStringLiteral("--api-key-env needs the name of an environment variable."));
    }
    if (parser.isSet(caFile)) {
        options.caFile = parser.value(caFile);
        if (options.caFile.isEmpty())
            return usageError(QStringLiteral("--ca-file needs a file."));
    }
    options.allowUnencrypted = parser.isSet(allowUnencrypted);
    // The option is negative and the field positive, hence the inversion: without --no-glossary
    // the glossary is used.
    options.useGlossary = !parser.isSet(noGlossary);
    options.quiet = parser.isSet(quiet);

    const QStringList files = parser.positionalArguments();
    // The parser hands a lone "-" over as a positional argument, not as an option.
    if (files.contains(QStringLiteral("-"))) {
        // "-" has to stand alone: "a.txt -" is refused, and so is "- -".
        if (files.size() > 1)
            return usageError(QStringLiteral("\"-\" (standard input) cannot be given with files."));
    } else {
        // A lone "-" never gets here and leaves the list empty, the same result as giving no file,
        // so an empty list is the one sign of standard input.
        options.files = files;
    }
    // Replaces the default UsageError only once every check has passed.
    line.action = CommandLine::Action::Translate;
    return line;
}

} // namespace tessaro
