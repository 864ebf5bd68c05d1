// Start-up of the real program: identity and quit policy in-process, and the `tessaro` executable
// under a real X server: a window manager's close request (WM_DELETE_WINDOW) hides the window to a
// tray when there is one and ends the program when there is none; a second start hands over to the
// first.
#include "application.h"
#include "app_test_fixtures.h"
#include "test_environment.h"

#include <QApplication>
#include <QIcon>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <xcb/xcb.h>

#include <memory>

using tessaro::test::TrayHost;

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
    void withoutATrayACloseEndsTheProgram();
    void withATrayACloseHidesAndTheProcessLivesOn();
    void aSecondStartBringsTheFirstWindowBack();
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

namespace {

// The `tessaro` executable on a fresh profile of its own, killed at the end if still running.
class TessaroProcess {
public:
    // `welcomeShown`: a profile that has seen the first-run welcome (whose modal box would hold
    // back a close request).
    explicit TessaroProcess(const QString &home, bool welcomeShown = true)
    {
        if (welcomeShown) {
            QSettings profile(home + QStringLiteral("/.config/Tessaro/Tessaro.conf"), QSettings::NativeFormat);
            profile.setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
        }
        m_process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tessaro"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~TessaroProcess()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QProcess &process() { return m_process; }
    // Its main window once it is up ("" when none came); a tray icon is a window of its own.
    QString waitForWindow()
    {
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            for (const QString &window : visibleWindowsOf(m_process.processId())) {
                if (windowName(window) == QStringLiteral("Tessaro · AI Translator"))
                    return window;
            }
            QTest::qWait(50);
        }
        return QString();
    }

private:
    QProcess m_process;
};

// Asks a window to close exactly as a window manager does (WM_DELETE_WINDOW).
void sendDeleteWindowOnce(const QString &windowId)
{
    XcbConnection c(xcb_connect(nullptr, nullptr));
    const xcb_window_t window = xcb_window_t(windowId.toULong());
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom(c.get(), "WM_PROTOCOLS");
    event.data.data32[0] = internAtom(c.get(), "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(c.get());
}

// A close request sent in the first moments after the window appeared is sometimes lost on a
// loaded machine (seen on 2 cores, never in the program's own handling of a delivered one); a user
// would click again. Asks again each second until `done` holds, at most `timeoutMs`.
bool closeUntil(const QString &windowId, const std::function<bool()> &done, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        sendDeleteWindowOnce(windowId);
        const QDeadlineTimer step(1000);
        while (!step.hasExpired()) {
            if (done())
                return true;
            QTest::qWait(50);
        }
    }
    return done();
}

} // namespace

void TestApplicationStartup::withoutATrayACloseEndsTheProgram()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
    QTemporaryDir home;
    TessaroProcess tessaro(home.path());
    const QString window = tessaro.waitForWindow();
    QVERIFY(!window.isEmpty());
    QCOMPARE(windowName(window), QStringLiteral("Tessaro · AI Translator"));
    QVERIFY(closeUntil(window, [&] { return tessaro.process().state() == QProcess::NotRunning; }));
    QCOMPARE(tessaro.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(tessaro.process().exitCode(), 0);
}

void TestApplicationStartup::withATrayACloseHidesAndTheProcessLivesOn()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
    TrayHost tray;
    QTemporaryDir home;
    TessaroProcess tessaro(home.path());
    const QString window = tessaro.waitForWindow();
    QVERIFY(!window.isEmpty());
    QVERIFY(closeUntil(window, [&] { return !visibleWindowsOf(tessaro.process().processId()).contains(window); }));
    // Hidden, and still running a second later.
    QVERIFY(!QTest::qWaitFor([&] { return tessaro.process().state() != QProcess::Running; }, 1000));
}

void TestApplicationStartup::aSecondStartBringsTheFirstWindowBack()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
    QTemporaryDir home;
    // With the welcome box open over the window, as on a first start.
    TessaroProcess first(home.path(), false);
    const QString window = first.waitForWindow();
    QVERIFY(!window.isEmpty());
    // The window manager may not manage the new window yet: ask again until it is iconified.
    bool minimised = false;
    const QDeadlineTimer deadline(10000);
    while (!minimised && !deadline.hasExpired()) {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), window});
        minimised = QTest::qWaitFor([&] { return !visibleWindowsOf(first.process().processId()).contains(window); }, 500);
    }
    QVERIFY(minimised);

    TessaroProcess second(home.path());
    QTRY_COMPARE_WITH_TIMEOUT(second.process().state(), QProcess::NotRunning, 15000);
    QCOMPARE(second.process().exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindowsOf(first.process().processId()).contains(window), 10000);
    QCOMPARE(first.process().state(), QProcess::Running);
}

TESSARO_TEST_MAIN(TestApplicationStartup)
#include "tst_application_startup.moc"
