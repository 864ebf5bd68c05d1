// LlamaRuntime against the real llama.cpp, on GGUF fixtures whose answers are known in advance.
#include "cpu_topology.h"
#include "engine_fixture_models.h"
#include "llama_runtime.h"
#include "model_locator.h"
#include "test_environment.h"

#include <llama-cpp.h>

#include <QtTest>

#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace tessaro;
using namespace tessaro::test;

namespace {

const QString kContextError = QStringLiteral("Context length insufficient; please shorten the source text");

int commonTokens(const std::vector<llama_token> &a, const std::vector<llama_token> &b)
{
    int common = 0;
    while (common < int(std::min(a.size(), b.size())) && a[size_t(common)] == b[size_t(common)])
        ++common;
    return common;
}

} // namespace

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
    void completeUtf8Length_data();
    void completeUtf8Length();
    void answerGrowsInWholeCharacters();
    void sharedPrefixIsKeptAndAnswersAsFresh();
    void instructionsOfOtherKindsAreKept();
    void preparedInstructionIsTakenByTheFirstPrompt();
    void contextCheckCountsTheKeptPrefix_data();
    void contextCheckCountsTheKeptPrefix();
    void stopEndsBetweenTokens();
    void threadsAreThePhysicalCoresAllowed();
    void parallelAnswersAreTheOneAtATimeAnswers_data();
    void parallelAnswersAreTheOneAtATimeAnswers();
    void parallelAnswersReachTheAnswerLimit();
    void parallelRequestsKeepTheContextLimit();
    void parallelStopEndsWithinAStep();
    void sequenceWithoutRoomStartsAgain();
    void parallelSequencesShareTheKeptInstruction();
    void promptTokensAreCountedAsFormatted();

private:
    // Token count of `text` under the fixtures' vocabulary, by the library's own tokenizer.
    int tokenCount(const QByteArray &text) const;
    // The tokens of `prompt` formatted as the runtime formats it for the chain and endless models.
    std::vector<llama_token> promptTokens(const QByteArray &prompt) const;
    // What a runtime that has decoded nothing before answers to `prompt` on the chain model.
    QString freshAnswer(const QString &prompt) const;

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

std::vector<llama_token> TestLlamaRuntime::promptTokens(const QByteArray &prompt) const
{
    const llama_vocab *vocab = llama_model_get_vocab(m_vocabModel.get());
    const QByteArray text = chatMlFormatted(prompt);
    std::vector<llama_token> out(size_t(text.size()) + 8);
    out.resize(size_t(
        llama_tokenize(vocab, text.constData(), int32_t(text.size()), out.data(), int32_t(out.size()), true, true)));
    return out;
}

QString TestLlamaRuntime::freshAnswer(const QString &prompt) const
{
    LlamaRuntime fresh;
    if (!fresh.load(m_models.chain(), 0))
        return QStringLiteral("(no model)");
    QString error;
    return fresh.generate(prompt, &error);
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
    QTest::addColumn<bool>("fallbackFormat"); // prompt plus line feed instead of ChatML
    QTest::addColumn<int>("formattedTokens");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("error");

    QTest::newRow("4096 tokens never decode") << m_models.endless() << false << 4096 << QString() << kContextError;
    QTest::newRow("4095 tokens yield one token") << m_models.endless() << false << 4095 << "a" << QString();
    QTest::newRow("4094 tokens yield two tokens") << m_models.endless() << false << 4094 << "aa" << QString();
    // Without a template of its own the model still goes through the template step, whose default
    // in this llama.cpp release is ChatML.
    QTest::newRow("no template: library default, 4096")
        << m_models.endlessNoTemplate() << false << 4096 << QString() << kContextError;
    QTest::newRow("no template: library default, 4095")
        << m_models.endlessNoTemplate() << false << 4095 << "a" << QString();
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
    runtime.unload(); // never loaded: nothing to free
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
    const QString longName = m_dir.filePath(QStringLiteral("d%1/").arg(QString(200, QLatin1Char('n'))).repeated(17) +
                                            QStringLiteral("model.gguf"));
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
    constexpr int kThreads = 3;
    constexpr int kRuns = 3;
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

void TestLlamaRuntime::completeUtf8Length_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("length");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("ASCII") << QByteArray("Hi!") << 3;
    QTest::newRow("two-byte whole") << QByteArray("H\xc3\xa9") << 3;
    QTest::newRow("two-byte lead only") << QByteArray("H\xc3") << 1;
    QTest::newRow("three-byte, one of three") << QByteArray("a\xe4") << 1;
    QTest::newRow("three-byte, two of three") << QByteArray("a\xe4\xb8") << 1;
    QTest::newRow("three-byte whole") << QByteArray("a\xe4\xb8\x96") << 4;
    QTest::newRow("four-byte, three of four") << QByteArray("\xf0\x9f\x98") << 0;
    QTest::newRow("four-byte whole") << QByteArray("\xf0\x9f\x98\x80") << 4;
    // Stray continuation bytes never complete: nothing is gained by holding them back.
    QTest::newRow("stray continuation") << QByteArray("a\x80\x80") << 3;
}

