// Word files read into blocks and written back translated, checked with python-docx (Debian's
// python3-docx) as the independent reader of the .translated.docx.
#include "document_reader.h"
#include "documents_block_listing.h"
#include "documents_docx_builder.h"
#include "documents_docx_report.h"
#include "test_environment.h"
#include "translatable_document.h"
#include "zip_member.h"

#include <QtTest>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Three rows of the failure table share this message: a file that is no archive, an archive
// without the body part, and a body part of 65 MiB. A change to the reader's wording for one of
// them has to hold for the other two or be split here.
const QString kNotADocx = QStringLiteral("Not a valid docx, or missing word/document.xml");
// Used in two directions: these parts must come out changed and the package's other members must
// come out unchanged. If the report gains translatable text in a further part, that part has to be
// listed here, or the unchanged check fails on it.
const QStringList kRewrittenParts{"word/document.xml", "word/header1.xml", "word/footer1.xml", "word/footnotes.xml"};

// A fixed prefix makes each translation differ from its source while staying predictable, so a
// block that was missed or put in the wrong place shows in a plain comparison.
QString translated(const QString &text)
{
    return QStringLiteral("[de] ") + text;
}

// One entry per block in block order, since a translation is matched to its block by index. Blocks
// with translate unset still need an entry, so they get their own text and keep the later ones
// aligned.
QStringList translations(const TranslatableDocument &document)
{
    QStringList texts;
    for (const DocumentBlock &block : document.blocks())
        texts.append(block.translate ? translated(block.text) : block.text);
    return texts;
}

// Runs the Python script on a package and gives back the JSON object it prints. A script that
// fails or runs too long gives an empty object and a warning with its error output, so callers
// test for emptiness before they rely on the contents.
QJsonObject pythonDocx(const QString &path)
{
    QProcess process;
    // Debian's interpreter: python3-docx is installed for it, whatever else is first on PATH.
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QString::fromUtf8(TESSARO_SOURCE_DIR) + QStringLiteral("/tests/documents/docx_oracle.py"), path});
    // Waits up to one minute. The exit status is looked at before the exit code because the code
    // means nothing after a crash.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << "python-docx failed:" << process.readAllStandardError();
        return QJsonObject();
    }
    // Output that does not parse as a JSON object also ends as an empty object, the same result as
    // a failed run.
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// A missing key or a value that is no array gives an empty list, so it surfaces as a mismatch in
// the caller's QCOMPARE.
QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list.append(item.toString());
    return list;
}

QByteArray member(const QString &archive, const QString &name)
{
    QByteArray data;
    readZipMember(archive, name.toUtf8().constData(), qint64(64) * 1024 * 1024, &data);
    return data;
}

// A part with the contents of its w:t elements taken out and their start tags made alike: what
// must stay byte for byte when only the text changes.
QByteArray withoutRunText(QByteArray part)
{
    // The white space required before attributes keeps tags such as <w:tab/> and <w:tbl> out of
    // the match. With it, <w:t xml:space="preserve">Hi</w:t> and <w:t>[de] Hi</w:t> both shrink to
    // <w:t/>, so neither the text nor an attribute on the start tag counts as a difference.
    static const QRegularExpression text(QStringLiteral("<w:t(?:\\s[^>]*)?>[^<]*</w:t>"));
    return QString::fromUtf8(part).replace(text, QStringLiteral("<w:t/>")).toUtf8();
}

// A short write and a failed one (-1) both miss the expected size and give false. The file is
// closed when the function returns, so the bytes are on disk before the Python process opens it.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// One report is built in initTestCase and stays unmodified; the report tests each read it afresh
// through readReport and write results under names of their own. The slots therefore don't depend
// on each other, only on initTestCase having run.
class TestDocxDocument : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void reportIsReadIntoBlocks();
    void translatedPackageReadByPythonDocx();
    void textOutputOfTheReport();
    void untranslatedPackageIsTheSource();
    void bodyTextIsTheTextReaders();
    void readerFailures_data();
    void readerFailures();

