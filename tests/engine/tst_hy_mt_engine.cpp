// HyMtEngine on the real llama.cpp with the GGUF fixtures: the asynchronous and synchronous paths,
// the one-at-a-time rule, status texts and load failures.
#include "block_translator.h"
#include "engine_fixture_models.h"
#include "hy_mt_engine.h"
#include "prompt_builder.h"
#include "model_locator.h"
#include "test_environment.h"

#include <llama-cpp.h>

#include <QtTest>

#include <thread>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Sets the text alone. Languages, style and glossary keep their defaults, and tests that need
// others change the fields afterwards.
TranslateRequest request(const QString &text)
{
    TranslateRequest r;
    r.text = text;
    return r;
}

// %1: the folder to put the model in, a full path.
const QString kNotFound = QStringLiteral("Model not found: place Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB, Linux-ready) in "
                                         "%1 (offline by default; copy it manually)");
// translate() refuses with this sentence, while translateSync() and acquireBlockTranslator() say
// "Engine busy".
const QString kBusyAsync = QStringLiteral("Previous inference not finished yet, please wait");

} // namespace

// Each test builds its own engine, and the fixture model decides how the run goes: chain gives one
// fixed answer whatever the prompt, instantEnd gives none, medium runs long enough to be caught at
// work, and endless writes until it is stopped or reaches the cap. translate() emits a refusal
// before it returns, but the result of an accepted request comes through the event loop, so tests
// wait for it with QTRY macros or a spy. translateSync() hands its result back directly and leaves
// the signals alone.
class TestHyMtEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void refusesBeforeAnyModel();
    void loadReportsStatusAndReadiness();
    void chainAnswerThroughBothPaths();
    void examplesComeThroughTheirOwnSignal();
    void failuresOfTheModelArriveAsResults();
    void secondRequestWhileOneRunsIsRefused();
    void loadFailures_data();
    void loadFailures();
    void reloadStaysReadyUntilItFails();
    void reloadNamesTheNewGpuLayers();
    void unloadLeavesStatus();
    void answerStreamsOnTheMainThread();
    void longAnswerStreamsInPieces();
    void stopEndsTheRequestAndFreesTheEngine();
    void preparedInstructionsServeTheFirstRequests();
    void destroyingWhileARequestRunsIsSafe_data();
    void destroyingWhileARequestRunsIsSafe();
    void blockTranslatorHoldsTheEngine();
    void blockTranslatorStopsAndCutsOff();
    void blockTranslatorCountsPromptTokens();
    void modelIdentityFollowsTheContent();

private:
    QString copyOf(const QString &source, const QString &name);

    QTemporaryDir m_dir;
    EngineFixtureModels m_models;
};

void TestHyMtEngine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_models.writeAll(m_dir.path(), kModelHeaderXorKey, &error), qPrintable(error));
}

// QFile::copy() does not overwrite, so an older copy goes first. A failed copy gives an empty
// path, which loadFailures() checks for before it loads.
QString TestHyMtEngine::copyOf(const QString &source, const QString &name)
{
    const QString target = m_dir.filePath(name);
    QFile::remove(target);
    return QFile::copy(source, target) ? target : QString();
}

void TestHyMtEngine::refusesBeforeAnyModel()
{
    HyMtEngine engine;
    QCOMPARE(engine.statusText(), QStringLiteral("Model not loaded"));
    QVERIFY(!engine.isReady());
    QSignalSpy finished(&engine, &HyMtEngine::translateFinished);
    engine.translate(request(QStringLiteral("Hello")));
    QCOMPARE(finished.count(), 1); // before translate returned
    // Taking the entry out empties the spy, so the next count of 1 belongs to the next call.
    auto result = finished.takeFirst().at(0).value<TranslateResult>();
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("Model not loaded"));

    // Blank text is reported as such even without a model, so the text is checked before the
    // model.
    engine.translate(request(QStringLiteral(" \n\t")));
    QCOMPARE(finished.count(), 1);
    result = finished.takeFirst().at(0).value<TranslateResult>();
    QCOMPARE(result.error, QStringLiteral("No text to translate"));

    QSignalSpy examples(&engine, &HyMtEngine::examplesFinished);
    // A word of spaces is turned down in the same way, before the missing model is noticed.
    engine.generateExamples(QStringLiteral("  "), QStringLiteral("gloss"));
    QCOMPARE(examples.count(), 1);
    QCOMPARE(examples.takeFirst().at(0).value<TranslateResult>().error,
             QStringLiteral("No word to generate examples for"));

    // The synchronous path words the missing model differently: it speaks of a model still
    // loading, where translate() says "Model not loaded".
    QCOMPARE(engine.translateSync(request(QStringLiteral("Hello"))).error,
             QStringLiteral("The translation model is still loading. Please try again in a moment."));
}

