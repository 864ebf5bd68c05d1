// The API key in the desktop's secret store, against a real gnome-keyring on a session bus of this
// test's own (a private dbus-daemon that starts nothing on demand). The first tests run before the
// daemon is started: the bus has no Secret Service, so keys stay in memory. Then the daemon comes
// up with an unlocked login keyring, and what the store writes is checked with secret-tool, an
// independent Secret Service client. Every message the test process logs is captured, and neither
// it nor the settings file may ever hold a secret.
#include "app_settings.h"
#include "secret_service_daemon.h"
#include "secret_store.h"
#include "session_bus.h"
#include "test_environment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QSettings>
#include <QtTest>

#include <memory>
#include <optional>

using tessaro::SecretResult;
using tessaro::SecretStore;
using tessaro::test::SecretServiceDaemon;

namespace {

constexpr int kOperationTimeoutMs = 20000;

QStringList &capturedLog()
{
    static QStringList log;
    return log;
}

QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    capturedLog().append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

// Runs one operation and waits, bounded, for its result.
std::optional<SecretResult> wait(const std::function<void(SecretStore::Done)> &operation)
{
    auto result = std::make_shared<std::optional<SecretResult>>();
    operation([result](const SecretResult &answer) { *result = answer; });
    // The outcome says whether the answer came; a missing one is checked by the caller.
    (void)QTest::qWaitFor([&] { return result->has_value(); }, kOperationTimeoutMs);
    return *result;
}

std::optional<SecretResult> readKey(SecretStore &store, const QString &key)
{
    return wait([&](SecretStore::Done done) { store.read(key, std::move(done)); });
}

std::optional<SecretResult> writeKey(SecretStore &store, const QString &key, const QString &secret)
{
    return wait([&](SecretStore::Done done) { store.write(key, secret, std::move(done)); });
}

std::optional<SecretResult> removeKey(SecretStore &store, const QString &key)
{
    return wait([&](SecretStore::Done done) { store.remove(key, std::move(done)); });
}

const char *statusName(SecretResult::Status status)
{
    switch (status) {
    case SecretResult::Status::Ok:
        return "Ok";
    case SecretResult::Status::NotFound:
        return "NotFound";
    case SecretResult::Status::NoSecretStore:
        return "NoSecretStore";
    case SecretResult::Status::Failed:
        return "Failed";
    }
    return "?";
}

QByteArray describe(const std::optional<SecretResult> &result)
{
    if (!result)
        return "no answer in time";
    return QByteArray(statusName(result->status)) + " " + result->error.toUtf8();
}

// Every secret this run has handed to the store; none may show up in a file or the log.
QStringList &secretsUsed()
{
    static QStringList secrets;
    return secrets;
}

} // namespace

class TestSecretStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void withoutSecretServiceKeysStayInMemory();
    void memoryKeysAreSeparateByServiceAndKey();
    void callbackNeverRunsInsideTheCall();

    void startSecretService();
    void storesReadsBackAndDeletes_data();
    void storesReadsBackAndDeletes();
    void missingKeyIsNotFound();
    void writeFinishesAfterTheStoreObjectIsGone();
    void storedKeyNeverReachesTheSettingsFileOrTheLog();

private:
    std::unique_ptr<SecretServiceDaemon> m_daemon;
};

void TestSecretStore::initTestCase()
{
    previousHandler = qInstallMessageHandler(captureMessage);
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "the private session bus did not start");
    QVERIFY(!tessaro::test::secretServiceOnBus());
    // A settings file with the rest of the profile, as the program writes it.
    tessaro::AppSettings::instance().engineMode = tessaro::AppSettings::EngineMode::InferenceServer;
    tessaro::AppSettings::instance().serverBaseUrl = QStringLiteral("http://127.0.0.1:8080/v1");
    tessaro::AppSettings::instance().save();
}

void TestSecretStore::cleanupTestCase()
{
    m_daemon.reset();
    qInstallMessageHandler(previousHandler);
}

