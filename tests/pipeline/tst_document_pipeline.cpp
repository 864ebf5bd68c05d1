// The pipeline's own decisions, on real files: what becomes a request, how pieces are cut and
// joined, what a failed or stopped block does to its document, and what a second run reuses.
// The translator is a real implementation of the block-translator contract that answers each text
// in guillemets, so that every block's place in the output can be seen; the engine's own
// implementation is tested against llama.cpp elsewhere.
#include "block_store.h"
#include "document_pipeline.h"
#include "document_probe.h"
#include "documents_pdf_builder.h"
#include "hang_watchdog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessaro;

namespace {

// Answers «text»; a text holding "LIMIT" runs into the answer limit, one holding "FAIL" fails.
class GuillemetTranslator : public BlockTranslator {
public:
    // Measures a request as the instruction's 30 tokens plus one for each UTF-16 unit of glossary
    // and text: "Hello." without a glossary costs 36. White space alone gives -1, whatever the
    // glossary holds.
    int promptTokens(const TranslateRequest &request) override
    {
        // As the engine: a request without text is none it can measure.
        if (request.text.trimmed().isEmpty())
            return -1;
        return kInstructionTokens + int(request.glossary.size() + request.text.size());
    }
    // Small limits, so that a paragraph of a few hundred characters already has to be split.
    int contextTokens() const override { return 400; }
    int answerLimit() const override { return 100; }
    int parallelism() const override { return m_parallel; }
    void setParallelism(int count) override { m_parallel = count; }
    QString modelIdentity() const override { return m_model; }

    // Answers the requests one after another, in order, and returns one answer for each even when
    // stopped, so an answer's index is its request's index. Callbacks run inside the loop, which
    // lets a test stop the run between two requests.
    QList<BlockAnswer> translate(const QList<TranslateRequest> &requests, const std::atomic<bool> *stop,
                                 const TokenCallback &onTokens, const AnswerCallback &onAnswer) override
    {
        QList<BlockAnswer> answers;
        for (int i = 0; i < requests.size(); ++i) {
            BlockAnswer answer;
            // Read anew for each request, so a stop set during a callback takes effect at the next
            // one. Stopped requests are not added to seen, which therefore holds just the texts
            // that were really worked on.
            if (stop && *stop) {
                answer.error = QStringLiteral("Translation stopped");
            } else {
                seen.append(requests.at(i));
                const QString text = requests.at(i).text;
                answer.ok = !text.contains(QLatin1String("FAIL"));
                // A text holding "LIMIT" keeps ok true and gets its text as usual; reachedLimit is
                // the only sign that the answer was cut off, so the pipeline has to look at both.
                answer.reachedLimit = text.contains(QLatin1String("LIMIT"));
                answer.text = answer.ok ? QStringLiteral("«%1»").arg(text) : QString();
                answer.error = answer.ok ? QString() : QStringLiteral("Inference decoding failed");
                // Counts the guillemets as well: "Hello." gives 8, a failed text 0.
                answer.generatedTokens = int(answer.text.size());
                if (onTokens)
                    onTokens(answer.generatedTokens);
            }
            answers.append(answer);
            if (onAnswer)
                onAnswer(i, answer);
        }
        return answers;
    }

    static constexpr int kInstructionTokens = 30;
    // Grows over several runs until a test or init() clears it, so a test that runs the pipeline
    // twice clears it in between to see the second run alone.
    QList<TranslateRequest> seen;
    QString m_model = QStringLiteral("guillemets");
    int m_parallel = 4;
};

// Returns the path, so that a test can make a file and name it in one step, or an empty string if
// the file cannot be opened or is written only in part.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// A missing file reads as empty, so comparing with expected text also proves that the output
// exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList texts(const QList<TranslateRequest> &requests)
{
    QStringList result;
    for (const TranslateRequest &request : requests)
        result.append(request.text);
    return result;
}

} // namespace

