// The llama-server and RPC worker fixtures against the real programs, built from the same llama.cpp
// source as the local engine, on the GGUF fixture models: the server must answer what LlamaRuntime
// answers, whole, streamed, and spread over two RPC workers.
#include "engine_fixture_models.h"
#include "llama_runtime.h"
#include "llama_server_process.h"
#include "model_locator.h"
#include "prompt_builder.h"
#include "test_environment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <map>
#include <memory>

using namespace tessaro;
using namespace tessaro::test;

namespace {

constexpr int kRequestTimeoutMs = 30000;
// Answers of the prompt-dependent model are cut here: long enough that two prompts differ, short
// enough that the kernels' rounding for a batch of tokens against one cannot tip a token.
constexpr int kPromptDependentTokens = 24;

const QString kHarbourText = QStringLiteral("The harbour lamps were lit at dusk.");
const QString kRiverText = QStringLiteral("Der Fluss war im Winter still.");

QString translatePrompt(const QString &text)
{
    return buildTranslatePrompt(text, 0, 0, 0, QString());
}

QByteArray chatRequest(const QString &prompt, int maxTokens, const QJsonObject &sampling, bool stream)
{
    QJsonObject body = sampling;
    body.insert(QStringLiteral("model"), QStringLiteral("fixture"));
    body.insert(QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                                   {QStringLiteral("content"), prompt}}});
    if (maxTokens > 0)
        body.insert(QStringLiteral("max_tokens"), maxTokens);
    body.insert(QStringLiteral("stream"), stream);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The greedy answer of the local engine, cut after `answerLimit` tokens (0: the model's own end).
QString localAnswer(const QString &model, const QString &prompt, int answerLimit, QString *error)
{
    RuntimeSettings settings = RuntimeSettings::shipped();
    settings.greedy = true;
    LlamaRuntime runtime;
    if (!runtime.load(model, 0, settings)) {
        *error = QStringLiteral("the local engine cannot load %1").arg(model);
        return QString();
    }
    GenerationControl control;
    control.answerLimit = answerLimit;
    return runtime.generate(prompt, error, control);
}

QJsonObject greedyByTemperature()
{
    return QJsonObject{{QStringLiteral("temperature"), 0}};
}

} // namespace

class TestLlamaServerFixture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void takenPortIsLeftForAnother_data();
    void takenPortIsLeftForAnother();
    void fixturesReportWhatFailed_data();
    void fixturesReportWhatFailed();
    void answerIsTheLocalEngineAnswer_data();
    void answerIsTheLocalEngineAnswer();
    void streamedAnswerArrivesAsEventsUntilDone();
    void rpcWorkersCarryTheModel();

private:
    // One server per model for the whole run: each start loads the model again.
    LlamaServerProcess *serverFor(const QString &model);
    // POSTs `body` to /chat/completions of `baseUrl`; the reply is finished when this returns
    // without a failed check.
    std::unique_ptr<QNetworkReply> post(const QString &baseUrl, const QByteArray &body);

    QTemporaryDir m_dir;
    EngineFixtureModels m_models;
    QNetworkAccessManager m_network;
    std::map<QString, std::unique_ptr<LlamaServerProcess>> m_servers;
};

void TestLlamaServerFixture::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_models.writeAll(m_dir.path(), kModelHeaderXorKey, &error), qPrintable(error));
    const bool present = QFileInfo(llamaServerProgram()).isExecutable() && QFileInfo(rpcServerProgram()).isExecutable();
    if (!present && !llamaServerProgramsExpected())
        QSKIP("llama-server was not built for this tree (scripts/setup.sh builds it)");
    QVERIFY2(present, qPrintable(QStringLiteral("%1 or %2 is missing; scripts/build_llama_server builds them")
                                     .arg(llamaServerProgram(), rpcServerProgram())));
}

void TestLlamaServerFixture::cleanupTestCase()
{
    m_servers.clear();
}

LlamaServerProcess *TestLlamaServerFixture::serverFor(const QString &model)
{
    std::unique_ptr<LlamaServerProcess> &server = m_servers[model];
    if (!server) {
        LlamaServerProcess::Options options;
        options.model = model;
        server = std::make_unique<LlamaServerProcess>(options);
    }
    return server.get();
}

std::unique_ptr<QNetworkReply> TestLlamaServerFixture::post(const QString &baseUrl, const QByteArray &body)
{
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/chat/completions")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(m_network.post(request, body));
    [&] { QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kRequestTimeoutMs); }();
    return reply;
}

void TestLlamaServerFixture::takenPortIsLeftForAnother_data()
{
    QTest::addColumn<bool>("rpcWorker");
    QTest::addColumn<QString>("refusal"); // what the program says when it cannot bind the port
    // llama-server's log thread may not write its last lines before the process ends.
    QTest::newRow("llama-server") << false << QString();
    QTest::newRow("ggml-rpc-server") << true << QStringLiteral("Failed to create server socket");
}