void TestHyMtEngine::loadReportsStatusAndReadiness()
{
    HyMtEngine engine;
    QSignalSpy status(&engine, &HyMtEngine::statusChanged);
    QSignalSpy ready(&engine, &HyMtEngine::readyChanged);
    QVERIFY(engine.loadModel(m_models.chain()));
    QVERIFY(engine.isReady());
    // A good load reports twice, once before the work and once after it, and changes readiness
    // once.
    QCOMPARE(status.count(), 2);
    QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("Loading model: chain.gguf (GPU layers 0)…"));
    QCOMPARE(status.at(1).at(0).toString(),
             QStringLiteral("Ready · chain.gguf · GPU layers 0 · local llama.cpp · offline by default"));
    QCOMPARE(engine.statusText(), status.at(1).at(0).toString());
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.at(0).at(0).toBool(), true);
}

void TestHyMtEngine::chainAnswerThroughBothPaths()
{
    HyMtEngine engine;
    QVERIFY(engine.loadModel(m_models.chain()));
    // A null pointer means that no result has been delivered yet. It is both the mark the test
    // waits on and the record of the delivering thread.
    QThread *deliveredOn = nullptr;
    TranslateResult delivered;
    connect(&engine, &HyMtEngine::translateFinished, this, [&](const TranslateResult &result) {
        deliveredOn = QThread::currentThread();
        delivered = result;
    });
    engine.translate(request(QStringLiteral("  Good morning  ")));
    QVERIFY(deliveredOn == nullptr); // the inference runs elsewhere
    QTRY_VERIFY_WITH_TIMEOUT(deliveredOn != nullptr, 60000);
    QCOMPARE(deliveredOn, QThread::currentThread());
    QVERIFY(delivered.ok);
    QCOMPARE(delivered.text, chainModelAnswer());
    QCOMPARE(delivered.error, QString());

    // Chinese text gets a different instruction from the English request above, but this model's
    // answer does not depend on the prompt.
    const TranslateResult sync = engine.translateSync(request(QStringLiteral("早上好")));
    QVERIFY(sync.ok);
    QCOMPARE(sync.text, chainModelAnswer());
    // The busy flag was released by both paths.
    QVERIFY(engine.translateSync(request(QStringLiteral("again"))).ok);
}

void TestHyMtEngine::examplesComeThroughTheirOwnSignal()
{
    HyMtEngine engine;
    QVERIFY(engine.loadModel(m_models.chain()));
    QSignalSpy examples(&engine, &HyMtEngine::examplesFinished);
    QSignalSpy translations(&engine, &HyMtEngine::translateFinished);
    // The second argument may be empty, while an empty word is refused.
    engine.generateExamples(QStringLiteral("serendipity"), QString());
    QTRY_COMPARE_WITH_TIMEOUT(examples.count(), 1, 60000);
    QCOMPARE(examples.at(0).at(0).value<TranslateResult>().text, chainModelAnswer());
    // Examples must not show up as a translation as well, or a listener to translateFinished would
    // take them for the answer to its own request.
    QCOMPARE(translations.count(), 0);
}

void TestHyMtEngine::failuresOfTheModelArriveAsResults()
{
    HyMtEngine engine;
    // This model loads without trouble and ends its answer at once, so the failure arises in the
    // request and not in the load.
    QVERIFY(engine.loadModel(m_models.instantEnd()));
    QSignalSpy finished(&engine, &HyMtEngine::translateFinished);
    engine.translate(request(QStringLiteral("Hello")));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    const auto result = finished.at(0).at(0).value<TranslateResult>();
    QVERIFY(!result.ok);
    QCOMPARE(result.text, QString());
    QCOMPARE(result.error, QStringLiteral("Model produced no output"));
    QCOMPARE(engine.translateSync(request(QStringLiteral("Hello"))).error, QStringLiteral("Model produced no output"));
}

void TestHyMtEngine::secondRequestWhileOneRunsIsRefused()
{
    // The medium model answers 94 tokens: the first request is still running for a while.
    HyMtEngine engine;
    QVERIFY(engine.loadModel(m_models.medium()));
    QSignalSpy finished(&engine, &HyMtEngine::translateFinished);
    engine.translate(request(QStringLiteral("first")));
    engine.translate(request(QStringLiteral("second")));
    // The first result cannot be delivered while the event loop stands still, so this one entry is
    // the refusal of the second request.
    QCOMPARE(finished.count(), 1);
    const auto refused = finished.takeFirst().at(0).value<TranslateResult>();
    QVERIFY(!refused.ok);
    QCOMPARE(refused.error, kBusyAsync);
    QCOMPARE(engine.translateSync(request(QStringLiteral("batch"))).error, QStringLiteral("Engine busy"));

    // The refusal was taken out above, so this count is the first request's own result, which the
    // two refused calls must not have disturbed.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    const auto first = finished.takeFirst().at(0).value<TranslateResult>();
    QVERIFY(first.ok);
    QCOMPARE(first.text, mediumModelAnswer());

    // Once it is over, the engine takes requests again.
    QVERIFY(engine.translateSync(request(QStringLiteral("third"))).ok);
}