class TestDocumentPipeline : public QObject {
    Q_OBJECT
private slots:
    void init();
    void everyParagraphIsOneRequestInItsPlace();
    void blocksWithNothingToTranslatePassThrough();
    void aLongBlockIsSplitAndJoined();
    void aFailedBlockFailsTheDocumentAndTheOthersAreKept_data();
    void aFailedBlockFailsTheDocumentAndTheOthersAreKept();
    void aStoppedRunWritesNothingAndTheNextTranslatesOnlyWhatIsMissing();
    void eachRequestCarriesTheGlossaryOfItsOwnBlock();
    void outputsGoToTheOutputFolder();
    void anOutputThatCannotBeWrittenKeepsTheEarlierOne();
    void readFailuresAreTheirOwn_data();
    void readFailuresAreTheirOwn();
    void aDocumentThatHangsItsReaderFailsAndTheRunGoesOn();
    void aStopEndsTheReadOfAHangingDocument();

private:
    PipelineOptions options() const;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir and so destroyed before it: the database is closed by the time its
    // folder is removed at the end.
    std::unique_ptr<BlockStore> m_store;
    // One translator serves every test in the class; what a test changes in it, apart from seen,
    // stays changed for the next.
    GuillemetTranslator m_translator;
};

// Gives each test and data row a new folder and an empty store. Translations left from an earlier
// test would be reused and the requests expected in seen would not appear.
void TestDocumentPipeline::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<BlockStore>();
    QVERIFY(m_store->open(m_dir->filePath(QStringLiteral("store/blocks.db"))));
    m_translator.seen.clear();
}

PipelineOptions TestDocumentPipeline::options() const
{
    PipelineOptions o;
    o.sourceLanguage = 2;
    o.targetLanguage = 4;
    o.style = 1;
    // The options hold a plain pointer while m_store keeps ownership, so the store must outlive
    // the pipelines made from them. With no output folder set, the output goes beside the source.
    o.store = m_store.get();
    return o;
}

void TestDocumentPipeline::everyParagraphIsOneRequestInItsPlace()
{
    // One blank line, then two, then a single line end: the output has to repeat these gaps
    // exactly, so they cannot be rebuilt from a fixed separator.
    const QString path = writeFile(m_dir->filePath(QStringLiteral("a.txt")), "First.\n\nSecond one.\n\n\nThird.\n");
    DocumentPipeline pipeline(m_translator, options());
    const DocumentOutcome outcome = pipeline.translateFile(path);
    QVERIFY2(outcome.ok(), qPrintable(outcome.detail));
    QCOMPARE(texts(m_translator.seen),
             (QStringList{QStringLiteral("First."), QStringLiteral("Second one."), QStringLiteral("Third.")}));
    for (const TranslateRequest &request : qAsConst(m_translator.seen)) {
        QCOMPARE(request.sourceLanguage, 2);
        QCOMPARE(request.targetLanguage, 4);
        QCOMPARE(request.style, 1);
    }
    QCOMPARE(readFile(path + QStringLiteral(".translated.txt")),
             QStringLiteral("«First.»\n\n«Second one.»\n\n\n«Third.»\n").toUtf8());
    QCOMPARE(outcome.outputs, QStringList{path + QStringLiteral(".translated.txt")});
    QCOMPARE(outcome.translatedBlocks, 3);
}

void TestDocumentPipeline::blocksWithNothingToTranslatePassThrough()
{
    // Three kinds of block that need no request: fenced code, a line of numbers and signs, and a
    // bare link. Each must come out unchanged and in its place.
    const QString path = writeFile(m_dir->filePath(QStringLiteral("b.md")),
                                   "Intro text.\n\n```\ncode stays\n```\n\n42 + 7 = 49\n\nhttps://example.org/x\n");
    DocumentPipeline pipeline(m_translator, options());
    const DocumentOutcome outcome = pipeline.translateFile(path);
    QVERIFY2(outcome.ok(), qPrintable(outcome.detail));
    // The text shows which block was sent; the output alone could not tell a skipped block from
    // one sent and then discarded.
    QCOMPARE(texts(m_translator.seen), QStringList{QStringLiteral("Intro text.")});
    QCOMPARE(readFile(path + QStringLiteral(".translated.txt")),
             QByteArray("«Intro text.»\n\n```\ncode stays\n```\n\n42 + 7 = 49\n\nhttps://example.org/x\n"));
}