void TestLlamaRuntime::completeUtf8Length()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, length);
    QCOMPARE(tessaro::completeUtf8Length(bytes), length);
}

void TestLlamaRuntime::answerGrowsInWholeCharacters()
{
    // The chain model renders "é", "世" and "界" in two or three byte tokens each.
    LlamaRuntime runtime;
    QVERIFY(runtime.load(m_models.chain(), 0));
    QStringList pieces;
    GenerationControl control;
    control.onText = [&pieces](const QString &text) { pieces.append(text); };
    QString error;
    const QString answer = runtime.generate(QStringLiteral("Translate: hello"), &error, control);
    QCOMPARE(answer, chainModelAnswer());
    // One piece per completed visible character: neither the bytes inside a character nor a
    // space produce one.
    QCOMPARE(pieces.size(), answer.size() - answer.count(QLatin1Char(' ')));
    QString previous;
    for (const QString &piece : qAsConst(pieces)) {
        QVERIFY2(!piece.contains(QChar::ReplacementCharacter), qPrintable(piece));
        QVERIFY2(answer.startsWith(piece) && piece.size() > previous.size(), qPrintable(piece));
        previous = piece;
    }
    QCOMPARE(pieces.last(), answer);
}

void TestLlamaRuntime::sharedPrefixIsKeptAndAnswersAsFresh()
{
    const QByteArray first = "Translate into Chinese: the first source text";
    const QByteArray second = "Translate into Chinese: another text";
    // What the library's own tokenizer says the two prompts share.
    const std::vector<llama_token> a = promptTokens(first);
    const std::vector<llama_token> b = promptTokens(second);
    const int common = commonTokens(a, b);
    QVERIFY(common > 20);

    LlamaRuntime fresh;
    QVERIFY(fresh.load(m_models.chain(), 0));
    QString error;
    const QString freshAnswer = fresh.generate(QString::fromLatin1(second), &error);
    QCOMPARE(fresh.lastReusedTokens(), 0);

    LlamaRuntime reusing;
    QVERIFY(reusing.load(m_models.chain(), 0));
    QCOMPARE(reusing.generate(QString::fromLatin1(first), &error), chainModelAnswer());
    QCOMPARE(reusing.generate(QString::fromLatin1(second), &error), freshAnswer);
    QCOMPARE(reusing.lastReusedTokens(), common);
    QCOMPARE(reusing.lastTimings().promptTokens, int(b.size()));
    // The same prompt again keeps all of it but its last token, whose logits start the answer.
    QCOMPARE(reusing.generate(QString::fromLatin1(second), &error), freshAnswer);
    QCOMPARE(reusing.lastReusedTokens(), int(b.size()) - 1);

    // The library's defaults clear the context every time.
    LlamaRuntime clearing;
    QVERIFY(clearing.load(m_models.chain(), 0, RuntimeSettings::libraryDefaults()));
    QCOMPARE(clearing.generate(QString::fromLatin1(first), &error), chainModelAnswer());
    QCOMPARE(clearing.generate(QString::fromLatin1(second), &error), freshAnswer);
    QCOMPARE(clearing.lastReusedTokens(), 0);
}

