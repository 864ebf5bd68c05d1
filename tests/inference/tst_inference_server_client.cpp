/*
 * Drives the inference server client against a fake server in a process of its own and checks both
 * ends: what the client reports, and what the server logged about requests and disconnects. A case
 * starts the server in a mode given by its arguments, builds a config from testConfig(), changes
 * the one setting under test and mostly goes through chat(), which turns the client's signals into
 * one result. Cases that need the signals themselves, such as abort and model listing, use their
 * own spies. The TLS cases share a certificate that initTestCase() makes before any of them runs.
 */
#include "fake_inference_server_process.h"
#include "inference_server_client.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessaro;

namespace {

using FakeServer = tessaro::test::FakeInferenceServerProcess;

// Limits far longer than any case needs, so that only the one a case shortens can end it.
InferenceServerConfig testConfig(const QString &url)
{
    InferenceServerConfig config;
    config.baseUrl = url;
    config.model = QStringLiteral("hy-mt");
    config.connectTimeoutMs = 10000;
    config.firstTokenTimeoutMs = 10000;
    config.idleTimeoutMs = 10000;
    // A short first delay keeps the cases that use up their retries well inside chat()'s 20 s
    // wait.
    config.retryBaseDelayMs = 100;
    return config;
}

// What the deltas of the fake server's default answer must add up to. The two- and three-byte
// characters make a decoding mistake show up as a mismatch.
const QString kAnswer = QStringLiteral("Hello wörld 漢字");

} // namespace

class TestInferenceServerClient : public QObject {
    Q_OBJECT

    // Runs one chat and returns its result, bounded in time.
    ChatResult chat(InferenceServerClient &client, const InferenceServerConfig &config, QStringList *deltas = nullptr,
                    const ChatSampling &sampling = {}, qint64 *elapsedMs = nullptr)
    {
        // The spy must exist before startChat(), because a refused config reports its result
        // within that call.
        QSignalSpy finished(&client, &InferenceServerClient::chatFinished);
        QStringList received;
        // The context object is the test itself, which outlives this call, while the lambda writes
        // to a local list. The connection therefore has to be cut by hand before the list goes
        // away.
        const auto connection = connect(&client, &InferenceServerClient::textDelta, this,
                                        [&received](const QString &delta) { received.append(delta); });
        QElapsedTimer timer;
        timer.start();
        client.startChat(config, QStringLiteral("Translate into English: 你好，世界"), sampling);
        // On failure the QTRY macro runs a plain return, which does not compile in a function that
        // returns a ChatResult. The lambda confines it, so after a timeout the clean-up below
        // still runs.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000); }();
        if (elapsedMs)
            *elapsedMs = timer.elapsed();
        disconnect(connection);
        if (deltas)
            *deltas = received;
        // After a timeout there is no signal to read. The failure is already recorded by then, and
        // the caller gets a default result instead of an access to an empty list.
        return finished.isEmpty() ? ChatResult() : finished.first().first().value<ChatResult>();
    }

    // Holds the key pair of the TLS cases; the folder is removed together with the test object.
    QTemporaryDir m_certificates;
    QString m_certFile;
    QString m_keyFile;

private slots:
    // Qt Test runs this once before the cases. If a check here fails, the cases are not run, so a
    // machine without the openssl program fails at this point.
    void initTestCase()
    {
        QVERIFY(m_certificates.isValid());
        m_certFile = m_certificates.filePath(QStringLiteral("cert.pem"));
        m_keyFile = m_certificates.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        // The address stands in subjectAltName as an IP entry, because a client that connects by
        // address looks for it there; without it the certificate would be refused even with its CA
        // file. The -nodes option leaves the key without a passphrase, so nothing has to prompt
        // for one.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                       QStringLiteral("-keyout"), m_keyFile, QStringLiteral("-out"), m_certFile});
        // Also false when the program could not be started, so the exit code below is only read
        // from a run that ended.
        QVERIFY(openssl.waitForFinished(30000));
        QCOMPARE(openssl.exitCode(), 0);
    }

