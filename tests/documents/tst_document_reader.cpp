// DocumentReader against real files: Word packages written with libzip (and one written by
// LibreOffice), PDFs written with QPdfWriter and encrypted with qpdf, and pdftotext as the
// independent reader of the same PDFs' text layer.
#include "document_reader.h"
#include "documents_docx_builder.h"
#include "documents_pdf_builder.h"
#include "test_environment.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// The rows for a text file, a zip lacking the part, an oversized part and damaged data share this
// one message, and the comparison is exact, so a change of wording in the reader has to be
// repeated here.
const QString kNotADocx = QStringLiteral("Not a valid docx, or missing word/document.xml");
const QString kFileMissing = QStringLiteral("File does not exist");
const QString kCancelled = QStringLiteral("Cancelled");

// Far bigger than the reader's 64 MiB cap on word/document.xml, yet only a few hundred KB on disk.
constexpr qint64 kBombSize = qint64(257) * 1024 * 1024;
// Has to equal the reader's own limit. The tests build a part of exactly this size, which must get
// through, and one a single byte larger, which must be refused, so moving the limit on one side
// alone breaks one of the two rows.
constexpr qint64 kDocumentXmlCap = qint64(64) * 1024 * 1024;

// Splits on runs of white space and drops empty pieces, so two texts compare equal when their
// words and order agree, whatever the line breaks, indentation or form feeds between pages.
QStringList words(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// WriteOnly truncates, so a test can read a package, change it and write it back to the same path.
// An empty array still creates the file and counts as success, because write() returns 0 and the
// size is 0 too.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file name made from the current data row's name.
QString rowFileName(const QString &prefix, const QString &suffix)
{
    // Keeps the files of different rows apart. Runs of other characters become one hyphen, so the
    // slash in "zip without word/document.xml" cannot turn into a folder: the result is
    // "case-zip-without-word-document-xml.docx".
    QString name = QString::fromUtf8(QTest::currentDataTag());
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    return prefix + name + suffix;
}

// An unreadable file and an empty one both give an empty array, so a caller that needs real
// content has to check what it got.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Overwrites the 32-bit little-endian field at `offset` after every occurrence of `signature`.
void patchZipField(QByteArray &zip, const QByteArray &signature, int offset, quint32 value)
{
    // The offset counts from the first byte of the signature. There is no bounds check, so the
    // caller must know that four bytes exist at that place after a match.
    for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 1)) {
        // Lowest byte first, as zip stores numbers: 1000 is 0x3E8 and is written as E8 03 00 00.
        for (int i = 0; i < 4; ++i)
            zip[at + offset + i] = char((value >> (8 * i)) & 0xFF);
    }
}

// Runs a command-line oracle and returns its standard output; fails the test when it cannot run.
QByteArray runTool(const QString &program, const QStringList &arguments, bool *ok)
{
    // The outcome is reported only through ok, so the caller has to verify it before using the
    // output. The order of the checks matters: a process that never started has nothing to wait
    // for, and the exit code means something only after a normal exit.
    QProcess process;
    process.start(program, arguments);
    *ok = process.waitForStarted(10000) && process.waitForFinished(60000) &&
          process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // Standard error is printed here because the caller receives standard output alone and could
    // not say why the tool failed.
    if (!*ok)
        qWarning().noquote() << program << arguments << "failed:" << process.readAllStandardError();
    return process.readAllStandardOutput();
}

// A recogniser that reads the page number painted into a scanned test page.
QString recognisePageNumber(const QImage &image, QString *)
{
    // Zero or less means that no page number was found in the image. The empty string then stands
    // for a page without text, and the error argument is left unset.
    const int number = scanPageNumber(image);
    return number > 0 ? QStringLiteral("page %1").arg(number) : QString();
}

// Builds the text the reader should return for the first pages of a scan, with one empty line
// between pages: for 2 it is "page 1\n\npage 2".
QString expectedScanText(int firstPages)
{
    QStringList pages;
    for (int n = 1; n <= firstPages; ++n)
        pages.append(QStringLiteral("page %1").arg(n));
    return pages.join(QStringLiteral("\n\n"));
}

} // namespace

// Tests the reader through files it builds in a temporary folder, then compares the return value,
// the text and the error message. Qt Test calls initTestCase first and the other slots in the
// order declared; a slot ending in _data fills the rows for the slot of the same name. One object
// serves the whole run, so files stay in the shared folder between tests and need distinct names.
// Recognition is replaced by callbacks that read a page number from the rendered image, which
// makes the expected text exact.
class TestDocumentReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void readDocx_data();
    void readDocx();
    void readsDocxWrittenByLibreOffice();
    void nullTextPointerTouchesNothing();

    void readDocumentDispatchesOnSuffix_data();
    void readDocumentDispatchesOnSuffix();
    void unreadablePlainTextFailsWithoutMessage();

    void textLayerMatchesPdftotext_data();
    void textLayerMatchesPdftotext();
    void textOnSecondPageOnly();
    void scannedPdfIsRecognisedUpToTheLimit_data();
    void scannedPdfIsRecognisedUpToTheLimit();
    void renderSizeForRecognition_data();
    void renderSizeForRecognition();
    void recognitionFailures_data();
    void recognitionFailures();
    void progressSeesEveryPageInOrder();
    void cancelDuringTextPassSkipsRecognition();
    void cancelDuringRecognition();
    void encryptedPdfAsksForPassword();
    void damagedPdfFails_data();
    void damagedPdfFails();