void TestHyMtEngine::loadFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("status");

    // The message names the folder that holds the missing file. In the next row the path is itself
    // a folder, and that folder is named rather than its parent.
    QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("absent.gguf")) << kNotFound.arg(m_dir.path());
    QTest::newRow("folder instead of a file") << m_dir.path() << kNotFound.arg(m_dir.path());
    const QString stq = QStringLiteral(
        "Model load failed: %1 is AngelSlim STQ quantized; the Linux-x64 bundled llama.cpp cannot load it. Use "
        "models/Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB) instead, downloadable via scripts/download_hymt_q4");
    const QString stqName = QStringLiteral("Hy-MT2-1.8B-STQ.gguf");
    // The copies hold the truncated model, yet the expected status is about the name. The name is
    // therefore judged first, since otherwise the library's detail from the last row would appear.
    QTest::newRow("upper-case STQ in the name") << copyOf(m_models.truncated(), stqName) << stq.arg(stqName);
    const QString twoBit = QStringLiteral("hy-mt2-2Bit.gguf");
    // The mixed-case "2Bit" has to match as well, so the comparison ignores case.
    QTest::newRow("2bit in the name") << copyOf(m_models.truncated(), twoBit) << stq.arg(twoBit);
    const QString oneQuarter = QStringLiteral("hy-mt2-1.25.gguf");
    QTest::newRow("1.25 in the name") << copyOf(m_models.truncated(), oneQuarter) << stq.arg(oneQuarter);
    // The library's two error lines (190 characters) cut to 180, the line break turned into a space.
    QTest::newRow("library detail") << m_models.truncated()
                                    << QStringLiteral("Model load failed: truncated.gguf (llama_model_load: error "
                                                      "loading model: tensor 'blk.0.attn_q.weight' data is not within "
                                                      "the file bounds, model is corrupted or incomplete "
                                                      "llama_model_load_from_file_impl: failed to)");
}

void TestHyMtEngine::loadFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, status);
    // An empty path means that copyOf() failed while the rows were built, and it would test
    // something other than what the row's name says.
    QVERIFY(!path.isEmpty());
    HyMtEngine engine;
    QSignalSpy ready(&engine, &HyMtEngine::readyChanged);
    QSignalSpy statuses(&engine, &HyMtEngine::statusChanged);
    QVERIFY(!engine.loadModel(path));
    QVERIFY(!engine.isReady());
    QCOMPARE(engine.statusText(), status);
    QCOMPARE(statuses.last().at(0).toString(), status);
    // The engine was not ready before either, yet readyChanged(false) is sent, so a listener hears
    // of a failed first load too.
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.at(0).at(0).toBool(), false);
}

void TestHyMtEngine::reloadStaysReadyUntilItFails()
{
    HyMtEngine engine;
    QVERIFY(engine.loadModel(m_models.chain()));
    QList<bool> readyWhileLoading;
    // Readiness is read inside the signal, at the moment the new load is announced and before its
    // outcome is known.
    connect(&engine, &HyMtEngine::statusChanged, this, [&](const QString &status) {
        if (status.startsWith(QStringLiteral("Loading model:")))
            readyWhileLoading.append(engine.isReady());
    });
    QSignalSpy ready(&engine, &HyMtEngine::readyChanged);
    QVERIFY(!engine.loadModel(m_models.wrongMagic()));
    // One entry with the value true: the new load was announced once, and the old model still
    // counted as ready then.
    QCOMPARE(readyWhileLoading, QList<bool>{true});
    // The failed reload does not fall back to the model that worked before. The engine ends
    // without one until the next good load.
    QVERIFY(!engine.isReady());
    QCOMPARE(ready.count(), 1);
    QVERIFY(engine.statusText().startsWith(QStringLiteral("Model load failed: wrong-magic.gguf (")));

    // From the failed state a good load ends ready again.
    QVERIFY(engine.loadModel(m_models.chain()));
    QVERIFY(engine.isReady());
    QCOMPARE(engine.translateSync(request(QStringLiteral("Hello"))).text, chainModelAnswer());
}

