// Markdown read into blocks: the markup kept apart from the text and written back untouched, code
// and the like passed through, inline code and link targets protected behind numbered markers.
#include "documents_block_listing.h"
#include "test_environment.h"
#include "translatable_document.h"

#include <QtTest>

#include <QFile>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Builds ⟦1⟧ for number 1, the form the reader puts in a block's text and looks for in a
// translation.
QString protectedMarker(int number)
{
    return QChar(0x27E6) + QString::number(number) + QChar(0x27E7);
}

} // namespace

// Each test reads a source into blocks, supplies one text per block and compares the written
// document. Between them they cover unchanged texts, marked texts, translations with line breaks
// or pipes, and translations that move or lose markers.
class TestMarkdownDocument : public QObject {
    Q_OBJECT
private slots:
    void blocksAndOutput_data();
    void blocksAndOutput();
    void translationShapedToItsPlace_data();
    void translationShapedToItsPlace();
    void protectedSpansSurvive_data();
    void protectedSpansSurvive();
    void realDocumentsRoundTrip_data();
    void realDocumentsRoundTrip();
};

void TestMarkdownDocument::blocksAndOutput_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("blocks");
    QTest::addColumn<QString>("marked"); // the text output with every block translated "<<text>>"

    const QString m1 = protectedMarker(1);
    const QString m2 = protectedMarker(2);
    const QString m3 = protectedMarker(3);
    const QString m4 = protectedMarker(4);
    const QString m5 = protectedMarker(5);

    // The closing # and the underlines belong to the markup and stay. A lone # is a heading
    // without text: it is listed as "H- " and gets no marks.
    QTest::newRow("ATX and setext headings")
        << "# Title #\n\nSetext one\n==========\n\nSub\n---\n###### Six\n#\n"
        << QStringList{"H Title", "H Setext one", "H Sub", "H Six", "H- "}
        << "# <<Title>> #\n\n<<Setext one>>\n==========\n\n<<Sub>>\n---\n###### <<Six>>\n#\n";
    // The source lines are joined with a space for translation, and a translated paragraph is
    // written as one line.
    QTest::newRow("wrapped paragraph joined")
        << "A paragraph that\nwraps *twice*\nin the source.\n\nNext one."
        << QStringList{"P A paragraph that wraps *twice* in the source.", "P Next one."}
        << "<<A paragraph that wraps *twice* in the source.>>\n\n<<Next one.>>";
    QTest::newRow("bullets, numbers and nesting")
        << "- one\n- two\n  - nested *a*\n    still nested\n  + nested b\n1. first\n2) second\n"
        << QStringList{"L one", "L two", "L nested *a* still nested", "L nested b", "L first", "L second"}
        << "- <<one>>\n- <<two>>\n  - <<nested *a* still nested>>\n  + <<nested b>>\n1. <<first>>\n2) <<second>>\n";
    // A line without indent still continues the item, and the indented second paragraph is a block
    // of its own that keeps its two spaces in the output.
    QTest::newRow("list item with a lazy line and a second paragraph")
        << "- item one\ncontinued lazily\n\n  second paragraph\n\nAfter the list."
        << QStringList{"L item one continued lazily", "L second paragraph", "P After the list."}
        << "- <<item one continued lazily>>\n\n  <<second paragraph>>\n\n<<After the list.>>";
    // A heading inside a quote is listed as a heading, not as a quote, and the bare > line between
    // paragraphs is kept.
    QTest::newRow("block quotes, nested")
        << "> Quoted line\n> goes on.\n>\n> > Deeper\n> # Quoted heading\n\nOutside."
        << QStringList{"Q Quoted line goes on.", "Q Deeper", "H Quoted heading", "P Outside."}
        << "> <<Quoted line goes on.>>\n>\n> > <<Deeper>>\n> # <<Quoted heading>>\n\n<<Outside.>>";
    // An escaped pipe does not end a cell and stays escaped in the text. The cell 42 is listed but
    // not translated, and the empty cell beside it gives no block. A row without pipes still
    // belongs to the table until the blank line.
    QTest::newRow("table cells, delimiter row kept")
        << "| Name | Role |\n|:-----|-----:|\n| Ann | Chair \\| host |\n| 42 | |\nno pipe row\n\nAfter."
        << QStringList{"T Name", "T Role", "T Ann", "T Chair \\| host", "T- 42", "T no pipe row", "P After."}
        << "| <<Name>> | <<Role>> |\n|:-----|-----:|\n| <<Ann>> | <<Chair \\| host>> |\n| 42 | |\n<<no pipe row>>\n\n"
           "<<After.>>";
    QTest::newRow("table without outer pipes")
        << "a | b\n--- | ---\nc | d\n"
        << QStringList{"T a", "T b", "T c", "T d"} << "<<a>> | <<b>>\n--- | ---\n<<c>> | <<d>>\n";
    // These are listed with "-" and copied as they are. Blank lines inside a fence don't split it,
    // and a fence that is never closed runs to the end of the document.
    QTest::newRow("code, HTML, breaks, definitions and front matter pass through")
        << "---\ntitle: Doc\n---\n\nText before.\n\n```js\nconst a = 1;\n\nmore();\n```\n\n    indented code\n"
           "    more code\n\n<div class=\"x\">\nhtml block\n</div>\n\n<!-- a\ncomment -->\n\n***\n\n"
           "[ref]: https://example.com \"T\"\n\n~~~\nunclosed fence"
        << QStringList{"C- ---\ntitle: Doc\n---",
                       "P Text before.",
                       "C- ```js\nconst a = 1;\n\nmore();\n```",
                       "C-     indented code\n    more code",
                       "C- <div class=\"x\">\nhtml block\n</div>",
                       "C- <!-- a\ncomment -->",
                       "P- ***",
                       "P- [ref]: https://example.com \"T\"",
                       "C- ~~~\nunclosed fence"}
        << "---\ntitle: Doc\n---\n\n<<Text before.>>\n\n```js\nconst a = 1;\n\nmore();\n```\n\n    indented code\n"
           "    more code\n\n<div class=\"x\">\nhtml block\n</div>\n\n<!-- a\ncomment -->\n\n***\n\n"
           "[ref]: https://example.com \"T\"\n\n~~~\nunclosed fence";
    // The listed code lacks the item's indent and the quote's "> ", yet the output has both again
    // on each line.
    QTest::newRow("code inside a list item and a quote")
        << "- Install:\n\n  ```\n  make install\n  ```\n> ```\n> quoted code\n> ```\n"
        << QStringList{"L Install:", "C- ```\nmake install\n```", "C- ```\nquoted code\n```"}
        << "- <<Install:>>\n\n  ```\n  make install\n  ```\n> ```\n> quoted code\n> ```\n";
    // Inline tags become markers 1 and 2 around text that is still translated, unlike the div of
    // the earlier row, which passes through whole.
    QTest::newRow("inline HTML at a paragraph's start is prose")
        << "<b>Note</b> that this is text." << QStringList{"P " + m1 + "Note" + m2 + " that this is text."}
        << "<<<b>Note</b> that this is text.>>";
    // For links and images only the target goes behind a marker, so the words in brackets can be
    // translated. The parentheses within a_(b) don't end the target early, and the full stop after
    // the bare address stays outside its marker.
    QTest::newRow("inline spans protected")
        << "Run `make all`, see [the guide](https://ex.com/a_(b) \"Guide\") and ![logo](img/logo.png),\n"
           "<https://auto.link/x>, [a ref][ref] or https://bare.example/path."
        << QStringList{"P Run " + m1 + ", see [the guide]" + m2 + " and ![logo]" + m3 + ", " + m4 + ", [a ref]" + m5 +
                       " or " + protectedMarker(6) + "."}
        << "<<Run `make all`, see [the guide](https://ex.com/a_(b) \"Guide\") and ![logo](img/logo.png), "
           "<https://auto.link/x>, [a ref][ref] or https://bare.example/path.>>";
    // A backslash keeps a backtick literal, while a span opened with two backticks may contain a
    // single one.
    QTest::newRow("escaped backtick opens no code span")
        << "Not \\`code\\` here, ``a ` b`` is." << QStringList{"P Not \\`code\\` here, " + m1 + " is."}
        << "<<Not \\`code\\` here, ``a ` b`` is.>>";
    // A marker already in the source could not be told from one the reader adds, so the code span
    // is left in plain sight in the text.
    QTest::newRow("marker characters in the source: nothing protected")
        << QString("Keep %1 and `code`").arg(m1) << QStringList{QString("P Keep %1 and `code`").arg(m1)}
        << QString("<<Keep %1 and `code`>>").arg(m1);
    // Numbering starts again at 1 in each block. A block with nothing but markers has nothing to
    // translate; [x] leaves a word, so that block is translated.
    QTest::newRow("a block of protected spans only passes through")
        << "`just code`\n\n<https://x.y/z>\n\n[x](y)" << QStringList{"P- " + m1, "P- " + m1, "P [x]" + m1}
        << "`just code`\n\n<https://x.y/z>\n\n<<[x](y)>>";
    // Chinese lines are joined without a space, where the Latin rows get one.
    QTest::newRow("CJK paragraph lines join")
        << QString::fromUtf8("中文第一行\n第二行") << QStringList{QString::fromUtf8("P 中文第一行第二行")}
        << QString::fromUtf8("<<中文第一行第二行>>");
    // The joined text has no carriage return, but the line ends around the blocks stay as CR LF.
    QTest::newRow("windows line ends") << "# T\r\n\r\nPara\r\nline\r\n"
                                       << QStringList{"H T", "P Para line"} << "# <<T>>\r\n\r\n<<Para line>>\r\n";
}