private:
    // Only joins the name to the folder; a name with a subfolder in it needs that folder created
    // first.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The outer list holds pages and the inner one the lines of a page; an empty inner list makes
    // a page without text.
    QString textPdf(const QString &name, const QList<QStringList> &pages);

    // Removes the folder with its files when the test object is destroyed, which also clears what
    // a failed test left behind.
    QTemporaryDir m_dir;
};

void TestDocumentReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestDocumentReader::textPdf(const QString &name, const QList<QStringList> &pages)
{
    QList<PdfTestPage> pdfPages;
    for (const QStringList &lines : pages) {
        PdfTestPage page;
        page.lines = lines;
        pdfPages.append(page);
    }
    const QString file = path(name);
    QString error;
    // A failed build is only logged and the path is returned all the same, since QVERIFY cannot be
    // used in a function that returns a value. The calling test then fails when it reads the file.
    if (!writePdf(file, pdfPages, &error))
        qWarning().noquote() << "cannot build" << name << error;
    return file;
}

// --- Word files -------------------------------------------------------------------------------

void TestDocumentReader::readDocx_data()
{
    // kind: "docx" (a package around `content` as the body of word/document.xml), "member" (content
    // is word/document.xml as is), "text" (content written as the file itself), "missing",
    // "no-member", "bomb", "lying-bomb" (its directory claims 1000 bytes), "damaged" (deflate data
    // changed).
    QTest::addColumn<QString>("kind");
    // Left empty for the kinds that generate their own file, such as "bomb" and "damaged".
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected"); // the text, or the error message

    const QByteArray hello = "<w:p><w:r><w:t>Hello</w:t></w:r></w:p>";
    const QByteArray world = "<w:p><w:r><w:t>World</w:t></w:r></w:p>";
    // Has a run with formatting but no <w:t>, so it contributes a paragraph end and no characters.
    const QByteArray emptyParagraph = "<w:p><w:r><w:rPr><w:b/></w:rPr></w:r></w:p>";

    // A paragraph end becomes a line break; the one after World disappears when the ends are
    // trimmed.
    QTest::newRow("two paragraphs") << "docx" << hello + world << true << "Hello\nWorld";
    QTest::newRow("empty paragraph between gives one empty line")
        << "docx" << hello + emptyParagraph + world << true << "Hello\n\nWorld";
    // Hello's own end and the five empty paragraphs make six line breaks in a row, which are
    // reduced to two, that is one empty line.
    QTest::newRow("five empty paragraphs still one empty line")
        << "docx" << hello + emptyParagraph.repeated(5) + world << true << "Hello\n\nWorld";
    // </w:pPr> starts with the same letters as </w:p>, so matching by prefix would add line
    // breaks. The third paragraph holds nothing but properties and yields the empty line before
    // End, and the last one has a space before the closing bracket, which XML allows.
    QTest::newRow("paragraph properties are not a paragraph end")
        << "docx"
        << QByteArray("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>"
                      "<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr><w:r><w:t>Body</w:t></w:r></w:p>"
                      "<w:p><w:pPr/></w:p><w:p ><w:r><w:t>End</w:t></w:r></w:p >")
        << true << "Title\nBody\n\nEnd";
    // There is no </w:p> to end this paragraph, so it gives no line break, unlike an empty
    // paragraph with separate start and end tags.
    QTest::newRow("self-closing paragraph adds nothing")
        << "docx" << hello + "<w:p/>" + world << true << "Hello\nWorld";
    QTest::newRow("predefined entities decoded")
        << "docx" << QByteArray("<w:p><w:r><w:t>Fish &amp; Chips, &lt;b&gt; &quot;x&quot; &apos;y&apos;</w:t></w:r></w:p>")
        << true << "Fish & Chips, <b> \"x\" 'y'";
    // XML accepts only a lower-case x for hexadecimal, so &#X41; stays as it is. 0x1F600 and
    // 128512 are the same code point, hence the same character twice; it lies above U+FFFF and
    // needs a surrogate pair in a QString.
    QTest::newRow("character references decoded, decimal and hexadecimal")
        << "docx" << QByteArray("<w:p><w:r><w:t>&#70;ish &#x26; &#X41; &#x1F600;&#128512; caf&#xe9;</w:t></w:r></w:p>")
        << true << QString::fromUtf8("Fish & &#X41; \xF0\x9F\x98\x80\xF0\x9F\x98\x80 caf\xC3\xA9");
    // &amp;amp; must end as &amp; and &#38;lt; as &lt;, since a second pass would shorten them to
    // & and <. The escaped <w:t> also shows that tags have to be recognised before references are
    // decoded, or it would vanish as markup.
    QTest::newRow("decoded once: an escaped tag stays text, an escaped entity its name")
        << "docx" << QByteArray("<w:p><w:r><w:t>&lt;w:t&gt;x&lt;/w:t&gt; &amp;amp; &#38;lt;</w:t></w:r></w:p>")
        << true << "<w:t>x</w:t> &amp; &lt;";
    // Only the &amp; in AT&T is well formed. The rest lack a semicolon or digits, use a name XML
    // does not predefine, or name something that is no character: zero, the surrogate 0xD800, a
    // value past 0x10FFFF, and a number too large for 32 bits.
    QTest::newRow("malformed references stay as written")
        << "docx"
        << QByteArray("<w:p><w:r><w:t>AT&amp;T &amp &AMP; &nbsp; &#; &#x; &#12a; &#0; &#xD800; &#x110000; "
                      "&#99999999999; &#65 &</w:t></w:r></w:p>")
        << true << "AT&T &amp &AMP; &nbsp; &#; &#x; &#12a; &#0; &#xD800; &#x110000; &#99999999999; &#65 &";
    // Decoding has to finish within a run before runs are joined. Joined first and decoded again,
    // "&" and "amp;" would collapse into a single "&".
    QTest::newRow("decoded once across runs")
        << "docx" << QByteArray("<w:p><w:r><w:t>&amp;</w:t></w:r><w:r><w:t>amp;</w:t></w:r></w:p>") << true << "&amp;";
    // <w:tab/>, <w:tbl>, <w:tr> and <w:tc> all begin with "<w:t", so a prefix match would take
    // them for text elements. The tab itself adds no character to the result.
    QTest::newRow("a tab tag or a table tag is no run")
        << "docx"
        << QByteArray("<w:tbl><w:tr><w:tc><w:p><w:r><w:tab/><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>")
        << true << "cell";
    QTest::newRow("runs of a paragraph join, preserved spaces kept")
        << "docx"
        << QByteArray("<w:p><w:r><w:t xml:space=\"preserve\">Good </w:t></w:r><w:r><w:rPr><w:i/></w:rPr>"
                      "<w:t>morning</w:t></w:r></w:p>")
        << true << "Good morning";
    QTest::newRow("utf-8 text") << "docx" << QByteArray("<w:p><w:r><w:t>Grüße, 你好</w:t></w:r></w:p>") << true
                                << QString::fromUtf8("Grüße, 你好");
    // Only the carriage return goes; the line feed inside the run stays as a line break, while the
    // spaces at both ends are trimmed.
    QTest::newRow("carriage returns dropped, ends trimmed")
        << "docx" << QByteArray("<w:p><w:r><w:t>  one\r\ntwo  </w:t></w:r></w:p>") << true << "one\ntwo";
    // Three paragraph ends give nothing but line breaks, and trimming leaves an empty string,
    // which is reported as a failure and not as an empty success.
    QTest::newRow("paragraphs without runs")
        << "docx" << emptyParagraph.repeated(3) << false << "Could not extract text from the docx";
    QTest::newRow("white space only") << "docx"
                                      << QByteArray("<w:p><w:r><w:t xml:space=\"preserve\">   </w:t></w:r></w:p>")
                                      << false << "Could not extract text from the docx";
    // The part exists and can be read but has no bytes, so it gets a message of its own, different
    // from that of a missing part.
    QTest::newRow("empty member") << "member" << QByteArray() << false << "document.xml is empty";
    QTest::newRow("text file named .docx") << "text" << QByteArray("Hello, I am plain text.\n") << false << kNotADocx;
    QTest::newRow("missing file") << "missing" << QByteArray() << false << kFileMissing;
    QTest::newRow("zip without word/document.xml") << "no-member" << QByteArray() << false << kNotADocx;
    QTest::newRow("zip bomb") << "bomb" << QByteArray() << false << kNotADocx;
    QTest::newRow("part just over the cap") << "over-cap" << QByteArray() << false << kNotADocx;
    // The part is exactly as large as the cap. It consists of zero bytes and holds no paragraph,
    // so the message about missing text proves that the size check let it through.
    QTest::newRow("part just under the cap") << "under-cap" << QByteArray() << false
                                             << "Could not extract text from the docx";
    // Both headers claim 1000 bytes while the data inflates to 257 MiB, so the row passes only if
    // the declared size is not enough to get the part accepted.
    QTest::newRow("zip bomb claiming a small size") << "lying-bomb" << QByteArray() << false << kNotADocx;
    QTest::newRow("damaged member data") << "damaged" << QByteArray() << false << kNotADocx;
}