void TestHyMtEngine::reloadNamesTheNewGpuLayers()
{
    HyMtEngine engine;
    QVERIFY(engine.loadModel(m_models.chain()));
    // The number takes effect with the next load, so the model is loaded again below. The spy is
    // set up after the first load, which makes its entry 0 the second load's announcement.
    engine.setGpuLayers(7);
    QSignalSpy statuses(&engine, &HyMtEngine::statusChanged);
    QVERIFY(engine.loadModel(m_models.chain()));
    QCOMPARE(statuses.at(0).at(0).toString(), QStringLiteral("Loading model: chain.gguf (GPU layers 7)…"));
    QCOMPARE(engine.statusText(),
             QStringLiteral("Ready · chain.gguf · GPU layers 7 · local llama.cpp · offline by default"));
}

void TestHyMtEngine::unloadLeavesStatus()
{
    HyMtEngine engine;
    QVERIFY(engine.loadModel(m_models.chain()));
    const QString status = engine.statusText();
    QSignalSpy signalsSeen(&engine, &HyMtEngine::statusChanged);
    engine.unloadModel();
    QVERIFY(!engine.isReady());
    // Unloading is silent, so the status still reads "Ready" although no model is loaded. Code
    // that needs to know must ask isReady() and not read the text.
    QCOMPARE(engine.statusText(), status);
    QCOMPARE(signalsSeen.count(), 0);
    QCOMPARE(engine.translateSync(request(QStringLiteral("Hello"))).error,
             QStringLiteral("The translation model is still loading. Please try again in a moment."));
}

void TestHyMtEngine::preparedInstructionsServeTheFirstRequests()
{
    // Sends one request and waits for its text. A refusal would be emitted inside translate(),
    // before wait() begins to listen, and would therefore show as a full minute's wait and an
    // empty string.
    auto translated = [](HyMtEngine &engine, const TranslateRequest &r) {
        QSignalSpy finished(&engine, &HyMtEngine::translateFinished);
        engine.translate(r);
        if (!finished.wait(60000))
            return QString();
        return finished.first().first().value<TranslateResult>().text;
    };
    // Without preparation the first request decodes all of its prompt.
    HyMtEngine plain;
    QVERIFY(plain.loadModel(m_models.chain()));
    QCOMPARE(translated(plain, request(QStringLiteral("Good morning"))), chainModelAnswer());
    // Nothing was decoded before this request, so there is nothing to take over. This is the
    // baseline for the counts below.
    QCOMPARE(plain.lastReusedTokens(), 0);

    HyMtEngine engine;
    QSignalSpy prepared(&engine, &HyMtEngine::preparationFinished);
    // Without a model the call is dropped and not kept for later: no preparationFinished has come
    // even after the load.
    engine.prepareTranslation(0, 0, 0); // no model yet: nothing
    QVERIFY(engine.loadModel(m_models.chain()));
    QVERIFY(prepared.isEmpty());
    // A request while a preparation runs is served, never refused.
    engine.prepareTranslation(0, 0, 0);
    QCOMPARE(translated(engine, request(QStringLiteral("Good evening"))), chainModelAnswer());
    // The preparation still reports exactly once, even though a request came in between.
    QTRY_COMPARE_WITH_TIMEOUT(prepared.size(), 1, 60000);

    // Auto-detected source and auto target: the instructions for English and for Chinese texts.
    HyMtEngine ready;
    QSignalSpy readyPrepared(&ready, &HyMtEngine::preparationFinished);
    QVERIFY(ready.loadModel(m_models.chain()));
    ready.prepareTranslation(0, 0, 0);
    QVERIFY(readyPrepared.wait(60000));
    // The signal carries the number of instructions prepared, here one for English and one for
    // Chinese texts.
    QCOMPARE(readyPrepared.first().first().toInt(), 2);
    QCOMPARE(translated(ready, request(QStringLiteral("Good morning"))), chainModelAnswer());
    // lastReusedTokens() speaks of the latest request only, so it is read before the next one is
    // sent.
    const int english = ready.lastReusedTokens();
    QCOMPARE(translated(ready, request(QStringLiteral("早上好"))), chainModelAnswer());
    const int chinese = ready.lastReusedTokens();
    // Each took its instruction from memory; a direction never prepared shares only the template's
    // opening with them.
    QVERIFY2(english > 20 && chinese > 20, qPrintable(QStringLiteral("%1, %2").arg(english).arg(chinese)));
    TranslateRequest french = request(QStringLiteral("Good night"));
    french.targetLanguage = 5;
    QCOMPARE(translated(ready, french), chainModelAnswer());
    // If the two prepared directions reused 40 and 30 tokens, this one must stay below 20. The
    // margin of 10 separates a shared opening from a whole instruction.
    QVERIFY(ready.lastReusedTokens() < std::min(english, chinese) - 10);

    // With the glossary's instructions too: a request with terms takes its instruction from memory.
    ready.prepareTranslation(0, 0, 0, true);
    QVERIFY(readyPrepared.wait(60000));
    // Two directions, each with and without a glossary, make 4. The spy still holds the first
    // preparation, hence last().
    QCOMPARE(readyPrepared.last().first().toInt(), 4);
    TranslateRequest withTerms = request(QStringLiteral("Good morning, kernel"));
    withTerms.glossary = QStringLiteral("kernel -> 内核");
    QCOMPARE(translated(ready, withTerms), chainModelAnswer());
    // More than the plain English instruction gave, so the reuse reaches into the glossary wording
    // and does not end where the two instructions part.
    QVERIFY2(ready.lastReusedTokens() > english, qPrintable(QString::number(ready.lastReusedTokens())));
}

