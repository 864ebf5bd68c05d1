// ServerEngine and ServerBlockTranslator against the real llama-server on the GGUF fixture models:
// the server's answers must be the local engine's, streamed, stopped and refused as the local
// engine does, and a batch of blocks must be decoded side by side in the server's slots.
#include "engine_fixture_models.h"
#include "hy_mt_engine.h"
#include "llama_runtime.h"
#include "llama_server_process.h"
#include "local_block_translator.h"
#include "model_locator.h"
#include "server_block_translator.h"
#include "server_engine.h"
#include "test_environment.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Bounds, not waits: a loaded machine (other tests decoding beside this one) needs more than a second.
constexpr int kAnswerTimeoutMs = 120000;
// A stop closes the connections at once; this leaves room for a loaded machine.
constexpr int kStopBoundMs = 3000;
// Answers of the prompt-dependent model are cut here, as in tst_llama_server_fixture: long enough
// that two prompts differ, short enough that the rounding of a batch against one cannot tip a token.
constexpr int kPromptDependentTokens = 24;

// Room for a prompt and a whole answer of the endless models: their streams run for a second or
// more, past the checks made while they run.
constexpr int kSlotContext = 2048;

const QString kStopped = QStringLiteral("Translation stopped");

const QStringList kBlockTexts = {
    QStringLiteral("The harbour lamps were lit at dusk."),
    QStringLiteral("Der Fluss war im Winter still."),
    QStringLiteral("A letter arrived on the third morning."),
    QStringLiteral("She counted the boats twice."),
    QStringLiteral("Le pain était encore chaud."),
    QStringLiteral("Nobody had seen the lighthouse keeper."),
    QStringLiteral("The wind turned north before noon."),
    QStringLiteral("Every window of the inn was open."),
};

TranslateRequest requestFor(const QString &text)
{
    TranslateRequest request;
    request.text = text;
    return request;
}

QList<TranslateRequest> blockRequests()
{
    QList<TranslateRequest> requests;
    for (const QString &text : kBlockTexts)
        requests.append(requestFor(text));
    return requests;
}

InferenceServerConfig configFor(const QString &baseUrl)
{
    InferenceServerConfig config;
    config.baseUrl = baseUrl;
    config.model = QStringLiteral("fixture");
    return config;
}

// What an engine emitted, in order.
struct EngineRecord {
    QStringList progress;
    QList<TranslateResult> results;
    int progressAfterResult = 0;

    void attach(StreamingTranslationEngine *engine)
    {
        QObject::connect(engine, &StreamingTranslationEngine::translateProgress, engine, [this](const QString &text) {
            if (!results.isEmpty())
                ++progressAfterResult;
            progress.append(text);
        });
        QObject::connect(engine, &ITranslationEngine::translateFinished, engine,
                         [this](const TranslateResult &result) { results.append(result); });
    }
};

// The greatest number of slots llama-server's log shows busy at once: "launch_slot_" lines open a
// slot's task, "release" lines end it.
int mostSlotsBusyAtOnce(const QString &log)
{
    int busy = 0;
    int most = 0;
    static const QRegularExpression launched(QStringLiteral("slot launch_slot_: id +\\d+"));
    static const QRegularExpression released(QStringLiteral("slot +release: id +\\d+"));
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        if (launched.match(line).hasMatch())
            most = std::max(most, ++busy);
        else if (released.match(line).hasMatch())
            --busy;
    }
    return most;
}

} // namespace

class TestServerEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void interactiveAnswerIsTheLocalEngineAnswer_data();
    void interactiveAnswerIsTheLocalEngineAnswer();
    void stopEndsTheStreamAndTheServerTask();
    void busyEngineRefusesAtOnce_data();
    void busyEngineRefusesAtOnce();
    void emptyTextIsRefusedAtOnce();
    void statusNamesTheServer_data();
    void statusNamesTheServer();
    void blockAnswersAreTheLocalEngineAnswers();
    void blockAnswersFollowTheirPrompts();
    void stopEndsTheBlockBatch();
    void rpcWorkersCarryTheEngine();
    void nothingListeningIsAClearError();