private:
    std::unique_ptr<TranslatableDocument> readReport();

    // Holds the report, the translated packages and the broken files of the failure rows, and
    // removes them with the test object.
    QTemporaryDir m_dir;
    // Set in initTestCase, which Qt Test calls before the other slots.
    QString m_report;
};

void TestDocxDocument::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_report = m_dir.filePath(QStringLiteral("report.docx"));
    QString error;
    QVERIFY2(writeReportDocx(m_report, &error), qPrintable(error));
    // Running the script once here turns a missing python3-docx into one clear message. When
    // initTestCase fails, Qt Test does not run the remaining tests.
    QVERIFY2(!pythonDocx(m_report).isEmpty(), "python3-docx must be installed (scripts/apt-packages.txt)");
}

// Gives null after logging the reader's error, so each caller has to verify the pointer before
// using it.
std::unique_ptr<TranslatableDocument> TestDocxDocument::readReport()
{
    DocumentReadFailure failure = DocumentReadFailure::Empty;
    QString error;
    std::unique_ptr<TranslatableDocument> document =
        readTranslatableDocument(m_report, PdfReadOptions(), &failure, &error);
    if (!document)
        qWarning().noquote() << "cannot read the report:" << error;
    return document;
}

void TestDocxDocument::reportIsReadIntoBlocks()
{
    const std::unique_ptr<TranslatableDocument> document = readReport();
    QVERIFY(document);
    const ReportDocxTexts t = reportDocxTexts();
    // The order is the contract: the body in document order with the text box paragraph and the
    // table cells in their places, then header, footer and footnote. "T- " is a cell that is
    // listed but not to be translated, which is why cells[3] appears without the prefix in the
    // tests below.
    const QStringList expected{"H " + t.headings[0],   "P " + t.paragraphs[0], "H " + t.headings[1],
                               "L " + t.listItems[0],  "L " + t.listItems[1],  "P " + t.paragraphs[1],
                               "P " + t.paragraphs[2], "P " + t.paragraphs[3], "P " + t.paragraphs[4],
                               "T " + t.cells[0],      "T " + t.cells[1],      "T " + t.cells[2],
                               "T- " + t.cells[3],     "P " + t.paragraphs[5], "HDR " + t.header,
                               "FTR " + t.footer,      "FN " + t.footnote};
    QCOMPARE(listBlocks(*document), expected);
    QCOMPARE(document->nativeOutputSuffix(), QStringLiteral(".translated.docx"));
}