void TestHyMtEngine::destroyingWhileARequestRunsIsSafe_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::newRow("at once") << 0;
    QTest::newRow("during the inference") << 5;
    // The -1 is a mark and not a time: it selects the wait on the busy flag in the test.
    QTest::newRow("result queued, not yet delivered") << -1;
}

void TestHyMtEngine::destroyingWhileARequestRunsIsSafe()
{
    QFETCH(int, delayMs);
    // The engine lives on the heap so that the test can choose the moment of its destruction.
    auto *engine = new HyMtEngine;
    QVERIFY(engine->loadModel(m_models.medium()));
    int delivered = 0;
    connect(engine, &HyMtEngine::translateFinished, this, [&delivered] { ++delivered; });
    engine->translate(request(QStringLiteral("long answer")));
    if (delayMs > 0) {
        QThread::msleep(ulong(delayMs));
    } else if (delayMs < 0) {
        // Wait without running the event loop until the request thread has cleared the busy flag:
        // its result is then posted but not delivered.
        QElapsedTimer timer;
        timer.start();
        // An empty request serves as a question about the flag. While the engine is busy it gets
        // "Engine busy", and once the flag is cleared it fails for its own reason without starting
        // an inference. The 30 second limit keeps a stuck engine from hanging the test.
        while (engine->translateSync(TranslateRequest()).error == QStringLiteral("Engine busy") &&
               timer.elapsed() < 30000)
            QThread::msleep(5);
    }
    delete engine;
    // Running the event loop gives a leftover result the chance to arrive. Results still queued
    // when the engine is deleted must be gone with it.
    QTest::qWait(100);
    QCOMPARE(delivered, 0);
}

void TestHyMtEngine::answerStreamsOnTheMainThread()
{
    HyMtEngine engine;
    QVERIFY(engine.loadModel(m_models.chain()));
    QStringList pieces;
    bool elsewhere = false;
    // The -1 means not finished. Afterwards it holds how many pieces had come before the result,
    // to be compared with the number seen in the end.
    int piecesAtFinish = -1;
    TranslateResult result;
    connect(&engine, &HyMtEngine::translateProgress, this, [&](const QString &text) {
        elsewhere = elsewhere || QThread::currentThread() != thread();
        pieces.append(text);
    });
    connect(&engine, &HyMtEngine::translateFinished, this, [&](const TranslateResult &r) {
        piecesAtFinish = int(pieces.size());
        result = r;
    });
    engine.translate(request(QStringLiteral("Good morning")));
    QTRY_VERIFY_WITH_TIMEOUT(piecesAtFinish >= 0, 60000);
    QVERIFY(!elsewhere);
    QVERIFY(result.ok);
    QVERIFY(!pieces.isEmpty());
    // Each piece is the whole text so far and not just the new part, so it must be the beginning
    // of the answer. A replacement character would mean that a piece ended in the middle of a
    // multi-byte character.
    for (const QString &piece : qAsConst(pieces))
        QVERIFY2(!piece.contains(QChar::ReplacementCharacter) && result.text.startsWith(piece), qPrintable(piece));
    // The stream ends on the whole answer, before the result.
    QCOMPARE(pieces.last(), result.text);
    QCOMPARE(piecesAtFinish, int(pieces.size()));

    // The synchronous path of batch translation streams nothing.
    pieces.clear();
    QVERIFY(engine.translateSync(request(QStringLiteral("again"))).ok);
    // Pieces travel through the event loop, so it has to run for a moment before an empty list
    // proves anything.
    QTest::qWait(50);
    QCOMPARE(pieces, QStringList());
}

