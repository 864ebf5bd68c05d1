// readTranslatableDocument: the reader picked by the suffix, and the failures of plain text.
#include "documents_block_listing.h"
#include "translatable_document.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tessaro;
using namespace tessaro::test;

// Writes small files into a temporary folder, reads them back through readTranslatableDocument()
// and checks the document, the failure code and the error text together. One table varies only the
// file name over fixed content, so a different block list can come only from the choice of reader.
// The other varies what lies at a .txt path, from nothing at all to a file just over the size
// limit. Both share one folder, which has to be valid before the rows run.
class TestTranslatableDocument : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void readerPickedBySuffix_data();
    void readerPickedBySuffix();
    void plainTextFailures_data();
    void plainTextFailures();

private:
    QTemporaryDir m_dir;
};

void TestTranslatableDocument::readerPickedBySuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("blocks");

    QTest::newRow("md") << "notes.md" << QStringList{"H Title", "L item"};
    QTest::newRow("markdown in capitals") << "NOTES.MARKDOWN" << QStringList{"H Title", "L item"};
    // As plain text the "# " is no heading mark and stays in the paragraph, while "- item" is a
    // list item for both readers.
    QTest::newRow("txt") << "notes.txt" << QStringList{"P # Title", "L item"};
    QTest::newRow("no suffix") << "NOTES" << QStringList{"P # Title", "L item"};
    QTest::newRow("dot in a folder name does not count") << "notes.md.d/file" << QStringList{"P # Title", "L item"};
}

void TestTranslatableDocument::readerPickedBySuffix()
{
    QFETCH(QString, name);
    QFETCH(QStringList, blocks);

    const QString path = m_dir.filePath(name);
    // Needed for the row whose name contains a folder; for the others the folder already exists.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# Title\r\n\r\n- item\r\n");
    file.close();

    // Starts at a value other than None, so the comparison below proves that a successful read
    // sets it.
    DocumentReadFailure failure = DocumentReadFailure::Empty;
    QString error;
    const std::unique_ptr<TranslatableDocument> document =
        readTranslatableDocument(path, PdfReadOptions(), &failure, &error);
    QVERIFY(document);
    QCOMPARE(failure, DocumentReadFailure::None);
    QCOMPARE(listBlocks(*document), blocks);
    // Line ends are unified on reading, as the text reader does.
    QCOMPARE(document->translatedText(ownTexts(*document)), QStringLiteral("# Title\n\n- item\n"));
}

void TestTranslatableDocument::plainTextFailures_data()
{
    QTest::addColumn<QString>("kind"); // "missing", "folder", "blank", "over", "at-limit"
    QTest::addColumn<int>("failure");

    QTest::newRow("missing file") << "missing" << int(DocumentReadFailure::CannotRead);
    QTest::newRow("a folder") << "folder" << int(DocumentReadFailure::CannotRead);
    QTest::newRow("white space only") << "blank" << int(DocumentReadFailure::Empty);
    QTest::newRow("one byte over 64 MiB") << "over" << int(DocumentReadFailure::TooLarge);
    QTest::newRow("64 MiB exactly") << "at-limit" << int(DocumentReadFailure::None);
}

void TestTranslatableDocument::plainTextFailures()
{
    QFETCH(QString, kind);
    QFETCH(int, failure);

    const QString path = m_dir.filePath(kind + QStringLiteral(".txt"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind != QLatin1String("missing")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("blank")) {
            file.write(" \n\t\r\n ");
        } else {
            // The limit is 67,108,864 bytes, and "over" writes 67,108,865.
            const qint64 size = qint64(64) * 1024 * 1024 + (kind == QLatin1String("over") ? 1 : 0);
            // Each line is 63 characters and a line feed, 64 bytes, so the limit is exactly
            // 1,048,576 lines.
            const QByteArray line = QByteArray("Words of a long text.").leftJustified(63, ' ') + '\n';
            // The last write is cut to what remains: for "over" that is a single byte after the
            // last full line.
            for (qint64 written = 0; written < size; written += line.size())
                file.write(line.left(int(std::min<qint64>(line.size(), size - written))));
        }
    }

    DocumentReadFailure got = DocumentReadFailure::None;
    // Plain text failures are told by the code alone; the marker text shows that the error string
    // is not written to, on success or failure.
    QString error = QStringLiteral("untouched");
    const std::unique_ptr<TranslatableDocument> document =
        readTranslatableDocument(path, PdfReadOptions(), &got, &error);
    QCOMPARE(int(got), failure);
    QCOMPARE(bool(document), failure == int(DocumentReadFailure::None));
    QCOMPARE(error, QStringLiteral("untouched"));
    // The padded lines have no blank line between them, so they all join into the same block.
    if (document)
        QCOMPARE(document->blocks().size(), 1); // one paragraph of a million wrapped lines
    // Frees the 64 MiB before the next row. For "folder" and "missing" it removes nothing, and the
    // result is not checked.
    QFile::remove(path);
}

QTEST_GUILESS_MAIN(TestTranslatableDocument)

#include "tst_translatable_document.moc"
