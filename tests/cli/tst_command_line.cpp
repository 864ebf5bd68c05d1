// The command line of tessaro-translate: each option read into the run's options, the languages
// and styles by the window's names and the table's codes in any case, and every mistake a usage
// error that says what is wrong (an unknown language lists the known ones).
#include "command_line.h"
#include "language_names.h"
#include "language_table.h"
#include "test_environment.h"

#include <QtTest>

using namespace tessaro;

// Feeds argument lists to parseCommandLine, and names to languageCodeForName, and compares what
// comes back. Qt Test calls a slot ending in _data first and then runs the slot of the same name
// once per row, so the rows hold the cases and the test slots hold the checks. A valid line must
// come back as Action::Translate with its options filled in, a mistake as Action::UsageError with
// the explanation in text. Declaring Action as a meta-type lets helpAndVersion_data use it as a
// column.
Q_DECLARE_METATYPE(tessaro::CommandLine::Action)

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void readsOptions_data();
    void readsOptions();
    void readsServerOptions_data();
    void readsServerOptions();
    void rejectsMistakes_data();
    void rejectsMistakes();
    void unknownLanguageListsEveryKnownOne();
    void everyTableLanguageResolvesByNameAndTag();
    void helpAndVersion_data();
    void helpAndVersion();
};

void TestCommandLine::readsOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Languages and styles are compared as the numbers the options carry: 0 is auto, 1 Chinese and
    // 2 English, and for styles 0 is General, 1 Technical and 2 Business. Values go into a row by
    // position, so a column added here needs a value at the same place in every row below.
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("style");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("glossary");
    // 0 means that --parallel was not given. It cannot be mistaken for a given value, because
    // --parallel 0 is a usage error in rejectsMistakes_data.
    QTest::addColumn<int>("parallel");
    QTest::addColumn<int>("gpuLayers"); // -1: unset
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("quiet");

    const QStringList none;
    QTest::newRow("defaults: auto to English, General, stdin")
        << none << 0 << 2 << 0 << none << QString() << true << 0 << -1 << QString() << false;
    // A lone dash leaves the file list empty, the same result as naming no file at all, so stdin
    // has one representation in the options.
    QTest::newRow("dash is stdin") << QStringList{"-"} << 0 << 2 << 0 << none << QString() << true << 0 << -1
                                   << QString() << false;
    QTest::newRow("names in any case") << QStringList{"--from", "french", "--to", "CHINESE", "--style", "technical"}
                                       << 5 << 1 << 1 << none << QString() << true << 0 << -1 << QString() << false;
    QTest::newRow("codes") << QStringList{"--from=fr", "--to=zh", "--style=Business"} << 5 << 1 << 2 << none
                           << QString() << true << 0 << -1 << QString() << false;
    // The whole tag decides, not its first part: ZH-HANT gives 28 where zh in the row above gives
    // 1. The two-word name is one argument, as a shell passes it when quoted, and leads to the
    // same 28.
    QTest::newRow("tag with region, two-word name")
        << QStringList{"--from", "ZH-HANT", "--to", "traditional chinese"} << 28 << 28 << 0 << none << QString() << true
        << 0 << -1 << QString() << false;
    QTest::newRow("explicit auto source") << QStringList{"--from", "Auto", "--to", "de"} << 0 << 6 << 0 << none
                                          << QString() << true << 0 << -1 << QString() << false;
    // Options that take a value are mixed here with switches that take none, so a switch that
    // swallowed the argument after it would show up as a missing file: --quiet must leave a.txt in
    // the list. The files keep the order in which they were given.
    QTest::newRow("every other option") << QStringList{"--model",    "/m/x.gguf", "--no-glossary",
                                                       "--parallel", "3",         "--gpu-layers",
                                                       "99",         "--output",  "out",
                                                       "--quiet",    "a.txt",     "b.docx"}
                                        << 0 << 2 << 0 << QStringList{"a.txt", "b.docx"} << "/m/x.gguf" << false << 3
                                        << 99 << "out" << true;
    // Zero has to stay distinct from an option that was not given, which the other rows expect as
    // -1.
    QTest::newRow("gpu layers zero is a value")
        << QStringList{"--gpu-layers=0", "x.pdf"} << 0 << 2 << 0 << QStringList{"x.pdf"} << QString() << true << 0 << 0
        << QString() << false;
    // After the bare -- nothing is read as an option, so --to becomes a file name here, although
    // on its own it is an error for its missing value.
    QTest::newRow("files after --") << QStringList{"--", "--to"} << 0 << 2 << 0 << QStringList{"--to"} << QString()
                                    << true << 0 << -1 << QString() << false;
}