void TestDocumentPipeline::aLongBlockIsSplitAndJoined()
{
    // 40 sentences of 20 characters: far more than the 400-token context and the 100-token answer.
    QString paragraph;
    // The number is padded to two digits, so each sentence takes 20 characters with its space, and
    // the trimmed paragraph 799.
    for (int i = 0; i < 40; ++i)
        paragraph += QStringLiteral("Sentence number %1. ").arg(i, 2, 10, QLatin1Char('0'));
    const QString path = writeFile(m_dir->filePath(QStringLiteral("long.txt")), paragraph.trimmed().toUtf8());
    DocumentPipeline pipeline(m_translator, options());
    const DocumentOutcome outcome = pipeline.translateFile(path);
    QVERIFY2(outcome.ok(), qPrintable(outcome.detail));
    QVERIFY(m_translator.seen.size() > 1);
    QStringList pieces;
    for (const TranslateRequest &request : qAsConst(m_translator.seen)) {
        // Each piece leaves its answer room: at most half the answer limit of text.
        QVERIFY(m_translator.promptTokens(request) <= GuillemetTranslator::kInstructionTokens + 50);
        // The instruction's tokens are not counted against the text's share: two sentences fit.
        if (&request != &m_translator.seen.last())
            QVERIFY2(request.text.size() > 20, qPrintable(request.text));
        QVERIFY(request.text.endsWith(QLatin1Char('.'))); // cut at sentence ends
        pieces.append(QStringLiteral("«%1»").arg(request.text));
    }
    // Joined with single spaces, the pieces give back the paragraph: no sentence is lost, repeated
    // or out of order.
    QCOMPARE(texts(m_translator.seen).join(QLatin1Char(' ')), paragraph.trimmed());
    QCOMPARE(QString::fromUtf8(readFile(path + QStringLiteral(".translated.txt"))), pieces.join(QLatin1Char(' ')));
}

// The two rows fail in different ways: the first has an answer that is ok but cut off and carries
// no message, the second has no answer and hands on the engine's message.
void TestDocumentPipeline::aFailedBlockFailsTheDocumentAndTheOthersAreKept_data()
{
    QTest::addColumn<QByteArray>("middle");
    QTest::addColumn<bool>("reachedLimit");
    QTest::addColumn<QString>("detail");
    QTest::newRow("answer limit") << QByteArray("LIMIT here.") << true << QString();
    QTest::newRow("engine error") << QByteArray("FAIL here.") << false << QStringLiteral("Inference decoding failed");
}

void TestDocumentPipeline::aFailedBlockFailsTheDocumentAndTheOthersAreKept()
{
    QFETCH(QByteArray, middle);
    QFETCH(bool, reachedLimit);
    QFETCH(QString, detail);
    const QString path = writeFile(m_dir->filePath(QStringLiteral("c.txt")), "One.\n\n" + middle + "\n\nThree.\n");
    // Stands for the output of a previous run; a document with a failed block must not replace it,
    // not even in part.
    const QString earlier = writeFile(path + QStringLiteral(".translated.txt"), "earlier");
    DocumentPipeline pipeline(m_translator, options());
    const DocumentOutcome outcome = pipeline.translateFile(path);
    QCOMPARE(outcome.failure, DocumentOutcome::Failure::Block);
    // Blocks are counted from 1, so the middle one of three is 2.
    QCOMPARE(outcome.block, 2);
    QCOMPARE(outcome.blocks, 3);
    QCOMPARE(outcome.reachedLimit, reachedLimit);
    QCOMPARE(outcome.detail, detail);
    QCOMPARE(m_translator.seen.size(), 3); // the block after the failed one was still translated
    QCOMPARE(readFile(earlier), QByteArray("earlier"));
    QVERIFY(outcome.outputs.isEmpty());

    // The next run asks again for the failed block only.
    m_translator.seen.clear();
    DocumentPipeline(m_translator, options()).translateFile(path);
    // "One." and "Three." come from the store although their document failed. The middle text is
    // asked for again in both rows, so an answer that reached the limit is not kept even though it
    // was ok.
    QCOMPARE(texts(m_translator.seen), QStringList{QString::fromUtf8(middle)});
}

