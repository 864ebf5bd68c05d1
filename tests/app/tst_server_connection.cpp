// The texts and configuration the window builds for an inference server: how the server is named
// in the side bar, what the settings dialog's two buttons say of a model listing, which errors are
// a refusal for want of an API key, and that the settings' fields reach the configuration as typed.
#include "app_settings.h"
#include "server_connection.h"
#include "settings_dialog.h"
#include "test_environment.h"

#include <QtTest>

using namespace tessaro;

// Table-driven checks of the free functions that turn an inference server's settings into text and
// configuration. The data slots feed rows to the slot of the same name, which builds an
// InferenceServerConfig or ModelListResult, or passes the error text straight on, and compares one
// returned value exactly. The last slot has no table: it follows typed fields and then the shared
// AppSettings object into a configuration. No server is contacted, so the listing results and
// error texts are made up here.
class TestServerConnection : public QObject {
    Q_OBJECT
private slots:
    void summaryNamesHostPortAndModel_data();
    void summaryNamesHostPortAndModel();
    void connectionTestMessage_data();
    void connectionTestMessage();
    void authenticationRefusal_data();
    void authenticationRefusal();
    void fieldsAndSettingsReachTheConfiguration();
};

void TestServerConnection::summaryNamesHostPortAndModel_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("summary");
    QTest::newRow("port of its own") << "http://127.0.0.1:8080/v1"
                                     << "hy-mt"
                                     << "Server · 127.0.0.1:8080 · hy-mt";
    // Port 80 is what http uses when none is given, so the summary drops it: localhost:80 is shown
    // as localhost.
    QTest::newRow("http on 80") << "http://localhost:80/v1"
                                << "m"
                                << "Server · localhost · m";
    QTest::newRow("https without port") << "https://api.example.org/v1"
                                        << "m"
                                        << "Server · api.example.org · m";
    QTest::newRow("https on 443") << "https://api.example.org:443/v1"
                                  << "m"
                                  << "Server · api.example.org · m";
    // The port is left out only when it is the default of the address's own scheme. Port 80 is the
    // default of http, not of https, so here it has to stay visible.
    QTest::newRow("https on 80 is not its own") << "https://api.example.org:80/v1"
                                                << "m"
                                                << "Server · api.example.org:80 · m";
    QTest::newRow("IPv6 in brackets") << "http://[::1]:11434/v1"
                                      << "qwen"
                                      << "Server · [::1]:11434 · qwen";
    // A model of blanks counts as none, and the separator before it goes too, so the text ends
    // after the port.
    QTest::newRow("no model named") << "http://127.0.0.1:8080/v1"
                                    << "  "
                                    << "Server · 127.0.0.1:8080";
}

void TestServerConnection::summaryNamesHostPortAndModel()
{
    QFETCH(QString, baseUrl);
    QFETCH(QString, model);
    QFETCH(QString, summary);
    InferenceServerConfig config;
    config.baseUrl = baseUrl;
    config.model = model;
    QCOMPARE(serverSummaryText(config), summary);
}

void TestServerConnection::connectionTestMessage_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("models");
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("message");
    const QString refused =
        QStringLiteral("Could not connect to the server at 10.0.0.2:8080: the connection was refused");
    // The expected text puts slots and context together: 4 slots and 4096 tokens give both parts,
    // while 0 slots in the next row drops the whole llama-server part.
    QTest::newRow("llama-server") << true << QStringList{"a", "b"} << 4 << 4096
                                  << "Connected to 10.0.0.2:8080: 2 models (a, b); llama-server with 4 slots, 4096 "
                                     "tokens of context per slot";
    QTest::newRow("another server") << true << QStringList{"gpt"} << 0 << 0
                                    << "Connected to 10.0.0.2:8080: 1 model (gpt)";
    // Two edge cases in one row: a single slot takes the singular word, and a context of 0 leaves
    // out the part about tokens instead of printing a zero.
    QTest::newRow("no models") << true << QStringList() << 1 << 0
                               << "Connected to 10.0.0.2:8080: no models offered; llama-server with 1 slot";
    QTest::newRow("error as the client words it") << false << QStringList() << 0 << 0 << refused;
}