void TestSecretStore::withoutSecretServiceKeysStayInMemory()
{
    QVERIFY(!SecretStore::storeAvailable());
    QVERIFY(!SecretStore::keptInMemoryOnly());
    SecretStore store;
    const QString key = SecretStore::apiKeyName();
    const QString secret = QStringLiteral("sk-memory-only-4f1c");
    secretsUsed() << secret;

    std::optional<SecretResult> result = writeKey(store, key, secret);
    QVERIFY2(result && result->status == SecretResult::Status::NoSecretStore, describe(result));
    QVERIFY(SecretStore::keptInMemoryOnly());

    // Another store object of the same run finds it: the dialog reopened later sees the key.
    SecretStore other;
    result = readKey(other, key);
    QVERIFY2(result && result->status == SecretResult::Status::NoSecretStore, describe(result));
    QCOMPARE(result->secret, secret);

    result = removeKey(store, key);
    QVERIFY2(result && result->status == SecretResult::Status::NoSecretStore, describe(result));
    result = readKey(other, key);
    QVERIFY2(result && result->status == SecretResult::Status::NoSecretStore, describe(result));
    QCOMPARE(result->secret, QString());
    // Nothing was started to stand in for the store.
    QVERIFY(!tessaro::test::secretServiceOnBus());
}

void TestSecretStore::memoryKeysAreSeparateByServiceAndKey()
{
    SecretStore tessaroStore;
    SecretStore otherService(nullptr, QStringLiteral("Tessaro-other"));
    QVERIFY(writeKey(tessaroStore, QStringLiteral("a"), QStringLiteral("secret-a")));
    QVERIFY(writeKey(tessaroStore, QStringLiteral("b"), QStringLiteral("secret-b")));
    QVERIFY(writeKey(otherService, QStringLiteral("a"), QStringLiteral("secret-other-a")));
    secretsUsed() << QStringLiteral("secret-a") << QStringLiteral("secret-b") << QStringLiteral("secret-other-a");
    QCOMPARE(readKey(tessaroStore, QStringLiteral("a"))->secret, QStringLiteral("secret-a"));
    QCOMPARE(readKey(tessaroStore, QStringLiteral("b"))->secret, QStringLiteral("secret-b"));
    QCOMPARE(readKey(otherService, QStringLiteral("a"))->secret, QStringLiteral("secret-other-a"));
    QCOMPARE(readKey(otherService, QStringLiteral("b"))->secret, QString());
}

void TestSecretStore::callbackNeverRunsInsideTheCall()
{
    SecretStore store;
    bool called = false;
    store.read(SecretStore::apiKeyName(), [&called](const SecretResult &) { called = true; });
    QVERIFY(!called);
    QTRY_VERIFY(called);

    // Nor after its store object has gone.
    bool calledAfterDeath = false;
    auto doomed = std::make_unique<SecretStore>();
    doomed->read(SecretStore::apiKeyName(), [&calledAfterDeath](const SecretResult &) { calledAfterDeath = true; });
    doomed.reset();
    bool marker = false;
    QTimer::singleShot(0, [&marker] { marker = true; });
    QTRY_VERIFY(marker);
    QVERIFY(!calledAfterDeath);
}

void TestSecretStore::startSecretService()
{
    m_daemon = std::make_unique<SecretServiceDaemon>();
    QVERIFY2(m_daemon->ready(), qPrintable(m_daemon->failure()));
    QVERIFY(SecretStore::storeAvailable());
}

void TestSecretStore::storesReadsBackAndDeletes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("secret");
    QTest::newRow("API key") << SecretStore::apiKeyName() << QStringLiteral("sk-live-7d3e9a0b2c");
    QTest::newRow("non-ASCII and spaces") << QStringLiteral("other-key") << QStringLiteral("clé secrète 密钥 ✓");
    QTest::newRow("long") << SecretStore::apiKeyName() << QString(QStringLiteral("0123456789abcdef")).repeated(64);
}

