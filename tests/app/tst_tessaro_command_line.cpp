// What a start of `tessaro` makes of its arguments before any window exists: the verdict on each
// kind of argument, and the real executable with --help, --version and a mistyped option, once
// without any display and once beside a listening instance that must not hear of the refused start.
#include "command_action.h"
#include "command_line.h"
#include "single_instance.h"
#include "test_environment.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace tessaro;

namespace {

using Outcome = CommandLineVerdict::Outcome;

QString tessaroProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tessaro");
}

// No X display, no Wayland socket and no platform chosen: where QApplication gives up.
QProcessEnvironment environmentWithoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_SOCKET"})
        environment.remove(QLatin1String(name));
    return environment;
}

struct Finished {
    bool finished = false;
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString out;
    QString err;
};

Finished runTessaro(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(tessaroProgram(), arguments);
    Finished result;
    result.finished = process.waitForStarted(10000) && process.waitForFinished(20000);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.exitCode = process.exitCode();
    result.exitStatus = process.exitStatus();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void judgesEachKindOfArgument_data();
    void judgesEachKindOfArgument();
    void helpNamesEveryOption();
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
    void aRefusedStartLeavesTheRunningInstanceAlone();
};

void TestCommandLine::judgesEachKindOfArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("error");
    const auto row = [](const char *name, const QStringList &arguments, Outcome outcome, const QString &error = {}) {
        QTest::newRow(name) << arguments << int(outcome) << error;
    };
    row("none", {}, Outcome::Run);
    row("each action", {"--show", "--translate-selection", "--screenshot-ocr"}, Outcome::Run);
    row("a file name changes nothing", {"notes.txt"}, Outcome::Run);
    row("help", {"--help"}, Outcome::PrintHelp);
    row("short help", {"-h"}, Outcome::PrintHelp);
    row("help after an action", {"--screenshot-ocr", "--help"}, Outcome::PrintHelp);
    row("version", {"--version"}, Outcome::PrintVersion);
    row("short version", {"-v"}, Outcome::PrintVersion);
    row("unknown", {"--verbose"}, Outcome::Refuse, "tessaro: unknown option --verbose");
    row("unknown before help", {"--bogus", "--help"}, Outcome::Refuse, "tessaro: unknown option --bogus");
    row("no prefix match", {"--screenshot-ocr=1"}, Outcome::Refuse, "tessaro: unknown option --screenshot-ocr=1");
    row("single-dash action", {"-show"}, Outcome::Refuse, "tessaro: unknown option -show");
    // Qt's own options stay Qt's, with their values, whatever these look like.
    row("Qt's platform with its value", {"-platform", "offscreen", "--show"}, Outcome::Run);
    row("Qt's option with two dashes", {"--style", "Fusion"}, Outcome::Run);
    row("Qt's value after '='", {"-stylesheet=dark.qss", "-reverse"}, Outcome::Run);
    row("a value that looks like an option", {"-qwindowtitle", "--bogus"}, Outcome::Run);
    row("Qt's option without its value", {"-platform"}, Outcome::Refuse, "tessaro: option -platform needs a value");
    row("a Qt flag with a value", {"-reverse=1"}, Outcome::Refuse, "tessaro: unknown option -reverse=1");
    row("after the end of the options", {"--", "--bogus"}, Outcome::Run);
}

void TestCommandLine::judgesEachKindOfArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, outcome);
    QFETCH(QString, error);
    const CommandLineVerdict verdict = judgeCommandLine(QStringList{QStringLiteral("tessaro")} + arguments);
    QCOMPARE(int(verdict.outcome), outcome);
    QCOMPARE(verdict.error, error);
}

void TestCommandLine::helpNamesEveryOption()
{
    const QString help = helpText();
    for (const char *option : {"--show", "--translate-selection", "--screenshot-ocr", "--help", "--version"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    // What the help offers, the program understands.
    QCOMPARE(commandActionFor({"tessaro", "--translate-selection"}), CommandAction::TranslateSelection);
    QCOMPARE(commandActionFor({"tessaro", "--screenshot-ocr"}), CommandAction::ScreenshotOcr);
    QCOMPARE(versionText(), QStringLiteral("Tessaro %1\n").arg(QLatin1String(kTessaroVersion)));
}

void TestCommandLine::answersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("help") << QStringList{"--help"} << 0 << helpText() << QString();
    QTest::newRow("version") << QStringList{"--version"} << 0 << QStringLiteral("Tessaro 0.1.0-mvp\n") << QString();
    QTest::newRow("unknown option") << QStringList{"--verbose"} << kUsageExitStatus << QString()
                                    << QStringLiteral("tessaro: unknown option --verbose\n") + helpText();
}

void TestCommandLine::answersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Finished run = runTessaro(arguments, environmentWithoutDisplay());
    QVERIFY2(run.finished, qPrintable(run.err));
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    QCOMPARE(run.err, err);
}

void TestCommandLine::aRefusedStartLeavesTheRunningInstanceAlone()
{
    // This test process plays the running Tessaro; the child sees the same session and display
    // (the offscreen platform), so an accepted start would hand its "show" over to it.
    SingleInstance running;
    QString error;
    QVERIFY2(running.start(CommandAction::Show, &error) == SingleInstance::Start::Instance, qPrintable(error));
    QSignalSpy shows(&running, &SingleInstance::showRequested);

    QProcess refused;
    refused.start(tessaroProgram(), {QStringLiteral("--bogus")});
    QVERIFY(refused.waitForStarted(10000));
    // The running instance answers a hand-over from this event loop, so the wait must turn it.
    QTRY_COMPARE_WITH_TIMEOUT(refused.state(), QProcess::NotRunning, 20000);
    QCOMPARE(refused.exitCode(), kUsageExitStatus);
    QVERIFY(shows.isEmpty());

    // The same instance does hear an accepted start, so the silence above means something.
    QProcess accepted;
    accepted.start(tessaroProgram(), {QStringLiteral("--show")});
    QVERIFY(accepted.waitForStarted(10000));
    QTRY_COMPARE_WITH_TIMEOUT(shows.size(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(accepted.state(), QProcess::NotRunning, 20000);
    QCOMPARE(accepted.exitCode(), 0);
}

TESSARO_TEST_MAIN(TestCommandLine)
#include "tst_tessaro_command_line.moc"