void TestCommandLine::readsOptions()
{
    QFETCH(QStringList, arguments);
    // The list starts with the program's name, as argv does, so the rows hold only what the user
    // types after it.
    const CommandLine line = parseCommandLine(QStringList{QStringLiteral("tessaro-translate")} + arguments);
    // Checked before the options, with the parser's own text as the failure message: a row that is
    // wrongly refused then reports why, instead of a mismatch in some option.
    QVERIFY2(line.action == CommandLine::Action::Translate, qPrintable(line.text));
    const TranslateCommandOptions &options = line.options;
    // QTEST fetches the expected value from the named column by the type of its first argument, so
    // an option's type and its column's type must stay the same.
    QTEST(options.sourceLanguage, "source");
    QTEST(options.targetLanguage, "target");
    QTEST(options.style, "style");
    QTEST(options.files, "files");
    QTEST(options.modelFile, "model");
    QTEST(options.useGlossary, "glossary");
    QTEST(options.parallel, "parallel");
    // The option is optional rather than a plain number, and value_or maps the unset state to the
    // -1 that the rows use. No given value can be -1, since a negative count is refused.
    QTEST(options.gpuLayers.value_or(-1), "gpuLayers");
    QTEST(options.output, "output");
    QTEST(options.quiet, "quiet");
}

void TestCommandLine::readsServerOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("model");
    // Holds the name of the environment variable, such as TOKEN, and not the key itself.
    QTest::addColumn<QString>("keyVariable");
    QTest::addColumn<bool>("allowUnencrypted");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<int>("parallel");
    // An empty server address is what marks a run with the local model; the other server options
    // then keep their empty or false defaults.
    QTest::newRow("no server: the local model")
        << QStringList{"a.txt"} << QString() << QString() << QString() << false << QString() << 0;
    QTest::newRow("server alone") << QStringList{"--server", "http://127.0.0.1:8080/v1"} << "http://127.0.0.1:8080/v1"
                                  << QString() << QString() << false << QString() << 0;
    // Both ways of giving a value occur here, --server=URL and a separate argument. --parallel
    // belongs to neither side: it is accepted with a server here and without one in
    // readsOptions_data.
    QTest::newRow("every server option") << QStringList{"--server=https://gpu.example.org/v1",
                                                        "--server-model",
                                                        "hy-mt",
                                                        "--api-key-env",
                                                        "TOKEN",
                                                        "--allow-unencrypted",
                                                        "--ca-file",
                                                        "/etc/ca.pem",
                                                        "--parallel",
                                                        "6",
                                                        "a.txt"}
                                         << "https://gpu.example.org/v1"
                                         << "hy-mt"
                                         << "TOKEN" << true << "/etc/ca.pem" << 6;
    // The address and the model name are stored trimmed, so " m " becomes "m". Space inside a
    // value is not covered by this row.
    QTest::newRow("white space around the address and model")
        << QStringList{"--server", " http://localhost:9/v1 ", "--server-model", " m "} << "http://localhost:9/v1"
        << "m" << QString() << false << QString() << 0;
}

void TestCommandLine::readsServerOptions()
{
    QFETCH(QStringList, arguments);
    const CommandLine line = parseCommandLine(QStringList{QStringLiteral("tessaro-translate")} + arguments);
    QVERIFY2(line.action == CommandLine::Action::Translate, qPrintable(line.text));
    const TranslateCommandOptions &options = line.options;
    QTEST(options.serverUrl, "server");
    QTEST(options.serverModel, "model");
    QTEST(options.apiKeyVariable, "keyVariable");
    QTEST(options.allowUnencrypted, "allowUnencrypted");
    QTEST(options.caFile, "caFile");
    QTEST(options.parallel, "parallel");
}

