// LlamaRuntime against the real llama.cpp, on GGUF fixtures whose answers are known in advance.
#include "engine_fixture_models.h"
#include "llama_runtime.h"
#include "model_locator.h"
#include "test_environment.h"

#include <llama-cpp.h>

#include <QtTest>

#include <thread>
#include <vector>

using namespace tessaro;
using namespace tessaro::test;

namespace {

const QString kContextError = QStringLiteral("Context length insufficient; please shorten the source text");

}  // namespace

class TestLlamaRuntime : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void chainAnswerComesBackWhole();
    void contextLimit_data();
    void contextLimit();
    void answerIsCutAfter1024Tokens();
    void endOfGenerationFirstIsNoOutput();
    void withoutModelNothingRuns();
    void brokenFilesFailToLoad_data();
    void brokenFilesFailToLoad();
    void errorLogKeepsItsTail();
    void concurrentGenerateCallsNeverInterleave();

private:
    // Token count of `text` under the fixtures' vocabulary, by the library's own tokenizer.
    int tokenCount(const QByteArray &text) const;

    QTemporaryDir m_dir;
    EngineFixtureModels m_models;
    llama_model_ptr m_vocabModel;
};

void TestLlamaRuntime::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_models.writeAll(m_dir.path(), kModelHeaderXorKey, &error), qPrintable(error));
    // A runtime load first, so that the library's backends and log are set up as in the program.
    LlamaRuntime runtime;
    QVERIFY(runtime.load(m_models.chain(), 0));
    llama_model_params params = llama_model_default_params();
    params.vocab_only = true;
    m_vocabModel.reset(llama_model_load_from_file(QFile::encodeName(m_models.chain()).constData(), params));
    QVERIFY(m_vocabModel);
}

int TestLlamaRuntime::tokenCount(const QByteArray &text) const
{
    const llama_vocab *vocab = llama_model_get_vocab(m_vocabModel.get());
    return -llama_tokenize(vocab, text.constData(), int32_t(text.size()), nullptr, 0, true, true);
}

void TestLlamaRuntime::chainAnswerComesBackWhole()
{
    LlamaRuntime runtime;
    QVERIFY(runtime.load(m_models.chain(), 0));
    for (int run = 0; run < 3; ++run) {
        QString error;
        QCOMPARE(runtime.generate(QStringLiteral("  Translate: hello  "), &error), chainModelAnswer());
        QCOMPARE(error, QString());
    }
    // One generated token per byte: the multi-byte characters really arrived in pieces.
    QCOMPARE(int(runtime.lastTimings().tokenSampledNs.size()), int(chainModelAnswer().toUtf8().size()));
}

void TestLlamaRuntime::contextLimit_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("fallbackFormat");  // prompt plus line feed instead of ChatML
    QTest::addColumn<int>("formattedTokens");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("error");

    QTest::newRow("4096 tokens never decode") << m_models.endless() << false << 4096 << QString() << kContextError;
    QTest::newRow("4095 tokens yield one token") << m_models.endless() << false << 4095 << "a" << QString();
    QTest::newRow("4094 tokens yield two tokens") << m_models.endless() << false << 4094 << "aa" << QString();
    // Without a template of its own the model still goes through the template step, whose default
    // in this llama.cpp release is ChatML.
    QTest::newRow("no template: library default, 4096") << m_models.endlessNoTemplate() << false << 4096 << QString()
                                                          << kContextError;
    QTest::newRow("no template: library default, 4095") << m_models.endlessNoTemplate() << false << 4095 << "a"
                                                          << QString();
    // A template the library cannot apply selects the prompt plus one line feed.
    QTest::newRow("unknown template: prompt and line feed, 4096")
        << m_models.endlessUnknownTemplate() << true << 4096 << QString() << kContextError;
    QTest::newRow("unknown template: prompt and line feed, 4095")
        << m_models.endlessUnknownTemplate() << true << 4095 << "a" << QString();
}

void TestLlamaRuntime::contextLimit()
{
    QFETCH(QString, model);
    QFETCH(bool, fallbackFormat);
    QFETCH(int, formattedTokens);
    QFETCH(QString, answer);
    QFETCH(QString, error);

    auto format = [fallbackFormat](const QByteArray &prompt) {
        return fallbackFormat ? prompt + '\n' : chatMlFormatted(prompt);
    };
    const int overhead = tokenCount(format(QByteArray()));
    const QByteArray prompt(formattedTokens - overhead, 'x');
    QCOMPARE(tokenCount(format(prompt)), formattedTokens);

    LlamaRuntime runtime;
    QVERIFY(runtime.load(model, 0));
    QString message;
    QCOMPARE(runtime.generate(QString::fromLatin1(prompt), &message), answer);
    QCOMPARE(message, error);
}