void TestLlamaRuntime::instructionsOfOtherKindsAreKept()
{
    const QByteArray chinese = "Translate the following text into Chinese, output only the result:\n";
    const QByteArray english = "Translate the following text into English, output only the result:\n";
    auto request = [](const QByteArray &instruction, const char *text) {
        return QString::fromLatin1(instruction + text);
    };
    const QString later = request(chinese, "another text");
    // What the two Chinese prompts share is their instruction, with the template's opening.
    const int instruction = commonTokens(promptTokens(chinese + "the first source text"), promptTokens(later.toLatin1()));
    const int opening = commonTokens(promptTokens(english + "x"), promptTokens(later.toLatin1()));
    QVERIFY2(instruction > opening + 10, qPrintable(QStringLiteral("%1 / %2").arg(instruction).arg(opening)));

    const QString freshAnswer = this->freshAnswer(later);
    QString error;
    LlamaRuntime runtime;
    QVERIFY(runtime.load(m_models.chain(), 0));
    GenerationControl chineseKind;
    chineseKind.instructionLength = int(chinese.size());
    GenerationControl englishKind;
    englishKind.instructionLength = int(english.size());
    QCOMPARE(runtime.generate(request(chinese, "the first source text"), &error, chineseKind), chainModelAnswer());
    QCOMPARE(runtime.generate(request(english, "something else"), &error, englishKind), chainModelAnswer());
    // Back to the first kind: its instruction comes from where it was kept, not from the prompt
    // before, and the answer is the one of a fresh context.
    QCOMPARE(runtime.generate(later, &error, chineseKind), freshAnswer);
    QCOMPARE(runtime.lastReusedTokens(), instruction);

    // Without an instruction length nothing is kept beside the last prompt.
    LlamaRuntime unmarked;
    QVERIFY(unmarked.load(m_models.chain(), 0));
    unmarked.generate(request(chinese, "the first source text"), &error);
    unmarked.generate(request(english, "something else"), &error);
    QCOMPARE(unmarked.generate(later, &error), freshAnswer);
    QCOMPARE(unmarked.lastReusedTokens(), opening);

    // Four instructions are kept; a fifth takes the place of the one used longest ago.
    const QByteArray languages[] = {"German", "French", "Italian", "Spanish", "Dutch"};
    auto kind = [](const QByteArray &language) { return "Translate into " + language + ", only the result:\n"; };
    LlamaRuntime rotating;
    QVERIFY(rotating.load(m_models.chain(), 0));
    GenerationControl control;
    for (const QByteArray &language : languages) {
        control.instructionLength = int(kind(language).size());
        rotating.generate(QString::fromLatin1(kind(language) + "one"), &error, control);
    }
    const int kept = commonTokens(promptTokens(kind("Italian") + "one"), promptTokens(kind("Italian") + "two"));
    control.instructionLength = int(kind("German").size());
    rotating.generate(QString::fromLatin1(kind("German") + "two"), &error, control);
    QVERIFY(rotating.lastReusedTokens() < kept);
    control.instructionLength = int(kind("Italian").size());
    QCOMPARE(rotating.generate(QString::fromLatin1(kind("Italian") + "two"), &error, control), chainModelAnswer());
    QCOMPARE(rotating.lastReusedTokens(), kept);
}