private:
    // One server per model and slot count for the whole run: each start loads the model again.
    // `parallelSlots` slots of kSlotContext tokens each.
    LlamaServerProcess *serverFor(const QString &model, int parallelSlots = 1);
    // The answer of the local engine (HyMtEngine, its shipped settings) to `text` on `model`.
    TranslateResult localAnswer(const QString &model, const QString &text);

    QTemporaryDir m_dir;
    EngineFixtureModels m_models;
    QString m_slowEndless;
    std::map<std::pair<QString, int>, std::unique_ptr<LlamaServerProcess>> m_servers;
};

void TestServerEngine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_models.writeAll(m_dir.path(), kModelHeaderXorKey, &error), qPrintable(error));
    m_slowEndless = m_models.slowEndless(&error);
    QVERIFY2(!m_slowEndless.isEmpty(), qPrintable(error));
    const bool present = QFileInfo(llamaServerProgram()).isExecutable() && QFileInfo(rpcServerProgram()).isExecutable();
    if (!present && !llamaServerProgramsExpected())
        QSKIP("llama-server was not built for this tree (scripts/setup.sh builds it)");
    QVERIFY2(present, qPrintable(QStringLiteral("%1 or %2 is missing; scripts/build_llama_server builds them")
                                     .arg(llamaServerProgram(), rpcServerProgram())));
}

void TestServerEngine::cleanupTestCase()
{
    m_servers.clear();
}

LlamaServerProcess *TestServerEngine::serverFor(const QString &model, int parallelSlots)
{
    std::unique_ptr<LlamaServerProcess> &server = m_servers[{model, parallelSlots}];
    if (!server) {
        LlamaServerProcess::Options options;
        options.model = model;
        options.parallelSlots = parallelSlots;
        options.contextSize = kSlotContext * parallelSlots;
        server = std::make_unique<LlamaServerProcess>(options);
    }
    return server.get();
}

TranslateResult TestServerEngine::localAnswer(const QString &model, const QString &text)
{
    HyMtEngine engine;
    if (!engine.loadModel(model))
        return TranslateResult::failure(engine.statusText());
    EngineRecord record;
    record.attach(&engine);
    engine.translate(requestFor(text));
    if (!QTest::qWaitFor([&] { return !record.results.isEmpty(); }, kAnswerTimeoutMs))
        return TranslateResult::failure(QStringLiteral("the local engine did not answer"));
    return record.results.first();
}

void TestServerEngine::interactiveAnswerIsTheLocalEngineAnswer_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("askLocalEngine");
    // Both answers win by a margin no sampler setting can overturn, so the shipped sampling gives
    // them on either side. The chain model's "é", "世" and "界" arrive split across tokens.
    QTest::newRow("chain") << m_models.chain() << chainModelAnswer() << true;
    QTest::newRow("medium") << m_models.medium() << mediumModelAnswer() << true;
    // Cut at the answer limit: kept as the translation, as the local engine keeps it (which
    // tst_llama_runtime shows for this model). Its 1,024 tokens are not decoded locally once more:
    // beside the suite's other decoding tests on the same two processors that can take minutes.
    QTest::newRow("endless, cut off") << m_models.endless()
                                      << QString(LlamaRuntime::kMaxGeneratedTokens, QLatin1Char('a')) << false;
}

void TestServerEngine::interactiveAnswerIsTheLocalEngineAnswer()
{
    QFETCH(QString, model);
    QFETCH(QString, answer);
    QFETCH(bool, askLocalEngine);
    LlamaServerProcess *server = serverFor(model);
    QVERIFY2(server->isReady(), qPrintable(server->error()));
    const QString text = kBlockTexts.first();
    const TranslateResult local = askLocalEngine ? localAnswer(model, text) : TranslateResult::success(answer);
    QVERIFY2(local.ok, qPrintable(local.error));
    QCOMPARE(local.text, answer);

    ServerEngine engine;
    EngineRecord record;
    record.attach(&engine);
    engine.setConfig(configFor(server->baseUrl()));
    QVERIFY(engine.isReady());
    engine.translate(requestFor(text));
    QVERIFY(engine.isBusy());
    QTRY_COMPARE_WITH_TIMEOUT(record.results.size(), 1, kAnswerTimeoutMs);
    const TranslateResult result = record.results.first();
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.text, local.text);
    QVERIFY(!engine.isBusy());

    // The answer grows in progress texts, each a prefix of the next, the last the result itself,
    // none after it.
    QVERIFY(!record.progress.isEmpty());
    QCOMPARE(record.progress.last(), result.text);
    for (int i = 1; i < record.progress.size(); ++i) {
        QVERIFY2(record.progress.at(i).size() > record.progress.at(i - 1).size() &&
                     record.progress.at(i).startsWith(record.progress.at(i - 1)),
                 qPrintable(record.progress.join(QLatin1Char('\n'))));
    }
    QCOMPARE(record.progressAfterResult, 0);
}

