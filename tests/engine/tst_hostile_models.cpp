// Model files that break llama.cpp: an exception from the library never leaves the runtime, and a
// file that makes the library abort costs only the probe process, not the program.
#include "background_model_loader.h"
#include "engine_fixture_models.h"
#include "engine_hostile_models.h"
#include "hy_mt_engine.h"
#include "llama_runtime.h"
#include "model_locator.h"
#include "model_probe.h"
#include "test_environment.h"

#include <QtTest>

using namespace tessaro;
using namespace tessaro::test;

// The tests work outward: LlamaRuntime alone, then ModelProbe on its own, then
// BackgroundModelLoader in front of an engine. The fixture files are written once and read by the
// tests, while the probe's memory of passed files belongs to the whole process and is emptied
// before each test and each data row.
class TestHostileModels : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void throwingTokenizerIsAFailedTranslation();
    void probeRefusesWhatAbortsTheLibrary_data();
    void probeRefusesWhatAbortsTheLibrary();
    void probePassesASoundModel();
    void probeThatRunsTooLongFails();
    void passedFileIsNotProbedAgainUntilItChanges();
    void missingProbeProgramLoadsUnchecked();
    void loaderTurnsAnAbortingModelIntoAFailedLoad();
    void loaderProbesTheUnscrambledCopy();

private:
    QTemporaryDir m_dir;
    EngineFixtureModels m_models;
    HostileModels m_hostile;
};

void TestHostileModels::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_models.writeAll(m_dir.path(), kModelHeaderXorKey, &error), qPrintable(error));
    QVERIFY2(m_hostile.writeAll(m_dir.path(), &error), qPrintable(error));
    // check() lets a model through when the probe program is missing. Failing here stops the whole
    // run with the path in the message, instead of failing later tests for a reason that is not
    // theirs.
    QVERIFY2(QFileInfo(ModelProbe().program()).isExecutable(), qPrintable(ModelProbe().program()));
}

void TestHostileModels::init()
{
    // A pass for chain.gguf left by an earlier test could let the 1 ms check in
    // probeThatRunsTooLongFails succeed without a probe.
    ModelProbe::forgetPassed();
}

void TestHostileModels::throwingTokenizerIsAFailedTranslation()
{
    LlamaRuntime runtime;
    // The load itself succeeds. The defect shows only inside generate(), when the prompt is
    // tokenized.
    QVERIFY(runtime.load(m_hostile.misnamedByteTokens(), 0));
    QString error;
    QCOMPARE(runtime.generate(QStringLiteral("Hello\nworld"), &error), QString());
    QCOMPARE(error, QStringLiteral("Tokenization failed"));
    // The runtime stays usable: the next model works as before.
    QVERIFY(runtime.load(m_models.chain(), 0));
    QCOMPARE(runtime.generate(QStringLiteral("Hello"), &error), chainModelAnswer());
}

void TestHostileModels::probeRefusesWhatAbortsTheLibrary_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("reason");
    // The library's assertion texts: the process died of them, the reason survives.
    // (with the source file by its name only, not the path it was built in).
    QTest::newRow("block count 0") << m_hostile.zeroBlocks()
                                   << QStringLiteral("GGML_ASSERT(hparams.n_layer");
    // The expected text stops in the middle of the assertion, so the condition after n_layer is
    // left open and one opening serves both block count rows.
    QTest::newRow("block count past the limit")
        << m_hostile.tooManyBlocks() << QStringLiteral("GGML_ASSERT(hparams.n_layer");
    QTest::newRow("two tokens with one text")
        << m_hostile.duplicateTokenText() << QStringLiteral("GGML_ASSERT(id_to_token.size() == token_to_id.size())");
    // This row and the next do not die of an assertion: one throws while tokenizing, the other is
    // turned down at loading. Both still need a reason.
    QTest::newRow("throwing tokenizer") << m_hostile.misnamedByteTokens() << QStringLiteral("threw");
    QTest::newRow("truncated") << m_models.truncated() << QStringLiteral("could not be loaded");
}

void TestHostileModels::probeRefusesWhatAbortsTheLibrary()
{
    QFETCH(QString, model);
    QFETCH(QString, reason);
    QString detail;
    QVERIFY(!ModelProbe().run(model, &detail));
    QVERIFY(!detail.isEmpty());
    if (!reason.isEmpty())
        QVERIFY2(detail.contains(reason), qPrintable(detail));
    // The loader puts this detail in brackets into the engine's status, so it has to stay short.
    QVERIFY2(detail.size() <= 180, qPrintable(detail));
    QVERIFY2(!detail.contains(QLatin1Char('/')), qPrintable(detail));
    QVERIFY(!ModelProbe::passedBefore(model));
}

void TestHostileModels::probePassesASoundModel()
{
    QString detail;
    QVERIFY2(ModelProbe().run(m_models.chain(), &detail), qPrintable(detail));
    QVERIFY2(ModelProbe().run(m_models.chainNoTemplate(), &detail), qPrintable(detail));
}