void TestHyMtEngine::longAnswerStreamsInPieces()
{
    // The endless model answers "a" until it is stopped: the text grows piece by piece, each piece
    // at least the throttle's interval after the one before (measured where it was sent, so
    // delivery delays only widen the gaps).
    HyMtEngine engine;
    QVERIFY(engine.loadModel(m_models.endless()));
    QStringList pieces;
    QElapsedTimer clock;
    clock.start();
    connect(&engine, &HyMtEngine::translateProgress, this, [&](const QString &text) {
        pieces.append(text);
        // The stop is asked for from inside the progress handler, on the fourth piece exactly, so
        // that later pieces do not ask again.
        if (pieces.size() == 4)
            engine.stopTranslation();
    });
    QSignalSpy finished(&engine, &HyMtEngine::translateFinished);
    engine.translate(request(QStringLiteral("go on")));
    QVERIFY(finished.wait(120000));
    // More than four are allowed, because pieces sent before the stop took hold may still be
    // delivered.
    QVERIFY(pieces.size() >= 4);
    for (int i = 1; i < pieces.size(); ++i) {
        // Each piece has to be longer than the one before, so no text is sent twice and none
        // shrinks.
        QVERIFY2(pieces[i].size() > pieces[i - 1].size(), qPrintable(pieces[i]));
        QCOMPARE(pieces[i], QString(pieces[i].size(), QLatin1Char('a')));
    }
    // Four pieces are three intervals at the least.
    QVERIFY(clock.elapsed() >= 3 * HyMtEngine::kProgressIntervalMs);
    QCOMPARE(finished.at(0).at(0).value<TranslateResult>().error, QStringLiteral("Translation stopped"));
}

void TestHyMtEngine::stopEndsTheRequestAndFreesTheEngine()
{
    HyMtEngine engine;
    QVERIFY(engine.loadModel(m_models.endless()));
    engine.stopTranslation(); // nothing runs: nothing to stop, and nothing left behind
    QString lastPiece;
    connect(&engine, &HyMtEngine::translateProgress, this, [&](const QString &text) { lastPiece = text; });
    QSignalSpy finished(&engine, &HyMtEngine::translateFinished);
    engine.translate(request(QStringLiteral("a runaway answer")));
    // Waiting for the first piece makes sure that the stop meets a running inference and not a
    // request that has yet to begin.
    QTRY_VERIFY_WITH_TIMEOUT(!lastPiece.isEmpty(), 60000);
    engine.stopTranslation();
    QVERIFY(finished.wait(60000));
    const auto stopped = finished.takeFirst().at(0).value<TranslateResult>();
    QVERIFY(!stopped.ok);
    // What was written before the stop is not part of the result. A caller who wants to keep it
    // has to hold on to the last piece.
    QCOMPARE(stopped.text, QString());
    QCOMPARE(stopped.error, QStringLiteral("Translation stopped"));
    // Far from the 1,024-token cap.
    QVERIFY2(lastPiece.size() < 1000, qPrintable(QString::number(lastPiece.size())));

    // The engine is free at once: the next request is taken, not refused as busy, and runs.
    lastPiece.clear();
    engine.translate(request(QStringLiteral("next")));
    // A refusal would already be in the spy at this point, since it is emitted within the call.
    QCOMPARE(finished.count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!lastPiece.isEmpty(), 60000);
    engine.stopTranslation();
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.takeFirst().at(0).value<TranslateResult>().error, QStringLiteral("Translation stopped"));
    // A stopped engine must also accept another model, and chain has a known answer to compare
    // with.
    QVERIFY(engine.loadModel(m_models.chain()));
    QCOMPARE(engine.translateSync(request(QStringLiteral("after"))).text, chainModelAnswer());
}