void TestMarkdownDocument::blocksAndOutput()
{
    QFETCH(QString, source);
    QFETCH(QStringList, blocks);
    QFETCH(QString, marked);

    const std::unique_ptr<TranslatableDocument> document = markdownDocument(source);
    QCOMPARE(listBlocks(*document), blocks);
    QCOMPARE(document->translatedText(markedTexts(*document)), marked);
    // Stricter than it looks for wrapped paragraphs: the block's text is the joined form, yet an
    // unchanged block must come out with its original line breaks.
    QCOMPARE(document->translatedText(ownTexts(*document)), source);
}

void TestMarkdownDocument::translationShapedToItsPlace_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation"); // of the first block
    QTest::addColumn<QString>("expected");

    // The second line needs its own "> ", which the source paragraph with its single line never
    // showed.
    QTest::newRow("quote lines stay quoted") << "> a b\n\nc"
                                             << "Zeile eins\nZeile zwei"
                                             << "> Zeile eins\n> Zeile zwei\n\nc";
    // On the following line the bullet turns into two spaces while the quote sign is repeated, so
    // the text stays inside both containers.
    QTest::newRow("nested quote in a list item") << "- > a b"
                                                 << "eins\nzwei"
                                                 << "- > eins\n  > zwei";
    // The marker "10. " is four characters wide, so the following line is indented by four spaces,
    // although the source line it replaces had none.
    QTest::newRow("list item lines stay indented") << "10. a b\nc"
                                                   << "eins\nzwei"
                                                   << "10. eins\n    zwei";
    // A line break would end the heading, so it becomes a space and the closing ## stays behind
    // the text.
    QTest::newRow("heading on one line") << "## a b ##"
                                         << "eins\nzwei"
                                         << "## eins zwei ##";
    // The bare pipe gets a backslash so that it can't open a new cell, the pipe that already has
    // one is not escaped twice, and the line break becomes a space.
    QTest::newRow("table cell on one line, pipes escaped") << "| a | b |\n|---|---|"
                                                           << "x | y\nz \\| w"
                                                           << "| x \\| y z \\| w | b |\n|---|---|";
}