void TestHostileModels::probeThatRunsTooLongFails()
{
    ModelProbe probe;
    probe.setTimeoutMs(1);
    QString detail;
    // Starting a process and loading a model does not fit into 1 ms. A timeout counts as a
    // refusal, unlike a missing program, and leaves no pass behind.
    QVERIFY(!probe.check(m_models.chain(), m_models.chain(), &detail));
    QVERIFY2(detail.contains(QStringLiteral("took longer")), qPrintable(detail));
    QVERIFY(!ModelProbe::passedBefore(m_models.chain()));
}

void TestHostileModels::passedFileIsNotProbedAgainUntilItChanges()
{
    // The test changes this file, so it works on a copy and leaves chain.gguf as it is for the
    // others.
    const QString model = m_dir.filePath(QStringLiteral("remembered.gguf"));
    QVERIFY(QFile::copy(m_models.chain(), model));
    QString detail;
    QVERIFY2(ModelProbe().check(model, model, &detail), qPrintable(detail));
    QVERIFY(ModelProbe::passedBefore(model));

    // A probe that cannot finish in time shows whether it ran at all.
    ModelProbe impatient;
    impatient.setTimeoutMs(1);
    // With 1 ms to run in, a real probe would fail, so success means that the remembered pass
    // answered.
    QVERIFY(impatient.check(model, model, &detail));

    // Replaced by another file under the same name: probed again.
    QFile file(model);
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.write("x", 1) == 1);
    // The byte has to reach the file before the time is set, because a later write at close()
    // would put the modification time back to now.
    QVERIFY(file.flush());
    // Five seconds ahead makes the time differ even on a file system with coarse time stamps.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(!ModelProbe::passedBefore(model));
    QVERIFY(!impatient.check(model, model, &detail));
}

void TestHostileModels::missingProbeProgramLoadsUnchecked()
{
    ModelProbe probe;
    probe.setProgram(m_dir.filePath(QStringLiteral("no-such-probe")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("model probe .* is missing")));
    // The probe refuses this model when it runs, so success here can only mean that it was
    // skipped. The skip is not remembered as a pass, and a later check with a working program
    // still probes the file.
    QVERIFY(probe.check(m_hostile.zeroBlocks(), m_hostile.zeroBlocks()));
    QVERIFY(!ModelProbe::passedBefore(m_hostile.zeroBlocks()));
}

void TestHostileModels::loaderTurnsAnAbortingModelIntoAFailedLoad()
{
    HyMtEngine engine;
    BackgroundModelLoader loader(&engine);
    QSignalSpy finished(&loader, &BackgroundModelLoader::loadFinished);
    loader.startLoading(m_hostile.duplicateTokenText());
    // Each wait runs the event loop for up to a second and returns early on the signal, so the
    // load gets about 60 seconds in all.
    for (int i = 0; i < 60 && finished.isEmpty(); ++i)
        finished.wait(1000);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(!engine.isReady());
    const QString status = engine.statusText();
    QVERIFY2(status.startsWith(QStringLiteral("Model load failed: duplicate-token-text.gguf (")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("GGML_ASSERT")), qPrintable(status));

    // A sound model afterwards loads and translates in the same process.
    loader.startLoading(m_models.chain());
    // The spy still holds the failed load, so the second result is the one that brings the size to
    // 2.
    for (int i = 0; i < 60 && finished.size() < 2; ++i)
        finished.wait(1000);
    QCOMPARE(finished.size(), 2);
    QCOMPARE(finished.at(1).at(0).toBool(), true);
    QVERIFY(engine.isReady());
    QVERIFY(ModelProbe::passedBefore(m_models.chain()));
}

void TestHostileModels::loaderProbesTheUnscrambledCopy()
{
    // The probe sees the copy the engine will load, and the memory names the file that was found.
    const QString scrambled = m_dir.filePath(QStringLiteral("scrambled-zero-blocks.dat"));
    QVERIFY(writeHeaderScrambledCopy(m_hostile.zeroBlocks(), scrambled, kModelHeaderXorKey));
    HyMtEngine engine;
    BackgroundModelLoader loader(&engine);
    QStringList checked;
    // The check notes both paths and then runs the real probe. They are compared only after
    // loadFinished has arrived.
    loader.setModelCheck([&checked](const QString &modelFile, const QString &fileToLoad, QString *reason) {
        checked = {modelFile, fileToLoad};
        return ModelProbe().check(modelFile, fileToLoad, reason);
    });
    QSignalSpy finished(&loader, &BackgroundModelLoader::loadFinished);
    loader.startLoading(scrambled);
    for (int i = 0; i < 60 && finished.isEmpty(); ++i)
        finished.wait(1000);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    // value() gives an empty string if the check was not called, so the comparison fails instead
    // of reading past the end of the list.
    QCOMPARE(checked.value(0), scrambled);
    QVERIFY2(QFileInfo(checked.value(1)).fileName().startsWith(QStringLiteral("tessaro_model_")),
             qPrintable(checked.value(1)));
    // The status names the file the user placed, as a failed in-process load does.
    QVERIFY2(engine.statusText().startsWith(QStringLiteral("Model load failed: scrambled-zero-blocks.dat (")),
             qPrintable(engine.statusText()));
    QVERIFY(!ModelProbe::passedBefore(scrambled));
}

TESSARO_TEST_GUILESS_MAIN(TestHostileModels)
#include "tst_hostile_models.moc"