void TestLlamaServerFixture::takenPortIsLeftForAnother()
{
    QFETCH(bool, rpcWorker);
    QFETCH(QString, refusal);
    // Another process listens on the port the fixture tries first.
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
    std::unique_ptr<LoopbackServerProcess> process;
    if (rpcWorker) {
        process = std::make_unique<RpcServerProcess>(1, 30000, squatter.serverPort());
    } else {
        LlamaServerProcess::Options options;
        options.model = m_models.chain();
        options.firstPort = squatter.serverPort();
        process = std::make_unique<LlamaServerProcess>(options);
    }
    QVERIFY2(process->isReady(), qPrintable(process->error()));
    QVERIFY(process->port() != squatter.serverPort());
    const QString program = rpcWorker ? rpcServerProgram() : llamaServerProgram();
    QCOMPARE(process->log().count(QStringLiteral("$ ") + program), 2);
    if (!refusal.isEmpty())
        QVERIFY2(process->log().contains(refusal), qPrintable(process->log()));
    // The fixture's port is the program's own.
    if (rpcWorker) {
        const QString accepted = QStringLiteral("Accepted client connection");
        const int before = process->log().count(accepted);
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, process->port());
        QVERIFY(client.waitForConnected(5000));
        QTRY_VERIFY_WITH_TIMEOUT(process->log().count(accepted) > before, 5000);
    } else {
        QCOMPARE(loopbackHttpStatus(process->port(), "/health"), 200);
    }
}

void TestLlamaServerFixture::fixturesReportWhatFailed_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("expectedInError");
    // The server ends at once on a file that is no model: the error quotes the server's own reason.
    QTest::newRow("wrong magic") << m_models.wrongMagic() << QStringLiteral("invalid magic characters");
    QTest::newRow("no such file") << m_dir.filePath(QStringLiteral("absent.gguf"))
                                  << QStringLiteral("No such file or directory");
}

void TestLlamaServerFixture::fixturesReportWhatFailed()
{
    QFETCH(QString, model);
    QFETCH(QString, expectedInError);
    LlamaServerProcess::Options options;
    options.model = model;
    LlamaServerProcess server(options);
    QVERIFY(!server.isReady());
    QVERIFY(server.baseUrl().isEmpty());
    QVERIFY2(server.error().contains(QStringLiteral("ended")), qPrintable(server.error()));
    QVERIFY2(server.error().contains(expectedInError), qPrintable(server.error()));
    // Started once: only a port another process took is worth another start.
    QCOMPARE(server.log().count(QStringLiteral("$ ") + llamaServerProgram()), 1);
}

void TestLlamaServerFixture::answerIsTheLocalEngineAnswer_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("answerLimit"); // 0: the model ends the answer itself
    QTest::addColumn<QJsonObject>("sampling");
    // Either field alone makes the server's sampler pick the most likely token, as the local
    // engine's greedy setting does: temperature 0 keeps only the top token, top_k 1 likewise.
    const QJsonObject topK{{QStringLiteral("top_k"), 1}};
    QTest::newRow("chain, temperature 0") << m_models.chain() << 0 << greedyByTemperature();
    QTest::newRow("chain, top_k 1") << m_models.chain() << 0 << topK;
    QTest::newRow("prompt-dependent, temperature 0")
        << m_models.promptDependent() << kPromptDependentTokens << greedyByTemperature();
    QTest::newRow("prompt-dependent, top_k 1") << m_models.promptDependent() << kPromptDependentTokens << topK;
}

void TestLlamaServerFixture::answerIsTheLocalEngineAnswer()
{
    QFETCH(QString, model);
    QFETCH(int, answerLimit);
    QFETCH(QJsonObject, sampling);
    LlamaServerProcess *server = serverFor(model);
    QVERIFY2(server->isReady(), qPrintable(server->error()));

    QStringList answers;
    for (const QString &text : {kHarbourText, kRiverText}) {
        const QString prompt = translatePrompt(text);
        QString error;
        const QString expected = localAnswer(model, prompt, answerLimit, &error);
        QVERIFY2(!expected.isEmpty(), qPrintable(error));

        const std::unique_ptr<QNetworkReply> reply =
            post(server->baseUrl(), chatRequest(prompt, answerLimit, sampling, false));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        const QJsonObject choice = answer.value(QStringLiteral("choices")).toArray().at(0).toObject();
        const QString content =
            choice.value(QStringLiteral("message")).toObject().value(QStringLiteral("content")).toString();
        // The local engine trims its answers; the server gives them as generated.
        QCOMPARE(content.trimmed(), expected);
        QCOMPARE(choice.value(QStringLiteral("finish_reason")).toString(),
                 answerLimit > 0 ? QStringLiteral("length") : QStringLiteral("stop"));
        const QJsonObject usage = answer.value(QStringLiteral("usage")).toObject();
        // The server counts the end-of-generation token among the answer's tokens; the local engine
        // does not (the chain model's answer is one byte token per byte).
        QCOMPARE(usage.value(QStringLiteral("completion_tokens")).toInt(),
                 answerLimit > 0 ? answerLimit : int(chainModelAnswer().toUtf8().size()) + 1);
        answers.append(content);
    }
    if (model == m_models.promptDependent()) // the comparison tells prompts apart
        QVERIFY(answers.at(0) != answers.at(1));
    else
        QCOMPARE(answers.at(0).trimmed(), chainModelAnswer());
}