void TestDocumentReader::readDocx()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(bool, ok);
    QFETCH(QString, expected);

    const QString file = path(rowFileName(QStringLiteral("case-"), QStringLiteral(".docx")));
    QString buildError;
    if (kind == QLatin1String("docx")) {
        QVERIFY2(writeDocx(file, wordDocumentXml(content), &buildError), qPrintable(buildError));
    } else if (kind == QLatin1String("member")) {
        QVERIFY2(writeDocx(file, content, &buildError), qPrintable(buildError));
    } else if (kind == QLatin1String("text")) {
        QVERIFY(writeBytes(file, content));
    } else if (kind == QLatin1String("no-member")) {
        // A sound zip archive with a different part, so the failure comes from the absent
        // word/document.xml and not from the container.
        QVERIFY2(writeZip(file, {{QStringLiteral("word/styles.xml"), "<w:styles/>"}}, &buildError),
                 qPrintable(buildError));
    } else if (kind == QLatin1String("bomb") || kind == QLatin1String("lying-bomb")) {
        QVERIFY2(writeZeroFilledZip(file, QStringLiteral("word/document.xml"), kBombSize, &buildError),
                 qPrintable(buildError));
        // Confirms that the zeros were really compressed. An archive stored without compression
        // would be 257 MiB on disk and would not test expansion.
        QVERIFY(QFileInfo(file).size() < 2 * 1024 * 1024);
        if (kind == QLatin1String("lying-bomb")) {
            QByteArray zip = readBytes(file);
            // In a local header the uncompressed size is at byte 22, in a central directory entry
            // at byte 24. Both are changed so that the two copies agree with each other.
            patchZipField(zip, QByteArray("PK\x03\x04", 4), 22, 1000); // local header
            patchZipField(zip, QByteArray("PK\x01\x02", 4), 24, 1000); // central directory
            QVERIFY(writeBytes(file, zip));
        }
    } else if (kind == QLatin1String("over-cap") || kind == QLatin1String("under-cap")) {
        // One byte separates the two rows, which pins the comparison to "larger than the cap is
        // refused" and catches an off-by-one.
        const qint64 size = kind == QLatin1String("over-cap") ? kDocumentXmlCap + 1 : kDocumentXmlCap;
        QVERIFY2(writeZeroFilledZip(file, QStringLiteral("word/document.xml"), size, &buildError),
                 qPrintable(buildError));
    } else if (kind == QLatin1String("damaged")) {
        QByteArray xml;
        // The numbered paragraphs leave enough compressed data for the changed stretch to lie
        // inside it, well clear of the directory at the end.
        for (int i = 0; i < 2000; ++i)
            xml += "<w:p><w:r><w:t>Paragraph " + QByteArray::number(i) + "</w:t></w:r></w:p>";
        QVERIFY2(writeZip(file, {{QStringLiteral("word/document.xml"), wordDocumentXml(xml)}}, &buildError),
                 qPrintable(buildError));
        QByteArray zip = readBytes(file);
        // The only member's deflate data follows its local header (30 bytes, name, extra field).
        QVERIFY(zip.startsWith("PK\x03\x04"));
        // The casts to uchar keep bytes above 0x7F from being sign-extended, which would spoil the
        // combined value. The low byte comes first.
        const auto field16 = [&zip](int at) { return int(uchar(zip[at])) | int(uchar(zip[at + 1])) << 8; };
        // The lengths of the name and of the extra field are at bytes 26 and 28.
        // "word/document.xml" has 17 characters, so without an extra field the data begins at 30 +
        // 17 = 47.
        const int data = 30 + field16(26) + field16(28);
        QVERIFY(zip.size() > data + 300);
        // Inverts 60 bytes in the middle of the data. The header and the directory stay intact, so
        // the archive still opens and the damage shows only while the part is being decompressed
        // or checked.
        for (int i = data + 200; i < data + 260; ++i)
            zip[i] = char(~zip[i]);
        QVERIFY(writeBytes(file, zip));
    }

    // Starts with content so that the test can tell whether a failed read clears the text. For the
    // kind "missing" no branch above has written a file, which is just what that row needs.
    QString text = QStringLiteral("stale");
    QString error;
    QCOMPARE(DocumentReader::readDocx(file, &text, &error), ok);
    if (ok) {
        QCOMPARE(text, expected);
        QVERIFY(error.isEmpty());
    } else {
        QCOMPARE(error, expected);
        QVERIFY(text.isEmpty());
    }
    QFile::remove(file);
}

