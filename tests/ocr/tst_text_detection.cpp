// Detection post-processing on synthetic probability maps: input size, region filters, box
// expansion and clipping, reading order and line merging.
#include "text_detection.h"

#include "test_environment.h"

#include <QtTest>

#include <vector>

using namespace tessaro;

namespace {

// A probability map with rectangles of one value painted into it.
struct ProbabilityMap {
    int rows;
    int cols;
    std::vector<float> values;

    ProbabilityMap(int r, int c)
        : rows(r)
        , cols(c)
        , values(size_t(r) * size_t(c), 0.0f)
    {
    }
    void fill(const QRect &rect, float value)
    {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                values[size_t(y) * size_t(cols) + size_t(x)] = value;
    }
    QList<QRect> boxes(const QSize &imageSize) const
    {
        return textBoxesFromProbabilityMap(values.data(), rows, cols, imageSize);
    }
};

}  // namespace

class TestTextDetection : public QObject {
    Q_OBJECT
private slots:
    void inputSize_data();
    void inputSize();
    void regionFilters_data();
    void regionFilters();
    void expandsAboutTheCentreInImageCoordinates();
    void clipsAtTheBorderAndDropsThinBoxes();
    void readingOrder_data();
    void readingOrder();
    void readingOrderStaysInBoundsOnChains();
    void merging_data();
    void merging();
    void mergesAlongALine();
};

void TestTextDetection::inputSize_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("tiny image raised to 32") << QSize(10, 10) << QSize(32, 32);
    QTest::newRow("wide image scaled to 960 then cut to 32s") << QSize(2000, 500) << QSize(960, 224);
    QTest::newRow("small image cut down to 32s") << QSize(100, 70) << QSize(96, 64);
    QTest::newRow("exactly 960 stays") << QSize(960, 540) << QSize(960, 512);
    QTest::newRow("full HD screen") << QSize(1920, 1080) << QSize(960, 512);
    QTest::newRow("tall image") << QSize(300, 1200) << QSize(224, 960);
}

void TestTextDetection::inputSize()
{
    QFETCH(QSize, image);
    QFETCH(QSize, expected);
    QCOMPARE(detectionInputSize(image), expected);
}

void TestTextDetection::regionFilters_data()
{
    QTest::addColumn<QList<QRect>>("region");
    QTest::addColumn<float>("probability");
    QTest::addColumn<bool>("kept");
    // Blocks of 4 x 2 pixels give boxes of 7 x 4 pixels, well above the 3-pixel floor.
    const QList<QRect> eight{QRect(20, 30, 4, 2)};
    const QList<QRect> seven{QRect(20, 30, 4, 1), QRect(20, 31, 3, 1)};
    QTest::newRow("7 pixels never a box") << seven << 1.0f << false;
    QTest::newRow("8 pixels of 0.45 kept") << eight << 0.45f << true;
    QTest::newRow("8 pixels of 0.44 dropped") << eight << 0.44f << false;
}

void TestTextDetection::regionFilters()
{
    QFETCH(QList<QRect>, region);
    QFETCH(float, probability);
    QFETCH(bool, kept);
    ProbabilityMap map(64, 64);
    for (const QRect &part : region)
        map.fill(part, probability);
    QCOMPARE(map.boxes(QSize(64, 64)).size(), kept ? 1 : 0);
}

void TestTextDetection::expandsAboutTheCentreInImageCoordinates()
{
    // Map of 64 x 32 for an image twice as large: region x 10..29, y 10..13 maps to
    // x0 = 20, x1 = 60, y0 = 20, y1 = 28; centre (40, 24); half sizes 35 and 7.
    ProbabilityMap map(32, 64);
    map.fill(QRect(10, 10, 20, 4), 0.9f);
    QCOMPARE(map.boxes(QSize(128, 64)), QList<QRect>{QRect(5, 17, 70, 14)});

    // The mean of the probabilities decides, not the binarised map: 0.3 and 0.7 average 0.5. The
    // neighbouring pixels of exactly 0.25 are not text and stay out of the region.
    ProbabilityMap mixed(64, 64);
    mixed.fill(QRect(10, 10, 8, 1), 0.3f);
    mixed.fill(QRect(10, 11, 8, 1), 0.7f);
    mixed.fill(QRect(18, 10, 10, 2), 0.25f);
    QCOMPARE(mixed.boxes(QSize(64, 64)), QList<QRect>{QRect(7, 9, 14, 4)});
}

void TestTextDetection::clipsAtTheBorderAndDropsThinBoxes()
{
    // Region x 0..7, y 0..3 expands to (-3, -2, 14, 7) and is clipped to the image at the origin.
    ProbabilityMap corner(64, 64);
    corner.fill(QRect(0, 0, 8, 4), 0.9f);
    QCOMPARE(corner.boxes(QSize(64, 64)), QList<QRect>{QRect(0, 0, 11, 5)});

    // A 10 x 10 image is detected on a 32 x 32 map (3.2 map pixels per image pixel). Columns 28..31
    // map to x 8.75..10 and expand to a box from 8, 3 wide, which the image clips to 2: dropped.
    ProbabilityMap edge(32, 32);
    edge.fill(QRect(28, 10, 4, 8), 0.9f);
    QVERIFY(edge.boxes(QSize(10, 10)).isEmpty());
    // Columns 24..27 give a box from 7, 3 wide, which fits.
    ProbabilityMap inner(32, 32);
    inner.fill(QRect(24, 10, 4, 8), 0.9f);
    QCOMPARE(inner.boxes(QSize(10, 10)), QList<QRect>{QRect(7, 2, 3, 5)});
}

