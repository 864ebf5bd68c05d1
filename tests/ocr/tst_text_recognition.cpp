// Recognition input widths, greedy CTC decoding against the character table, and the classifier's
// upside-down decision.
#include "text_recognition.h"

#include "test_environment.h"

#include <QtTest>

#include <vector>

using namespace tessaro;

namespace {

// One-hot scores for a sequence of class indices, `classes` wide.
std::vector<float> oneHot(const QList<int> &indices, int classes)
{
    std::vector<float> scores(size_t(indices.size()) * size_t(classes), 0.0f);
    for (qsizetype t = 0; t < indices.size(); ++t)
        scores[size_t(t) * size_t(classes) + size_t(indices[t])] = 1.0f;
    return scores;
}

// "#" blank, entries "a".."h", the final space: the shape of a table read from a keys file.
QList<QByteArray> smallTable()
{
    return {"#", "a", "b", "c", "d", "e", "f", "g", "h", " "};
}

}  // namespace

class TestTextRecognition : public QObject {
    Q_OBJECT
private slots:
    void inputWidth_data();
    void inputWidth();
    void ctcDecoding_data();
    void ctcDecoding();
    void decodesUtf8Entries();
    void firstOfEqualScoresWins();
    void meanScoreOfKeptCharacters();
    void upsideDown_data();
    void upsideDown();
};

void TestTextRecognition::inputWidth_data()
{
    QTest::addColumn<QSize>("line");  // width x height
    QTest::addColumn<int>("width");
    QTest::newRow("24 high, 100 wide") << QSize(100, 24) << 200;
    QTest::newRow("480 high, 10 wide: at least 8") << QSize(10, 480) << 8;
    QTest::newRow("10 high, 1000 wide: at most 3200") << QSize(1000, 10) << 3200;
    QTest::newRow("48 high keeps its width") << QSize(640, 48) << 640;
    QTest::newRow("truncated, not rounded") << QSize(100, 47) << 102;  // 48 / 47 * 100 = 102.1
    QTest::newRow("zero height counts as 1") << QSize(3, 0) << 144;
}

void TestTextRecognition::inputWidth()
{
    QFETCH(QSize, line);
    QFETCH(int, width);
    QCOMPARE(recognitionInputWidth(line), width);
}

void TestTextRecognition::ctcDecoding_data()
{
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QString>("text");
    QTest::newRow("blank separates, duplicates collapse") << QList<int>{5, 5, 0, 5, 7, 7} << QStringLiteral("eeg");
    QTest::newRow("last table entry is a space") << QList<int>{1, 9, 2} << QStringLiteral("a b");
    QTest::newRow("only blanks") << QList<int>{0, 0, 0} << QString();
    QTest::newRow("leading blank, first step kept") << QList<int>{3, 0, 0, 4} << QStringLiteral("cd");
    QTest::newRow("index past the table skipped") << QList<int>{1, 11, 1} << QStringLiteral("aa");
}

void TestTextRecognition::ctcDecoding()
{
    QFETCH(QList<int>, steps);
    QFETCH(QString, text);
    const int classes = 12;  // wider than the table, as a mismatched keys file would leave it
    const std::vector<float> scores = oneHot(steps, classes);
    QCOMPARE(ctcGreedyDecode(scores.data(), int(steps.size()), classes, smallTable()), text);
}

void TestTextRecognition::decodesUtf8Entries()
{
    const QList<QByteArray> table{"#", QStringLiteral("中").toUtf8(), QStringLiteral("文").toUtf8(), " "};
    const std::vector<float> scores = oneHot({1, 1, 0, 2, 3, 1}, 4);
    QCOMPARE(ctcGreedyDecode(scores.data(), 6, 4, table), QStringLiteral("中文 中"));
}

void TestTextRecognition::firstOfEqualScoresWins()
{
    // Equal scores pick the lower index; a single class is always the blank.
    const std::vector<float> tie{0.1f, 0.4f, 0.4f, 0.1f};
    QCOMPARE(ctcGreedyDecode(tie.data(), 1, 4, smallTable()), QStringLiteral("a"));
    const std::vector<float> single{0.9f, 0.8f};
    QCOMPARE(ctcGreedyDecode(single.data(), 2, 1, smallTable()), QString());
}

void TestTextRecognition::meanScoreOfKeptCharacters()
{
    // Steps: a (0.9), blank (0.99), a again (0.7), repeat of a (0.2, collapsed), b (0.5). The kept
    // characters are a, a, b: their mean is (0.9 + 0.7 + 0.5) / 3; blanks and repeats do not count.
    const int classes = 4;
    std::vector<float> scores(size_t(5 * classes), 0.0f);
    const int best[5] = {1, 0, 1, 1, 2};
    const float score[5] = {0.9f, 0.99f, 0.7f, 0.2f, 0.5f};
    for (int t = 0; t < 5; ++t)
        scores[size_t(t * classes + best[t])] = score[t];
    float mean = -1.0f;
    QCOMPARE(ctcGreedyDecode(scores.data(), 5, classes, smallTable(), &mean), QStringLiteral("aab"));
    QVERIFY(qAbs(mean - (0.9f + 0.7f + 0.5f) / 3.0f) < 1e-6f);
    const std::vector<float> blanks = oneHot({0, 0}, classes);
    QCOMPARE(ctcGreedyDecode(blanks.data(), 2, classes, smallTable(), &mean), QString());
    QCOMPARE(mean, 0.0f);
}

void TestTextRecognition::upsideDown_data()
{
    QTest::addColumn<QList<float>>("scores");
    QTest::addColumn<bool>("rotate");
    QTest::newRow("0.2, 0.8 stays") << QList<float>{0.2f, 0.8f} << false;
    QTest::newRow("0.05, 0.95 rotates") << QList<float>{0.05f, 0.95f} << true;
    QTest::newRow("0.1, 0.9 rotates") << QList<float>{0.1f, 0.9f} << true;
    QTest::newRow("upright wins") << QList<float>{0.95f, 0.05f} << false;
    QTest::newRow("high but not above the first") << QList<float>{0.95f, 0.95f} << false;
    QTest::newRow("one score") << QList<float>{0.99f} << false;
}

void TestTextRecognition::upsideDown()
{
    QFETCH(QList<float>, scores);
    QFETCH(bool, rotate);
    QCOMPARE(classifierSaysUpsideDown(scores.constData(), size_t(scores.size())), rotate);
}

TESSARO_TEST_GUILESS_MAIN(TestTextRecognition)
#include "tst_text_recognition.moc"
