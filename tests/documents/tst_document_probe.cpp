// DocumentProbe: Word and PDF files read first by tessaro-document-probe in a process of its own,
// killed when a step of the read takes too long, and then here from the same bytes.
#include "document_probe.h"
#include "documents_docx_builder.h"
#include "documents_pdf_builder.h"
#include "test_environment.h"
#include "translatable_document.h"

#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using namespace tessaro;
using namespace tessaro::test;

namespace {

using Call = std::tuple<int, int, QString>;

// Far above the time limits set here: a read that ends at all ends well within it.
constexpr qint64 kEndsWithinMs = 30000;

// Outcome of one read. A null document means failure, and then failure and error say why; the
// defaults stand where the reader writes nothing.
struct Read {
    std::unique_ptr<TranslatableDocument> document;
    DocumentReadFailure failure = DocumentReadFailure::None;
    QString error;
    qint64 elapsedMs = 0;
};

// The time covers the whole call, the probe's run as well as the read in this process, so the
// tests can hold it against a time limit.
Read readProbed(const QString &path, const DocumentProbe &probe, const PdfReadOptions &options = {})
{
    Read result;
    QElapsedTimer timer;
    timer.start();
    result.document = readTranslatableDocument(path, options, &result.failure, &result.error, &probe);
    result.elapsedMs = timer.elapsed();
    return result;
}

QStringList blockTexts(const TranslatableDocument &document)
{
    QStringList texts;
    for (const DocumentBlock &block : document.blocks())
        texts.append(block.text);
    return texts;
}

// The processes whose parent is this one: a probe that was killed is also reaped.
int childProcesses()
{
    int children = 0;
    const QByteArray self = QByteArray::number(qint64(getpid()));
    // The listing also holds entries that are no process; those without a readable stat file are
    // skipped, as is a process that ends between the listing and the open.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces, so fields count from its end.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // After the name, field 0 is the state and field 1 the parent: "12 (a b) S 7 ..." leaves
        // "S 7 ...", so the parent is 7. A killed child that nobody has waited for keeps its entry
        // and is still counted.
        if (fields.size() > 1 && fields.at(1) == self)
            ++children;
    }
    return children;
}

} // namespace

// The tests steer DocumentProbe through its program, time limit and stop check, and judge it by
// the blocks, errors and progress calls that come out. Test files and wrapper scripts live in one
// temporary folder that goes with the object.
class TestDocumentProbe : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsLikeTheReader_data();
    void readsLikeTheReader();
    void selfListingPdfIsKilledAtTheTimeLimit();
    void stopEndsAHangingRead();
    void textPagesAreReportedOnce();
    void scannedPagesAreRenderedInTheProbe();
    void crashedProbeFailsTheDocument();
    void readsTheBytesTheProbeRead();
    void missingProbeReadsInThisProcess();

private:
    QString textPdf(const QString &name, const QList<QStringList> &pages);
    // A probe program that runs `before` in the shell and then the real probe with its arguments.
    QString wrappedProbe(const QString &name, const QString &before);

    QTemporaryDir m_dir;
    // Path of the default probe program, set in initTestCase; wrappedProbe builds it into its
    // scripts, so it must be known before any of them is written.
    QString m_realProbe;
};

void TestDocumentProbe::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_realProbe = DocumentProbe().program();
    // A missing program only brings a warning and a read in this process, so without this check
    // several tests would pass with no probe run at all.
    QVERIFY2(QFileInfo(m_realProbe).isExecutable(), qPrintable(m_realProbe));
    QString error;
    QVERIFY2(writePdfBytes(m_dir.filePath(QStringLiteral("self-listing.pdf")), selfListingPdf(), &error),
             qPrintable(error));
}

// Writes one page per list of lines and returns the path. A failed write only warns and the path
// is still returned, so the failure shows in the test that reads the file.
QString TestDocumentProbe::textPdf(const QString &name, const QList<QStringList> &pages)
{
    QList<PdfTestPage> pdfPages;
    for (const QStringList &lines : pages) {
        PdfTestPage page;
        page.lines = lines;
        pdfPages.append(page);
    }
    const QString path = m_dir.filePath(name);
    QString error;
    if (!writePdf(path, pdfPages, &error))
        qWarning("%s", qPrintable(error));
    return path;
}