void TestDocxDocument::translatedPackageReadByPythonDocx()
{
    const std::unique_ptr<TranslatableDocument> document = readReport();
    QVERIFY(document);
    QString error;
    const QByteArray package = document->translatedNative(translations(*document), &error);
    QVERIFY2(!package.isEmpty(), qPrintable(error));
    const QString output = m_dir.filePath(QStringLiteral("report.docx.translated.docx"));
    QVERIFY(writeBytes(output, package));

    // Source and result go through the same script, so whatever python-docx leaves out is left out
    // on both sides.
    const QJsonObject source = pythonDocx(m_report);
    const QJsonObject result = pythonDocx(output);
    QVERIFY(!result.isEmpty());

    // Same paragraphs with the same styles, every one with text translated in full (the hyperlink's
    // text included: python-docx shows only runs outside hyperlinks, and the translation sits in
    // the paragraph's first run).
    const QJsonArray before = source.value(QStringLiteral("paragraphs")).toArray();
    const QJsonArray after = result.value(QStringLiteral("paragraphs")).toArray();
    // Equal sizes are settled first because the loop indexes both arrays with the same i.
    QCOMPARE(after.size(), before.size());
    QStringList styles;
    QStringList texts;
    for (int i = 0; i < after.size(); ++i) {
        // Each entry is a pair: the style name at index 0 and the paragraph text at index 1.
        QCOMPARE(after[i].toArray()[0].toString(), before[i].toArray()[0].toString());
        styles.append(after[i].toArray()[0].toString());
        texts.append(after[i].toArray()[1].toString());
    }
    QCOMPARE(styles, (QStringList{"Heading 1", "Normal", "Heading 2", "List Paragraph", "List Paragraph", "Normal",
                                  "Normal", "Normal", "Normal", "Normal"}));
    const ReportDocxTexts t = reportDocxTexts();
    // The ninth paragraph reads as empty text here; paragraphs[4] is found among the text boxes
    // instead and is checked there.
    QCOMPARE(texts, (QStringList{translated(t.headings[0]), translated(t.paragraphs[0]), translated(t.headings[1]),
                                 translated(t.listItems[0]), translated(t.listItems[1]), translated(t.paragraphs[1]),
                                 translated(t.paragraphs[2]), translated(t.paragraphs[3]), QString(),
                                 translated(t.paragraphs[5])}));
    QCOMPARE(strings(result.value(QStringLiteral("cells"))),
             (QStringList{translated(t.cells[0]), translated(t.cells[1]), translated(t.cells[2]), t.cells[3]}));
    QCOMPARE(strings(result.value(QStringLiteral("header"))), QStringList{translated(t.header)});
    QCOMPARE(strings(result.value(QStringLiteral("footer"))), QStringList{translated(t.footer)});
    QCOMPARE(strings(result.value(QStringLiteral("footnotes"))), QStringList{translated(t.footnote)});
    QCOMPARE(strings(result.value(QStringLiteral("textBoxes"))), QStringList{translated(t.paragraphs[4])});

    // The image and every member but the rewritten parts byte for byte.
    QCOMPARE(result.value(QStringLiteral("inlineShapes")).toInt(), 1);
    QCOMPARE(result.value(QStringLiteral("images")), source.value(QStringLiteral("images")));
    const QJsonObject membersBefore = source.value(QStringLiteral("members")).toObject();
    const QJsonObject membersAfter = result.value(QStringLiteral("members")).toObject();
    // QJsonObject gives its keys sorted, so this catches an added or lost member but not a changed
    // order in the archive.
    QCOMPARE(membersAfter.keys(), membersBefore.keys());
    // Without an image in the source, the check for untouched members would pass without having
    // covered one.
    QVERIFY(membersBefore.contains(QStringLiteral("word/media/image1.png")));
    for (const QString &name : membersBefore.keys()) {
        // A rewritten part that equals its source would mean its translation never arrived, so
        // sameness is a failure for these.
        if (kRewrittenParts.contains(name))
            QVERIFY2(membersAfter.value(name) != membersBefore.value(name), qPrintable(name));
        else
            QVERIFY2(membersAfter.value(name) == membersBefore.value(name), qPrintable(name));
    }
    // In the rewritten parts only the run texts changed: properties, hyperlinks, bookmarks, the
    // drawing, the text box and the section properties are as they were.
    for (const QString &name : kRewrittenParts)
        QCOMPARE(withoutRunText(member(output, name)), withoutRunText(member(m_report, name)));
}

void TestDocxDocument::textOutputOfTheReport()
{
    const std::unique_ptr<TranslatableDocument> document = readReport();
    QVERIFY(document);
    const ReportDocxTexts t = reportDocxTexts();
    // Header and footer have no place in the text output, and the footnote follows after a blank
    // line. The empty entry becomes a blank line between the text box paragraph and the first cell
    // once the list is joined with line feeds.
    const QStringList body{translated(t.headings[0]),   translated(t.paragraphs[0]),
                           translated(t.headings[1]),   translated(t.listItems[0]),
                           translated(t.listItems[1]),  translated(t.paragraphs[1]),
                           translated(t.paragraphs[2]), translated(t.paragraphs[3]),
                           translated(t.paragraphs[4]), QString(),
                           translated(t.cells[0]),      translated(t.cells[1]),
                           translated(t.cells[2]),      t.cells[3],
                           translated(t.paragraphs[5])};
    QCOMPARE(document->translatedText(translations(*document)),
             body.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + translated(t.footnote));
}

