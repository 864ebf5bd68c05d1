// PDF files read into blocks: every page (no page limit), each page's paragraphs, the text layer
// checked against pdftotext and scanned pages through the caller's recogniser.
#include "documents_block_listing.h"
#include "documents_pdf_builder.h"
#include "test_environment.h"
#include "translatable_document.h"

#include <QtTest>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tessaro;
using namespace tessaro::test;

namespace {

using Call = std::tuple<int, int, QString>;

// Stands in for real recognition by reading the number a scanned test page carries. An image
// without a positive number gives empty text, the sign for nothing recognised.
QString recognisePageNumber(const QImage &image, QString *)
{
    const int number = scanPageNumber(image);
    return number > 0 ? QStringLiteral("page %1").arg(number) : QString();
}

// The progress calls expected from one complete pass: for 3 pages the indexes 0, 1 and 2, each
// with the total 3 and the same stage.
QList<Call> passCalls(int pages, const QString &stage)
{
    QList<Call> calls;
    for (int i = 0; i < pages; ++i)
        calls.append({i, pages, stage});
    return calls;
}

// The text without white space, in NFKC form: Qt's PDF writer maps some CJK glyphs to their
// compatibility twins (文 to ⽂), and pdftotext and Qt PDF break lines differently.
QString letters(QString text)
{
    // Normalizing comes first, so compatibility forms of spaces have become ordinary ones when the
    // white space is removed. What is left compares the characters and their order, not the
    // layout.
    return text.normalized(QString::NormalizationForm_KC).remove(QRegularExpression(QStringLiteral("\\s+")));
}

// The outcome of one reading kept together: the document is null on failure, and then failure and
// error tell why.
struct Read {
    std::unique_ptr<TranslatableDocument> document;
    DocumentReadFailure failure = DocumentReadFailure::None;
    QString error;
};

Read read(const QString &path, const PdfReadOptions &options)
{
    Read result;
    result.document = readTranslatableDocument(path, options, &result.failure, &result.error);
    return result;
}

} // namespace

// The tests build their PDFs in m_dir and read them with options of their own. Scans go through a
// substitute recogniser, and text pages are compared with the output of pdftotext.
class TestPdfDocument : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void scannedPdfIsRecognisedToItsLastPage();
    void cancelDuringRecognition();
    void paragraphsMatchPdftotext();
    void oneBlankLineSeparatesParagraphs();
    void failures_data();
    void failures();

private:
    QString textPdf(const QString &name, const QList<QStringList> &pages);
    QTemporaryDir m_dir;
};

// Each inner list is one page and each string one line; an empty string leaves a blank line. A
// failed build is logged and the path is returned all the same, so the test then stops at its
// check of the reading.
QString TestPdfDocument::textPdf(const QString &name, const QList<QStringList> &pages)
{
    QList<PdfTestPage> pdfPages;
    for (const QStringList &lines : pages) {
        PdfTestPage page;
        page.lines = lines;
        pdfPages.append(page);
    }
    const QString file = m_dir.filePath(name);
    QString error;
    if (!writePdf(file, pdfPages, &error))
        qWarning().noquote() << "cannot build" << name << error;
    return file;
}

void TestPdfDocument::scannedPdfIsRecognisedToItsLastPage()
{
    const QString file = m_dir.filePath(QStringLiteral("scan-25.pdf"));
    QString buildError;
    // 25 pages lie above the limit of 20 set below, so a reader that obeyed the limit would lose
    // the last five.
    QVERIFY2(writeScannedPdf(file, 25, QSizeF(72, 72), &buildError), qPrintable(buildError));

    QList<Call> calls;
    PdfReadOptions options;
    options.ocrFallback = true;
    options.maxOcrPages = 20; // the text reader's limit; the block reader reads every page
    options.ocr = recognisePageNumber;
    // Returning true lets the reading go on; false cancels it, as the next test does.
    options.progress = [&calls](int index, int total, const QString &stage) {
        calls.append({index, total, stage});
        return true;
    };
    const Read result = read(file, options);
    QVERIFY2(result.document, qPrintable(result.error));
    QCOMPARE(result.failure, DocumentReadFailure::None);
    // The text pass covers all pages before recognition starts on the first one, which makes 50
    // calls in this order.
    QCOMPARE(calls, passCalls(25, kPdfStageText) + passCalls(25, kPdfStageOcr));

    const QList<DocumentBlock> &blocks = result.document->blocks();
    QCOMPARE(blocks.size(), 25);
    QStringList texts;
    for (int i = 0; i < blocks.size(); ++i) {
        // The printed number counts from 1 and the block's page from 0, so the block of page 0
        // reads "page 1".
        QCOMPARE(blocks[i].text, QStringLiteral("page %1").arg(i + 1));
        QCOMPARE(blocks[i].page, i);
        QVERIFY(blocks[i].translate);
        texts.append(QStringLiteral("Seite %1").arg(i + 1));
    }
    QCOMPARE(result.document->translatedText(texts), texts.join(QStringLiteral("\n\n")));
    // There is no translated PDF to write, and an empty suffix says so; the text output is the
    // only one.
    QVERIFY(result.document->nativeOutputSuffix().isEmpty());
}