void TestServerEngine::stopEndsTheStreamAndTheServerTask()
{
    // One slot: the next request can only stream once the stopped one has left it.
    LlamaServerProcess *server = serverFor(m_slowEndless);
    QVERIFY2(server->isReady(), qPrintable(server->error()));
    ServerEngine engine;
    EngineRecord record;
    record.attach(&engine);
    engine.setConfig(configFor(server->baseUrl()));

    for (int round = 0; round < 2; ++round) {
        const int progressBefore = record.progress.size();
        engine.translate(requestFor(kBlockTexts.at(round)));
        QTRY_VERIFY_WITH_TIMEOUT(record.progress.size() > progressBefore, kAnswerTimeoutMs);
        QCOMPARE(record.results.size(), round);
        QElapsedTimer sinceStop;
        sinceStop.start();
        engine.stopTranslation();
        const int progressAtStop = record.progress.size();
        QTRY_COMPARE_WITH_TIMEOUT(record.results.size(), round + 1, kStopBoundMs);
        QVERIFY2(sinceStop.elapsed() < kStopBoundMs, qPrintable(QString::number(sinceStop.elapsed())));
        QVERIFY(!record.results.last().ok);
        QCOMPARE(record.results.last().error, kStopped);
        QVERIFY(!engine.isBusy());
        // llama-server notices the closed connection and cancels the request's task, which frees
        // its slot for the next request: "srv          stop: cancel task, id_task = 0".
        static const QRegularExpression cancelled(QStringLiteral("srv +stop: cancel task, id_task = \\d+"));
        QTRY_VERIFY_WITH_TIMEOUT(server->log().count(cancelled) > round, kStopBoundMs);
        // Nothing of the stopped answer comes after the stop.
        QCOMPARE(record.progress.size(), progressAtStop);
    }
}

void TestServerEngine::busyEngineRefusesAtOnce_data()
{
    QTest::addColumn<bool>("holdBlockTranslator"); // else a request streams
    QTest::newRow("request streams") << false;
    QTest::newRow("block translator held") << true;
}

void TestServerEngine::busyEngineRefusesAtOnce()
{
    QFETCH(bool, holdBlockTranslator);
    LlamaServerProcess *server = serverFor(m_slowEndless);
    QVERIFY2(server->isReady(), qPrintable(server->error()));
    ServerEngine engine;
    EngineRecord record;
    record.attach(&engine);
    engine.setConfig(configFor(server->baseUrl()));

    std::unique_ptr<BlockTranslator> translator;
    QString error;
    if (holdBlockTranslator) {
        translator = engine.acquireBlockTranslator(&error);
        QVERIFY2(translator, qPrintable(error));
    } else {
        engine.translate(requestFor(kBlockTexts.at(0)));
        QTRY_VERIFY_WITH_TIMEOUT(!record.progress.isEmpty(), kAnswerTimeoutMs);
    }
    QVERIFY(engine.isBusy());
    const int before = record.results.size();
    engine.translate(requestFor(kBlockTexts.at(1)));
    // Refused before translate returned, as the local engine refuses.
    QCOMPARE(record.results.size(), before + 1);
    QVERIFY(!record.results.last().ok);
    QCOMPARE(record.results.last().error, QStringLiteral("Previous inference not finished yet, please wait"));
    QVERIFY(!engine.acquireBlockTranslator(&error));
    QCOMPARE(error, QStringLiteral("Engine busy"));

    if (holdBlockTranslator) {
        translator.reset();
    } else {
        // The running request goes on undisturbed by the refusals.
        const int progress = record.progress.size();
        QTRY_VERIFY_WITH_TIMEOUT(record.progress.size() > progress, kAnswerTimeoutMs);
        engine.stopTranslation();
        QTRY_COMPARE_WITH_TIMEOUT(record.results.size(), before + 2, kStopBoundMs);
        QCOMPARE(record.results.last().error, kStopped);
    }
    QVERIFY(!engine.isBusy());
}