void TestMarkdownDocument::translationShapedToItsPlace()
{
    QFETCH(QString, source);
    QFETCH(QString, translation);
    QFETCH(QString, expected);

    const std::unique_ptr<TranslatableDocument> document = markdownDocument(source);
    QStringList translations = ownTexts(*document);
    // The first entry is replaced below, so the list must not be empty.
    QVERIFY(!translations.isEmpty());
    translations[0] = translation;
    QCOMPARE(document->translatedText(translations), expected);
}

void TestMarkdownDocument::protectedSpansSurvive_data()
{
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QString>("expected");

    const QString source = QStringLiteral("Use `npm ci` and read [the docs](https://ex.com/d).");
    const QString m1 = protectedMarker(1);
    const QString m2 = protectedMarker(2);
    QTest::newRow("markers kept") << QString("Nutze %1 und lies [die Doku]%2.").arg(m1, m2)
                                  << "Nutze `npm ci` und lies [die Doku](https://ex.com/d).";
    // Spans are found by number, not by position, so a translation may change their order.
    QTest::newRow("markers reordered") << QString("Lies [die Doku]%2 und nutze %1.").arg(m1, m2)
                                       << "Lies [die Doku](https://ex.com/d) und nutze `npm ci`.";
    // Spaces on either side of the number are accepted, as a translation may add them.
    QTest::newRow("white space inside a marker")
        << QString("Nutze \u27E6 1 \u27E7 und [Doku]\u27E62 \u27E7.") << "Nutze `npm ci` und [Doku](https://ex.com/d).";
    // The content of a lost marker is added at the end after a space, so the address is still in
    // the document even though its link is gone.
    QTest::newRow("one marker dropped") << QString("Nutze %1 und lies die Doku.").arg(m1)
                                        << "Nutze `npm ci` und lies die Doku. (https://ex.com/d)";
    // Several lost spans are added in the order of their numbers: the code first, then the target.
    QTest::newRow("all markers dropped") << "Lies die Doku."
                                         << "Lies die Doku. `npm ci` (https://ex.com/d)";
    // The source has spans 1 and 2 only, so number 9 stands for nothing and is left as text.
    QTest::newRow("a marker of no span stays")
        << QString("A %1 %2 \u27E69\u27E7").arg(m1, m2) << "A `npm ci` (https://ex.com/d) \u27E69\u27E7";
}