void TestLlamaRuntime::preparedInstructionIsTakenByTheFirstPrompt()
{
    const QByteArray instruction = "Translate the following text into Chinese, output only the result:\n";
    const QString prompt = QString::fromLatin1(instruction + "the source text");
    const int instructionTokens =
        commonTokens(promptTokens(instruction + "other words"), promptTokens(prompt.toLatin1()));
    QVERIFY(instructionTokens > 20);
    const QString freshAnswer = this->freshAnswer(prompt);
    QString error;
    LlamaRuntime runtime;
    QVERIFY(runtime.load(m_models.chain(), 0));
    GenerationControl control;
    control.instructionLength = int(instruction.size());
    QVERIFY(runtime.prepare(QString::fromLatin1(instruction), control.instructionLength));
    QCOMPARE(runtime.generate(prompt, &error, control), freshAnswer);
    QCOMPARE(runtime.lastReusedTokens(), instructionTokens);

    // A request stopped halfway leaves the kept instruction for the next one.
    std::atomic<bool> stop{false};
    control.stop = &stop;
    control.onText = [&stop](const QString &) { stop = true; };
    QCOMPARE(runtime.generate(QString::fromLatin1(instruction + "stopped"), &error, control), QString());
    QCOMPARE(error, QStringLiteral("Translation stopped"));
    control = GenerationControl();
    control.instructionLength = int(instruction.size());
    QCOMPARE(runtime.generate(prompt, &error, control), freshAnswer);
    QCOMPARE(runtime.lastReusedTokens(), instructionTokens);

    // Nothing to prepare with the library's defaults, or once stopped.
    LlamaRuntime clearing;
    QVERIFY(clearing.load(m_models.chain(), 0, RuntimeSettings::libraryDefaults()));
    QVERIFY(!clearing.prepare(QString::fromLatin1(instruction), int(instruction.size())));
    LlamaRuntime stopped;
    QVERIFY(stopped.load(m_models.chain(), 0));
    stop = true;
    QVERIFY(!stopped.prepare(QString::fromLatin1(instruction), int(instruction.size()), &stop));
    QCOMPARE(stopped.generate(prompt, &error), freshAnswer);
    QVERIFY(stopped.lastReusedTokens() < instructionTokens);
}

void TestLlamaRuntime::contextCheckCountsTheKeptPrefix_data()
{
    QTest::addColumn<int>("formattedTokens");
    QTest::addColumn<bool>("instructionsKept");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("error");
    QTest::newRow("4096 tokens") << 4096 << false << QString() << kContextError;
    QTest::newRow("4095 tokens") << 4095 << false << "a" << QString();
    // Kept instructions hold entries of their own, and give them up rather than the request.
    QTest::newRow("4096 tokens, instructions kept") << 4096 << true << QString() << kContextError;
    QTest::newRow("4095 tokens, instructions kept") << 4095 << true << "a" << QString();
}

void TestLlamaRuntime::contextCheckCountsTheKeptPrefix()
{
    QFETCH(int, formattedTokens);
    QFETCH(bool, instructionsKept);
    QFETCH(QString, answer);
    QFETCH(QString, error);
    const int overhead = tokenCount(chatMlFormatted(QByteArray()));
    const QByteArray prompt(formattedTokens - overhead, 'x');

    LlamaRuntime runtime;
    QVERIFY(runtime.load(m_models.endless(), 0));
    if (instructionsKept) {
        for (const QByteArray instruction : {"Translate into German:\n", "Translate into French:\n"})
            QVERIFY(runtime.prepare(QString::fromLatin1(instruction), int(instruction.size())));
    }
    // A first request that is the same text cut short leaves nearly the whole prompt decoded; it
    // stops itself after two tokens so that the context keeps prompt and answer.
    std::atomic<bool> stop{false};
    GenerationControl control;
    control.stop = &stop;
    control.onText = [&stop](const QString &text) { stop = text.size() >= 2; };
    QString message;
    runtime.generate(QString::fromLatin1(prompt.left(prompt.size() - 50)), &message, control);
    QCOMPARE(message, QStringLiteral("Translation stopped"));

    message.clear();
    QCOMPARE(runtime.generate(QString::fromLatin1(prompt), &message), answer);
    QCOMPARE(message, error);
    if (error.isEmpty())
        QVERIFY(runtime.lastReusedTokens() > formattedTokens - 100);
}

