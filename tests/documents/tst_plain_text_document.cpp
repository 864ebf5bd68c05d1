// Plain text read into blocks: paragraphs and list items, wrapped lines joined for the model, and
// the text output keeping the source's separators, indentation and markers.
#include "documents_block_listing.h"
#include "translatable_document.h"

#include <QtTest>

using namespace tessaro;
using namespace tessaro::test;

// Feeds literal source strings to plainTextDocument() and checks the resulting document from two
// sides: the list of blocks it holds and the text it writes back. A table of rows drives one
// shared body, which writes each document out twice, once with marked translations and once with
// the blocks' own texts. A separate test covers a translation that brings its own line break and
// outer spaces. No files are involved.
class TestPlainTextDocument : public QObject {
    Q_OBJECT
private slots:
    void blocksAndOutput_data();
    void blocksAndOutput();
    void multiLineTranslationIsWrittenAsGiven();
};

void TestPlainTextDocument::blocksAndOutput_data()
{
    QTest::addColumn<QString>("source");
    // In a listing P is a paragraph and L a list item; a "-" after the letter marks a block with
    // nothing to translate, which the output leaves without << >>.
    QTest::addColumn<QStringList>("blocks");
    QTest::addColumn<QString>("marked"); // the text output with every block translated "<<text>>"

    QTest::newRow("wrapped paragraphs") << "First line of one\nparagraph goes on.\n\nSecond one.\n"
                                        << QStringList{"P First line of one paragraph goes on.", "P Second one."}
                                        << "<<First line of one paragraph goes on.>>\n\n<<Second one.>>\n";
    QTest::newRow("list items start blocks of their own")
        << "Shopping:\n- apples\n- pears and\n  plums\n* cherries\n\u2022 figs\n1. one\n12) two\n"
        << QStringList{"P Shopping:", "L apples", "L pears and plums", "L cherries", "L figs", "L one", "L two"}
        << "<<Shopping:>>\n- <<apples>>\n- <<pears and plums>>\n* <<cherries>>\n\u2022 <<figs>>\n1. <<one>>\n"
           "12) <<two>>\n";
    // The break inside the first paragraph, a line feed and three spaces, becomes one space, while
    // the two spaces before the block and the three after it stay outside the markers.
    QTest::newRow("indentation, blank lines and trailing space kept")
        << "  Indented start\n   continues   \n\n\n \t\n\tNext\n\n"
        << QStringList{"P Indented start continues", "P Next"}
        << "  <<Indented start continues>>   \n\n\n \t\n\t<<Next>>\n\n";
    QTest::newRow("indented list marker")
        << "Steps\n   3. heat\n   4. stir\n"
        << QStringList{"P Steps", "L heat", "L stir"} << "<<Steps>>\n   3. <<heat>>\n   4. <<stir>>\n";
    QTest::newRow("no marker without the space after it")
        << "-5 degrees\n*emphasis* stays\n1.5 litres" << QStringList{"P -5 degrees *emphasis* stays 1.5 litres"}
        << "<<-5 degrees *emphasis* stays 1.5 litres>>";
    // A space is left out only where both sides of the break are CJK: none between 行 and 第, but
    // one between 。 and "then" and one between "English" and 日.
    QTest::newRow("CJK lines join without a space, others with one")
        << QString::fromUtf8("这是第一行\n第二行。\nthen English\n日本語の\nテキスト")
        << QStringList{QString::fromUtf8("P 这是第一行第二行。 then English 日本語のテキスト")}
        << QString::fromUtf8("<<这是第一行第二行。 then English 日本語のテキスト>>");
    QTest::newRow("nothing to translate passes through")
        << "12,345.00\n\n---\n\nhttps://example.com/a?b=c\n\nmail@example.com\n\n- 42\n\nReal words."
        << QStringList{"P- 12,345.00",        "P- ---", "P- https://example.com/a?b=c",
                       "P- mail@example.com", "L- 42",  "P Real words."}
        << "12,345.00\n\n---\n\nhttps://example.com/a?b=c\n\nmail@example.com\n\n- 42\n\n<<Real words.>>";
    QTest::newRow("no line feed at the end") << "one" << QStringList{"P one"} << "<<one>>";
    // Without any block the whole source still has to come out, so separators cannot depend on a
    // block to carry them.
    QTest::newRow("white space only") << " \n\t\n" << QStringList{} << " \n\t\n";
}

void TestPlainTextDocument::blocksAndOutput()
{
    QFETCH(QString, source);
    QFETCH(QStringList, blocks);
    QFETCH(QString, marked);

    const std::unique_ptr<TranslatableDocument> document = plainTextDocument(source);
    QCOMPARE(listBlocks(*document), blocks);
    for (const DocumentBlock &block : document->blocks())
        QCOMPARE(block.page, -1);
    // The translations are matched to the blocks by position, one entry for each.
    QCOMPARE(document->translatedText(markedTexts(*document)), marked);
    // Each block's own text as its translation gives the source back byte for byte, hard wraps
    // included.
    QCOMPARE(document->translatedText(ownTexts(*document)), source);
    QVERIFY(document->nativeOutputSuffix().isEmpty());
}

void TestPlainTextDocument::multiLineTranslationIsWrittenAsGiven()
{
    // The spaces around "x\ny" are dropped, the line feed inside it stays, and y gets no
    // indentation under the marker.
    const std::unique_ptr<TranslatableDocument> document = plainTextDocument(QStringLiteral("- a b\n\nc\n"));
    QCOMPARE(document->translatedText({QStringLiteral("  x\ny  "), QStringLiteral("z")}),
             QStringLiteral("- x\ny\n\nz\n"));
}

QTEST_GUILESS_MAIN(TestPlainTextDocument)

#include "tst_plain_text_document.moc"
