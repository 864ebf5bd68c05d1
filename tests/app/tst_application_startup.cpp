// Start-up of the real program: identity and quit policy in-process, and the `tessaro` executable
// under a real X server, where a window manager's close request (WM_DELETE_WINDOW) hides the window
// and leaves the process running.
#include "application.h"
#include "test_environment.h"

#include <QApplication>
#include <QIcon>
#include <QProcess>
#include <QtTest>

#include <xcb/xcb.h>

#include <memory>

namespace {

struct XcbDisconnect {
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &free);
    return reply ? reply->atom : XCB_ATOM_NONE;
}

// Visible windows of `pid`, through xdotool as a second X client would see them.
QStringList visibleWindowsOf(qint64 pid)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                   QString::number(pid)});
    xdotool.waitForFinished(5000);
    return QString::fromUtf8(xdotool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString windowName(const QString &window)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window});
    xdotool.waitForFinished(5000);
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

}  // namespace

class TestApplicationStartup : public QObject {
    Q_OBJECT
private slots:
    void identityAndQuitPolicy();
    void executableShowsItsWindowAndSurvivesClosingIt();
};

void TestApplicationStartup::identityAndQuitPolicy()
{
    tessaro::configureApplication(*qApp);
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Tessaro"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Tessaro"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("0.1.0-mvp"));
    QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
    // The icon comes from the embedded resource, with the sizes a desktop asks for.
    QVERIFY(QFile::exists(QStringLiteral(":/assets/tessaro.ico")));
    const QIcon icon = QGuiApplication::windowIcon();
    QVERIFY(!icon.isNull());
    QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
    QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
}

void TestApplicationStartup::executableShowsItsWindowAndSurvivesClosingIt()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");

    QProcess tessaro;
    tessaro.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tessaro"));
    // A fresh profile: the program starts from its defaults.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    tessaro.setProcessEnvironment(env);
    tessaro.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tessaro.start();
    QVERIFY2(tessaro.waitForStarted(10000), qPrintable(tessaro.errorString()));
    auto stop = qScopeGuard([&tessaro] {
        tessaro.kill();
        tessaro.waitForFinished(5000);
    });

    QStringList windows;
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = visibleWindowsOf(tessaro.processId())).isEmpty(), 15000);
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windowName(windows.first()), QStringLiteral("Tessaro · AI Translator"));

    // Ask the window to close exactly as a window manager does.
    XcbConnection c(xcb_connect(nullptr, nullptr));
    QVERIFY(c && !xcb_connection_has_error(c.get()));
    const xcb_window_t window = xcb_window_t(windows.first().toULong());
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom(c.get(), "WM_PROTOCOLS");
    event.data.data32[0] = internAtom(c.get(), "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(c.get());

    QTRY_VERIFY_WITH_TIMEOUT(visibleWindowsOf(tessaro.processId()).isEmpty(), 10000);
    // The process lives on (in a later step, in the tray) instead of quitting.
    QTest::qWait(1500);
    QCOMPARE(tessaro.state(), QProcess::Running);
}

TESSARO_TEST_MAIN(TestApplicationStartup)
#include "tst_application_startup.moc"