void TestServerEngine::emptyTextIsRefusedAtOnce()
{
    // Nothing listens there: the refusal must come before any connection is tried.
    ServerEngine engine;
    EngineRecord record;
    record.attach(&engine);
    engine.setConfig(configFor(QStringLiteral("http://127.0.0.1:%1/v1").arg(freeLoopbackPort())));
    engine.translate(requestFor(QStringLiteral(" \n\t ")));
    QCOMPARE(record.results.size(), 1);
    QCOMPARE(record.results.first().error, QStringLiteral("No text to translate"));
    QVERIFY(!engine.isBusy());
}

void TestServerEngine::statusNamesTheServer_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("status"); // for an unusable address: what the status starts with
    QTest::newRow("port of its own") << "http://127.0.0.1:8080/v1"
                                     << "hy-mt" << true << "Server · 127.0.0.1:8080 · hy-mt";
    QTest::newRow("the scheme's port") << "http://localhost:80/v1"
                                       << "hy-mt" << true << "Server · localhost · hy-mt";
    QTest::newRow("https, no port") << "https://mt.example.org/v1"
                                    << "hy-mt" << true << "Server · mt.example.org · hy-mt";
    QTest::newRow("no model named") << "http://[::1]:9000/v1"
                                    << "" << true << "Server · [::1]:9000";
    // The client's own reason: plain http to an address that is not loopback is refused.
    QTest::newRow("unencrypted to another machine") << "http://mt.example.org/v1"
                                                    << "hy-mt" << false << "";
}

void TestServerEngine::statusNamesTheServer()
{
    QFETCH(QString, baseUrl);
    QFETCH(QString, model);
    QFETCH(bool, ready);
    QFETCH(QString, status);
    ServerEngine engine;
    QSignalSpy readyChanges(&engine, &ITranslationEngine::readyChanged);
    QSignalSpy statusChanges(&engine, &ITranslationEngine::statusChanged);
    InferenceServerConfig config;
    config.baseUrl = baseUrl;
    config.model = model;
    QString why;
    QCOMPARE(InferenceServerClient::validate(config, &why), ready);
    engine.setConfig(config);
    QCOMPARE(engine.isReady(), ready);
    QCOMPARE(engine.statusText(), ready ? status : why);
    QVERIFY(!statusChanges.isEmpty());
    QCOMPARE(statusChanges.last().at(0).toString(), engine.statusText());
    // The engine starts without a configuration, which is not ready.
    QCOMPARE(readyChanges.size(), ready ? 1 : 0);
    // The same configuration again changes nothing.
    engine.setConfig(config);
    QCOMPARE(statusChanges.size(), 1);
    QCOMPARE(readyChanges.size(), ready ? 1 : 0);
}

void TestServerEngine::blockAnswersAreTheLocalEngineAnswers()
{
    LlamaServerProcess *server = serverFor(m_models.medium(), 4);
    QVERIFY2(server->isReady(), qPrintable(server->error()));
    ServerEngine engine;
    engine.setConfig(configFor(server->baseUrl()));
    QSignalSpy learned(&engine, &ServerEngine::capacityLearned);
    engine.learnCapacity();
    QTRY_COMPARE_WITH_TIMEOUT(learned.size(), 1, kAnswerTimeoutMs);
    QCOMPARE(engine.capacity().parallelSlots, 4);
    QCOMPARE(engine.capacity().contextTokens, kSlotContext);

    QString error;
    std::unique_ptr<BlockTranslator> translator = engine.acquireBlockTranslator(&error);
    QVERIFY2(translator, qPrintable(error));
    QCOMPARE(translator->parallelism(), 4);
    QCOMPARE(translator->contextTokens(), kSlotContext);
    QCOMPARE(translator->promptTokens(requestFor(kBlockTexts.first())), -1);

    // One empty block among them: it is answered at once, in its place.
    QList<TranslateRequest> requests = blockRequests();
    requests.insert(3, requestFor(QStringLiteral("   ")));
    const int logStart = server->log().size();
    int tokens = 0;
    QList<int> reported;
    const std::atomic<bool> stop{false};
    const QList<BlockAnswer> answers = translator->translate(
        requests, &stop, [&](int count) { tokens += count; },
        [&](int index, const BlockAnswer &) { reported.append(index); });
    translator.reset();
    QVERIFY(!engine.isBusy());

    HyMtEngine local;
    QVERIFY2(local.loadModel(m_models.medium()), qPrintable(local.statusText()));
    std::unique_ptr<BlockTranslator> localTranslator = local.acquireBlockTranslator(&error);
    QVERIFY2(localTranslator, qPrintable(error));
    const QList<BlockAnswer> expected = localTranslator->translate(requests, &stop);

    QCOMPARE(answers.size(), requests.size());
    int generated = 0;
    for (int i = 0; i < answers.size(); ++i) {
        const QByteArray row = QByteArray::number(i);
        QVERIFY2(answers[i].ok == expected[i].ok, row + ": " + answers[i].error.toUtf8());
        QCOMPARE(answers[i].text, expected[i].text);
        QCOMPARE(answers[i].error, expected[i].error);
        QCOMPARE(answers[i].reachedLimit, expected[i].reachedLimit);
        // One printable character a token: as many deltas as the local engine's tokens.
        QCOMPARE(answers[i].generatedTokens, expected[i].generatedTokens);
        generated += answers[i].generatedTokens;
    }
    QCOMPARE(answers[3].error, QStringLiteral("No text to translate"));
    QCOMPARE(answers[0].text, mediumModelAnswer());
    std::sort(reported.begin(), reported.end());
    QCOMPARE(reported.size(), requests.size());
    for (int i = 0; i < reported.size(); ++i)
        QCOMPARE(reported[i], i);
    QCOMPARE(tokens, generated);
    // The requests were in the server's slots together, not one after another.
    const QString log = server->log().mid(logStart);
    QVERIFY2(mostSlotsBusyAtOnce(log) > 1, qPrintable(log.right(4000)));
}