void TestHyMtEngine::blockTranslatorHoldsTheEngine()
{
    HyMtEngine engine;
    QString error;
    // Without a model the caller gets a null pointer, and the reason goes into the string.
    QVERIFY(!engine.acquireBlockTranslator(&error));
    QCOMPARE(error, QStringLiteral("Model not loaded"));
    QVERIFY(engine.loadModel(m_models.chain()));

    std::unique_ptr<BlockTranslator> translator = engine.acquireBlockTranslator(&error);
    QVERIFY2(translator, qPrintable(error));
    // These two numbers are what a caller plans blocks with: the tokens a context holds and the
    // most one answer may take.
    QCOMPARE(translator->contextTokens(), 4096);
    QCOMPARE(translator->answerLimit(), 1024);
    QVERIFY(translator->parallelism() >= 1);
    // The translator is itself the hold on the engine: busy starts with acquiring it and ends with
    // destroying it.
    QVERIFY(engine.isBusy());
    // Every other request is refused while it lives, and no instruction is prepared.
    QVERIFY(!engine.acquireBlockTranslator(&error));
    QCOMPARE(error, QStringLiteral("Engine busy"));
    QSignalSpy finished(&engine, &HyMtEngine::translateFinished);
    engine.translate(request(QStringLiteral("Hello")));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.takeFirst().at(0).value<TranslateResult>().error, kBusyAsync);
    QCOMPARE(engine.translateSync(request(QStringLiteral("Hello"))).error, QStringLiteral("Engine busy"));
    QSignalSpy prepared(&engine, &HyMtEngine::preparationFinished);
    // Called while the translator lives, this is dropped and not postponed. The count of 0 after
    // the release, further down, shows it.
    engine.prepareTranslation(0, 0, 0);

    // Used and destroyed on a thread of its own, as the window's batch runs.
    QList<BlockAnswer> answers;
    int stepTokens = 0;
    // The thread writes to locals of the test by reference, so they may be read only after join().
    std::thread worker([&] {
        TranslateRequest chinese = request(QStringLiteral("早上好"));
        chinese.targetLanguage = 2;
        // The blank text in the middle must get its own error without shifting the others: the
        // answers keep the order of the requests. The null pointer means that there is no stop
        // flag.
        answers = translator->translate({request(QStringLiteral("  Good morning  ")), request(QStringLiteral(" \n ")),
                                         chinese},
                                        nullptr, [&stepTokens](int tokens) { stepTokens += tokens; });
        // Destroying the translator here shows that the engine can be released from a thread other
        // than the one that acquired it.
        translator.reset();
    });
    worker.join();
    QCOMPARE(answers.size(), 3);
    // This model writes one token per byte, so the answer's length in UTF-8 is its number of
    // tokens.
    const int answerTokens = int(chainModelAnswer().toUtf8().size());
    for (const int i : {0, 2}) {
        QVERIFY(answers[i].ok);
        QCOMPARE(answers[i].text, chainModelAnswer());
        QCOMPARE(answers[i].error, QString());
        QVERIFY(!answers[i].reachedLimit);
        QCOMPARE(answers[i].generatedTokens, answerTokens);
    }
    QVERIFY(!answers[1].ok);
    QCOMPARE(answers[1].error, QStringLiteral("No text to translate"));
    // The callback's numbers add up over all blocks. With an answer of N tokens the two real
    // blocks give 2N, and the blank one adds nothing.
    QCOMPARE(stepTokens, 2 * answerTokens);

    QVERIFY(!engine.isBusy());
    QVERIFY(engine.translateSync(request(QStringLiteral("again"))).ok);
    engine.translate(request(QStringLiteral("Hello")));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QVERIFY(finished.takeFirst().at(0).value<TranslateResult>().ok);
    QCOMPARE(prepared.count(), 0);
    // And a running request refuses a translator.
    engine.translate(request(QStringLiteral("Hello")));
    QVERIFY(!engine.acquireBlockTranslator(&error));
    QCOMPARE(error, QStringLiteral("Engine busy"));
    // Waiting for the result is enough before the next line, because the busy flag is cleared
    // before the result is posted.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    // The returned translator is a temporary and dies at the end of this statement, which frees
    // the engine again.
    QVERIFY(engine.acquireBlockTranslator(&error));
}

void TestHyMtEngine::blockTranslatorStopsAndCutsOff()
{
    HyMtEngine engine;
    QVERIFY(engine.loadModel(m_models.endless()));
    std::unique_ptr<BlockTranslator> translator = engine.acquireBlockTranslator();
    QVERIFY(translator);
    QList<BlockAnswer> answers = translator->translate({request(QStringLiteral("go on"))}, nullptr);
    QCOMPARE(answers.size(), 1);
    // An answer cut off at the limit still counts as ok. Only reachedLimit tells it from a
    // complete one, so callers must look at both.
    QVERIFY(answers[0].ok);
    QVERIFY(answers[0].reachedLimit);
    // The same number as answerLimit() reports for a loaded engine: the cap is reached exactly and
    // not passed.
    QCOMPARE(answers[0].generatedTokens, 1024);
    QCOMPARE(answers[0].text, QString(1024, QLatin1Char('a')));

    std::atomic<bool> stop{false};
    int steps = 0;
    // The assignment takes the result of the comparison: steps 1 to 4 store false and step 5
    // stores true. Exactly 5 calls then mean that no further step began once the flag was set.
    answers = translator->translate({request(QStringLiteral("one")), request(QStringLiteral("two")),
                                     request(QStringLiteral("three"))},
                                    &stop, [&](int) { stop = ++steps == 5; });
    QCOMPARE(steps, 5);
    for (const BlockAnswer &answer : answers) {
        // All three blocks fail with the stop text, whether or not they had already produced
        // something.
        QVERIFY(!answer.ok);
        QCOMPARE(answer.error, QStringLiteral("Translation stopped"));
    }
}