    // The plain successful case, seen from both ends: first the result and the deltas, then the
    // request as the server logged it. firstWith() gives the rest of the first log line that has
    // the prefix.
    void streamsAnswerAndSendsRequest()
    {
        FakeServer server;
        QVERIFY(server.start({}));
        InferenceServerClient client;
        InferenceServerConfig config = testConfig(server.url());
        config.apiKey = QStringLiteral("sk-local-1234");
        // The values differ from one another, so two sampling fields swapped on their way into the
        // body would fail the comparisons below.
        ChatSampling sampling;
        sampling.temperature = 0.3;
        sampling.topK = 7;
        sampling.topP = 0.8;
        sampling.repeatPenalty = 1.2;
        sampling.maxTokens = 300;
        QStringList deltas;
        const ChatResult result = chat(client, config, &deltas, sampling);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.text, kAnswer);
        // The text reaches the caller twice, piece by piece and whole in the result, and both must
        // agree.
        QCOMPARE(deltas.join(QString()), kAnswer);
        QCOMPARE(result.deltas, 4);
        QCOMPARE(result.finishReason, QStringLiteral("stop"));
        // An answer that ends by itself has the reason "stop" and leaves this flag unset;
        // endlessStreamEndsAtAnswerLimit() covers the opposite.
        QVERIFY(!result.reachedLimit);
        QCOMPARE(result.httpStatus, 200);