void TestServerEngine::blockAnswersFollowTheirPrompts()
{
    // The prompt-dependent model's answer depends on the sampling: the server is asked for the most
    // likely token every time (temperature 0, no repetition penalty), as the local engine's greedy
    // setting takes it, and for short answers, so that every block's answer must be the local
    // engine's answer to its own prompt.
    LlamaServerProcess *server = serverFor(m_models.promptDependent(), 4);
    QVERIFY2(server->isReady(), qPrintable(server->error()));
    ServerBlockTranslator translator(configFor(server->baseUrl()), 4, 0);
    QCOMPARE(translator.contextTokens(), 4096);
    ChatSampling greedy;
    greedy.temperature = 0.0;
    greedy.repeatPenalty = 1.0;
    greedy.maxTokens = kPromptDependentTokens;
    translator.setSampling(greedy);
    const QList<TranslateRequest> requests = blockRequests();
    const std::atomic<bool> stop{false};
    const QList<BlockAnswer> answers = translator.translate(requests, &stop);

    RuntimeSettings settings = RuntimeSettings::shipped();
    settings.greedy = true;
    LlamaRuntime runtime;
    QVERIFY(runtime.load(m_models.promptDependent(), 0, settings));
    QSet<QString> distinct;
    QCOMPARE(answers.size(), requests.size());
    for (int i = 0; i < requests.size(); ++i) {
        GenerationControl control;
        control.answerLimit = kPromptDependentTokens;
        QString error;
        const QString expected = runtime.generate(LocalBlockTranslator::promptFor(requests[i]), &error, control);
        QVERIFY2(!expected.isEmpty(), qPrintable(error));
        QVERIFY2(answers[i].ok, qPrintable(answers[i].error));
        QCOMPARE(answers[i].text, expected);
        QVERIFY(answers[i].reachedLimit);
        distinct.insert(answers[i].text);
    }
    // The comparison tells the prompts apart.
    QVERIFY(distinct.size() > requests.size() / 2);
}

