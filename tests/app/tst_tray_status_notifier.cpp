// The tray on a desktop that hosts StatusNotifierItems (KDE Plasma, GNOME with the AppIndicator
// extension): a fake watcher on a session bus of the test's own registers the window's tray item,
// receives its close-to-tray notice and clicks it.
#include "app_settings.h"
#include "desktop_peer_process.h"
#include "message_box.h"
#include "session_bus.h"
#include "tessaro_window.h"
#include "test_environment.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QtTest>

using namespace tessaro;

namespace {

class FakeTrayWatcher {
public:
    FakeTrayWatcher()
    {
        m_process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/fake_tray_watcher"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        m_process.waitForStarted(10000);
    }
    ~FakeTrayWatcher()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    void send(const char *command)
    {
        m_process.write(QByteArray(command) + '\n');
        m_process.waitForBytesWritten(5000);
    }
    // The first line printed so far that starts with `prefix`; empty when there is none yet.
    QString line(const QString &prefix)
    {
        m_output += m_process.readAllStandardOutput();
        for (const QString &l : QString::fromUtf8(m_output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (l.startsWith(prefix))
                return l;
        }
        return QString();
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

class TestTrayStatusNotifier : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void itemRegistersNotifiesOnCloseAndAClickBringsTheWindowBack();

private:
    std::unique_ptr<FakeTrayWatcher> m_watcher;
    QTemporaryDir m_appFolder;
};

void TestTrayStatusNotifier::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QSettings().setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    AppSettings::instance().load();
    MessageBox::setNonInteractive(true);
    // Qt looks for a StatusNotifierItem host once per process, at the first tray question.
    m_watcher = std::make_unique<FakeTrayWatcher>();
    QTRY_COMPARE_WITH_TIMEOUT(m_watcher->line(QStringLiteral("ready")), QStringLiteral("ready"), 10000);
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
}

void TestTrayStatusNotifier::itemRegistersNotifiesOnCloseAndAClickBringsTheWindowBack()
{
    Tessaro window(TessaroEnvironment{m_appFolder.path()});
    window.show();
    QVERIFY(window.trayIcon());
    QTRY_VERIFY_WITH_TIMEOUT(!m_watcher->line(QStringLiteral("registered ")).isEmpty(), 10000);

    QVERIFY(!window.close());
    QVERIFY(!window.isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(m_watcher->line(QStringLiteral("notify ")),
                              QStringLiteral("notify Tessaro|Minimized to the tray. Click \"Quit Completely\" to "
                                             "actually exit."),
                              10000);

    m_watcher->send("activate");
    QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), 5000);
    // Typing goes to the window again, as a user expects after clicking it back.
    auto *source = window.findChild<QPlainTextEdit *>(QStringLiteral("sourceEdit"));
    QTRY_VERIFY_WITH_TIMEOUT(source->hasFocus(), 5000);
    QVERIFY(test::runXTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("back again")}));
    QTRY_COMPARE_WITH_TIMEOUT(source->toPlainText(), QStringLiteral("back again"), 5000);
}

int main(int argc, char *argv[])
{
    tessaro::test::TemporaryHome home;
    // The watcher and the window meet on a bus no other test uses.
    tessaro::test::PrivateSessionBus bus;
    QApplication app(argc, argv);
    TestTrayStatusNotifier test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tray_status_notifier.moc"