void TestServerConnection::connectionTestMessage()
{
    QFETCH(bool, ok);
    QFETCH(QStringList, models);
    QFETCH(int, slotCount);
    QFETCH(int, context);
    QFETCH(QString, message);
    ModelListResult result;
    result.ok = ok;
    result.modelIds = models;
    result.parallelSlots = slotCount;
    result.contextSize = context;
    // In a failed row the message column is input as well as expectation: the error must come back
    // word for word, with nothing put before or after it.
    if (!ok)
        result.error = message;
    // The namespace is needed because this slot has the same name as the function under test;
    // without it the call would find the slot itself.
    QCOMPARE(tessaro::connectionTestMessage(result, QUrl(QStringLiteral("http://10.0.0.2:8080/v1"))), message);
}

void TestServerConnection::authenticationRefusal_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("refusal");
    QTest::newRow("401") << "HTTP 401 from the server at 127.0.0.1:8080: Invalid API Key" << true;
    QTest::newRow("403") << "HTTP 403 from the server at 127.0.0.1:8080" << true;
    QTest::newRow("404") << "HTTP 404 from the server at 127.0.0.1:8080: Model not found" << false;
    // The status code counts only where it opens the error. Here 401 stands near the end of a
    // longer sentence, so a plain search for the number would give the wrong answer.
    QTest::newRow("401 inside another text")
        << "The server at 127.0.0.1:8080 answered with no text (HTTP 401 ) " << false;
    QTest::newRow("refused connection") << "Could not connect to the server at 127.0.0.1:8080" << false;
}

void TestServerConnection::authenticationRefusal()
{
    QFETCH(QString, error);
    QFETCH(bool, refusal);
    QCOMPARE(isAuthenticationRefusal(error), refusal);
}

void TestServerConnection::fieldsAndSettingsReachTheConfiguration()
{
    // The values go in by position: address, model, key, permission for unencrypted networks,
    // certificate file. Blanks surround each text so that the checks below can tell trimmed fields
    // from the untouched key.
    ServerConnectionFields fields{QStringLiteral(" https://h.example/v1 "), QStringLiteral(" m "),
                                  QStringLiteral(" key with spaces "), true, QStringLiteral(" /etc/ca.pem ")};
    const InferenceServerConfig fromFields = serverConfigFromFields(fields);
    QCOMPARE(fromFields.baseUrl, QStringLiteral("https://h.example/v1"));
    QCOMPARE(fromFields.model, QStringLiteral("m"));
    QCOMPARE(fromFields.apiKey, QStringLiteral(" key with spaces ")); // a key is taken as it is
    QVERIFY(fromFields.allowUnencryptedNetwork);
    QCOMPARE(fromFields.caFile, QStringLiteral("/etc/ca.pem"));

    // The second half uses the settings object itself, changed in memory only, with the permission
    // now false and the file empty, the opposite of the values above.
    AppSettings &settings = AppSettings::instance();
    settings.serverBaseUrl = QStringLiteral("http://127.0.0.1:9/v1");
    settings.serverModel = QStringLiteral("x");
    settings.serverAllowUnencrypted = false;
    settings.serverCaFile.clear();
    const InferenceServerConfig fromSettings = serverConfigFromSettings(settings, QStringLiteral("k"));
    QCOMPARE(fromSettings.baseUrl, settings.serverBaseUrl);
    QCOMPARE(fromSettings.model, settings.serverModel);
    // The key is not read from the settings: the caller hands it over as a separate argument, and
    // it must arrive unchanged.
    QCOMPARE(fromSettings.apiKey, QStringLiteral("k"));
    QVERIFY(!fromSettings.allowUnencryptedNetwork);
    QVERIFY(fromSettings.caFile.isEmpty());
}

TESSARO_TEST_GUILESS_MAIN(TestServerConnection)

#include "tst_server_connection.moc"