void TestLlamaRuntime::stopEndsBetweenTokens()
{
    LlamaRuntime runtime;
    QVERIFY(runtime.load(m_models.endless(), 0));
    std::atomic<bool> stop{false};
    int pieces = 0;
    GenerationControl control;
    control.stop = &stop;
    control.onText = [&](const QString &) {
        if (++pieces == 10)
            stop = true;
    };
    QString error;
    QCOMPARE(runtime.generate(QStringLiteral("go on"), &error, control), QString());
    QCOMPARE(error, QStringLiteral("Translation stopped"));
    // Set while the tenth token was handed over: not one more token was decoded.
    QCOMPARE(int(runtime.lastTimings().tokenSampledNs.size()), 10);

    // A flag set before the call stops it before the prompt is decoded.
    error.clear();
    QCOMPARE(runtime.generate(QStringLiteral("go on"), &error, control), QString());
    QCOMPARE(error, QStringLiteral("Translation stopped"));
    QCOMPARE(runtime.lastTimings().promptDecodedNs, 0);

    // The runtime is free for the next request at once, and it runs to its end.
    QVERIFY(runtime.load(m_models.chain(), 0));
    error.clear();
    stop = false;
    pieces = 0;
    QCOMPARE(runtime.generate(QStringLiteral("next"), &error, control), chainModelAnswer());
}

void TestLlamaRuntime::threadsAreThePhysicalCoresAllowed()
{
    // An oracle of its own: lscpu's core numbers for the processors this process may use.
    QProcess lscpu;
    lscpu.start(QStringLiteral("lscpu"), {QStringLiteral("-p=CPU,CORE,SOCKET")});
    QVERIFY(lscpu.waitForFinished(30000));
    const QVector<int> allowed = allowedProcessors();
    QSet<QString> cores;
    for (const QByteArray &line : lscpu.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        if (line.startsWith('#') || fields.size() < 3 || !allowed.contains(fields[0].toInt()))
            continue;
        cores.insert(QString::fromLatin1(fields[2] + ':' + fields[1]));
    }
    QVERIFY(!cores.isEmpty());
    QCOMPARE(physicalCoreCount(), int(cores.size()));

    LlamaRuntime runtime;
    QVERIFY(runtime.load(m_models.chain(), 0));
    QCOMPARE(runtime.threadCount(), int(cores.size()));
    QCOMPARE(runtime.batchThreadCount(), int(cores.size()));

    // Narrowed to one processor, one thread.
    cpu_set_t saved;
    QCOMPARE(sched_getaffinity(0, sizeof saved, &saved), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(allowed.first(), &one);
    QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
    QVERIFY(runtime.load(m_models.chain(), 0));
    const int narrowed = runtime.threadCount();
    sched_setaffinity(0, sizeof saved, &saved);
    QCOMPARE(narrowed, 1);

    // SMT siblings are one core; a processor the kernel says nothing about is one of its own.
    QTemporaryDir sysfs;
    const QStringList siblings{QStringLiteral("0,2"), QStringLiteral("1,3"), QStringLiteral("0,2"),
                               QStringLiteral("1,3"), QStringLiteral("4-5"), QStringLiteral("4-5")};
    for (int cpu = 0; cpu < siblings.size(); ++cpu) {
        const QString folder = sysfs.filePath(QStringLiteral("cpu%1/topology").arg(cpu));
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/thread_siblings_list"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(siblings[cpu].toLatin1() + '\n');
    }
    QCOMPARE(physicalCoreCount(sysfs.path(), {0, 1, 2, 3, 4, 5}), 3);
    QCOMPARE(physicalCoreCount(sysfs.path(), {0, 2}), 1);
    QCOMPARE(physicalCoreCount(sysfs.path(), {0, 1}), 2);
    QCOMPARE(physicalCoreCount(sysfs.path(), {2, 5, 9}), 3);
    QCOMPARE(physicalCoreCount(sysfs.path(), {}), 1);
}

namespace {

RuntimeSettings parallelSettings(int sequences, bool greedy, bool shipped = true)
{
    RuntimeSettings settings = shipped ? RuntimeSettings::shipped() : RuntimeSettings::libraryDefaults();
    settings.parallelSequences = sequences;
    settings.greedy = greedy;
    return settings;
}

// Prompts as the engine builds them (an instruction, then a text), of different lengths.
std::vector<ParallelPrompt> translationPrompts(int count)
{
    const QString instructions[] = {QStringLiteral("Translate the following text into Chinese, only the result:\n"),
                                    QStringLiteral("Translate the following text into German, only the result:\n")};
    const QString words[] = {QStringLiteral("river"), QStringLiteral("stone"), QStringLiteral("lamp"),
                             QStringLiteral("harbour"), QStringLiteral("winter")};
    std::vector<ParallelPrompt> prompts;
    for (int i = 0; i < count; ++i) {
        const QString &instruction = instructions[i % 3 == 2 ? 1 : 0];
        QString text;
        for (int w = 0; w <= (i * 7) % 23; ++w)
            text += words[(i + w * 3) % 5] + QLatin1Char(' ');
        prompts.push_back({instruction + text + QString::number(i), int(instruction.size()), 0});
    }
    return prompts;
}

} // namespace

void TestLlamaRuntime::parallelAnswersAreTheOneAtATimeAnswers_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("greedy");
    QTest::addColumn<int>("sequences");
    QTest::addColumn<int>("prompts");
    QTest::addColumn<int>("answerLimit"); // 0: the model's own end
    QTest::addColumn<bool>("shipped");    // false: the library's defaults, without prefix reuse
    // Answers that depend on their prompt: one that comes back to another prompt shows. Kept
    // short: the library's kernels for several tokens at a time round differently from those for
    // one, and after a few hundred tokens the fixture's random logits come close enough for that to
    // change a token.
    QTest::newRow("prompt-dependent, 3 sequences, 8 prompts") << m_models.promptDependent() << true << 3 << 8 << 60 << true;
    QTest::newRow("prompt-dependent, 4 sequences, 5 prompts") << m_models.promptDependent() << true << 4 << 5 << 80 << true;
    QTest::newRow("prompt-dependent, 1 sequence, 3 prompts") << m_models.promptDependent() << true << 1 << 3 << 40 << true;
    QTest::newRow("prompt-dependent, library defaults, 3 sequences, 5 prompts")
        << m_models.promptDependent() << true << 3 << 5 << 50 << false;
    // The program's sampling chain, one per sequence, and characters split across tokens.
    QTest::newRow("chain, sampled, 3 sequences, 7 prompts") << m_models.chain() << false << 3 << 7 << 0 << true;
}

