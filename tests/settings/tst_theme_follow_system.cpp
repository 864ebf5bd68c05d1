// Following the desktop's light or dark preference, against a fake Settings portal (fake_portal in
// tests/tools) on a session bus of this test's own: nothing else runs on that bus, so no other test
// and no service of the machine can answer in the portal's place.
#include "app_settings.h"
#include "fake_portal_process.h"
#include "session_bus.h"
#include "test_environment.h"
#include "theme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QtTest>

#include <optional>

using tessaro::AppSettings;
using tessaro::test::FakePortal;

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kColorSchemeRead = QStringLiteral("read org.freedesktop.appearance color-scheme");

QString lightSheet()
{
    return tessaro::buildStyleSheet(tessaro::lightThemePalette());
}

QString darkSheet()
{
    return tessaro::buildStyleSheet(tessaro::darkThemePalette());
}

// The test's own ear on the portal's signal, on the same connection as the program's follower:
// both hear the portal's signals in the order it sent them.
class SettingChangedListener : public QObject {
    Q_OBJECT
public:
    QStringList heard; // "namespace/key"

public slots:
    // Without the value: this test registers no D-Bus types that the program must register itself.
    void onSettingChanged(const QString &settingNamespace, const QString &key)
    {
        heard << settingNamespace + QLatin1Char('/') + key;
    }
};

} // namespace

class TestThemeFollowSystem : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void followsThePortalsAnswer_data();
    void followsThePortalsAnswer();
    void portalThatNeverAnswersDoesNotHoldUpStartUp();
    void lightAndDarkNeverAskThePortal_data();
    void lightAndDarkNeverAskThePortal();
    void settingChangedSwitchesTheSheetWhileFollowing();
    void settingChangedIsLeftAloneOtherwise_data();
    void settingChangedIsLeftAloneOtherwise();

private:
    SettingChangedListener m_listener;
};

void TestThemeFollowSystem::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "the private session bus did not start");
    // No service: the listener hears every portal that comes and goes during the run.
    QVERIFY(QDBusConnection::sessionBus().connect(QString(), kPortalPath, kSettingsInterface,
                                                  QStringLiteral("SettingChanged"), &m_listener,
                                                  SLOT(onSettingChanged(QString, QString))));
}

void TestThemeFollowSystem::init()
{
    qApp->setStyleSheet(QString());
    AppSettings::instance().theme = 2;
    m_listener.heard.clear();
}

void TestThemeFollowSystem::followsThePortalsAnswer_data()
{
    QTest::addColumn<bool>("portalRuns");
    QTest::addColumn<QStringList>("portalArguments");
    QTest::addColumn<bool>("dark");

    QTest::newRow("prefers dark (1)") << true << QStringList{"--color-scheme", "1"} << true;
    QTest::newRow("no preference (0)") << true << QStringList{"--color-scheme", "0"} << false;
    QTest::newRow("prefers light (2)") << true << QStringList{"--color-scheme", "2"} << false;
    QTest::newRow("dark sent as text") << true << QStringList{"--color-scheme", "1", "--as-text"} << false;
    QTest::newRow("setting not found") << true << QStringList{"--not-found"} << false;
    QTest::newRow("no portal on the bus") << false << QStringList{} << false;
}

void TestThemeFollowSystem::followsThePortalsAnswer()
{
    QFETCH(bool, portalRuns);
    QFETCH(QStringList, portalArguments);
    QFETCH(bool, dark);

    std::optional<FakePortal> portal;
    if (portalRuns) {
        portal.emplace(portalArguments);
        QVERIFY(portal->ready());
    }
    tessaro::applyTheme();
    QCOMPARE(qApp->styleSheet(), dark ? darkSheet() : lightSheet());
    if (portal)
        QVERIFY(portal->waitForLine(kColorSchemeRead));
}

void TestThemeFollowSystem::portalThatNeverAnswersDoesNotHoldUpStartUp()
{
    FakePortal portal({QStringLiteral("--silent")});
    QVERIFY(portal.ready());
    QElapsedTimer clock;
    clock.start();
    tessaro::applyTheme();
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed < 1000, qPrintable(QStringLiteral("applyTheme took %1 ms").arg(elapsed)));
    QCOMPARE(qApp->styleSheet(), lightSheet());
    QVERIFY(portal.waitForLine(kColorSchemeRead));
}

