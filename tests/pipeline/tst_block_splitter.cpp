// Cutting blocks that are too long for one request: at sentence ends, then at the token limit,
// never inside a character. The measure stands in for a tokenizer: a fixed request overhead plus
// one token per UTF-16 unit, so that a limit is a length anyone can check by eye.
#include "block_splitter.h"

#include <QRegularExpression>
#include <QtTest>

using namespace tessaro;

namespace {

constexpr int kOverhead = 10;

int measure(const QString &piece)
{
    return kOverhead + int(piece.size());
}

// The text with all white space removed: what survives any choice of cut.
QString withoutSpaces(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

bool cutsInsideACharacter(const QStringList &pieces)
{
    for (const QString &piece : pieces) {
        if (piece.isEmpty() || piece.front().isLowSurrogate() || piece.back().isHighSurrogate() ||
            piece.front().category() == QChar::Mark_NonSpacing)
            return true;
    }
    return false;
}

} // namespace

class TestBlockSplitter : public QObject {
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void everyPieceFitsAndNothingIsLost_data();
    void everyPieceFitsAndNothingIsLost();
    void unknownLengthsCountCharacters();
    void join_data();
    void join();
};

void TestBlockSplitter::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("pieces");

    QTest::newRow("fits whole") << QStringLiteral("One. Two. Three.") << kOverhead + 16
                                << QStringList{QStringLiteral("One. Two. Three.")};
    QTest::newRow("sentences packed while they fit")
        << QStringLiteral("One two. Three four. Five six.") << kOverhead + 21
        << QStringList{QStringLiteral("One two. Three four."), QStringLiteral("Five six.")};
    QTest::newRow("one sentence a piece") << QStringLiteral("First one. Second one.") << kOverhead + 12
                                          << QStringList{QStringLiteral("First one."), QStringLiteral("Second one.")};
    QTest::newRow("Chinese sentence ends") << QStringLiteral("第一句话。第二句话。") << kOverhead + 5
                                           << QStringList{QStringLiteral("第一句话。"), QStringLiteral("第二句话。")};
    QTest::newRow("a long sentence cut at a word")
        << QStringLiteral("alpha beta gamma delta") << kOverhead + 12
        << QStringList{QStringLiteral("alpha beta"), QStringLiteral("gamma delta")};
}

void TestBlockSplitter::split()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QStringList, pieces);
    QCOMPARE(BlockSplitter(measure, limit).split(text), pieces);
}

void TestBlockSplitter::everyPieceFitsAndNothingIsLost_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");

    QString words;
    for (int i = 0; i < 300; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    QTest::newRow("no sentence end at all") << words << kOverhead + 50;
    // Each ideograph outside the basic plane is a surrogate pair; a cut between its halves would
    // leave two invalid halves.
    QTest::newRow("surrogate pairs") << QString::fromUtf8("𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇𠀈𠀉𠀊𠀋𠀌𠀍𠀎𠀏").repeated(5) << kOverhead + 7;
    // e + combining acute accent: one character of two units.
    QTest::newRow("combining marks") << QString::fromUtf8("e\u0301").repeated(40) << kOverhead + 9;
    QTest::newRow("emoji with skin tone") << QString::fromUtf8("👍🏽").repeated(20) << kOverhead + 9;
    QTest::newRow("a long sentence among short ones")
        << (QStringLiteral("Short. ") + words + QStringLiteral(". Short again.")) << kOverhead + 40;
}

void TestBlockSplitter::everyPieceFitsAndNothingIsLost()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    const QStringList pieces = BlockSplitter(measure, limit).split(text);
    QVERIFY(pieces.size() > 1);
    for (const QString &piece : pieces)
        QVERIFY2(measure(piece) <= limit, qPrintable(piece));
    QVERIFY(!cutsInsideACharacter(pieces));
    QCOMPARE(withoutSpaces(pieces.join(QString())), withoutSpaces(text));
}

void TestBlockSplitter::unknownLengthsCountCharacters()
{
    // An engine that cannot count tokens: a piece's characters stand in for them.
    const QStringList pieces =
        BlockSplitter([](const QString &) { return -1; }, 12).split(QStringLiteral("First one. Second one."));
    QCOMPARE(pieces, (QStringList{QStringLiteral("First one."), QStringLiteral("Second one.")}));
}

void TestBlockSplitter::join_data()
{
    QTest::addColumn<QStringList>("translations");
    QTest::addColumn<QString>("joined");
    QTest::newRow("spaced scripts") << QStringList{QStringLiteral("Bonjour."), QStringLiteral(" Au revoir. ")}
                                    << QStringLiteral("Bonjour. Au revoir.");
    QTest::newRow("Chinese") << QStringList{QStringLiteral("你好。"), QStringLiteral("再见。")}
                             << QStringLiteral("你好。再见。");
    QTest::newRow("Japanese after Latin") << QStringList{QStringLiteral("OK."), QStringLiteral("さようなら")}
                                          << QStringLiteral("OK. さようなら");
    QTest::newRow("empty pieces skipped") << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}
                                          << QStringLiteral("a b");
}

void TestBlockSplitter::join()
{
    QFETCH(QStringList, translations);
    QFETCH(QString, joined);
    QCOMPARE(joinPieceTranslations(translations), joined);
}

QTEST_GUILESS_MAIN(TestBlockSplitter)
#include "tst_block_splitter.moc"
