// The Word text scanner against the two regular expressions it stands in for, run by Qt's own
// pattern engine over the whole part: thousands of generated parts made of tag fragments, split
// into chunks at random places, must give the same text as the patterns do.
#include "docx_text.h"

#include <QtTest>

#include <QRandomGenerator>
#include <QRegularExpression>

using namespace tessaro;

namespace {

// What the patterns keep of the whole part: paragraph ends as line feeds, run texts as written.
QString patternText(const QByteArray &part)
{
    // Either alternative may match, whichever comes first in the text. <w:t[^>]*> asks for no
    // white space after the t, so <w:tab/> or <w:tbl> can also open a run: <w:tab/>x</w:t> gives
    // x. The scanner has to copy this too. Text interrupted by another tag is dropped, since [^<]*
    // must reach </w:t> directly.
    static const QRegularExpression pattern(QStringLiteral("(</w:p\\s*>)|<w:t[^>]*>([^<]*)</w:t>"));
    QString out;
    QRegularExpressionMatchIterator it = pattern.globalMatch(QString::fromUtf8(part));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Group 1 holds at least "</w:p>" when it takes part, so a length of zero means the run
        // alternative matched, even if that run is empty.
        if (match.capturedLength(1) > 0)
            out += QLatin1Char('\n');
        else
            out += match.capturedView(2);
    }
    return out;
}

// Feeds the part in pieces of 1 to maxChunk bytes, so tags and characters are cut at arbitrary
// places. maxChunk must be at least 1.
QString scannerText(const QByteArray &part, QRandomGenerator *random, int maxChunk)
{
    DocxTextScanner scanner;
    qsizetype at = 0;
    while (at < part.size()) {
        const qsizetype size = std::min<qsizetype>(part.size() - at, 1 + random->bounded(maxChunk));
        scanner.feed(part.constData() + at, size);
        at += size;
    }
    // Decoding waits for the complete result because a chunk may end in the middle of a UTF-8
    // character such as ü.
    return QString::fromUtf8(scanner.finish());
}

// clang-format off
const char *const kFragments[] = {
    "<w:p>", "</w:p>", "</w:p >", "</w:p\n\t>", "</w:p", "</w:pPr>", "<w:p/>", "<w:t>", "<w:t xml:space=\"preserve\">",
    "</w:t>", "</w:t", "</w:", "<w:tab/>", "<w:tbl>", "<w:r>", "</w:r>", "<", ">", "/", "w", ":", "t", "p", " ",
    "\n", "\r", "a", "Text", "ü", "你好", "&amp;", "<w:t a=\"x>y\">", "<w:t<w:t>", "</w:p</w:p>", "<<w:t>>",
    "<w:t</w:p>", "<w:t x</w:p \n>", "<w:t</w:p",
};
// clang-format on

QByteArray randomPart(QRandomGenerator *random, int fragments)
{
    // Fragments are joined without regard to structure, so broken and overlapping tags are common.
    // Each fragment is whole UTF-8, which keeps the decoded input of the patterns valid.
    QByteArray part;
    for (int i = 0; i < fragments; ++i)
        part += kFragments[random->bounded(int(std::size(kFragments)))];
    return part;
}

} // namespace

// The patterns serve as the reference: named rows pin known hard cases, and generated parts search
// for others. Normalizing is tested separately on plain strings.
class TestDocxText : public QObject {
    Q_OBJECT
private slots:
    void scannerKeepsWhatThePatternsKeep_data();
    void scannerKeepsWhatThePatternsKeep();
    void generatedPartsInRandomChunks();
    void normalizeShapesTheText_data();
    void normalizeShapesTheText();
};

void TestDocxText::scannerKeepsWhatThePatternsKeep_data()
{
    QTest::addColumn<QByteArray>("part");
    QTest::newRow("paragraphs and runs") << QByteArray("<w:p><w:r><w:t>Hello</w:t></w:r></w:p><w:p><w:t>W</w:t></w:p>");
    QTest::newRow("paragraph end with white space") << QByteArray("<w:t>a</w:t></w:p \r\n\t><w:t>b</w:t></w:p");
    QTest::newRow("properties end is no paragraph end") << QByteArray("<w:p><w:pPr></w:pPr><w:t>x</w:t></w:p>");
    // The run alternative takes "</w:p " as attributes but then finds <w:t> where </w:t> is
    // needed, so it fails. The search goes on inside the tag and finds the paragraph end: a line
    // feed, then "kept".
    QTest::newRow("run start tag holding a paragraph end") << QByteArray("<w:t</w:p >text<w:t>kept</w:t>");
    // Here the run alternative succeeds, so the paragraph end is swallowed as part of the start
    // tag and only "text" remains.
    QTest::newRow("run start tag with a paragraph end then a real run end") << QByteArray("<w:t</w:p>text</w:t>after");
    QTest::newRow("run text broken by another tag") << QByteArray("<w:t>lost<w:t>found</w:t>");
    QTest::newRow("tab and table tags") << QByteArray("<w:tab/><w:tbl><w:tr><w:t>cell</w:t>");
    QTest::newRow("unfinished at the end") << QByteArray("<w:t>a</w:t><w:t>unfinished</w:");
    QTest::newRow("unfinished paragraph end inside a run tag") << QByteArray("<w:t</w:p>open");
    QTest::newRow("lone brackets") << QByteArray("<<>><w:t>>x</w:t><");
}

void TestDocxText::scannerKeepsWhatThePatternsKeep()
{
    QFETCH(QByteArray, part);
    QRandomGenerator random(7);
    const QString expected = patternText(part);
    // The limit is above the part's size, so large pieces and even the whole part at once are
    // possible here; the loop below goes down to single bytes.
    QCOMPARE(scannerText(part, &random, int(part.size()) + 1), expected);
    for (int maxChunk : {1, 2, 3, 5})
        QCOMPARE(scannerText(part, &random, maxChunk), expected);
}

void TestDocxText::generatedPartsInRandomChunks()
{
    // A fixed seed gives the same 4000 parts on each run, so a failure can be repeated.
    QRandomGenerator random(20261221);
    for (int round = 0; round < 4000; ++round) {
        const QByteArray part = randomPart(&random, 1 + random.bounded(40));
        const QString expected = patternText(part);
        const QString actual = scannerText(part, &random, 1 + random.bounded(12));
        if (actual != expected) {
            // Percent encoding makes line ends and non-ASCII bytes visible in the log, while the
            // listed markup characters stay readable.
            qWarning().noquote() << "part:" << part.toPercentEncoding(" <>/:=\"");
            QCOMPARE(actual, expected);
        }
    }
}

void TestDocxText::normalizeShapesTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("carriage returns removed") << QStringLiteral("a\r\nb\rc") << QStringLiteral("a\nbc");
    QTest::newRow("three line feeds become two")
        << QStringLiteral("a\n\n\nb\n\n\n\n\nc") << QStringLiteral("a\n\nb\n\nc");
    // Once the returns are gone three line feeds stand together and become two, so removal has to
    // come before shortening.
    QTest::newRow("line feeds around removed returns") << QStringLiteral("a\n\r\n\r\nb") << QStringLiteral("a\n\nb");
    QTest::newRow("ends trimmed") << QStringLiteral(" \n\u3000 a b \t\n") << QStringLiteral("a b");
}

void TestDocxText::normalizeShapesTheText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(normalizeDocxText(text), expected);
}

QTEST_GUILESS_MAIN(TestDocxText)
#include "tst_docx_text.moc"