void TestCommandLine::rejectsMistakes_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Only a part of the message, searched for with contains, so a row can pin the words that
    // matter and leave the rest free to change.
    QTest::addColumn<QString>("says");
    QTest::newRow("unknown option") << QStringList{"--fast"} << "Unknown option 'fast'";
    QTest::newRow("option without its value") << QStringList{"--to"} << "Missing value after '--to'";
    QTest::newRow("unknown target") << QStringList{"--to", "Klingon"} << "Unknown target language \"Klingon\"";
    QTest::newRow("unknown source") << QStringList{"--from", "xx"} << "Unknown source language \"xx\"";
    // An empty value after the equals sign counts as given: the error is an unknown language with
    // an empty name, not the missing value of the row for a bare --to.
    QTest::newRow("empty language") << QStringList{"--to="} << "Unknown target language \"\"";
    QTest::newRow("unknown style") << QStringList{"--style", "Poetic"}
                                   << "Unknown style \"Poetic\". Known styles: General, Technical, Business.";
    QTest::newRow("parallel zero") << QStringList{"--parallel", "0"} << "--parallel takes a whole number";
    QTest::newRow("parallel not a number") << QStringList{"--parallel", "two"} << "not \"two\"";
    // The message shows that -1 is taken as the value of --gpu-layers and then refused by range,
    // rather than read as an option called 1.
    QTest::newRow("negative gpu layers") << QStringList{"--gpu-layers", "-1"} << "--gpu-layers takes";
    QTest::newRow("gpu layers past the limit") << QStringList{"--gpu-layers", "1000"} << "from 0 to 999";
    // A dash means stdin only when it stands alone; next to a.txt it would ask for two kinds of
    // input in one run.
    QTest::newRow("dash among files") << QStringList{"a.txt", "-"} << "cannot be given with files";
    QTest::newRow("empty model") << QStringList{"--model="} << "--model needs a file";
    QTest::newRow("empty output") << QStringList{"--output", ""} << "--output needs a path";
    // Shared by the rows below that need a valid server on the line, so that the error they get
    // comes from the other option.
    const QString server = QStringLiteral("--server=http://127.0.0.1:8080/v1");
    // The value is a single space: once trimmed it is empty, and that must be an error rather than
    // a silent return to the local model.
    QTest::newRow("empty server") << QStringList{"--server", " "} << "--server needs a URL";
    QTest::newRow("model with server") << QStringList{server, "--model", "x.gguf"}
                                       << "--model is for the local model and cannot be given with --server.";
    // Being given is what counts, not the value, so even 0 conflicts with a server. The option
    // stands before --server here and after it in the row above, so the check cannot depend on
    // their order.
    QTest::newRow("gpu layers with server") << QStringList{"--gpu-layers", "0", server}
                                            << "--gpu-layers is for the local model and cannot be given with --server.";
    // From here, four options that make sense only with a server are each given without one. Each
    // message names the option at fault.
    QTest::newRow("server model without server")
        << QStringList{"--server-model", "m"} << "--server-model is for a server: give --server URL with it.";
    QTest::newRow("key variable without server")
        << QStringList{"--api-key-env", "TOKEN"} << "--api-key-env is for a server: give --server URL with it.";
    QTest::newRow("allow unencrypted without server")
        << QStringList{"--allow-unencrypted"} << "--allow-unencrypted is for a server: give --server URL with it.";
    QTest::newRow("ca file without server")
        << QStringList{"--ca-file", "ca.pem"} << "--ca-file is for a server: give --server URL with it.";
    // The server is on the line because without it the error would be the one about giving
    // --server URL, and the check for an empty name would not be seen.
    QTest::newRow("empty server model") << QStringList{server, "--server-model="} << "--server-model needs a name";
    QTest::newRow("empty key variable") << QStringList{server, "--api-key-env", ""}
                                        << "--api-key-env needs the name of an environment variable";
    // An equals sign cannot be part of an environment variable's name, so TOKEN=abc is refused by
    // the same message as an empty name.
    QTest::newRow("key given instead of its variable") << QStringList{server, "--api-key-env", "TOKEN=abc"}
                                                       << "--api-key-env needs the name of an environment variable";
    QTest::newRow("empty ca file") << QStringList{server, "--ca-file="} << "--ca-file needs a file";
}

