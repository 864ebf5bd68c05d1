// The command options of the real `tessaro` executable in an X11 session: how the arguments name
// their action, the socket's request lines, and two processes: a first start with an action
// becomes the running instance without showing its window, and a later start hands its action
// over and exits 0.
#include "command_action.h"
#include "desktop_peer_process.h"
#include "single_instance.h"
#include "test_environment.h"

#include <QApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QtTest>

using namespace tessaro;

namespace {

// Has to equal the main window's title character for character, because the lists below are
// searched for a whole matching entry. If the real title changes and this does not, the check that
// the window stayed hidden passes for any window, and the failure shows up in the last window
// check instead.
const QString kMainWindowTitle = QStringLiteral("Tessaro · AI Translator");

// Asks xdotool for the ids of the process's visible windows, then for each id's name. A search
// that finds nothing prints no ids, so the result is an empty list, which callers read as "nothing
// on screen".
QStringList visibleWindowNamesOf(qint64 pid)
{
    QString ids;
    test::runXTool(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(pid)},
                   &ids);
    QStringList names;
    // The output ends with a newline; skipping empty parts keeps that from becoming a window id of
    // its own.
    for (const QString &id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString name;
        test::runXTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}, &name);
        // xdotool ends the name with a newline, which would defeat the comparison with the title.
        names.append(name.trimmed());
    }
    return names;
}

// Tests for a running instance by really connecting, so each poll is a connection the instance has
// to serve. The wait is kept to 200 ms because callers repeat the probe until their own timeout.
bool instanceListens()
{
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::socketName());
    const bool connected = socket.waitForConnected(200);
    // An empty line is no request; the instance answers it as unknown and hangs up.
    if (connected)
        socket.write("\n");
    return connected;
}

QString tessaroProgram()
{
    // The program is looked up beside the test executable, so both have to be built into the same
    // folder.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tessaro");
}

}  // namespace

class TestCommandActions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void argumentsNameTheirAction_data();
    void argumentsNameTheirAction();
    void requestLinesCarryTheActionAndAToken_data();
    void requestLinesCarryTheActionAndAToken();
    void aFirstStartWithAnActionBecomesTheInstanceAndALaterStartHandsOver();
};

void TestCommandActions::initTestCase()
{
    // A skip in initTestCase() skips the test functions of the whole class, the ones that start no
    // process included.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
    // A default QSettings finds its storage by these two names. The value below reaches the
    // started program if it opens its settings under the same names.
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    // The program's first-run welcome box is no part of these runs.
    QSettings().setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    // The reader is another process, so the value has to be in storage before the first start.
    QSettings().sync();
}

void TestCommandActions::argumentsNameTheirAction_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The action travels as an int, which needs no metatype registration and prints as a number
    // when a comparison fails.
    QTest::addColumn<int>("action");
    QTest::newRow("none") << QStringList() << int(CommandAction::Show);
    QTest::newRow("show") << QStringList{QStringLiteral("--show")} << int(CommandAction::Show);
    QTest::newRow("translate selection") << QStringList{QStringLiteral("--translate-selection")}
                                         << int(CommandAction::TranslateSelection);
    QTest::newRow("screenshot OCR") << QStringList{QStringLiteral("--screenshot-ocr")} << int(CommandAction::ScreenshotOcr);
    // Two known options together are no error: the later one replaces the earlier, so this row
    // expects TranslateSelection.
    QTest::newRow("the last counts") << QStringList{QStringLiteral("--screenshot-ocr"), QStringLiteral("--translate-selection")}
                                     << int(CommandAction::TranslateSelection);
    QTest::newRow("others change nothing") << QStringList{QStringLiteral("notes.txt"), QStringLiteral("--verbose")}
                                           << int(CommandAction::Show);
    // Options are compared as whole words. Neither a value after "=" nor a single dash is
    // accepted, so both arguments count as unknown and the default remains.
    QTest::newRow("no prefix match") << QStringList{QStringLiteral("--screenshot-ocr=1"), QStringLiteral("-show")}
                                     << int(CommandAction::Show);
}

void TestCommandActions::argumentsNameTheirAction()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    // The program's name is put in front because the function takes the full argument list, as
    // QCoreApplication::arguments() gives it.
    QCOMPARE(int(commandActionFor(QStringList{QStringLiteral("tessaro")} + arguments)), action);
}

// Rows built with requestLineFor() check that writer and parser agree. Rows with literal bytes pin
// the wire format itself, which a change made to both functions at once would otherwise slip past.
void TestCommandActions::requestLinesCarryTheActionAndAToken_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("action");  // -1: no action
    QTest::addColumn<QByteArray>("token");
    QTest::newRow("show") << requestLineFor(CommandAction::Show) << int(CommandAction::Show) << QByteArray();
    QTest::newRow("as older starts sent it") << QByteArray("show\n") << int(CommandAction::Show) << QByteArray();
    QTest::newRow("selection") << requestLineFor(CommandAction::TranslateSelection)
                               << int(CommandAction::TranslateSelection) << QByteArray();
    QTest::newRow("screenshot") << requestLineFor(CommandAction::ScreenshotOcr) << int(CommandAction::ScreenshotOcr)
                                << QByteArray();
    // The token follows the action after one space; the expected value shows that the line's
    // newline is not part of it.
    QTest::newRow("with a token") << QByteArray("translate-selection abc_123\n")
                                  << int(CommandAction::TranslateSelection) << QByteArray("abc_123");
    QTest::newRow("unknown") << QByteArray("quit\n") << -1 << QByteArray();
}

void TestCommandActions::requestLinesCarryTheActionAndAToken()
{
    QFETCH(QByteArray, line);
    QFETCH(int, action);
    QFETCH(QByteArray, token);
    const std::optional<CommandAction> parsed = commandActionForLine(line);
    // An empty optional is folded into -1, the value the "unknown" row expects, so one comparison
    // covers both outcomes.
    QCOMPARE(parsed ? int(*parsed) : -1, action);
    if (parsed)
        QCOMPARE(activationTokenOfLine(line), token);
}

void TestCommandActions::aFirstStartWithAnActionBecomesTheInstanceAndALaterStartHandsOver()
{
    // An instance already listening would take the first start's action, and the process started
    // here would exit instead of becoming the instance.
    QVERIFY(!instanceListens());
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(tessaroProgram(), {QStringLiteral("--screenshot-ocr")});
    QVERIFY(first.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(instanceListens(), 20000);
    // It acted (the overlay covers the screen) without showing its window.
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowNamesOf(first.processId()).isEmpty(), 10000);
    QVERIFY(!visibleWindowNamesOf(first.processId()).contains(kMainWindowTitle));
    // The key goes to the X server, not to a widget of this process. It ends the overlay, after
    // which the instance must run on with no window visible.
    QVERIFY(test::runXTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}));
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindowNamesOf(first.processId()).isEmpty(), 10000);

    QProcess second;
    second.start(tessaroProgram(), {QStringLiteral("--show")});
    QVERIFY(second.waitForStarted(10000));
    // Polling the state keeps this process's event loop turning while the second start hands over
    // and ends.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The window is looked for under the first process's id, which shows that the action ran there
    // and not in the second start.
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindowNamesOf(first.processId()).contains(kMainWindowTitle), 10000);
    QCOMPARE(first.state(), QProcess::Running);

    // The instance keeps running by design, so the test ends it itself and waits, leaving no
    // listener behind for a later run.
    first.kill();
    QVERIFY(first.waitForFinished(10000));
}

TESSARO_TEST_MAIN(TestCommandActions)
#include "tst_command_actions.moc"