void TestSecretStore::storesReadsBackAndDeletes()
{
    QVERIFY(m_daemon && m_daemon->ready());
    QFETCH(QString, key);
    QFETCH(QString, secret);
    secretsUsed() << secret;
    SecretStore store;

    std::optional<SecretResult> result = writeKey(store, key, secret);
    QVERIFY2(result && result->ok(), describe(result));
    QVERIFY(!SecretStore::keptInMemoryOnly());

    bool found = false;
    QCOMPARE(tessaro::test::secretToolLookup(QStringLiteral("Tessaro"), key, &found), secret);
    QVERIFY(found);

    SecretStore reader;
    result = readKey(reader, key);
    QVERIFY2(result && result->ok(), describe(result));
    QCOMPARE(result->secret, secret);

    result = removeKey(store, key);
    QVERIFY2(result && result->ok(), describe(result));
    tessaro::test::secretToolLookup(QStringLiteral("Tessaro"), key, &found);
    QVERIFY(!found);
    result = readKey(reader, key);
    QVERIFY2(result && result->status == SecretResult::Status::NotFound, describe(result));
    QCOMPARE(result->secret, QString());
}

void TestSecretStore::missingKeyIsNotFound()
{
    QVERIFY(m_daemon && m_daemon->ready());
    SecretStore store;
    std::optional<SecretResult> result = readKey(store, QStringLiteral("never-written"));
    QVERIFY2(result && result->status == SecretResult::Status::NotFound, describe(result));
    // Removing what is not there is no failure.
    result = removeKey(store, QStringLiteral("never-written"));
    QVERIFY2(result && (result->ok() || result->status == SecretResult::Status::NotFound), describe(result));
}

void TestSecretStore::writeFinishesAfterTheStoreObjectIsGone()
{
    QVERIFY(m_daemon && m_daemon->ready());
    const QString secret = QStringLiteral("sk-written-by-a-closed-dialog");
    secretsUsed() << secret;
    {
        SecretStore store;
        store.write(SecretStore::apiKeyName(), secret);
    }
    bool found = false;
    QTRY_COMPARE_WITH_TIMEOUT(
        tessaro::test::secretToolLookup(QStringLiteral("Tessaro"), SecretStore::apiKeyName(), &found), secret,
        kOperationTimeoutMs);
    // Left in the keyring for the next test, which looks for it in the files and the log.
}

void TestSecretStore::storedKeyNeverReachesTheSettingsFileOrTheLog()
{
    QVERIFY(m_daemon && m_daemon->ready());
    // The run's own settings file, rewritten after every secret was handled.
    tessaro::AppSettings::instance().save();
    QFile settingsFile(QSettings().fileName());
    QVERIFY2(settingsFile.open(QIODevice::ReadOnly), qPrintable(settingsFile.fileName()));
    const QByteArray settingsText = settingsFile.readAll();
    QVERIFY(settingsText.contains("serverBaseUrl"));
    const QString log = capturedLog().join(QLatin1Char('\n'));
    QVERIFY(!secretsUsed().isEmpty());
    for (const QString &secret : secretsUsed()) {
        QVERIFY2(!settingsText.contains(secret.toUtf8()), qPrintable(secret));
        QVERIFY2(!log.contains(secret), qPrintable(secret));
    }
    // The daemon's keyring holds the key encrypted, not as written.
    bool found = false;
    const QString stored =
        tessaro::test::secretToolLookup(QStringLiteral("Tessaro"), SecretStore::apiKeyName(), &found);
    QVERIFY(found);
    const QString keyringFile = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                QStringLiteral("/keyrings/login.keyring");
    QFile keyring(keyringFile);
    QVERIFY2(keyring.open(QIODevice::ReadOnly), qPrintable(keyringFile));
    QVERIFY(!keyring.readAll().contains(stored.toUtf8()));
}

int main(int argc, char *argv[])
{
    // Before the application object: Qt's and libsecret's session-bus connections are opened
    // once and kept.
    tessaro::test::PrivateSessionBus bus;
    tessaro::test::TemporaryHome home;
    QCoreApplication app(argc, argv);
    TestSecretStore tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_secret_store.moc"
