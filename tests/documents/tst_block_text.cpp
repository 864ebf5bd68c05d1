// The text helpers of the block readers: what counts as translatable, and how wrapped lines join.
#include "block_text.h"
#include "translatable_document.h"

#include <QtTest>

using namespace tessaro;

// Qt Test pairs a `_data` slot with the function of the same name and runs that function once per
// row, so a new case is one more newRow line.
class TestBlockText : public QObject {
    Q_OBJECT
private slots:
    void carriesTranslatableText_data();
    void carriesTranslatableText();
    void joinWrappedLines_data();
    void joinWrappedLines();
    void splitParagraphs();
};

void TestBlockText::carriesTranslatableText_data()
{
    // Column names and types must match the QFETCH lines that read them; a mismatch shows only at
    // run time.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("carries");

    QTest::newRow("empty") << "" << false;
    QTest::newRow("white space") << " \t\n\u3000" << false;
    QTest::newRow("numbers and punctuation") << "1,234.5 - (42) %" << false;
    QTest::newRow("symbols") << "\u2192 \u20AC \u2605 :-)" << false;
    // Neither the letters of the link nor the spaces around it count. The row with a URL inside a
    // sentence is true because of the words beside the link.
    QTest::newRow("a URL alone") << "  https://example.com/path?q=1#x " << false;
    QTest::newRow("www alone") << "www.example.org" << false;
    QTest::newRow("an e-mail address alone") << "first.last@example.co.uk" << false;
    QTest::newRow("mailto alone") << "mailto:someone@example.com" << false;
    QTest::newRow("a word") << "Hello" << true;
    QTest::newRow("a URL in a sentence") << "See https://example.com for more" << true;
    QTest::newRow("units after a number") << "3 kg" << true;
    QTest::newRow("chinese") << "\u4F60\u597D" << true;
    QTest::newRow("a letter among numbers") << "v2.0" << true;
}

void TestBlockText::carriesTranslatableText()
{
    QFETCH(QString, text);
    QFETCH(bool, carries);
    QCOMPARE(tessaro::carriesTranslatableText(text), carries);
}

void TestBlockText::joinWrappedLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("joined");

    QTest::newRow("latin") << QStringList{"  one  ", "two", " three"} << "one two three";
    QTest::newRow("blank lines vanish") << QStringList{"a", "  ", "b"} << "a b";
    // No space goes in where Han characters meet across the break; the row with Latin on one side
    // does get one.
    QTest::newRow("han meets han") << QStringList{"\u4E2D\u6587", "\u7FFB\u8BD1"} << "\u4E2D\u6587\u7FFB\u8BD1";
    QTest::newRow("kana and ideographic full stop")
        << QStringList{"\u3067\u3059\u3002", "\u30C6\u30B9\u30C8"} << "\u3067\u3059\u3002\u30C6\u30B9\u30C8";
    QTest::newRow("han meets latin") << QStringList{"\u4E2D\u6587", "text"} << "\u4E2D\u6587 text";
    QTest::newRow("hangul keeps its spaces")
        << QStringList{"\uD55C\uAD6D\uC5B4", "\uBB38\uC7A5"} << "\uD55C\uAD6D\uC5B4 \uBB38\uC7A5";
    // Both characters lie beyond U+FFFF, so QString holds each as a surrogate pair. A join that
    // judged a single QChar would see half a character and miss that it is Han.
    QTest::newRow("supplementary han") << QStringList{QString::fromUcs4(U"\U00020000"),
                                                      QString::fromUcs4(U"\U00020001")}
                                       << QString::fromUcs4(U"\U00020000\U00020001");
}

void TestBlockText::joinWrappedLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, joined);
    QCOMPARE(tessaro::joinWrappedLines(lines), joined);
}

void TestBlockText::splitParagraphs()
{
    // CRLF, LF and a lone CR each end a line. The empty line and the line holding one space make a
    // single break after "two", and blank lines at either end add no empty paragraph.
    QCOMPARE(tessaro::splitParagraphs(QStringLiteral("\r\n one\r\ntwo\r\n\r\n \nthree\rfour\n\n")),
             (QStringList{"one two", "three four"}));
    QVERIFY(tessaro::splitParagraphs(QStringLiteral(" \n \n")).isEmpty());
}

QTEST_GUILESS_MAIN(TestBlockText)

#include "tst_block_text.moc"