        QCOMPARE(server.firstWith(QStringLiteral("REQUEST ")), QStringLiteral("POST /v1/chat/completions"));
        QCOMPARE(server.firstWith(QStringLiteral("AUTH ")), QStringLiteral("Bearer sk-local-1234"));
        // The log holds the body as one line of JSON, parsed here so that key order and spacing do
        // not matter.
        const QJsonObject body = QJsonDocument::fromJson(server.firstWith(QStringLiteral("BODY ")).toUtf8()).object();
        QCOMPARE(body.value(QStringLiteral("model")).toString(), QStringLiteral("hy-mt"));
        QCOMPARE(body.value(QStringLiteral("stream")).toBool(), true);
        const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
        // The prompt travels as a single user message, with no system message before it.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first()[QStringLiteral("role")].toString(), QStringLiteral("user"));
        QCOMPARE(messages.first()[QStringLiteral("content")].toString(),
                 QStringLiteral("Translate into English: 你好，世界"));
        QCOMPARE(body.value(QStringLiteral("max_tokens")).toInt(), 300);
        QCOMPARE(body.value(QStringLiteral("temperature")).toDouble(), 0.3);
        QCOMPARE(body.value(QStringLiteral("top_k")).toInt(), 7);
        QCOMPARE(body.value(QStringLiteral("top_p")).toDouble(), 0.8);
        QCOMPARE(body.value(QStringLiteral("repeat_penalty")).toDouble(), 1.2);
    }

    // A server may ignore the request to stream and send one JSON object. The client must take the
    // text and the finish reason from that as well.
    void acceptsAnswerThatIsNotStreamed()
    {
        FakeServer server;
        QVERIFY(server.start({QStringLiteral("--mode"), QStringLiteral("whole")}));
        InferenceServerClient client;
        const ChatResult result = chat(client, testConfig(server.url()));
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.text, QStringLiteral("Hello whole"));
        QCOMPARE(result.finishReason, QStringLiteral("stop"));
    }

    // The expected column lists fragments that must all occur in the error. The requests column
    // tells apart what is retried: 404, 401 and 500 end after one request, while 429 and 503 take
    // four, the first try and three retries.
    void httpErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("requests");
        const QString key = QStringLiteral("sk-secret-98765");
        QTest::newRow("wrong path") << QStringList() << QStringLiteral("/wrong/v1") << QString()
                                    << QStringList{QStringLiteral("HTTP 404"), QStringLiteral("File Not Found")} << 1;
        QTest::newRow("401 with key") << QStringList{QStringLiteral("--mode"), QStringLiteral("unauthorized")}
                                      << QStringLiteral("/v1") << key
                                      << QStringList{QStringLiteral("HTTP 401"), QStringLiteral("Invalid API key")}
                                      << 1;
        // Same server mode as the row above; only the key is left out. The error must tell a
        // missing key from a rejected one.
        QTest::newRow("401 without key") << QStringList{QStringLiteral("--mode"), QStringLiteral("unauthorized")}
                                         << QStringLiteral("/v1") << QString()
                                         << QStringList{QStringLiteral("HTTP 401"), QStringLiteral("Missing API key")}
                                         << 1;
        QTest::newRow("500 text body") << QStringList{QStringLiteral("--mode"), QStringLiteral("error500")}
                                       << QStringLiteral("/v1") << key
                                       << QStringList{QStringLiteral("HTTP 500"),
                                                      QStringLiteral("Internal failure while loading")}
                                       << 1;
        // 99 failures are far more than the four requests made, so the server never recovers and
        // the client has to give up by itself.
        QTest::newRow("429 every time") << QStringList{QStringLiteral("--mode"),        QStringLiteral("busy"),
                                                       QStringLiteral("--fail-times"),  QStringLiteral("99"),
                                                       QStringLiteral("--retry-after"), QStringLiteral("0")}
                                        << QStringLiteral("/v1") << key
                                        << QStringList{QStringLiteral("HTTP 429"), QStringLiteral("server busy")} << 4;
        // No Retry-After is asked for here, so the waits come from the client's own back-off,
        // which testConfig() starts at 100 ms.
        QTest::newRow("503 every time") << QStringList{QStringLiteral("--mode"),        QStringLiteral("busy"),
                                                       QStringLiteral("--fail-times"),  QStringLiteral("99"),
                                                       QStringLiteral("--busy-status"), QStringLiteral("503")}
                                        << QStringLiteral("/v1") << key << QStringList{QStringLiteral("HTTP 503")} << 4;
    }

    void httpErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, path);
        QFETCH(QString, apiKey);
        QFETCH(QStringList, expected);
        QFETCH(int, requests);
        FakeServer server;
        QVERIFY(server.start(arguments));
        InferenceServerClient client;
        InferenceServerConfig config = testConfig(server.url(QStringLiteral("http"), path));
        config.apiKey = apiKey;
        const ChatResult result = chat(client, config);
        QVERIFY(!result.ok);
        // A failed chat hands over no text; the server's message belongs in the error alone.
        QVERIFY(result.text.isEmpty());
        for (const QString &part : expected)
            QVERIFY2(result.error.contains(part), qPrintable(result.error));
        QVERIFY2(result.error.contains(server.host()), qPrintable(result.error));
        // Error texts may be shown or logged, so the key must not appear in them. The second check
        // looks for its last five digits, which would catch a key that is only partly masked.
        if (!apiKey.isEmpty()) {
            QVERIFY2(!result.error.contains(apiKey), qPrintable(result.error));
            QVERIFY2(!result.error.contains(QStringLiteral("98765")), qPrintable(result.error));
        }
        // The server's message is trimmed: nothing of a long body beyond its first 300 characters.
        QVERIFY2(result.error.size() < 420, qPrintable(result.error));
        // Counted at the server, so a retry that the client made without mentioning it would still
        // be seen.
        QCOMPARE(server.count(QStringLiteral("REQUEST ")), requests);
    }

    // Here the server recovers, so each row ends in an answer. The minimum times lie a little
    // under the real waits to leave room for timer rounding: 950 for 1000 ms, 290 for 300 ms.
    void retriesBusyServer_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("capMs");
        QTest::addColumn<int>("minimumMs");
        QTest::newRow("429, Retry-After 1")
            << QStringList{QStringLiteral("--retry-after"), QStringLiteral("1")} << 2 << 30000 << 950;
        // Without Retry-After: 100 ms, then 200 ms.
        QTest::newRow("503 twice, back-off") << QStringList{QStringLiteral("--busy-status"), QStringLiteral("503"),
                                                            QStringLiteral("--fail-times"), QStringLiteral("2")}
                                             << 3 << 30000 << 290;
        // 3600 s would be a wait of 3,600,000 ms; the cap cuts it to 300 ms. If the cap were not
        // applied, chat() would run into its 20 s limit.
        QTest::newRow("Retry-After an hour, capped")
            << QStringList{QStringLiteral("--retry-after"), QStringLiteral("3600")} << 2 << 300 << 290;
    }

    void retriesBusyServer()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, requests);
        QFETCH(int, capMs);
        QFETCH(int, minimumMs);
        FakeServer server;
        // The busy mode is common to the rows, which add only how often, with which status and
        // with which Retry-After the server refuses.
        QVERIFY(server.start(QStringList{QStringLiteral("--mode"), QStringLiteral("busy")} + arguments));
        InferenceServerClient client;
        InferenceServerConfig config = testConfig(server.url());
        config.retryDelayCapMs = capMs;
        config.retryBaseDelayMs = 100;
        qint64 elapsed = 0;
        const ChatResult result = chat(client, config, nullptr, {}, &elapsed);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.text, kAnswer);
        // One request for each refusal and one that is answered: 2 after a single refusal, 3 after
        // two.
        QCOMPARE(server.count(QStringLiteral("REQUEST ")), requests);
        // The lower bound proves that the client waited at all, the upper one that it did not wait
        // much longer than told.
        QVERIFY2(elapsed >= minimumMs, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
    }

    // Each row stalls the server at another stage, so that a different limit has to end the chat.
    // The limit column says which one is shortened.
    void timeLimits_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<int>("limit"); // 0 connect, 1 first token, 2 silence
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("deltas");
        // The TCP connection itself succeeds here, and only the TLS handshake gets no reply. The
        // connect limit must therefore run until the handshake is done.
        QTest::newRow("handshake never ends") << QStringLiteral("silent-tcp") << QStringLiteral("https") << 0
                                              << QStringLiteral("did not accept a connection within 0.3 s") << 0;
        // Response headers do not count as an answer: the first-token limit keeps running after
        // they arrive.
        QTest::newRow("headers, then nothing") << QStringLiteral("headers-only") << QStringLiteral("http") << 1
                                               << QStringLiteral("sent no answer within 0.3 s") << 0;
        // One delta arrives and stops the first-token limit; from then on the idle limit applies.
        QTest::newRow("data, then silence") << QStringLiteral("silence") << QStringLiteral("http") << 2
                                            << QStringLiteral("sent nothing for 0.3 s") << 1;
    }

    void timeLimits()
    {
        QFETCH(QString, mode);
        QFETCH(QString, scheme);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        QFETCH(int, deltas);
        FakeServer server;
        QVERIFY(server.start({QStringLiteral("--mode"), mode}));
        InferenceServerClient client;
        InferenceServerConfig config = testConfig(server.url(scheme));
        // Plain http still works with this off because the fake server is on this computer. The
        // conditional expression that follows names a field, not a copy of its value, so 300 ms
        // goes into exactly one limit and the other two keep their 10 s.
        config.allowUnencryptedNetwork = false;
        (limit == 0 ? config.connectTimeoutMs : limit == 1 ? config.firstTokenTimeoutMs : config.idleTimeoutMs) = 300;
        QStringList received;
        qint64 elapsed = 0;
        const ChatResult result = chat(client, config, &received, {}, &elapsed);
        QVERIFY(!result.ok);
        // The limit of 300 ms appears in the message as 0.3 s, and the whole text is compared, so
        // a message from the wrong limit fails.
        QCOMPARE(result.error, QStringLiteral("The server at %1 %2").arg(server.host(), expected));
        // Deltas sent before the stall were already delivered and are not taken back, although the
        // result is a failure.
        QCOMPARE(received.size(), deltas);
        // At least 250 ms shows that the shortened limit was waited for, and under 5 s that it was
        // not one of the 10 s limits that ended the chat.
        QVERIFY2(elapsed >= 250 && elapsed < 5000, qPrintable(QString::number(elapsed)));
        if (mode != QLatin1String("silent-tcp"))
            QTRY_COMPARE_WITH_TIMEOUT(server.count(QStringLiteral("DISCONNECTED")), 1, 5000);
    }

    // Broken answers, each with the exact message it must lead to. The %1 is filled in by
    // streamFaults(), since the host is known only once the server runs.
    void streamFaults_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        // In the raw string literals below, \n and \xff are typed characters, backslash included.
        // The command line thus carries plain ASCII, and the fake server has to turn the sequences
        // into bytes.
        const auto raw = [](const char *bytes) {
            return QStringList{QStringLiteral("--mode"), QStringLiteral("raw"), QStringLiteral("--raw"),
                               QString::fromLatin1(bytes)};
        };
        // The bytes FF and FE occur nowhere in valid UTF-8. The readable "ab" before them must not
        // be kept as an answer.
        QTest::newRow("invalid UTF-8") << raw(R"(data: {"choices":[{"delta":{"content":"ab\xff\xfe"}}]}\n\n)")
                                       << QStringLiteral("The server at %1 sent text that is not valid UTF-8");
        // E6 BC are the first two of the three bytes of a character such as 漢, and the string ends
        // before the third.
        QTest::newRow("truncated UTF-8") << raw(R"(data: {"choices":[{"delta":{"content":"\xe6\xbc"}}]}\n\n)")
                                         << QStringLiteral("The server at %1 sent text that is not valid UTF-8");
        QTest::newRow("not JSON") << raw(R"(data: {not json\n\n)")
                                  << QStringLiteral("The server at %1 sent a malformed event");
        // Valid JSON, but an event has to be an object.
        QTest::newRow("JSON array") << raw(R"(data: [1,2]\n\n)")
                                    << QStringLiteral("The server at %1 sent a malformed event");
        QTest::newRow("choices not a list")
            << raw(R"(data: {"choices":"x"}\n\n)") << QStringLiteral("The server at %1 sent a malformed event");
        // A value of the wrong type is an error; it is not turned into the text "5".
        QTest::newRow("content a number") << raw(R"(data: {"choices":[{"delta":{"content":5}}]}\n\n)")
                                          << QStringLiteral("The server at %1 sent a malformed event");
        QTest::newRow("error event") << raw(R"(data: {"error":{"message":"model crashed"}}\n\n)")
                                     << QStringLiteral("The server at %1 reported an error: model crashed");
        // The error comes under its own field name instead of "data:", and its message stands at
        // the top level, not inside an "error" object as in the row above.
        QTest::newRow("error line")
            << raw(R"(error: {"code":500,"message":"slot unavailable","type":"server_error"}\n\n)")
            << QStringLiteral("The server at %1 reported an error: slot unavailable");
        // The same as raw, but for an answer sent as one body instead of a stream of events.
        const auto whole = [](const char *bytes) {
            return QStringList{QStringLiteral("--mode"), QStringLiteral("whole-raw"), QStringLiteral("--raw"),
                               QString::fromLatin1(bytes)};
        };
        QTest::newRow("whole answer, invalid UTF-8")
            << whole(R"({"choices":[{"message":{"content":"ab\xff"}}]})")
            << QStringLiteral("The server at %1 sent text that is not valid UTF-8");
        // Well-formed JSON without choices gets a message of its own, apart from the malformed
        // events above.
        QTest::newRow("whole answer, no choices")
            << whole(R"({"object":"chat.completion"})")
            << QStringLiteral("The server at %1 sent an answer that is not a chat answer");
        // The end of the connection does not stand for the end of the answer: a stream cut short
        // must fail, not pass as a shorter text.
        QTest::newRow("closed mid-answer")
            << QStringList{QStringLiteral("--mode"), QStringLiteral("cut")}
            << QStringLiteral("The server at %1 closed the connection before the answer was complete");
        // testConfig() sets no body limit, so the client's default of 8 MiB applies. It must stop
        // reading there instead of collecting the 50 MiB.
        QTest::newRow("50 MiB event") << QStringList{QStringLiteral("--mode"), QStringLiteral("huge")}
                                      << QStringLiteral(
                                             "The answer of the server at %1 went past 8 MiB; it was not read further");
    }

    void streamFaults()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        FakeServer server;
        QVERIFY(server.start(arguments));
        InferenceServerClient client;
        const ChatResult result = chat(client, testConfig(server.url()));
        QVERIFY(!result.ok);
        // Text received before the fault is dropped from the result, so a caller cannot take half
        // an answer for a whole one.
        QVERIFY(result.text.isEmpty());
        QCOMPARE(result.error, expected.arg(server.host()));
        // The client hangs up at once; the server would otherwise hold the connection or keep sending.
        if (!arguments.contains(QStringLiteral("cut")) && !arguments.contains(QStringLiteral("whole-raw")))
            QTRY_COMPARE_WITH_TIMEOUT(server.count(QStringLiteral("DISCONNECTED")), 1, 5000);
    }

    // A server that goes on sending must not keep the client busy for ever. Reaching maxTokens
    // counts as success, with the reason "length" and the flag set, so that the caller can tell a
    // cut answer from a finished one.
    void endlessStreamEndsAtAnswerLimit()
    {
        FakeServer server;
        QVERIFY(server.start({QStringLiteral("--mode"), QStringLiteral("endless")}));
        InferenceServerClient client;
        ChatSampling sampling;
        sampling.maxTokens = 50;
        QStringList deltas;
        const ChatResult result = chat(client, testConfig(server.url()), &deltas, sampling);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(result.reachedLimit);
        QCOMPARE(result.finishReason, QStringLiteral("length"));
        QCOMPARE(result.deltas, 50);
        QCOMPARE(deltas.size(), 50);
        // The result comes without its trailing space: 50 times "tok " is 200 characters, and 199
        // remain.
        QCOMPARE(result.text, QStringLiteral("tok ").repeated(50).trimmed());
        // The server would go on sending, so its log must show that the client closed the
        // connection.
        QTRY_COMPARE_WITH_TIMEOUT(server.count(QStringLiteral("DISCONNECTED")), 1, 5000);
    }

    void nothingListening()
    {
        // Listening without a port number lets the system choose a free one. Once the probe is
        // closed, nothing listens there and a connection is refused at once, without a fixed port
        // that some other program might use.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        InferenceServerClient client;
        const ChatResult result = chat(client, testConfig(QStringLiteral("http://127.0.0.1:%1/v1").arg(port)));
        QVERIFY(!result.ok);
        QCOMPARE(
            result.error,
            QStringLiteral("Could not connect to the server at 127.0.0.1:%1: the connection was refused").arg(port));
    }

    // The same server and certificate in both rows; only the CA file in the config decides whether
    // the client accepts it.
    void selfSignedCertificate_data()
    {
        QTest::addColumn<bool>("withCaFile");
        QTest::newRow("refused without its CA") << false;
        QTest::newRow("accepted with its CA file") << true;
    }

    void selfSignedCertificate()
    {
        QFETCH(bool, withCaFile);
        FakeServer server;
        QVERIFY(server.start({QStringLiteral("--tls-cert"), m_certFile, QStringLiteral("--tls-key"), m_keyFile}));
        InferenceServerClient client;
        InferenceServerConfig config = testConfig(server.url(QStringLiteral("https")));
        // A self-signed certificate is its own issuer, so the file can serve as the CA file too.
        if (withCaFile)
            config.caFile = m_certFile;
        const ChatResult result = chat(client, config);
        if (withCaFile) {
            QVERIFY2(result.ok, qPrintable(result.error));
            QCOMPARE(result.text, kAnswer);
        } else {
            QVERIFY(!result.ok);
            // Only the start is compared, because the reason in the brackets can differ with the
            // TLS library.
            QVERIFY2(result.error.startsWith(
                         QStringLiteral("The certificate of the server at %1 was not accepted (").arg(server.host())),
                     qPrintable(result.error));
            // The refusal must come before the request goes out, so that neither prompt nor key
            // reaches a server whose certificate was not accepted.
            QCOMPARE(server.count(QStringLiteral("REQUEST ")), 0);
        }
    }

    // A redirect is followed only within the same server, since the prompt and the key would go
    // along with it. The {port} in a target stands for the fake server's own port, which is not
    // known when the rows are written.
    void redirects_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("refusedHost"); // empty: followed
        QTest::newRow("to 127.0.0.2") << QStringLiteral("http://127.0.0.2:{port}/v1/chat/completions")
                                      << QStringLiteral("127.0.0.2");
        // localhost leads to the same machine, yet the name differs from the address in the
        // config, and that is enough to refuse.
        QTest::newRow("to localhost") << QStringLiteral("http://localhost:{port}/v1/chat/completions")
                                      << QStringLiteral("localhost");
        // Host and port are the same here; the change of scheme alone makes it another server.
        QTest::newRow("to https on the same host")
            << QStringLiteral("https://127.0.0.1:{port}/v1/chat/completions") << QStringLiteral("127.0.0.1");
        // A target without scheme and host stays on the server that sent it.
        QTest::newRow("on the same server") << QStringLiteral("/v1/chat/completions") << QString();
    }

    void redirects()
    {
        QFETCH(QString, target);
        QFETCH(QString, refusedHost);
        FakeServer server;
        QVERIFY(server.start(
            {QStringLiteral("--mode"), QStringLiteral("redirect"), QStringLiteral("--redirect-to"), target}));
        InferenceServerClient client;
        // The old path makes the first request differ from the redirect's target.
        const ChatResult result =
            chat(client, testConfig(server.url(QStringLiteral("http"), QStringLiteral("/old/v1"))));
        if (refusedHost.isEmpty()) {
            QVERIFY2(result.ok, qPrintable(result.error));
            QCOMPARE(result.text, kAnswer);
            // The request that was redirected and the one that got the answer.
            QCOMPARE(server.count(QStringLiteral("REQUEST ")), 2);
            return;
        }
        QVERIFY(!result.ok);
        QCOMPARE(result.error,
                 QStringLiteral("The server at %1 redirected to %2:%3, another server; the redirect was not followed")
                     .arg(server.host(), refusedHost)
                     .arg(server.port()));
        // Only the first request was made, so the refused target was never asked.
        QCOMPARE(server.count(QStringLiteral("REQUEST ")), 1);
    }

    // Config checks that need no server. Each row gives an address, the two settings that bear on
    // it and the start of the expected message.
    void validate_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowUnencrypted");
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("expected"); // empty: valid
        const QString plain = QStringLiteral("Plain http:// is only used for a server on this computer");
        QTest::newRow("loopback http") << QStringLiteral("http://127.0.0.1:8080/v1") << false << QString() << QString();
        QTest::newRow("127.0.0.2") << QStringLiteral("http://127.0.0.2:8080/v1") << false << QString() << QString();
        QTest::newRow("localhost") << QStringLiteral("http://localhost:11434/v1") << false << QString() << QString();
        QTest::newRow("IPv6 loopback") << QStringLiteral("http://[::1]:8080/v1") << false << QString() << QString();
        QTest::newRow("LAN http") << QStringLiteral("http://192.168.1.5:8080/v1") << false << QString() << plain;
        QTest::newRow("LAN http, allowed")
            << QStringLiteral("http://192.168.1.5:8080/v1") << true << QString() << QString();
        // A host name other than localhost counts as a network server, so plain http needs the
        // same permission as a LAN address.
        QTest::newRow("name http") << QStringLiteral("http://gpu-box.lan/v1") << false << QString() << plain;
        // The host starts with "localhost" but belongs to another domain; a check of the prefix
        // alone would let it through.
        QTest::newRow("localhost lookalike")
            << QStringLiteral("http://localhost.example.com/v1") << false << QString() << plain;
        QTest::newRow("https") << QStringLiteral("https://api.example.com/v1") << false << QString() << QString();
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/v1") << false << QString()
                             << QStringLiteral("The server address must start with http:// or https://");
        QTest::newRow("no scheme") << QStringLiteral("127.0.0.1:8080") << false << QString()
                                   << QStringLiteral("The server address must start with http:// or https://");
        // Unencrypted use is allowed in this row and the host is loopback, so only the user info
        // can be the reason for the refusal.
        QTest::newRow("user info") << QStringLiteral("http://me:pw@127.0.0.1:8080/v1") << true << QString()
                                   << QStringLiteral("The server address must not contain a user name or password");
        QTest::newRow("empty") << QString() << false << QString() << QStringLiteral("No server address is set");
        // An unreadable CA file is reported here by name, before any connection is tried, and not
        // later as a certificate that was refused.
        QTest::newRow("CA file missing") << QStringLiteral("https://127.0.0.1/v1") << false
                                         << QStringLiteral("/nonexistent/ca.pem")
                                         << QStringLiteral("The CA file /nonexistent/ca.pem holds no certificate");
    }

    void validate()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowUnencrypted);
        QFETCH(QString, caFile);
        QFETCH(QString, expected);
        InferenceServerConfig config = testConfig(url);
        config.allowUnencryptedNetwork = allowUnencrypted;
        config.caFile = caFile;
        QString error;
        // validate() returns true exactly for the rows with no expected message.
        QCOMPARE(InferenceServerClient::validate(config, &error), expected.isEmpty());
        QVERIFY2(error.startsWith(expected), qPrintable(error));
        if (expected.isEmpty())
            return;
        // Refused before anything is sent: the result comes within startChat.
        InferenceServerClient client;
        QSignalSpy finished(&client, &InferenceServerClient::chatFinished);
        client.startChat(config, QStringLiteral("text"));
        // No event loop has run since startChat(), so the signal must have been sent from inside
        // it.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().value<ChatResult>().error, error);
        // A refused start leaves the client free for the next request.
        QVERIFY(!client.isBusy());
    }

    // Abort is called once from ordinary code and once from a slot of textDelta, when the client
    // is still in the middle of handling received data.
    void abortDuringStream_data()
    {
        QTest::addColumn<bool>("fromDeltaSlot");
        QTest::newRow("from outside") << false;
        QTest::newRow("from a delta's receiver") << true;
    }

    void abortDuringStream()
    {
        QFETCH(bool, fromDeltaSlot);
        FakeServer server;
        QVERIFY(server.start({QStringLiteral("--mode"), QStringLiteral("endless")}));
        InferenceServerClient client;
        InferenceServerConfig config = testConfig(server.url());
        // 1 TiB for the body and 100 million tokens: with limits this high, nothing but abort()
        // can end the endless stream within the test.
        config.answerBodyLimit = qint64(1) << 40;
        ChatSampling sampling;
        sampling.maxTokens = 100000000;
        QSignalSpy finished(&client, &InferenceServerClient::chatFinished);
        QSignalSpy deltas(&client, &InferenceServerClient::textDelta);
        if (fromDeltaSlot) {
            // Qt calls slots in the order they were connected. The spy came first, so its count
            // already includes the delta being delivered, and abort() runs during the third one.
            connect(&client, &InferenceServerClient::textDelta, &client, [&client, &deltas] {
                if (deltas.count() == 3)
                    client.abort();
            });
        }
        client.startChat(config, QStringLiteral("text"), sampling);
        // This spy starts after the first chat, so it counts only the refusal of the second. The
        // refusal comes at once and leaves the running chat alone.
        QSignalSpy refused(&client, &InferenceServerClient::chatFinished);
        client.startChat(config, QStringLiteral("second"), sampling);
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.first().first().value<ChatResult>().error,
                 QStringLiteral("A request to the server is still running"));
        // The first spy has seen the refusal too. No event loop has run since the first
        // startChat(), so clearing it cannot lose that chat's own result.
        finished.clear();
        if (fromDeltaSlot) {
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
            // Exactly three: whatever was received but not yet delivered when abort() ran must not
            // follow.
            QCOMPARE(deltas.count(), 3);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(deltas.count() >= 5, 10000);
            client.abort();
            // abort() reports the end before it returns, so no waiting is needed here.
            QCOMPARE(finished.count(), 1);
        }
        QVERIFY(!client.isBusy());
        const ChatResult result = finished.first().first().value<ChatResult>();
        QVERIFY(!result.ok);
        QCOMPARE(result.error, QStringLiteral("Translation stopped"));
        // Waiting for the server's log keeps the event loop running, which gives late deltas or a
        // second chatFinished the chance to arrive. The two counts must still be the same
        // afterwards.
        const int deltasAtStop = deltas.count();
        QTRY_COMPARE_WITH_TIMEOUT(server.count(QStringLiteral("DISCONNECTED")), 1, 5000);
        QCOMPARE(deltas.count(), deltasAtStop);
        QCOMPARE(finished.count(), 1);
    }

    // The context size and the number of slots come from /props, which not every server offers.
    // Zero then means that the value is unknown, and the list itself still succeeds.
    void listsModels_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("contextSize");
        QTest::addColumn<int>("parallelSlots");
        QTest::newRow("llama-server with /props") << QStringLiteral("models") << 4096 << 4;
        QTest::newRow("server without /props") << QStringLiteral("ok") << 0 << 0;
    }

    void listsModels()
    {
        QFETCH(QString, mode);
        QFETCH(int, contextSize);
        QFETCH(int, parallelSlots);
        FakeServer server;
        QVERIFY(server.start({QStringLiteral("--mode"), mode}));
        InferenceServerClient client;
        QSignalSpy listed(&client, &InferenceServerClient::modelsListed);
        client.listModels(testConfig(server.url()));
        QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 1, 10000);
        const ModelListResult result = listed.first().first().value<ModelListResult>();
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.modelIds, (QStringList{QStringLiteral("hy-mt-1.8b"), QStringLiteral("qwen-7b")}));
        QCOMPARE(result.contextSize, contextSize);
        QCOMPARE(result.parallelSlots, parallelSlots);
        // The client must be free again once the list is out, also when the server has no /props.
        QVERIFY(!client.isBusy());
    }

    // An address with the wrong path must give an error with the status and the server's own
    // words, not an empty list of models.
    void modelListFromWrongPath()
    {
        FakeServer server;
        QVERIFY(server.start({}));
        InferenceServerClient client;
        QSignalSpy listed(&client, &InferenceServerClient::modelsListed);
        client.listModels(testConfig(server.url(QStringLiteral("http"), QStringLiteral("/api"))));
        QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 1, 10000);
        const ModelListResult result = listed.first().first().value<ModelListResult>();
        QVERIFY(!result.ok);
        QCOMPARE(result.error, QStringLiteral("HTTP 404 from the server at %1: File Not Found").arg(server.host()));
    }
};

// Creates a QCoreApplication, which gives the cases an event loop without needing a display. The
// moc output is included after it because the Q_OBJECT class is declared in a source file, not in
// a header.
QTEST_GUILESS_MAIN(TestInferenceServerClient)
#include "tst_inference_server_client.moc"