void TestCommandLine::rejectsMistakes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    const CommandLine line = parseCommandLine(QStringList{QStringLiteral("tessaro-translate")} + arguments);
    QCOMPARE(line.action, CommandLine::Action::UsageError);
    QVERIFY2(line.text.contains(says), qPrintable(line.text));
    // Besides its own words, each usage error must point the user to the help.
    QVERIFY2(line.text.contains(QStringLiteral("tessaro-translate --help")), qPrintable(line.text));
}

void TestCommandLine::unknownLanguageListsEveryKnownOne()
{
    const CommandLine line = parseCommandLine({QStringLiteral("tessaro-translate"), QStringLiteral("--to=Elvish")});
    QCOMPARE(line.action, CommandLine::Action::UsageError);
    // Goes through the table itself, so a language added there must also appear in the message, in
    // the form "Chinese (zh)".
    for (const LanguageEntry &entry : kLanguageTable) {
        const QString named = QStringLiteral("%1 (%2)").arg(QLatin1String(entry.englishName), QLatin1String(entry.tag));
        QVERIFY2(line.text.contains(named), qPrintable(named));
    }
    // The loop above finds the entries wherever they stand; this line fixes their order, with auto
    // first and then Chinese and English.
    QVERIFY(line.text.contains(QStringLiteral("Known languages: auto, Chinese (zh), English (en)")));
}

void TestCommandLine::everyTableLanguageResolvesByNameAndTag()
{
    for (const LanguageEntry &entry : kLanguageTable) {
        // Besides the lookup in upper case, this catches two entries that share a name or tag: one
        // of them would get the other's code.
        QCOMPARE(languageCodeForName(QString::fromLatin1(entry.englishName).toUpper()), entry.code);
        QCOMPARE(languageCodeForName(QString::fromLatin1(entry.tag)), entry.code);
        // Case and outer white space are ignored together, so " zh-hant " still finds its entry.
        QCOMPARE(languageCodeForName(QStringLiteral(" %1 ").arg(QString::fromLatin1(entry.tag).toLower())), entry.code);
    }
    QCOMPARE(languageCodeForName(QStringLiteral("AUTO")), 0);
    // A tag cut short must not match by its beginning, neither zh nor zh-Hant.
    QCOMPARE(languageCodeForName(QStringLiteral("zh-")), kUnknownName);
    // The form printed in the list of known languages is for reading only; the name or the tag has
    // to be given alone.
    QCOMPARE(languageCodeForName(QStringLiteral("Chinese (zh)")), kUnknownName);
}

void TestCommandLine::helpAndVersion_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QStringList>("says");
    // Each entry must occur somewhere in the help, in any order. A new option is covered only once
    // it is added to this list.
    const QStringList help{"Usage: tessaro-translate [options] [FILE... | -]",
                           "--from <LANG>",
                           "--to <LANG>",
                           "--style <STYLE>",
                           "--model <FILE>",
                           "--no-glossary",
                           "--parallel <N>",
                           "--gpu-layers <N>",
                           "--output <PATH>",
                           "--quiet",
                           "--server <URL>",
                           "--server-model <NAME>",
                           "--api-key-env <VAR>",
                           "--allow-unencrypted",
                           "--ca-file <PATH>",
                           "With --server the text of every block"};
    QTest::newRow("--help") << "--help" << CommandLine::Action::Help << help;
    QTest::newRow("-h") << "-h" << CommandLine::Action::Help << help;
    // TESSARO_VERSION is a string literal macro, joined to its neighbours when compiled, so the
    // expected text follows the version being built.
    QTest::newRow("--version") << "--version" << CommandLine::Action::Version
                               << QStringList{QStringLiteral("tessaro-translate " TESSARO_VERSION "\n")};
}

void TestCommandLine::helpAndVersion()
{
    QFETCH(QString, argument);
    QFETCH(QStringList, says);
    // Help and version win over whatever else is wrong on the line.
    const CommandLine line = parseCommandLine(
        {QStringLiteral("some/other-name"), QStringLiteral("--to=Elvish"), argument, QStringLiteral("a.txt")});
    QTEST(line.action, "action");
    for (const QString &text : says)
        QVERIFY2(line.text.contains(text), qPrintable(line.text));
    // The program's name in the text is fixed and does not come from the first argument, so a
    // renamed or linked binary prints the same help.
    QVERIFY(!line.text.contains(QStringLiteral("other-name")));
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the definition.
TESSARO_TEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