void TestHyMtEngine::blockTranslatorCountsPromptTokens()
{
    llama_model_params params = llama_model_default_params();
    // The count needs only the tokenizer, so the weights are left out of this second copy of the
    // model.
    params.vocab_only = true;
    llama_model_ptr vocabModel(llama_model_load_from_file(QFile::encodeName(m_models.chain()).constData(), params));
    QVERIFY(vocabModel);
    // The vocabulary belongs to the model, so vocabModel has to live as long as the lambda below
    // is used.
    const llama_vocab *vocab = llama_model_get_vocab(vocabModel.get());
    // The oracle: the library's tokenizer on the template's text of the prompt translateSync sends.
    auto expectedTokens = [vocab](const TranslateRequest &r) {
        // These steps mirror the engine's own: trim first, then detect the language if the source
        // is 0. Detecting on the untrimmed text, or leaving the 0 in place, could build another
        // prompt and another count.
        const QString text = r.text.trimmed();
        const int source = r.sourceLanguage == 0 ? detectLanguage(text) : r.sourceLanguage;
        const QByteArray formatted =
            chatMlFormatted(buildTranslatePrompt(text, source, r.targetLanguage, r.style, r.glossary).toUtf8());
        // With no room for the result, llama_tokenize returns the needed number as a negative: a
        // prompt of 37 tokens gives -37, which the minus turns into 37. The last two flags add the
        // special tokens and read the template's markers as such rather than as plain text.
        return -llama_tokenize(vocab, formatted.constData(), int32_t(formatted.size()), nullptr, 0, true, true);
    };
    HyMtEngine engine;
    QVERIFY(engine.loadModel(m_models.chain()));
    std::unique_ptr<BlockTranslator> translator = engine.acquireBlockTranslator();
    QVERIFY(translator);
    // The three requests cover the defaults, a style and target of their own with spaces to trim,
    // and a glossary, since each of these changes the prompt.
    TranslateRequest technical = request(QStringLiteral("  The pump delivers 3 bar.  "));
    technical.style = 1;
    technical.targetLanguage = 3;
    TranslateRequest glossary = request(QStringLiteral("世界和平"));
    glossary.glossary = QStringLiteral("世界 = world");
    for (const TranslateRequest &r : {request(QStringLiteral("Hello")), technical, glossary}) {
        const int counted = translator->promptTokens(r);
        // The texts alone are shorter than this, so the instruction around them has been counted
        // too.
        QVERIFY(counted > 20);
        QCOMPARE(counted, expectedTokens(r));
    }
    // Blank text has no prompt, and -1 keeps that apart from a real count.
    QCOMPARE(translator->promptTokens(request(QStringLiteral("  "))), -1);
}

void TestHyMtEngine::modelIdentityFollowsTheContent()
{
    // A failure comes back as text in brackets, which cannot be mistaken for an identity and shows
    // in the message of a failed comparison. The translator is declared after the engine, so it is
    // destroyed first and lets go of an engine that still exists.
    auto identityOf = [](const QString &path) {
        HyMtEngine engine;
        if (!engine.loadModel(path))
            return QStringLiteral("(not loaded)");
        std::unique_ptr<BlockTranslator> translator = engine.acquireBlockTranslator();
        return translator ? translator->modelIdentity() : QStringLiteral("(no translator)");
    };
    const QString chain = identityOf(m_models.chain());
    // The identity opens with the size of the file in bytes, so a file of 5000 bytes gives
    // "gguf-5000-" and then a part that tells files of equal size apart. This also proves that the
    // load worked before the other identities are compared with it.
    QVERIFY2(chain.startsWith(QStringLiteral("gguf-%1-").arg(QFileInfo(m_models.chain()).size())), qPrintable(chain));
    // A copy under a random name, as an unscrambled model is loaded, is the same model.
    QCOMPARE(identityOf(copyOf(m_models.chain(), QStringLiteral("tmp-8f3a1c.gguf"))), chain);
    // The chain model without its template differs in a few bytes only.
    QVERIFY(identityOf(m_models.chainNoTemplate()) != chain);
    QVERIFY(identityOf(m_models.medium()) != chain);
}

// The Q_OBJECT class stands in this source file and not in a header, so its moc code has to be
// included after it.
TESSARO_TEST_GUILESS_MAIN(TestHyMtEngine)
#include "tst_hy_mt_engine.moc"