void TestLlamaRuntime::parallelAnswersAreTheOneAtATimeAnswers()
{
    QFETCH(QString, model);
    QFETCH(bool, greedy);
    QFETCH(int, sequences);
    QFETCH(int, prompts);
    QFETCH(int, answerLimit);
    QFETCH(bool, shipped);
    std::vector<ParallelPrompt> requests = translationPrompts(prompts);
    for (size_t i = 0; i < requests.size(); ++i) // answers of different lengths too
        requests[i].answerLimit = answerLimit > 0 ? answerLimit + int(i % 3) * 7 : 0;

    LlamaRuntime single;
    QVERIFY(single.load(model, 0, parallelSettings(1, greedy, shipped)));
    QStringList expected;
    for (const ParallelPrompt &request : requests) {
        GenerationControl control;
        control.instructionLength = request.instructionLength;
        control.answerLimit = request.answerLimit;
        QString error;
        expected.append(single.generate(request.prompt, &error, control));
        QCOMPARE(error, QString());
        QCOMPARE(int(single.lastTimings().tokenSampledNs.size()),
                 answerLimit > 0 ? request.answerLimit : int(chainModelAnswer().toUtf8().size()));
    }
    if (greedy) // the fixture tells prompts apart
        QCOMPARE(QSet<QString>(expected.begin(), expected.end()).size(), prompts);

    LlamaRuntime parallel;
    QVERIFY(parallel.load(model, 0, parallelSettings(sequences, greedy, shipped)));
    QCOMPARE(parallel.parallelSequences(), sequences);
    int stepTokens = 0;
    ParallelControl control;
    control.onStep = [&stepTokens](int tokens) { stepTokens += tokens; };
    for (int run = 0; run < 2; ++run) { // the second run starts from what the first left
        stepTokens = 0;
        const std::vector<ParallelAnswer> answers = parallel.generateParallel(requests, control);
        QCOMPARE(int(answers.size()), prompts);
        int generated = 0;
        for (int i = 0; i < prompts; ++i) {
            QCOMPARE(answers[size_t(i)].text, expected[i]);
            QCOMPARE(answers[size_t(i)].error, QString());
            QCOMPARE(answers[size_t(i)].cutOff, answerLimit > 0);
            QCOMPARE(answers[size_t(i)].generatedTokens,
                     answerLimit > 0 ? requests[size_t(i)].answerLimit : int(chainModelAnswer().toUtf8().size()));
            generated += answers[size_t(i)].generatedTokens;
        }
        QCOMPARE(stepTokens, generated);
    }
    // The single path is as it was after parallel runs.
    QString error;
    GenerationControl one;
    one.instructionLength = requests.front().instructionLength;
    one.answerLimit = requests.front().answerLimit;
    QCOMPARE(parallel.generate(requests.front().prompt, &error, one), expected.front());
}