void TestDocumentReader::readsDocxWrittenByLibreOffice()
{
    // LibreOffice 7.4 saved libreoffice_letter.fodt as this package; its paragraphs carry properties
    // (<w:pPr>), which must not count as paragraph ends. The expected text is the document's own:
    // the paragraphs of the .fodt source as an XML parser reads them (references decoded, spans
    // joined), one line each, empty paragraphs in a row giving one empty line.
    const QString dir = testDataDirectory() + QStringLiteral("/documents/");
    QFile source(dir + QStringLiteral("libreoffice_letter.fodt"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&source);
    QStringList paragraphs;
    while (!xml.atEnd()) {
        xml.readNext();
        // Headings count as paragraphs too. readElementText moves on to the matching end tag, so
        // text in nested spans is taken once, as part of its paragraph.
        if (xml.isStartElement() && xml.namespaceUri() == QLatin1String("urn:oasis:names:tc:opendocument:xmlns:text:1.0")
            && (xml.name() == QLatin1String("p") || xml.name() == QLatin1String("h")))
            paragraphs.append(xml.readElementText(QXmlStreamReader::IncludeChildElements));
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QString expected = paragraphs.join(QLatin1Char('\n'));
    // Three or more line breaks mean at least two empty paragraphs in a row, and they shrink to
    // one empty line just as the reader does it.
    expected.replace(QRegularExpression(QStringLiteral("\n{3,}")), QStringLiteral("\n\n"));
    expected = expected.trimmed();
    // Guards the expected value itself: the ampersand has to be decoded already, or the comparison
    // below would be against the wrong text.
    QVERIFY(expected.contains(QStringLiteral("third quarter & costs fell.")));
    // Counts empty paragraphs as well. If the loop missed some of them, for instance through a
    // wrong namespace, the test stops here and not with a confusing text difference.
    QCOMPARE(paragraphs.size(), 8);

    QString text;
    QString error;
    QVERIFY2(DocumentReader::readDocx(dir + QStringLiteral("libreoffice_letter.docx"), &text, &error),
             qPrintable(error));
    QCOMPARE(text, expected);
}

void TestDocumentReader::nullTextPointerTouchesNothing()
{
    const QString docx = path(QStringLiteral("null.docx"));
    // A readable document, so the failures below can come only from the null pointer.
    QVERIFY(writeDocx(docx, wordDocumentXml("<w:p><w:r><w:t>Hi</w:t></w:r></w:p>")));
    QString error = QStringLiteral("untouched");
    QVERIFY(!DocumentReader::readDocx(docx, nullptr, &error));
    // The file does not exist, yet the error stays untouched, so the pointer has to be checked
    // before the file.
    QVERIFY(!DocumentReader::readPdf(path(QStringLiteral("absent.pdf")), nullptr, &error));
    QVERIFY(!DocumentReader::readDocument(docx, nullptr, &error));
    QCOMPARE(error, QStringLiteral("untouched"));
}

// --- Dispatch and plain text ------------------------------------------------------------------

void TestDocumentReader::readDocumentDispatchesOnSuffix_data()
{
    // kind: "docx" writes a Word package with `content` as its only run, "pdf" a one-page PDF with
    // `content` as its line, "bytes" writes `content` as the file's bytes.
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    // Plain text keeps its leading spaces and trailing empty lines, unlike text from a Word file;
    // only \r\n becomes \n.
    QTest::newRow("txt as utf-8, line ends unified, untrimmed")
        << "notes.txt"
        << "bytes" << QByteArray("  Grüße\r\nzweite Zeile\n\n") << QString::fromUtf8("  Grüße\nzweite Zeile\n\n");
    QTest::newRow("markdown as text") << "readme.md"
                                      << "bytes" << QByteArray("# Title\n\n*body*") << "# Title\n\n*body*";
    QTest::newRow("no suffix as text") << "README"
                                       << "bytes" << QByteArray("plain") << "plain";
    QTest::newRow("docx suffix in capitals") << "LETTER.DOCX"
                                             << "docx" << QByteArray("Dear reader") << "Dear reader";
    QTest::newRow("pdf suffix in capitals") << "Scan.PDF"
                                            << "pdf" << QByteArray("Portable words") << "Portable words";
    // The last dot of the whole path belongs to the folder, so the suffix must be taken from the
    // file name, which here has none.
    QTest::newRow("dot in a folder name does not count") << "archive.docx/notes"
                                                         << "bytes" << QByteArray("not a package") << "not a package";
    // Only the last suffix decides. The markup comes back unchanged, which shows that the Word
    // reader was not used.
    QTest::newRow("xml named .docx.txt is text") << "body.docx.txt"
                                                 << "bytes" << QByteArray("<w:t>x</w:t>") << "<w:t>x</w:t>";
}

void TestDocumentReader::readDocumentDispatchesOnSuffix()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    const QString file = path(QStringLiteral("dispatch/") + relativePath);
    // One row needs a folder named archive.docx below dispatch; for the others mkpath succeeds
    // when the folder is already there.
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    if (kind == QLatin1String("docx")) {
        // The content goes into the XML without escaping, so a row of this kind must not contain a
        // bare & or <.
        QVERIFY(writeDocx(file, wordDocumentXml("<w:p><w:r><w:t>" + content + "</w:t></w:r></w:p>")));
    } else if (kind == QLatin1String("pdf")) {
        PdfTestPage page;
        page.lines = QStringList{QString::fromUtf8(content)};
        QVERIFY(writePdf(file, {page}));
    } else {
        QVERIFY(writeBytes(file, content));
    }

    QString text;
    QString error;
    QVERIFY2(DocumentReader::readDocument(file, &text, &error), qPrintable(error));
    QCOMPARE(text, expected);
}

// For plain text the return value is the only sign of failure, whereas a missing Word or PDF file
// also sets a message. A caller that wants to tell the user something has to word it itself.
void TestDocumentReader::unreadablePlainTextFailsWithoutMessage()
{
    QString text = QStringLiteral("stale");
    QString error;
    QVERIFY(!DocumentReader::readDocument(path(QStringLiteral("nowhere.txt")), &text, &error));
    QVERIFY(text.isEmpty());
    QVERIFY(error.isEmpty());
}

// --- PDF text layer ---------------------------------------------------------------------------

void TestDocumentReader::textLayerMatchesPdftotext_data()
{
    QTest::addColumn<QList<QStringList>>("pages");
    QTest::newRow("one page") << QList<QStringList>{
        {QStringLiteral("The quick brown fox jumps over the lazy dog."),
         QStringLiteral("Second line, with numbers 12345 and symbols: (a) [b] {c}.")}};
    QTest::newRow("three pages") << QList<QStringList>{
        {QStringLiteral("First page opens the report.")},
        {QStringLiteral("Second page: results"), QStringLiteral("rose by twelve percent.")},
        {QStringLiteral("Third page closes it.")}};
    QTest::newRow("accented latin") << QList<QStringList>{
        {QString::fromUtf8("Grüße aus Köln, façade, naïve, Øresund")}};
    QTest::newRow("chinese") << QList<QStringList>{
        {QString::fromUtf8("离线 翻译 文档"), QString::fromUtf8("你好 世界")}};
}

void TestDocumentReader::textLayerMatchesPdftotext()
{
    QFETCH(QList<QStringList>, pages);
    const QString file = textPdf(rowFileName(QStringLiteral("layer-"), QStringLiteral(".pdf")), pages);

    QString text;
    QString error;
    QVERIFY2(DocumentReader::readPdf(file, &text, &error), qPrintable(error));

    bool ran = false;
    // The final "-" makes pdftotext write to standard output, and the fixed encoding keeps the
    // result independent of the locale.
    const QByteArray oracle =
        runTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")}, &ran);
    QVERIFY2(ran, "pdftotext (poppler-utils) must be installed");
    // Both sides read the same character mapping from the file, so they are compared without
    // normalising.
    QCOMPARE(words(text), words(QString::fromUtf8(oracle)));

    // Qt's PDF writer maps some CJK glyphs back to their compatibility twins (文 to the Kangxi
    // radical ⽂), so the comparison with what was written is made in NFKC form.
    QStringList written;
    for (const QStringList &lines : pages)
        written += words(lines.join(QLatin1Char(' ')));
    // Only the text that was read is normalised, so the strings in the rows must already be in
    // NFKC form.
    QCOMPARE(words(text.normalized(QString::NormalizationForm_KC)), written);
}

void TestDocumentReader::textOnSecondPageOnly()
{
    const QString file =
        textPdf(QStringLiteral("page-two.pdf"), {{}, {QStringLiteral("Only the second page has words.")}, {}});
    QString text;
    QString error;
    QVERIFY2(DocumentReader::readPdf(file, &text, &error), qPrintable(error));
    // An exact comparison: the blank pages before and after must leave no line breaks behind, and
    // a document with text on just one page still counts as having a text layer.
    QCOMPARE(text, QStringLiteral("Only the second page has words."));
}

// --- PDF recognition fallback -----------------------------------------------------------------

void TestDocumentReader::scannedPdfIsRecognisedUpToTheLimit_data()
{
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("maxOcrPages");
    QTest::addColumn<QString>("expected");

    QTest::newRow("25 pages: first 20 and the notice")
        << 25 << 20 << expectedScanText(20) + QStringLiteral("\n\n[OCR limited to first 20 / 25 pages]");
    QTest::newRow("20 pages: no notice") << 20 << 20 << expectedScanText(20);
    QTest::newRow("3 pages") << 3 << 20 << expectedScanText(3);
    // A limit of 0 is raised to 1, and the notice names the limit actually used, not the one that
    // was passed in.
    QTest::newRow("a limit of 0 still reads one page")
        << 3 << 0 << expectedScanText(1) + QStringLiteral("\n\n[OCR limited to first 1 / 3 pages]");
}

void TestDocumentReader::scannedPdfIsRecognisedUpToTheLimit()
{
    QFETCH(int, pageCount);
    QFETCH(int, maxOcrPages);
    QFETCH(QString, expected);

    // Small pages keep 20 renders quick; the page number is in the colour, not the size.
    const QString file = path(QStringLiteral("scan-%1.pdf").arg(pageCount));
    QString buildError;
    // The rows with 3 pages share a file name, and so do other rows with equal counts; that does
    // no harm, because the page count alone decides what is written.
    QVERIFY2(writeScannedPdf(file, pageCount, QSizeF(144, 144), &buildError), qPrintable(buildError));

    PdfReadOptions options;
    options.ocrFallback = true;
    options.maxOcrPages = maxOcrPages;
    options.ocr = recognisePageNumber;
    QString text;
    QString error;
    QVERIFY2(DocumentReader::readPdf(file, &text, &error, options), qPrintable(error));
    QCOMPARE(text, expected);
}

void TestDocumentReader::renderSizeForRecognition_data()
{
    QTest::addColumn<QSizeF>("pagePoints");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("expected");

    // A point is 1/72 inch, so the size is points × dpi / 72: 20 × 144 / 72 = 40.
    QTest::newRow("20 pt at 144 dpi") << QSizeF(20, 20) << 144 << QSize(40, 40);
    QTest::newRow("20 pt at 50 dpi counts as 72, raised to 32") << QSizeF(20, 20) << 50 << QSize(32, 32);
    // At a true 50 dpi the side would be about 28 pixels and be raised to 32. The expected 40
    // shows that the resolution itself is lifted to 72.
    QTest::newRow("40 pt at 50 dpi renders as at 72") << QSizeF(40, 40) << 50 << QSize(40, 40);
    // 4000 x 2000 pixels at first; the longer side is cut to 2200 and the other shrinks by the
    // same factor of 0.55 to 1100, so the proportions hold.
    QTest::newRow("2000x1000 pt at 144 dpi capped at 2200") << QSizeF(2000, 1000) << 144 << QSize(2200, 1100);
    QTest::newRow("A4 at 144 dpi") << QSizeF(595, 842) << 144 << QSize(1190, 1684);
    // 35 × 1.5 = 52.5 gives 53 and 37 × 1.5 = 55.5 gives 56. Truncation would give 52 and 55, and
    // rounding halves to even would give 52 for the first.
    QTest::newRow("half a pixel rounds away from zero") << QSizeF(35, 37) << 108 << QSize(53, 56);
    // The cap scales 5000 x 20 by 0.44 to 2200 x 8.8, and then the short side is raised to 32. In
    // the opposite order 32 would be scaled down to about 14.
    QTest::newRow("a strip raised to 32 after the cap") << QSizeF(5000, 20) << 72 << QSize(2200, 32);
}

void TestDocumentReader::renderSizeForRecognition()
{
    QFETCH(QSizeF, pagePoints);
    QFETCH(int, dpi);
    QFETCH(QSize, expected);

    const QString file = path(rowFileName(QStringLiteral("render-"), QStringLiteral(".pdf")));
    QVERIFY(writeScannedPdf(file, 1, pagePoints));

    PdfReadOptions options;
    options.ocrFallback = true;
    options.renderDpi = dpi;
    QList<QSize> sizes;
    options.ocr = [&sizes](const QImage &image, QString *) {
        sizes.append(image.size());
        // The render shows the page itself, not an empty canvas of the right size.
        return scanPageNumber(image) == 1 ? QStringLiteral("%1x%2").arg(image.width()).arg(image.height()) : QString();
    };
    QString text;
    QString error;
    QVERIFY2(DocumentReader::readPdf(file, &text, &error, options), qPrintable(error));
    // The list also proves that the recogniser ran exactly once for the single page.
    QCOMPARE(sizes, QList<QSize>{expected});
    QCOMPARE(text, QStringLiteral("%1x%2").arg(expected.width()).arg(expected.height()));
}

void TestDocumentReader::recognitionFailures_data()
{
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<QString>("recogniser"); // "none", "blank" (nothing found), "odd pages fail"
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");

    // A recogniser is supplied here, so the message shows that the switch alone decides whether it
    // is used.
    QTest::newRow("fallback off") << false << "blank" << false
                                  << "Could not extract text (this may be a scanned PDF; enable OCR fallback)";
    QTest::newRow("no callback") << true << "none" << false << "No OCR callback provided";
    QTest::newRow("nothing recognised") << true << "blank" << false << "OCR could not recognize any text";
    // Pages 1 and 3 report an error and are left out without ending the read or leaving a gap, so
    // pages 2 and 4 stand one empty line apart.
    QTest::newRow("failing pages are skipped") << true << "odd pages fail" << true << "page 2\n\npage 4";
}

void TestDocumentReader::recognitionFailures()
{
    QFETCH(bool, fallback);
    QFETCH(QString, recogniser);
    QFETCH(bool, ok);
    QFETCH(QString, expected);

    const QString file = path(QStringLiteral("scan-failures.pdf"));
    QVERIFY(writeScannedPdf(file, 4, QSizeF(72, 72)));

    PdfReadOptions options;
    options.ocrFallback = fallback;
    // For "none" neither branch applies and options.ocr stays unset, which is the case the row is
    // about.
    if (recogniser == QLatin1String("blank")) {
        // White space alone has to count as nothing recognised, so the reader must trim before it
        // decides.
        options.ocr = [](const QImage &, QString *) { return QStringLiteral(" \n "); };
    } else if (recogniser == QLatin1String("odd pages fail")) {
        options.ocr = [](const QImage &image, QString *error) {
            if (scanPageNumber(image) % 2 == 1) {
                *error = QStringLiteral("recogniser failed");
                return QString();
            }
            return recognisePageNumber(image, error);
        };
    }
    QString text;
    QString error;
    QCOMPARE(DocumentReader::readPdf(file, &text, &error, options), ok);
    QCOMPARE(ok ? text : error, expected);
    if (!ok)
        QVERIFY(text.isEmpty());
}

void TestDocumentReader::progressSeesEveryPageInOrder()
{
    using Call = std::tuple<int, int, QString>;
    const QString text3 =
        textPdf(QStringLiteral("progress-text.pdf"), {{QStringLiteral("one")}, {QStringLiteral("two")}});
    const QString scan = path(QStringLiteral("progress-scan.pdf"));
    QVERIFY(writeScannedPdf(scan, 3, QSizeF(72, 72)));

    QList<Call> calls;
    PdfReadOptions options;
    options.ocrFallback = true;
    options.maxOcrPages = 2;
    options.ocr = recognisePageNumber;
    options.progress = [&calls](int index, int total, const QString &stage) {
        calls.append({index, total, stage});
        return true;
    };

    QString text;
    QVERIFY(DocumentReader::readPdf(text3, &text, nullptr, options));
    // The page index starts at 0. Recognition is switched on but no "ocr" call appears, because
    // the text layer already supplied words.
    QCOMPARE(calls, (QList<Call>{{0, 2, "text"}, {1, 2, "text"}}));

    calls.clear();
    QVERIFY(DocumentReader::readPdf(scan, &text, nullptr, options));
    // The totals differ by stage: the text pass counts the 3 pages of the document, the
    // recognition pass only the 2 that the limit allows.
    QCOMPARE(calls, (QList<Call>{{0, 3, "text"}, {1, 3, "text"}, {2, 3, "text"}, {0, 2, "ocr"}, {1, 2, "ocr"}}));
}

void TestDocumentReader::cancelDuringTextPassSkipsRecognition()
{
    const QString scan = path(QStringLiteral("cancel-text.pdf"));
    QVERIFY(writeScannedPdf(scan, 3, QSizeF(72, 72)));
    int recognised = 0;
    PdfReadOptions options;
    options.ocrFallback = true;
    options.ocr = [&recognised](const QImage &image, QString *error) {
        ++recognised;
        return recognisePageNumber(image, error);
    };
    // Returning false asks the reader to stop, here at the second of three pages.
    options.progress = [](int index, int, const QString &stage) { return !(stage == kPdfStageText && index == 1); };

    QString text = QStringLiteral("stale");
    QString error;
    QVERIFY(!DocumentReader::readPdf(scan, &text, &error, options));
    QCOMPARE(error, kCancelled);
    QVERIFY(text.isEmpty());
    // The pages read so far had no text, so a cancelled text pass could be mistaken for a scan.
    // The count of 0 shows that cancelling ends the read before the fallback starts.
    QCOMPARE(recognised, 0);
}

void TestDocumentReader::cancelDuringRecognition()
{
    const QString scan = path(QStringLiteral("cancel-ocr.pdf"));
    QVERIFY(writeScannedPdf(scan, 3, QSizeF(72, 72)));
    int recognised = 0;
    PdfReadOptions options;
    options.ocrFallback = true;
    options.ocr = [&recognised](const QImage &image, QString *error) {
        ++recognised;
        return recognisePageNumber(image, error);
    };
    // Stops at the third page. No limit is set in this test, so the default has to allow at least
    // 3 pages for the callback to get this far.
    options.progress = [](int index, int, const QString &stage) { return !(stage == kPdfStageOcr && index == 2); };

    QString text;
    QString error;
    QVERIFY(!DocumentReader::readPdf(scan, &text, &error, options));
    QCOMPARE(error, kCancelled);
    // Two pages were already recognised, but a cancelled read hands back no partial text.
    QVERIFY(text.isEmpty());
    // The progress callback runs before its page is recognised, so refusing index 2 leaves just
    // the pages with index 0 and 1.
    QCOMPARE(recognised, 2);
}

// --- Damaged and protected PDFs ---------------------------------------------------------------

void TestDocumentReader::encryptedPdfAsksForPassword()
{
    const QString plain = textPdf(QStringLiteral("secret-plain.pdf"), {{QStringLiteral("Top secret words.")}});
    const QString encrypted = path(QStringLiteral("secret.pdf"));
    bool ran = false;
    // The first password is the one needed to open the document. With an owner password alone the
    // file would open without asking, and the test would miss its case.
    runTool(QStringLiteral("qpdf"),
            {QStringLiteral("--encrypt"), QStringLiteral("user-pass"), QStringLiteral("owner-pass"),
             QStringLiteral("256"), QStringLiteral("--"), plain, encrypted},
            &ran);
    QVERIFY2(ran, "qpdf must be installed");

    QString text;
    QString error;
    QVERIFY(!DocumentReader::readPdf(encrypted, &text, &error));
    QCOMPARE(error, QStringLiteral("PDF requires a password (encrypted documents are not supported yet)"));
    QVERIFY(text.isEmpty());
}

void TestDocumentReader::damagedPdfFails_data()
{
    // kind: "bytes" writes `content`; "truncated" keeps the first half of a real PDF; "no pages" is
    // qpdf's empty document; "missing" writes nothing.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("accepted");

    // Either message is accepted for broken files, because what matters is a clear refusal, not
    // the stage at which the file was rejected.
    const QStringList unreadable{QStringLiteral("Not a valid PDF"), QStringLiteral("Cannot open PDF")};
    QTest::newRow("empty file") << "bytes" << QByteArray() << unreadable;
    QTest::newRow("not a pdf at all") << "bytes" << QByteArray("GIF89a this is not a PDF\n") << unreadable;
    QTest::newRow("header then garbage") << "bytes" << QByteArray("%PDF-1.7\n\x01\x02\x03 garbage obj << >>\n")
                                         << unreadable;
    // A PDF keeps its cross-reference data and trailer at the end, so the first half has a proper
    // header but lacks the index to its objects.
    QTest::newRow("first half of a pdf") << "truncated" << QByteArray() << unreadable;
    QTest::newRow("no pages") << "no pages" << QByteArray() << QStringList{QStringLiteral("PDF has no pages")};
    QTest::newRow("missing file") << "missing" << QByteArray() << QStringList{kFileMissing};
}

void TestDocumentReader::damagedPdfFails()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, accepted);

    const QString file = path(rowFileName(QStringLiteral("damaged-"), QStringLiteral(".pdf")));
    if (kind == QLatin1String("bytes")) {
        QVERIFY(writeBytes(file, content));
    } else if (kind == QLatin1String("truncated")) {
        const QString whole =
            textPdf(QStringLiteral("whole.pdf"), {{QStringLiteral("Some words")}, {QStringLiteral("More")}});
        const QByteArray bytes = readBytes(whole);
        QVERIFY(!bytes.isEmpty());
        // Cuts the bytes of a PDF that was just written in full, so the missing half is the only
        // thing wrong with it.
        QVERIFY(writeBytes(file, bytes.left(bytes.size() / 2)));
    } else if (kind == QLatin1String("no pages")) {
        bool ran = false;
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--empty"), file}, &ran);
        QVERIFY2(ran, "qpdf must be installed");
    }

    QString text = QStringLiteral("stale");
    QString error;
    PdfReadOptions options;
    // Recognition is on so that a broken document is shown to fail with its own message, not with
    // one about recognition finding nothing.
    options.ocrFallback = true;
    options.ocr = recognisePageNumber;
    QVERIFY(!DocumentReader::readPdf(file, &text, &error, options));
    QVERIFY2(accepted.contains(error), qPrintable(error));
    QVERIFY(text.isEmpty());
}

TESSARO_TEST_GUI_MAIN(TestDocumentReader)

#include "tst_document_reader.moc"