void TestLlamaServerFixture::streamedAnswerArrivesAsEventsUntilDone()
{
    LlamaServerProcess *server = serverFor(m_models.chain());
    QVERIFY2(server->isReady(), qPrintable(server->error()));
    const std::unique_ptr<QNetworkReply> reply =
        post(server->baseUrl(), chatRequest(translatePrompt(kHarbourText), 0, greedyByTemperature(), true));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QVERIFY(
        reply->header(QNetworkRequest::ContentTypeHeader).toString().startsWith(QStringLiteral("text/event-stream")));

    QStringList events;
    for (const QByteArray &line : reply->readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QVERIFY2(line.startsWith("data: "), line.constData());
        events.append(QString::fromUtf8(line.mid(6).trimmed()));
    }
    QVERIFY(!events.isEmpty());
    QCOMPARE(events.last(), QStringLiteral("[DONE]"));
    events.removeLast();

    QString content;
    int contentEvents = 0;
    QString finishReason;
    for (const QString &event : events) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(event.toUtf8(), &parseError);
        QVERIFY2(parseError.error == QJsonParseError::NoError && document.isObject(), qPrintable(event));
        const QJsonObject choice = document.object().value(QStringLiteral("choices")).toArray().at(0).toObject();
        const QString piece =
            choice.value(QStringLiteral("delta")).toObject().value(QStringLiteral("content")).toString();
        if (!piece.isEmpty())
            ++contentEvents;
        // Every event holds whole characters, although "é", "世" and "界" are split across tokens.
        QVERIFY2(!piece.contains(QChar::ReplacementCharacter), qPrintable(event));
        content += piece;
        if (!choice.value(QStringLiteral("finish_reason")).isNull() && choice.contains(QStringLiteral("finish_reason")))
            finishReason = choice.value(QStringLiteral("finish_reason")).toString();
    }
    QCOMPARE(content.trimmed(), chainModelAnswer());
    // The answer arrives piece by piece, not as one event at the end.
    QVERIFY2(contentEvents >= 5, qPrintable(events.join(QLatin1Char('\n'))));
    QCOMPARE(finishReason, QStringLiteral("stop"));
}

void TestLlamaServerFixture::rpcWorkersCarryTheModel()
{
    RpcServerProcess first;
    RpcServerProcess second;
    QVERIFY2(first.isReady(), qPrintable(first.error()));
    QVERIFY2(second.isReady(), qPrintable(second.error()));
    QVERIFY(first.port() != second.port());

    LlamaServerProcess::Options options;
    options.model = m_models.promptDependent();
    options.rpcServers = QStringList{first.endpoint(), second.endpoint()};
    // Every layer onto the workers, split evenly between them; the debug log level (-lv 4) lists
    // where the weights went.
    options.extraArguments =
        QStringList{QStringLiteral("-ngl"), QStringLiteral("99"),  QStringLiteral("--tensor-split"),
                    QStringLiteral("1,1"),  QStringLiteral("-lv"), QStringLiteral("4")};
    LlamaServerProcess server(options);
    QVERIFY2(server.isReady(), qPrintable(server.error()));

    const QString prompt = translatePrompt(kHarbourText);
    QString error;
    const QString expected = localAnswer(m_models.promptDependent(), prompt, kPromptDependentTokens, &error);
    QVERIFY2(!expected.isEmpty(), qPrintable(error));
    const std::unique_ptr<QNetworkReply> reply =
        post(server.baseUrl(), chatRequest(prompt, kPromptDependentTokens, greedyByTemperature(), false));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QJsonObject choice =
        QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("choices")).toArray().at(0).toObject();
    QCOMPARE(choice.value(QStringLiteral("message")).toObject().value(QStringLiteral("content")).toString().trimmed(),
             expected);

    // Both workers hold part of the model's weights: the server's debug log lists a model buffer
    // on each, named by the worker's device and endpoint, as in
    // "load_tensors: RPC0[127.0.0.1:40843] model buffer size =     0.16 MiB".
    const QString log = server.log();
    for (const RpcServerProcess *worker : {&first, &second}) {
        const QRegularExpression bufferLine(QStringLiteral("RPC\\d+\\[%1\\] model buffer size = +([0-9.]+) MiB")
                                                .arg(QRegularExpression::escape(worker->endpoint())));
        const QRegularExpressionMatch match = bufferLine.match(log);
        QVERIFY2(match.hasMatch(),
                 qPrintable(worker->endpoint() + QStringLiteral(" holds no weights:\n") + log.right(3000)));
        QVERIFY(match.captured(1).toDouble() > 0.0);
    }
}

TESSARO_TEST_GUILESS_MAIN(TestLlamaServerFixture)
#include "tst_llama_server_fixture.moc"