void TestThemeFollowSystem::lightAndDarkNeverAskThePortal_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("portalAnswer");
    QTest::addColumn<bool>("dark");
    // The portal always answers the opposite of the user's choice.
    QTest::newRow("light (0), portal prefers dark") << 0 << "1" << false;
    QTest::newRow("dark (1), portal prefers light") << 1 << "2" << true;
}

void TestThemeFollowSystem::lightAndDarkNeverAskThePortal()
{
    QFETCH(int, theme);
    QFETCH(QString, portalAnswer);
    QFETCH(bool, dark);

    FakePortal portal({QStringLiteral("--color-scheme"), portalAnswer});
    QVERIFY(portal.ready());
    AppSettings::instance().theme = theme;
    tessaro::applyTheme();
    QCOMPARE(qApp->styleSheet(), dark ? darkSheet() : lightSheet());

    // Calls reach the portal in the order they were sent: once this one of the test's own has
    // been seen, any call of applyTheme would have been seen before it.
    QDBusMessage marker =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    marker << QStringLiteral("tessaro.test") << QStringLiteral("marker");
    QDBusConnection::sessionBus().call(marker, QDBus::Block, 5000);
    QVERIFY(portal.waitForLine(QStringLiteral("read tessaro.test marker")));
    QCOMPARE(portal.lines().filter(QStringLiteral("read ")), QStringList{"read tessaro.test marker"});
}

void TestThemeFollowSystem::settingChangedSwitchesTheSheetWhileFollowing()
{
    FakePortal portal({QStringLiteral("--color-scheme"), QStringLiteral("0")});
    QVERIFY(portal.ready());
    tessaro::applyTheme();
    QCOMPARE(qApp->styleSheet(), lightSheet());

    portal.send(QStringLiteral("set 1"));
    QTRY_COMPARE(qApp->styleSheet(), darkSheet());
    portal.send(QStringLiteral("set 2"));
    QTRY_COMPARE(qApp->styleSheet(), lightSheet());
    portal.send(QStringLiteral("set 1"));
    QTRY_COMPARE(qApp->styleSheet(), darkSheet());
    portal.send(QStringLiteral("set 0"));
    QTRY_COMPARE(qApp->styleSheet(), lightSheet());
}

void TestThemeFollowSystem::settingChangedIsLeftAloneOtherwise_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("portalAnswer");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("dark");

    QTest::newRow("light (0) chosen, desktop turns dark") << 0 << "0"
                                                          << "set 1" << false;
    QTest::newRow("dark (1) chosen, desktop turns light") << 1 << "1"
                                                          << "set 0" << true;
    QTest::newRow("following, another appearance key") << 2 << "0"
                                                       << "emit org.freedesktop.appearance accent-color 1" << false;
    QTest::newRow("following, another namespace") << 2 << "0"
                                                  << "emit org.gnome.desktop.interface color-scheme 1" << false;
}

void TestThemeFollowSystem::settingChangedIsLeftAloneOtherwise()
{
    QFETCH(int, theme);
    QFETCH(QString, portalAnswer);
    QFETCH(QString, command);
    QFETCH(bool, dark);

    FakePortal portal({QStringLiteral("--color-scheme"), portalAnswer});
    QVERIFY(portal.ready());
    // The user followed the system first, so the program is listening to the portal.
    tessaro::applyTheme();
    AppSettings::instance().theme = theme;
    tessaro::applyTheme();
    const QString expected = dark ? darkSheet() : lightSheet();
    QCOMPARE(qApp->styleSheet(), expected);

    portal.send(command);
    // Signals arrive in the order they were sent; once the marker is heard, so was the command.
    portal.send(QStringLiteral("emit tessaro.test marker 0"));
    QTRY_VERIFY(m_listener.heard.contains(QStringLiteral("tessaro.test/marker")));
    QCOMPARE(m_listener.heard.size(), 2);
    QCOMPARE(qApp->styleSheet(), expected);
}

int main(int argc, char *argv[])
{
    // Before the application object: Qt's session-bus connection is opened once and kept.
    tessaro::test::PrivateSessionBus bus;
    tessaro::test::TemporaryHome home;
    QApplication app(argc, argv);
    TestThemeFollowSystem tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_theme_follow_system.moc"