QString TestDocumentProbe::wrappedProbe(const QString &name, const QString &before)
{
    const QString path = m_dir.filePath(name);
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // `exec` puts the real probe in the shell's place, with the same process id and the same
    // standard streams, so a kill reaches the probe itself. The quoted "$@" passes each argument
    // on unchanged. Both values go in with one arg() call, so a percent sign in `before` is not
    // taken for a place marker.
    script.write(QStringLiteral("#!/bin/sh\n%1\nexec '%2' \"$@\"\n").arg(before, m_realProbe).toUtf8());
    // The script must be closed before it is run: closing flushes the buffered text, and Linux
    // refuses to execute a file that is still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void TestDocumentProbe::readsLikeTheReader_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("pdf") << textPdf(QStringLiteral("two-pages.pdf"),
                                    {{QStringLiteral("Hello probe")}, {QStringLiteral("Second page")}})
                         << QStringList{QStringLiteral("Hello probe"), QStringLiteral("Second page")};
    // Far more than a pipe holds: the probe's input is written while it reads it.
    QByteArray filler(8 * 1024 * 1024, Qt::Uninitialized);
    // The array starts uninitialized, so this sets every byte. The values vary: index 0 gives 0,
    // index 1 gives 7919 >> 3 = 989, of which the low byte 221 is kept.
    for (qsizetype i = 0; i < filler.size(); ++i)
        filler[i] = char((i * 7919) >> 3);
    const QByteArray content("BT /F1 12 Tf 20 100 Td (Large document) Tj ET");
    const QString large = m_dir.filePath(QStringLiteral("large.pdf"));
    // Objects refer to each other by their place in this list, counted from 1, so the order
    // matters. The filler is object 6, which no other object refers to; it adds size but no text,
    // and one block is expected.
    QVERIFY(writePdfBytes(
        large, rawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
                       "/Resources << /Font << /F1 5 0 R >> >> >>",
                       "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                       "<< /Length " + QByteArray::number(filler.size()) + " >>\nstream\n" + filler + "\nendstream"})));
    QTest::newRow("pdf of 8 MiB") << large << QStringList{QStringLiteral("Large document")};
    const QString docx = m_dir.filePath(QStringLiteral("letter.docx"));
    QVERIFY(writeDocx(docx, wordDocumentXml("<w:p><w:r><w:t>Dear reader</w:t></w:r></w:p>")));
    QTest::newRow("docx") << docx << QStringList{QStringLiteral("Dear reader")};
}

void TestDocumentProbe::readsLikeTheReader()
{
    QFETCH(QString, path);
    QFETCH(QStringList, texts);
    const Read read = readProbed(path, DocumentProbe());
    QVERIFY2(read.document, qPrintable(read.error));
    QCOMPARE(blockTexts(*read.document), texts);
    QCOMPARE(read.failure, DocumentReadFailure::None);
}

void TestDocumentProbe::selfListingPdfIsKilledAtTheTimeLimit()
{
    DocumentProbe probe;
    // The limit also appears in the error checked below: 2000 ms is worded as "2 s".
    probe.setTimeoutMs(2000);
    const Read read = readProbed(m_dir.filePath(QStringLiteral("self-listing.pdf")), probe);
    QVERIFY(!read.document);
    QCOMPARE(read.failure, DocumentReadFailure::Reader);
    QCOMPARE(read.error, QStringLiteral("cannot read (the document did not open within 2 s)"));
    // The lower bound shows that the limit ended the read, not an early refusal of the file; the
    // upper bound shows that the call came back soon after.
    QVERIFY2(read.elapsedMs >= 2000 && read.elapsedMs < kEndsWithinMs, qPrintable(QString::number(read.elapsedMs)));
    QCOMPARE(childProcesses(), 0);
}

void TestDocumentProbe::stopEndsAHangingRead()
{
    DocumentProbe probe;
    // Four times 30000 ms is 120 s, well past the bound checked below, so only the stop check can
    // end this read in time.
    probe.setTimeoutMs(int(kEndsWithinMs) * 4);
    QElapsedTimer sinceStart;
    sinceStart.start();
    probe.setStopCheck([&sinceStart] { return sinceStart.elapsed() > 500; });
    QString detail;
    // Called directly with the bytes, without the document reader around it, so the verdict itself
    // can be checked.
    const DocumentProbe::Verdict verdict = probe.run(QStringLiteral("pdf"), selfListingPdf(), {}, &detail);
    QCOMPARE(verdict, DocumentProbe::Verdict::Cancelled);
    QCOMPARE(detail, QStringLiteral("Cancelled"));
    QVERIFY2(sinceStart.elapsed() < kEndsWithinMs, qPrintable(QString::number(sinceStart.elapsed())));
    QCOMPARE(childProcesses(), 0);
}

void TestDocumentProbe::textPagesAreReportedOnce()
{
    const QString path = textPdf(QStringLiteral("three-pages.pdf"),
                                 {{QStringLiteral("One")}, {QStringLiteral("Two")}, {QStringLiteral("Three")}});
    QList<Call> calls;
    PdfReadOptions options;
    options.progress = [&calls](int index, int total, const QString &stage) {
        calls.append({index, total, stage});
        return true;
    };
    const Read read = readProbed(path, DocumentProbe(), options);
    QVERIFY2(read.document, qPrintable(read.error));
    const QString text = QStringLiteral("text");
    // The file is read twice, in the probe and then here, yet the caller sees each page once, with
    // an index from 0 and the total.
    QCOMPARE(calls, (QList<Call>{{0, 3, text}, {1, 3, text}, {2, 3, text}}));

    // A page reported by the probe can stop the read there.
    calls.clear();
    options.progress = [&calls](int index, int total, const QString &stage) {
        calls.append({index, total, stage});
        // Page 0 returns true and page 1 returns false, so page 1 is still recorded and page 2 is
        // never reported.
        return index < 1;
    };
    const Read stopped = readProbed(path, DocumentProbe(), options);
    QVERIFY(!stopped.document);
    QCOMPARE(stopped.error, QStringLiteral("Cancelled"));
    QCOMPARE(calls, (QList<Call>{{0, 3, text}, {1, 3, text}}));
}

void TestDocumentProbe::scannedPagesAreRenderedInTheProbe()
{
    const QString path = m_dir.filePath(QStringLiteral("scanned.pdf"));
    QVERIFY(writeScannedPdf(path, 2));
    const QString arguments = m_dir.filePath(QStringLiteral("arguments.txt"));
    DocumentProbe probe;
    // The wrapper writes its arguments to a file before the real probe starts, so the test can see
    // what was asked of it.
    probe.setProgram(
        wrappedProbe(QStringLiteral("recording-probe"), QStringLiteral("echo \"$@\" > '%1'").arg(arguments)));
    QList<Call> calls;
    int recognised = 0;
    PdfReadOptions options;
    options.ocrFallback = true;
    options.renderDpi = 100;
    options.ocr = [&recognised](const QImage &image, QString *) {
        ++recognised;
        return QStringLiteral("page %1").arg(scanPageNumber(image));
    };
    options.progress = [&calls](int index, int total, const QString &stage) {
        calls.append({index, total, stage});
        return true;
    };
    const Read read = readProbed(path, probe, options);
    QVERIFY2(read.document, qPrintable(read.error));
    QCOMPARE(blockTexts(*read.document), (QStringList{QStringLiteral("page 1"), QStringLiteral("page 2")}));
    // The probe renders the pages as they are rendered here; the recogniser runs here alone, and
    // each pass is reported once.
    QFile recorded(arguments);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QCOMPARE(recorded.readAll().trimmed(), QByteArray("pdf --render-dpi 100"));
    QCOMPARE(recognised, 2);
    const QString text = QStringLiteral("text");
    const QString ocr = QStringLiteral("ocr");
    // The text pass goes over both pages before recognition starts, and the index begins again at
    // 0 for the second pass.
    QCOMPARE(calls, (QList<Call>{{0, 2, text}, {1, 2, text}, {0, 2, ocr}, {1, 2, ocr}}));
}

void TestDocumentProbe::crashedProbeFailsTheDocument()
{
    const QString path = textPdf(QStringLiteral("crash.pdf"), {{QStringLiteral("Fine text")}});
    DocumentProbe probe;
    // The shell kills itself with SIGSEGV before it reaches `exec`, so the real probe never runs.
    // The PDF is sound, yet the read must fail: a crash, unlike a missing program, does not lead
    // to a read in this process.
    probe.setProgram(wrappedProbe(QStringLiteral("crashing-probe"), QStringLiteral("kill -SEGV $$")));
    const Read read = readProbed(path, probe);
    QVERIFY(!read.document);
    QCOMPARE(read.failure, DocumentReadFailure::Reader);
    QCOMPARE(read.error, QStringLiteral("cannot read (reading the document crashed the document check)"));
}

void TestDocumentProbe::readsTheBytesTheProbeRead()
{
    // The file is replaced while the probe reads it: what is read afterwards is what the probe
    // was given, not what the path holds by then.
    const QString path = textPdf(QStringLiteral("swapped.pdf"), {{QStringLiteral("Checked text")}});
    const QString other = textPdf(QStringLiteral("other.pdf"), {{QStringLiteral("Unchecked text")}});
    DocumentProbe probe;
    // The copy runs before the real probe is started, so the path already holds the other file by
    // the time the probe gives its answer.
    probe.setProgram(wrappedProbe(QStringLiteral("swapping-probe"), QStringLiteral("cp '%1' '%2'").arg(other, path)));
    const Read read = readProbed(path, probe);
    QVERIFY2(read.document, qPrintable(read.error));
    QCOMPARE(blockTexts(*read.document), QStringList{QStringLiteral("Checked text")});
    // The second read proves that the swap took place; without it the check above would also hold
    // if the copy had done nothing.
    const Read again = readProbed(path, DocumentProbe());
    QVERIFY2(again.document, qPrintable(again.error));
    QCOMPARE(blockTexts(*again.document), QStringList{QStringLiteral("Unchecked text")});
}

void TestDocumentProbe::missingProbeReadsInThisProcess()
{
    const QString path = textPdf(QStringLiteral("unchecked.pdf"), {{QStringLiteral("Read anyway")}});
    DocumentProbe probe;
    probe.setProgram(m_dir.filePath(QStringLiteral("no-such-probe")));
    // This must come before the read that causes the warning. It also makes the warning a
    // requirement, as Qt Test fails the function if the expected message never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("document probe .*no-such-probe is missing")));
    const Read read = readProbed(path, probe);
    QVERIFY2(read.document, qPrintable(read.error));
    QCOMPARE(blockTexts(*read.document), QStringList{QStringLiteral("Read anyway")});
}

TESSARO_TEST_GUI_MAIN(TestDocumentProbe)
#include "tst_document_probe.moc"