void TestLlamaRuntime::answerIsCutAfter1024Tokens()
{
    LlamaRuntime runtime;
    QVERIFY(runtime.load(m_models.endless(), 0));
    QString error;
    QCOMPARE(runtime.generate(QStringLiteral("go on"), &error), QString(1024, QLatin1Char('a')));
    QCOMPARE(error, QString());
}

void TestLlamaRuntime::endOfGenerationFirstIsNoOutput()
{
    LlamaRuntime runtime;
    QVERIFY(runtime.load(m_models.instantEnd(), 0));
    QString error;
    QCOMPARE(runtime.generate(QStringLiteral("Hello"), &error), QString());
    QCOMPARE(error, QStringLiteral("Model produced no output"));
}

void TestLlamaRuntime::withoutModelNothingRuns()
{
    LlamaRuntime runtime;
    runtime.unload();  // never loaded: nothing to free
    QString error;
    QCOMPARE(runtime.generate(QStringLiteral("Hello"), &error), QString());
    QCOMPARE(error, QStringLiteral("Model not loaded"));

    QVERIFY(runtime.load(m_models.chain(), 0));
    runtime.unload();
    error.clear();
    QCOMPARE(runtime.generate(QStringLiteral("Hello"), &error), QString());
    QCOMPARE(error, QStringLiteral("Model not loaded"));

    // A failed load leaves the earlier model freed, not half loaded.
    QVERIFY(runtime.load(m_models.chain(), 0));
    QVERIFY(!runtime.load(m_models.truncated(), 0));
    error.clear();
    QCOMPARE(runtime.generate(QStringLiteral("Hello"), &error), QString());
    QCOMPARE(error, QStringLiteral("Model not loaded"));
}

void TestLlamaRuntime::brokenFilesFailToLoad_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("logNeedle");
    QTest::newRow("truncated") << m_models.truncated() << "not within the file bounds";
    QTest::newRow("wrong magic") << m_models.wrongMagic() << "invalid magic";
    QTest::newRow("zero bytes") << m_models.zeroBytes() << "failed to read magic";
    QTest::newRow("scrambled header") << m_models.scrambled() << "invalid magic";
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("missing.gguf")) << "failed to open";
}

void TestLlamaRuntime::brokenFilesFailToLoad()
{
    QFETCH(QString, path);
    QFETCH(QString, logNeedle);
    LlamaRuntime runtime;
    QVERIFY(!runtime.load(path, 0));
    const QString log = llamaErrorLog();
    QVERIFY2(log.contains(logNeedle), qPrintable(log));

    // The next load starts a fresh log, and the library's progress dots of a good load are no error.
    QVERIFY(runtime.load(m_models.chain(), 0));
    QCOMPARE(llamaErrorLog(), QString());
}

void TestLlamaRuntime::errorLogKeepsItsTail()
{
    // The library names the file in two error lines; a long name makes them pass the 4000 limit.
    const QString longName = m_dir.filePath(QStringLiteral("d%1/").arg(QString(200, QLatin1Char('n'))).repeated(17)
                                            + QStringLiteral("model.gguf"));
    QVERIFY(longName.size() > 3400);
    LlamaRuntime runtime;
    QVERIFY(!runtime.load(longName, 0));
    const QString log = llamaErrorLog();
    QVERIFY2(log.size() <= 4000 && log.size() > 3000, qPrintable(QString::number(log.size())));
    QVERIFY2(!log.startsWith(QStringLiteral("gguf_init_from_file")), "the oldest lines go first");
    QVERIFY(log.endsWith(QStringLiteral("failed to load model\n")));
}

void TestLlamaRuntime::concurrentGenerateCallsNeverInterleave()
{
    // The calls share one context: interleaved decoding would mix their positions and answers.
    LlamaRuntime runtime;
    QVERIFY(runtime.load(m_models.chain(), 0));
    constexpr int kThreads = 4;
    constexpr int kRuns = 5;
    std::vector<QStringList> answers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&runtime, &answers, t] {
            for (int run = 0; run < kRuns; ++run) {
                QString error;
                answers[size_t(t)].append(runtime.generate(QStringLiteral("request %1").arg(t), &error) + error);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (const QStringList &perThread : answers)
        QCOMPARE(perThread, QStringList(QVector<QString>(kRuns, chainModelAnswer()).toList()));
}

TESSARO_TEST_GUILESS_MAIN(TestLlamaRuntime)
#include "tst_llama_runtime.moc"