void TestLlamaRuntime::parallelAnswersReachTheAnswerLimit()
{
    LlamaRuntime runtime;
    QVERIFY(runtime.load(m_models.endless(), 0, parallelSettings(2, false)));
    const std::vector<ParallelPrompt> requests = translationPrompts(3);
    int steps = 0;
    int stepTokens = 0;
    ParallelControl control;
    control.onStep = [&](int tokens) {
        ++steps;
        stepTokens += tokens;
    };
    const std::vector<ParallelAnswer> answers = runtime.generateParallel(requests, control);
    for (const ParallelAnswer &answer : answers) {
        QCOMPARE(answer.text, QString(LlamaRuntime::kMaxGeneratedTokens, QLatin1Char('a')));
        QCOMPARE(answer.error, QString());
        QVERIFY(answer.cutOff);
        QCOMPARE(answer.generatedTokens, LlamaRuntime::kMaxGeneratedTokens);
    }
    QCOMPARE(stepTokens, 3 * LlamaRuntime::kMaxGeneratedTokens);
    // Two at a time, the third in the place the first two leave: 2048 steps, not 3072.
    QCOMPARE(steps, 2 * LlamaRuntime::kMaxGeneratedTokens);
}

void TestLlamaRuntime::parallelRequestsKeepTheContextLimit()
{
    // Prompts of 4096, 4095 and 4094 formatted tokens beside short ones: each keeps the limits of
    // a single request. The long ones do not fit the memory together, so some give their memory
    // up and start again.
    const int overhead = tokenCount(chatMlFormatted(QByteArray()));
    auto ofTokens = [overhead](int tokens) {
        return ParallelPrompt{QString(tokens - overhead, QLatin1Char('x')), 0, 0};
    };
    const std::vector<ParallelPrompt> requests{ofTokens(4096), ofTokens(200), ofTokens(4095), ofTokens(4094),
                                               ofTokens(3000), ofTokens(100)};
    LlamaRuntime runtime;
    QVERIFY(runtime.load(m_models.endless(), 0, parallelSettings(3, false)));
    QVERIFY(RuntimeSettings::contextCells(3) < 4095 + 4094);
    const std::vector<ParallelAnswer> answers = runtime.generateParallel(requests);
    const QString limit(LlamaRuntime::kMaxGeneratedTokens, QLatin1Char('a'));
    const QStringList texts{QString(), limit, QStringLiteral("a"), QStringLiteral("aa"), limit, limit};
    for (size_t i = 0; i < requests.size(); ++i) {
        QCOMPARE(answers[i].text, texts[int(i)]);
        QVERIFY(answers[i].cutOff);
        QCOMPARE(answers[i].generatedTokens, int(texts[int(i)].size()));
        QCOMPARE(answers[i].error, i == 0 ? kContextError : QString());
    }
}

void TestLlamaRuntime::sequenceWithoutRoomStartsAgain()
{
    // Two sequences of 4000 and 500 prompt tokens and 94 answer tokens each do not fit the memory
    // of two: midway the one started last gives its memory up, and answers in full once the other
    // is done.
    const int overhead = tokenCount(chatMlFormatted(QByteArray()));
    auto ofTokens = [overhead](int tokens, char filler) {
        return ParallelPrompt{QString(tokens - overhead, QLatin1Char(filler)), 0, 0};
    };
    const int answerTokens = int(mediumModelAnswer().size());
    QVERIFY(4000 + 500 + 2 * answerTokens > RuntimeSettings::contextCells(2));
    LlamaRuntime runtime;
    QVERIFY(runtime.load(m_models.medium(), 0, parallelSettings(2, false)));
    int stepTokens = 0;
    ParallelControl control;
    control.onStep = [&stepTokens](int tokens) { stepTokens += tokens; };
    const std::vector<ParallelAnswer> answers =
        runtime.generateParallel({ofTokens(4000, 'x'), ofTokens(500, 'y')}, control);
    for (const ParallelAnswer &answer : answers) {
        QCOMPARE(answer.text, mediumModelAnswer());
        QCOMPARE(answer.generatedTokens, answerTokens);
        QVERIFY(!answer.cutOff);
    }
    // The tokens generated before the memory ran out were generated again.
    QVERIFY2(stepTokens > 2 * answerTokens + 10, qPrintable(QString::number(stepTokens)));
}