void TestMarkdownDocument::protectedSpansSurvive()
{
    QFETCH(QString, translation);
    QFETCH(QString, expected);

    const std::unique_ptr<TranslatableDocument> document =
        markdownDocument(QStringLiteral("Use `npm ci` and read [the docs](https://ex.com/d)."));
    // The single text passed below belongs to this one block; with more blocks the list would be
    // too short.
    QCOMPARE(document->blocks().size(), 1);
    QCOMPARE(document->translatedText({translation}), expected);
}

void TestMarkdownDocument::realDocumentsRoundTrip_data()
{
    QTest::addColumn<QString>("path");
    const QString root = QString::fromUtf8(TESSARO_SOURCE_DIR);
    QTest::newRow("README.md") << root + QStringLiteral("/README.md");
    QTest::newRow("resources/README.md") << root + QStringLiteral("/resources/README.md");
}

void TestMarkdownDocument::realDocumentsRoundTrip()
{
    QFETCH(QString, path);
    QFile file(path);
    // Text mode turns CR LF into LF on platforms that use it, and the comparison is made against
    // this same decoded string.
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(path));
    const QString source = QString::fromUtf8(file.readAll());
    const std::unique_ptr<TranslatableDocument> document = markdownDocument(source);
    // Guards against a file that was read as one lump, for which the round trip would prove
    // little.
    QVERIFY(document->blocks().size() > 3);
    QCOMPARE(document->translatedText(ownTexts(*document)), source);

    // Marked, every translated block shows once (beyond the "<<" the document itself holds, as a
    // shift in a code span).
    const QString marked = document->translatedText(markedTexts(*document));
    // Marking adds exactly one "<<" per translated block, so the difference between output and
    // source equals their number. A lower count means a block was lost, a higher one that a block
    // was written twice.
    QCOMPARE(marked.count(QStringLiteral("<<")) - source.count(QStringLiteral("<<")),
             std::count_if(document->blocks().cbegin(), document->blocks().cend(),
                           [](const DocumentBlock &block) { return block.translate; }));
}

QTEST_GUILESS_MAIN(TestMarkdownDocument)

#include "tst_markdown_document.moc"