void TestTextDetection::readingOrder_data()
{
    QTest::addColumn<QList<QRect>>("boxes");
    QTest::addColumn<QList<QRect>>("expected");
    const QRect right(200, 50, 40, 20);
    QTest::newRow("tops 10 apart: left to right") << QList<QRect>{right, QRect(10, 60, 40, 20)}
                                                  << QList<QRect>{QRect(10, 60, 40, 20), right};
    QTest::newRow("tops 11 apart: top to bottom") << QList<QRect>{QRect(10, 61, 40, 20), right}
                                                  << QList<QRect>{right, QRect(10, 61, 40, 20)};
    QTest::newRow("rows of two") << QList<QRect>{QRect(300, 100, 9, 9), QRect(10, 100, 9, 9), QRect(300, 5, 9, 9),
                                                 QRect(10, 5, 9, 9)}
                                 << QList<QRect>{QRect(10, 5, 9, 9), QRect(300, 5, 9, 9), QRect(10, 100, 9, 9),
                                                 QRect(300, 100, 9, 9)};
}

void TestTextDetection::readingOrder()
{
    QFETCH(QList<QRect>, boxes);
    QFETCH(QList<QRect>, expected);
    sortInReadingOrder(boxes);
    QCOMPARE(boxes, expected);
}

void TestTextDetection::readingOrderStaysInBoundsOnChains()
{
    // Tops creeping down by 6 pixels: each neighbour pair counts as one row, distant ones do not, so
    // the comparison is not transitive. The sort must keep every box and stay within the list.
    QList<QRect> boxes;
    for (int i = 0; i < 200; ++i)
        boxes.append(QRect((i * 37) % 500, i * 6, 20, 12));
    QList<QRect> sorted = boxes;
    sortInReadingOrder(sorted);
    QCOMPARE(sorted.size(), boxes.size());
    for (const QRect &box : std::as_const(boxes))
        QVERIFY(sorted.contains(box));
}

void TestTextDetection::merging_data()
{
    QTest::addColumn<QRect>("first");
    QTest::addColumn<QRect>("second");
    QTest::addColumn<bool>("joined");
    // Right edge 199, centre y 59, height 20: the gap may reach max(18, 20) = 20, the centres 10.
    const QRect box(100, 50, 100, 20);
    QTest::newRow("gap 10 joins") << box << QRect(209, 50, 60, 20) << true;
    QTest::newRow("gap 20 joins") << box << QRect(219, 50, 60, 20) << true;
    QTest::newRow("gap 21 stays apart") << box << QRect(220, 50, 60, 20) << false;
    QTest::newRow("gap 30 stays apart") << box << QRect(229, 50, 60, 20) << false;
    QTest::newRow("overlap of 6 joins") << box << QRect(193, 50, 60, 20) << true;
    QTest::newRow("overlap of 7 stays apart") << box << QRect(192, 50, 60, 20) << false;
    QTest::newRow("centres 10 apart join") << box << QRect(209, 60, 60, 20) << true;
    QTest::newRow("centres 11 apart stay apart") << box << QRect(209, 61, 60, 20) << false;
    // Boxes 4 high: the floors of 8 for the centres and 18 for the gap apply. Centre y 58.
    const QRect small(100, 57, 100, 4);
    QTest::newRow("small, centres 8 apart join") << small << QRect(209, 65, 30, 4) << true;
    QTest::newRow("small, centres 9 apart stay apart") << small << QRect(209, 66, 30, 4) << false;
    QTest::newRow("small, gap 18 joins") << small << QRect(217, 57, 30, 4) << true;
    QTest::newRow("small, gap 19 stays apart") << small << QRect(218, 57, 30, 4) << false;
}

void TestTextDetection::merging()
{
    QFETCH(QRect, first);
    QFETCH(QRect, second);
    QFETCH(bool, joined);
    const QList<QRect> merged = mergeLineBoxes({first, second});
    if (joined)
        QCOMPARE(merged, QList<QRect>{first.united(second)});
    else
        QCOMPARE(merged, (QList<QRect>{first, second}));
}

void TestTextDetection::mergesAlongALine()
{
    // Three words of one line (gaps of 8 after expansion, the last one pixel lower) join into one
    // rectangle; a line further down stays apart.
    ProbabilityMap map(128, 256);
    map.fill(QRect(10, 20, 30, 6), 0.9f);
    map.fill(QRect(70, 20, 30, 6), 0.9f);
    map.fill(QRect(130, 21, 30, 6), 0.9f);
    map.fill(QRect(10, 80, 60, 6), 0.9f);
    QCOMPARE(map.boxes(QSize(256, 128)), (QList<QRect>{QRect(0, 17, 171, 12), QRect(0, 77, 92, 11)}));
}

TESSARO_TEST_GUILESS_MAIN(TestTextDetection)
#include "tst_text_detection.moc"