void TestLlamaRuntime::parallelStopEndsWithinAStep()
{
    LlamaRuntime runtime;
    QVERIFY(runtime.load(m_models.endless(), 0, parallelSettings(2, false)));
    const std::vector<ParallelPrompt> requests = translationPrompts(4);
    std::atomic<bool> stop{false};
    int steps = 0;
    ParallelControl control;
    control.stop = &stop;
    control.onStep = [&](int) {
        if (++steps == 10)
            stop = true;
    };
    std::vector<ParallelAnswer> answers = runtime.generateParallel(requests, control);
    QCOMPARE(steps, 10); // not one step after the flag
    for (const ParallelAnswer &answer : answers) {
        QCOMPARE(answer.error, QStringLiteral("Translation stopped"));
        QCOMPARE(answer.text, QString());
    }

    // Set from another thread while the decoding runs: it ends within a step, which is far less
    // than the rest of the run.
    stop = false;
    steps = 0;
    control.onStep = [&steps](int) { ++steps; };
    std::thread stopper([&] {
        while (steps < 5)
            std::this_thread::yield();
        stop = true;
    });
    answers = runtime.generateParallel(requests, control);
    stopper.join();
    QVERIFY2(steps <= 7, qPrintable(QString::number(steps)));
    QCOMPARE(answers.back().error, QStringLiteral("Translation stopped"));

    // The runtime answers the next run in full.
    stop = false;
    QVERIFY(runtime.load(m_models.chain(), 0, parallelSettings(2, false)));
    answers = runtime.generateParallel(translationPrompts(3), control);
    for (const ParallelAnswer &answer : answers)
        QCOMPARE(answer.text, chainModelAnswer());
}

void TestLlamaRuntime::parallelSequencesShareTheKeptInstruction()
{
    // With the instruction decoded once and shared, the first prompt decodes its instruction and
    // the others only their texts: a single request afterwards finds the instruction kept.
    const std::vector<ParallelPrompt> requests = translationPrompts(2);
    const int instruction =
        commonTokens(promptTokens(requests[0].prompt.toLatin1()), promptTokens(requests[1].prompt.toLatin1()));
    QVERIFY(instruction > 20);
    LlamaRuntime runtime;
    QVERIFY(runtime.load(m_models.chain(), 0, parallelSettings(2, false)));
    runtime.generateParallel(requests);
    QString error;
    GenerationControl control;
    control.instructionLength = requests[0].instructionLength;
    QCOMPARE(runtime.generate(requests[0].prompt + QStringLiteral(" more"), &error, control), chainModelAnswer());
    QCOMPARE(runtime.lastReusedTokens(), instruction);
}

void TestLlamaRuntime::promptTokensAreCountedAsFormatted()
{
    LlamaRuntime runtime;
    QCOMPARE(runtime.countPromptTokens(QStringLiteral("Hello")), -1);
    QVERIFY(runtime.load(m_models.chain(), 0));
    for (const QByteArray prompt : {QByteArray("Hello"), QByteArray("Translate: \xe4\xb8\x96\xe7\x95\x8c, world"),
                                    QByteArray(3000, 'x')})
        QCOMPARE(runtime.countPromptTokens(QString::fromUtf8(prompt)), tokenCount(chatMlFormatted(prompt)));
}

TESSARO_TEST_GUILESS_MAIN(TestLlamaRuntime)
#include "tst_llama_runtime.moc"