void TestDocxDocument::untranslatedPackageIsTheSource()
{
    const std::unique_ptr<TranslatableDocument> document = readReport();
    QVERIFY(document);
    QString error;
    // Handing each block its own text back must leave the members as they were, including the four
    // parts that a translation rewrites.
    const QByteArray package = document->translatedNative(ownTexts(*document), &error);
    QVERIFY2(!package.isEmpty(), qPrintable(error));
    const QString output = m_dir.filePath(QStringLiteral("own.translated.docx"));
    QVERIFY(writeBytes(output, package));
    // Members are compared as the script reports them, not the two archives byte by byte, so the
    // zip layout may differ.
    QCOMPARE(pythonDocx(output).value(QStringLiteral("members")),
             pythonDocx(m_report).value(QStringLiteral("members")));
}

void TestDocxDocument::bodyTextIsTheTextReaders()
{
    // A package LibreOffice wrote: untranslated, the text output is what DocumentReader reads.
    const QString letter = testDataDirectory() + QStringLiteral("/documents/libreoffice_letter.docx");
    QString expected;
    QString error;
    QVERIFY2(DocumentReader::readDocx(letter, &expected, &error), qPrintable(error));
    DocumentReadFailure failure = DocumentReadFailure::None;
    const std::unique_ptr<TranslatableDocument> document =
        readTranslatableDocument(letter, PdfReadOptions(), &failure, &error);
    QVERIFY2(document, qPrintable(error));
    // More than three blocks shows the letter was really divided, so the comparison below tests
    // how blocks are joined again.
    QVERIFY(document->blocks().size() > 3);
    QCOMPARE(document->translatedText(ownTexts(*document)), expected);
}

// The kind chooses the file that readerFailures builds and also names it, so rows with different
// kinds don't share a file.
void TestDocxDocument::readerFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing file") << "missing"
                                  << "File does not exist";
    QTest::newRow("not a zip") << "text" << kNotADocx;
    QTest::newRow("zip without word/document.xml") << "no-member" << kNotADocx;
    QTest::newRow("empty word/document.xml") << "empty"
                                             << "document.xml is empty";
    QTest::newRow("paragraphs without text") << "no-text"
                                             << "Could not extract text from the docx";
    QTest::newRow("zip bomb") << "bomb" << kNotADocx;
}

void TestDocxDocument::readerFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);

    const QString path = m_dir.filePath(kind + QStringLiteral(".docx"));
    // The kind "missing" matches no branch, so no file exists for it. The "no-text" file has one
    // run of two spaces and an empty paragraph, which shows that white space alone does not count
    // as text. The "bomb" part is 65 MiB of zeros, a small archive that unpacks large.
    if (kind == QLatin1String("text"))
        QVERIFY(writeBytes(path, "plain text, no archive"));
    else if (kind == QLatin1String("no-member"))
        QVERIFY(writeZip(path, {{QStringLiteral("word/styles.xml"), "<w:styles/>"}}));
    else if (kind == QLatin1String("empty"))
        QVERIFY(writeDocx(path, QByteArray()));
    else if (kind == QLatin1String("no-text"))
        QVERIFY(writeDocx(path, wordDocumentXml("<w:p><w:r><w:t xml:space=\"preserve\">  </w:t></w:r></w:p><w:p/>")));
    else if (kind == QLatin1String("bomb"))
        QVERIFY(writeZeroFilledZip(path, QStringLiteral("word/document.xml"), qint64(65) * 1024 * 1024));

    // Starts as None so that the Reader value checked below can only come from the call.
    DocumentReadFailure failure = DocumentReadFailure::None;
    QString error;
    QVERIFY(!readTranslatableDocument(path, PdfReadOptions(), &failure, &error));
    QCOMPARE(failure, DocumentReadFailure::Reader);
    QCOMPARE(error, message);
}

TESSARO_TEST_GUI_MAIN(TestDocxDocument)

#include "tst_docx_document.moc"