void TestPdfDocument::cancelDuringRecognition()
{
    const QString file = m_dir.filePath(QStringLiteral("scan-cancel.pdf"));
    QVERIFY(writeScannedPdf(file, 25, QSizeF(72, 72)));
    int recognised = 0;
    PdfReadOptions options;
    options.ocrFallback = true;
    options.ocr = [&recognised](const QImage &image, QString *error) {
        ++recognised;
        return recognisePageNumber(image, error);
    };
    // Refuses the recognition of page index 22, that is the 23rd page, and allows all else, the
    // whole text pass included.
    options.progress = [](int index, int, const QString &stage) { return !(stage == kPdfStageOcr && index == 22); };
    const Read result = read(file, options);
    QVERIFY(!result.document);
    // Cancelling counts as a reader failure with its own message, and the pages recognised so far
    // are not handed out.
    QCOMPARE(result.failure, DocumentReadFailure::Reader);
    QCOMPARE(result.error, QStringLiteral("Cancelled"));
    // Progress is asked before a page is recognised: indexes 0 to 21 went through, which is 22
    // pages, and the refused one never reached the recogniser.
    QCOMPARE(recognised, 22);
}

void TestPdfDocument::paragraphsMatchPdftotext()
{
    // Paragraphs two blank lines apart, some wrapped over lines, on two pages.
    const QList<QStringList> pages{{QStringLiteral("The first paragraph starts here and"),
                                    QStringLiteral("goes on to a second line."), QString(), QString(),
                                    QStringLiteral("A second paragraph on one line."), QString(), QString(),
                                    QString::fromUtf8("离线翻译文档的"), QString::fromUtf8("第二行")},
                                   {QStringLiteral("Second page, first paragraph,"), QStringLiteral("wrapped once."),
                                    QString(), QString(), QStringLiteral("The closing paragraph.")}};
    const QString file = textPdf(QStringLiteral("paragraphs.pdf"), pages);

    const Read result = read(file, PdfReadOptions());
    QVERIFY2(result.document, qPrintable(result.error));
    QStringList ours;
    QList<int> pageOfBlock;
    for (const DocumentBlock &block : result.document->blocks()) {
        // The expected strings below use ordinary characters, so the compatibility twins from the
        // PDF writer are folded first.
        ours.append(block.text.normalized(QString::NormalizationForm_KC));
        pageOfBlock.append(block.page);
    }
    // Wrapped Latin lines are joined with a space and the Chinese ones without. The page break
    // also ends a paragraph.
    QCOMPARE(ours, (QStringList{"The first paragraph starts here and goes on to a second line.",
                                "A second paragraph on one line.", QString::fromUtf8("离线翻译文档的第二行"),
                                "Second page, first paragraph, wrapped once.", "The closing paragraph."}));
    QCOMPARE(pageOfBlock, (QList<int>{0, 0, 0, 1, 1}));

    QProcess pdftotext;
    // The final "-" sends the text to standard output, so no second file is needed.
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    QVERIFY2(pdftotext.waitForFinished(60000) && pdftotext.exitCode() == 0, "pdftotext (poppler-utils) must run");
    QStringList theirs;
    // pdftotext ends each page with a form feed, so the last piece is empty and adds no paragraph.
    const QStringList oraclePages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
    for (const QString &page : oraclePages) {
        // A line that is empty or has only white space separates two paragraphs in the output of
        // pdftotext.
        for (const QString &paragraph :
             page.split(QRegularExpression(QStringLiteral("\n\\s*\n")), Qt::SkipEmptyParts)) {
            if (!paragraph.trimmed().isEmpty())
                theirs.append(letters(paragraph));
        }
    }
    QStringList oursLetters;
    for (const QString &paragraph : ours)
        oursLetters.append(letters(paragraph));
    QCOMPARE(oursLetters, theirs);

    // Five paragraphs have four gaps between them. The gap at the page break is the same blank
    // line as the others.
    QCOMPARE(result.document->translatedText(markedTexts(*result.document)).count(QStringLiteral("\n\n")), 4);
}

void TestPdfDocument::oneBlankLineSeparatesParagraphs()
{
    // pdftotext keeps lines one blank line apart in one block; a blank line's gap is how a
    // document sets paragraphs apart, so here they are two.
    const QString file = textPdf(QStringLiteral("one-gap.pdf"),
                                 {{QStringLiteral("One paragraph."), QString(), QStringLiteral("Another.")}});
    const Read result = read(file, PdfReadOptions());
    QVERIFY2(result.document, qPrintable(result.error));
    QCOMPARE(listBlocks(*result.document), (QStringList{"P One paragraph.", "P Another."}));
    QCOMPARE(result.document->translatedText({QStringLiteral("Ein Absatz."), QStringLiteral("Noch einer.")}),
             QStringLiteral("Ein Absatz.\n\nNoch einer."));
}