void TestServerEngine::stopEndsTheBlockBatch()
{
    LlamaServerProcess *server = serverFor(m_slowEndless, 4);
    QVERIFY2(server->isReady(), qPrintable(server->error()));
    ServerBlockTranslator translator(configFor(server->baseUrl()), 4, 0);
    const QList<TranslateRequest> requests = blockRequests();
    const int logStart = server->log().size();
    std::atomic<bool> stop{false};
    std::atomic<int> tokens{0};
    std::atomic<int> answered{0};
    QList<BlockAnswer> answers;
    // On a thread of its own, as the document pipeline runs it.
    std::unique_ptr<QThread> batch(QThread::create([&] {
        answers = translator.translate(
            requests, &stop, [&](int count) { tokens += count; }, [&](int, const BlockAnswer &) { ++answered; });
    }));
    batch->start();
    // A failed check below must not leave the thread on this function's variables.
    const auto joinBatch = qScopeGuard([&] {
        stop = true;
        batch->wait();
    });
    QTRY_VERIFY_WITH_TIMEOUT(tokens > 0, kAnswerTimeoutMs);
    QElapsedTimer sinceStop;
    sinceStop.start();
    stop = true;
    QTRY_VERIFY_WITH_TIMEOUT(batch->isFinished(), kStopBoundMs);
    QVERIFY2(sinceStop.elapsed() < kStopBoundMs, qPrintable(QString::number(sinceStop.elapsed())));
    QCOMPARE(answered.load(), 0);
    QCOMPARE(answers.size(), requests.size());
    for (const BlockAnswer &answer : answers) {
        QVERIFY(!answer.ok);
        QCOMPARE(answer.error, kStopped);
        QVERIFY(answer.text.isEmpty());
    }
    // Four requests were in the slots, the other four never sent; the server cancelled all four.
    static const QRegularExpression launched(QStringLiteral("slot launch_slot_: id +\\d+"));
    static const QRegularExpression cancelled(QStringLiteral("srv +stop: cancel task, id_task = \\d+"));
    QTRY_COMPARE_WITH_TIMEOUT(server->log().mid(logStart).count(cancelled), 4, kStopBoundMs);
    QCOMPARE(server->log().mid(logStart).count(launched), 4);
}

void TestServerEngine::rpcWorkersCarryTheEngine()
{
    RpcServerProcess first;
    RpcServerProcess second;
    QVERIFY2(first.isReady(), qPrintable(first.error()));
    QVERIFY2(second.isReady(), qPrintable(second.error()));
    LlamaServerProcess::Options options;
    options.model = m_models.chain();
    options.rpcServers = QStringList{first.endpoint(), second.endpoint()};
    options.extraArguments =
        QStringList{QStringLiteral("-ngl"), QStringLiteral("99"), QStringLiteral("-lv"), QStringLiteral("4")};
    LlamaServerProcess server(options);
    QVERIFY2(server.isReady(), qPrintable(server.error()));

    const QString text = kBlockTexts.at(1);
    const TranslateResult local = localAnswer(m_models.chain(), text);
    QVERIFY2(local.ok, qPrintable(local.error));
    ServerEngine engine;
    EngineRecord record;
    record.attach(&engine);
    engine.setConfig(configFor(server.baseUrl()));
    engine.translate(requestFor(text));
    QTRY_COMPARE_WITH_TIMEOUT(record.results.size(), 1, kAnswerTimeoutMs);
    QVERIFY2(record.results.first().ok, qPrintable(record.results.first().error));
    QCOMPARE(record.results.first().text, local.text);
    // The weights went to the workers ("load_tensors: RPC0[127.0.0.1:40843] model buffer size = ...").
    const QRegularExpression bufferLine(
        QStringLiteral("RPC\\d+\\[127\\.0\\.0\\.1:\\d+\\] model buffer size = +([0-9.]+) MiB"));
    const QRegularExpressionMatch match = bufferLine.match(server.log());
    QVERIFY2(match.hasMatch() && match.captured(1).toDouble() > 0.0, qPrintable(server.log().right(3000)));
}

void TestServerEngine::nothingListeningIsAClearError()
{
    const quint16 port = freeLoopbackPort();
    ServerEngine engine;
    EngineRecord record;
    record.attach(&engine);
    InferenceServerConfig config = configFor(QStringLiteral("http://127.0.0.1:%1/v1").arg(port));
    engine.setConfig(config);
    QCOMPARE(engine.statusText(), QStringLiteral("Server · 127.0.0.1:%1 · fixture").arg(port));
    engine.translate(requestFor(kBlockTexts.first()));
    QTRY_COMPARE_WITH_TIMEOUT(record.results.size(), 1, config.connectTimeoutMs + 1000);
    const TranslateResult result = record.results.first();
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(QStringLiteral("127.0.0.1:%1").arg(port)), qPrintable(result.error));
    QVERIFY(record.progress.isEmpty());
    QVERIFY(!engine.isBusy());
}

TESSARO_TEST_GUILESS_MAIN(TestServerEngine)
#include "tst_server_engine.moc"