// Follows one document through four runs: stopped, resumed, repeated with an empty store, and
// repeated under another model. Each run depends on what the one before left in the store, so
// their order matters.
void TestDocumentPipeline::aStoppedRunWritesNothingAndTheNextTranslatesOnlyWhatIsMissing()
{
    QByteArray text;
    for (int i = 1; i <= 6; ++i)
        text += "Paragraph " + QByteArray::number(i) + ".\n\n";
    const QString path = writeFile(m_dir->filePath(QStringLiteral("d.txt")), text);
    {
        DocumentPipeline pipeline(m_translator, options());
        // Stopped once the second block is done, as Cancel would.
        pipeline.setProgressCallback([&pipeline](const PipelineProgress &progress) {
            // The callback runs while translateFile() is still working, and the translator looks
            // at the stop before each text. Paragraphs 1 and 2 are therefore recorded and the
            // third is not.
            if (progress.block >= 2)
                pipeline.stop();
        });
        const DocumentOutcome outcome = pipeline.translateFile(path);
        QCOMPARE(outcome.failure, DocumentOutcome::Failure::Stopped);
    }
    QVERIFY(!QFile::exists(path + QStringLiteral(".translated.txt")));
    QCOMPARE(m_translator.seen.size(), 2);

    m_translator.seen.clear();
    const DocumentOutcome resumed = DocumentPipeline(m_translator, options()).translateFile(path);
    QVERIFY(resumed.ok());
    // The two blocks finished before the stop were stored although no output was written, so they
    // count as reused and only four requests remain.
    QCOMPARE(resumed.reusedBlocks, 2);
    QCOMPARE(texts(m_translator.seen),
             (QStringList{QStringLiteral("Paragraph 3."), QStringLiteral("Paragraph 4."), QStringLiteral("Paragraph 5."),
                          QStringLiteral("Paragraph 6.")}));
    const QByteArray resumedOutput = readFile(path + QStringLiteral(".translated.txt"));

    // A fresh run, with nothing kept, writes the same.
    QVERIFY(m_store->clear());
    QVERIFY(QFile::remove(path + QStringLiteral(".translated.txt")));
    QVERIFY(DocumentPipeline(m_translator, options()).translateFile(path).ok());
    QCOMPARE(readFile(path + QStringLiteral(".translated.txt")), resumedOutput);

    // Another model does not reuse this one's translations.
    m_translator.seen.clear();
    m_translator.m_model = QStringLiteral("another model");
    QVERIFY(DocumentPipeline(m_translator, options()).translateFile(path).ok());
    // The store still holds the six translations under the first model's name; six new requests
    // show that the name is part of the key.
    QCOMPARE(m_translator.seen.size(), 6);
    // Put back because the translator is shared and init() resets only what it has seen.
    m_translator.m_model = QStringLiteral("guillemets");
}