// An expected value that begins with a digit is a list of page indexes and means success; anything
// else is the exact error message.
void TestPdfDocument::failures_data()
{
    QTest::addColumn<QString>("kind"); // "scan" (4 scanned pages), "missing", "garbage"
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<QString>("recogniser"); // "pages", "none", "blank", "odd pages fail"
    QTest::addColumn<QString>("cancelAt");   // "" or "<stage>:<index>"
    QTest::addColumn<QString>("expected");   // the message, or the pages read ("2,4")

    QTest::newRow("OCR off") << "scan" << false << "pages"
                             << ""
                             << "Could not extract text (this may be a scanned PDF; enable OCR fallback)";
    // Fallback is on but options.ocr stays unset, which has a message different from recognition
    // being switched off.
    QTest::newRow("no callback") << "scan" << true << "none"
                                 << ""
                                 << "No OCR callback provided";
    QTest::newRow("nothing recognised") << "scan" << true << "blank"
                                        << ""
                                        << "OCR could not recognize any text";
    // The callback refuses the second page of the text pass, so recognition is never reached.
    QTest::newRow("cancelled in the text pass") << "scan" << true << "pages"
                                                << "text:1"
                                                << "Cancelled";
    QTest::newRow("missing file") << "missing" << true << "pages"
                                  << ""
                                  << "File does not exist";
    QTest::newRow("not a PDF") << "garbage" << true << "pages"
                               << ""
                               << "Not a valid PDF";
    // Printed pages 1 and 3 fail, so 2 and 4 remain; their indexes from 0 are 1 and 3. A failing
    // page does not spoil the others as long as some page gives text.
    QTest::newRow("failing pages are skipped") << "scan" << true << "odd pages fail"
                                               << ""
                                               << "1,3";
}

void TestPdfDocument::failures()
{
    QFETCH(QString, kind);
    QFETCH(bool, fallback);
    QFETCH(QString, recogniser);
    QFETCH(QString, cancelAt);
    QFETCH(QString, expected);

    const QString file = m_dir.filePath(kind + QStringLiteral(".pdf"));
    // The kind "missing" falls through both branches, so the path names no file. Each scan row
    // writes its four pages again under the same name.
    if (kind == QLatin1String("scan")) {
        QVERIFY(writeScannedPdf(file, 4, QSizeF(72, 72)));
    } else if (kind == QLatin1String("garbage")) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("GIF89a this is not a PDF\n");
    }
    PdfReadOptions options;
    options.ocrFallback = fallback;
    if (recogniser == QLatin1String("pages")) {
        options.ocr = recognisePageNumber;
    } else if (recogniser == QLatin1String("blank")) {
        // White space alone counts as nothing recognised, so this recogniser leads to the same
        // result as one that returns empty text.
        options.ocr = [](const QImage &, QString *) { return QStringLiteral(" \n "); };
    } else if (recogniser == QLatin1String("odd pages fail")) {
        options.ocr = [](const QImage &image, QString *error) {
            // Reports a failure the way a recogniser does, with an error message and empty text.
            if (scanPageNumber(image) % 2 == 1) {
                *error = QStringLiteral("recogniser failed");
                return QString();
            }
            return recognisePageNumber(image, error);
        };
    }
    if (!cancelAt.isEmpty()) {
        const QStringList parts = cancelAt.split(QLatin1Char(':'));
        // The parts are captured by value because the callback is called after this block, and the
        // list with it, has ended.
        options.progress = [parts](int index, int, const QString &stage) {
            return !(stage == parts[0] && index == parts[1].toInt());
        };
    }

    const Read result = read(file, options);
    // The first character decides between success and failure, so the column must not be empty and
    // no message may start with a digit.
    if (expected.front().isDigit()) {
        QVERIFY2(result.document, qPrintable(result.error));
        QStringList pages;
        for (const DocumentBlock &block : result.document->blocks()) {
            // Ties each text to its own page: after a skipped page the following blocks must keep
            // their index and not move up.
            QCOMPARE(block.text, QStringLiteral("page %1").arg(block.page + 1));
            pages.append(QString::number(block.page));
        }
        QCOMPARE(pages.join(QLatin1Char(',')), expected);
        return;
    }
    QVERIFY(!result.document);
    QCOMPARE(result.failure, DocumentReadFailure::Reader);
    QCOMPARE(result.error, expected);
}

TESSARO_TEST_GUI_MAIN(TestPdfDocument)

#include "tst_pdf_document.moc"