void TestDocumentPipeline::eachRequestCarriesTheGlossaryOfItsOwnBlock()
{
    const QString path = writeFile(m_dir->filePath(QStringLiteral("e.txt")), "The kernel.\n\nThe shell.\n\nNothing.\n");
    PipelineOptions o = options();
    // Called with a text, it returns one line for each term found there. A hint made once for the
    // whole document would put both terms into every request, and the third block, which has
    // neither, shows that nothing is carried over from the one before.
    o.glossaryHint = [](const QString &text) {
        QStringList lines;
        if (text.contains(QLatin1String("kernel")))
            lines.append(QStringLiteral("kernel => noyau"));
        if (text.contains(QLatin1String("shell")))
            lines.append(QStringLiteral("shell => coquille"));
        return lines.join(QLatin1Char('\n'));
    };
    QVERIFY(DocumentPipeline(m_translator, o).translateFile(path).ok());
    QCOMPARE(m_translator.seen.size(), 3);
    QCOMPARE(m_translator.seen.at(0).glossary, QStringLiteral("kernel => noyau"));
    QCOMPARE(m_translator.seen.at(1).glossary, QStringLiteral("shell => coquille"));
    QCOMPARE(m_translator.seen.at(2).glossary, QString());
}

void TestDocumentPipeline::outputsGoToTheOutputFolder()
{
    const QString path = writeFile(m_dir->filePath(QStringLiteral("f.txt")), "Hello.\n");
    const QString folder = m_dir->filePath(QStringLiteral("out"));
    // Made beforehand, since the pipeline is not expected to create an output folder; the next
    // test relies on that.
    QVERIFY(QDir().mkpath(folder));
    PipelineOptions o = options();
    o.outputFolder = folder;
    const DocumentOutcome outcome = DocumentPipeline(m_translator, o).translateFile(path);
    QVERIFY(outcome.ok());
    // The suffix is added to the full file name, extension included, so f.txt becomes
    // f.txt.translated.txt.
    QCOMPARE(readFile(QDir(folder).filePath(QStringLiteral("f.txt.translated.txt"))), QByteArray("«Hello.»\n"));
    QVERIFY(!QFile::exists(path + QStringLiteral(".translated.txt")));
}

void TestDocumentPipeline::anOutputThatCannotBeWrittenKeepsTheEarlierOne()
{
    const QString path = writeFile(m_dir->filePath(QStringLiteral("g.txt")), "Hello.\n");
    PipelineOptions o = options();
    // This folder is never made. The block itself translates, so the failure comes from writing
    // alone, and the outcome must list no output.
    o.outputFolder = m_dir->filePath(QStringLiteral("missing-folder"));
    const DocumentOutcome outcome = DocumentPipeline(m_translator, o).translateFile(path);
    QCOMPARE(outcome.failure, DocumentOutcome::Failure::CannotWrite);
    QVERIFY(outcome.outputs.isEmpty());
}

void TestDocumentPipeline::readFailuresAreTheirOwn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // The failure travels as a plain int, which a data column can hold without the enum being
    // registered as a meta type.
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("detail");
    // The file has bytes, but only white space: it can be read and still holds no block, which is
    // a different failure from one that cannot be read.
    QTest::newRow("empty") << QStringLiteral("blank.txt") << QByteArray(" \n\t\n") << int(DocumentOutcome::Failure::Empty)
                           << QString();
    QTest::newRow("not a docx") << QStringLiteral("fake.docx") << QByteArray("plain")
                                << int(DocumentOutcome::Failure::Reader)
                                << QStringLiteral("Not a valid docx, or missing word/document.xml");
    // A default QByteArray is null, not merely empty, and the test takes that as the sign to write
    // no file.
    QTest::newRow("missing") << QStringLiteral("gone.txt") << QByteArray() << int(DocumentOutcome::Failure::CannotRead)
                             << QString();
}

void TestDocumentPipeline::readFailuresAreTheirOwn()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, failure);
    QFETCH(QString, detail);
    QString path = m_dir->filePath(name);
    if (!content.isNull())
        QVERIFY(!writeFile(path, content).isEmpty());
    // The path is handed over even when nothing was written there, so that the pipeline meets the
    // missing file itself.
    const DocumentOutcome outcome = DocumentPipeline(m_translator, options()).translateFile(path);
    QCOMPARE(int(outcome.failure), failure);
    QCOMPARE(outcome.detail, detail);
    // A document that fails while being read must not reach the translator.
    QVERIFY(m_translator.seen.isEmpty());
}

void TestDocumentPipeline::aDocumentThatHangsItsReaderFailsAndTheRunGoesOn()
{
    // Qt PDF's load never returns on this file; read in the run's own process it would hold the
    // run, and the program, for good.
    const QString loop = writeFile(m_dir->filePath(QStringLiteral("loop.pdf")), test::selfListingPdf());
    // Placed after the hanging file in the list, so its translation shows that the run got past
    // the failure.
    const QString next = writeFile(m_dir->filePath(QStringLiteral("next.txt")), "Hello.\n");
    // A run that never ends would keep the test here for good: past the bound, it ends the test.
    test::HangWatchdog watchdog(std::chrono::seconds(DocumentProbe::kTimeoutSeconds + 60));
    // The watch covers the run only; it ends before the checks.
    watchdog.begin("the run with a hanging PDF");
    QElapsedTimer timer;
    timer.start();
    const QList<DocumentOutcome> outcomes = DocumentPipeline(m_translator, options()).translateFiles({loop, next});
    // Read as soon as the run returns, so that the checks add nothing to the measured time.
    const qint64 elapsed = timer.elapsed();
    watchdog.end();
    QCOMPARE(outcomes.size(), 2);
    QCOMPARE(outcomes.at(0).failure, DocumentOutcome::Failure::Reader);
    // The seconds are part of the compared text here, while the time bounds below come from
    // kTimeoutSeconds.
    QCOMPARE(outcomes.at(0).detail, QStringLiteral("cannot read (the document did not open within 15 s)"));
    QVERIFY(!QFile::exists(loop + QStringLiteral(".translated.txt")));
    // The first document's failure stays its own: the second has a successful outcome and an
    // output.
    QVERIFY(outcomes.at(1).ok());
    QCOMPARE(readFile(next + QStringLiteral(".translated.txt")), QByteArray("«Hello.»\n"));
    // Ended by the time limit, not by anything slower.
    QVERIFY2(elapsed >= DocumentProbe::kTimeoutSeconds * 1000 && elapsed < (DocumentProbe::kTimeoutSeconds + 30) * 1000,
             qPrintable(QString::number(elapsed)));
}

// The counterpart of the time limit: the same hanging file, but the run is stopped by its user.
// The wait for the reader must notice the stop instead of lasting until the limit.
void TestDocumentPipeline::aStopEndsTheReadOfAHangingDocument()
{
    const QString loop = writeFile(m_dir->filePath(QStringLiteral("loop.pdf")), test::selfListingPdf());
    const QString next = writeFile(m_dir->filePath(QStringLiteral("next.txt")), "Hello.\n");
    DocumentPipeline pipeline(m_translator, options());
    // Stopped as the hanging file is reached, as Cancel would while it is being opened.
    pipeline.setProgressCallback([&pipeline](const PipelineProgress &) { pipeline.stop(); });
    test::HangWatchdog watchdog(std::chrono::seconds(DocumentProbe::kTimeoutSeconds + 60));
    watchdog.begin("the stopped run with a hanging PDF");
    QElapsedTimer timer;
    timer.start();
    const QList<DocumentOutcome> outcomes = pipeline.translateFiles({loop, next});
    watchdog.end();
    // One outcome for two files: the stop ends the run, so next.txt is not even begun, unlike
    // after a timeout.
    QCOMPARE(outcomes.size(), 1);
    // A stop during reading is reported as a reader failure with the detail "Cancelled"; Stopped
    // is what a run reports when its blocks were already being translated.
    QCOMPARE(outcomes.at(0).failure, DocumentOutcome::Failure::Reader);
    QCOMPARE(outcomes.at(0).detail, QStringLiteral("Cancelled"));
    // Well before the time limit: the stop reached the waiting read.
    QVERIFY2(timer.elapsed() < DocumentProbe::kTimeoutSeconds * 1000 / 2, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!QFile::exists(next + QStringLiteral(".translated.txt")));
}

// Runs the tests under QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestDocumentPipeline)
#include "tst_document_pipeline.moc"
