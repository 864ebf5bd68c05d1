// The image-to-tensor step: channel planes, mean and scale, stretching to the requested size.
#include "image_preprocess.h"

#include "test_environment.h"

#include <QtTest>

using namespace tessaro;

class TestImagePreprocess : public QObject {
    Q_OBJECT
private slots:
    void planarLayoutWithMeanAndScale();
    void stretchesIgnoringAspectRatio();
    void readsEveryFormatAsRgb();
    void nullImageGivesNothing();
};

void TestImagePreprocess::planarLayoutWithMeanAndScale()
{
    // A 3 x 2 image of distinct colours, kept at its size: every value is checked.
    QImage image(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixelColor(x, y, QColor(10 + x, 100 + y, 200 + x + y));
    const ChannelValues mean{123.675f, 116.28f, 103.53f};
    const ChannelValues scale{0.017124753f, 0.017507002f, 0.017429195f};
    const std::vector<float> values = preprocessImage(image, 3, 2, mean, scale);
    QCOMPARE(values.size(), size_t(18));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const QColor c = image.pixelColor(x, y);
            const int bytes[3] = {c.red(), c.green(), c.blue()};
            for (int ch = 0; ch < 3; ++ch)
                QCOMPARE(values[size_t(ch * 6 + y * 3 + x)], (float(bytes[ch]) - mean[ch]) * scale[ch]);
        }
    }
}

void TestImagePreprocess::stretchesIgnoringAspectRatio()
{
    // Left half black, right half white, stretched from 4 x 4 to 8 x 2: the halves stay halves.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            image.setPixelColor(x, y, Qt::black);
    const ChannelValues mean{127.5f, 127.5f, 127.5f};
    const ChannelValues scale{0.007843138f, 0.007843138f, 0.007843138f};
    const std::vector<float> values = preprocessImage(image, 8, 2, mean, scale);
    QCOMPARE(values.size(), size_t(3 * 16));
    for (int ch = 0; ch < 3; ++ch) {
        for (int y = 0; y < 2; ++y) {
            QCOMPARE(values[size_t(ch * 16 + y * 8 + 0)], -1.0f);
            QVERIFY(qAbs(values[size_t(ch * 16 + y * 8 + 7)] - 1.0f) < 1e-6f);
        }
    }
}

void TestImagePreprocess::readsEveryFormatAsRgb()
{
    // A grey-scale and an alpha image read as their RGB values.
    QImage grey(1, 1, QImage::Format_Grayscale8);
    grey.fill(QColor(64, 64, 64));
    const ChannelValues zero{0.0f, 0.0f, 0.0f};
    const ChannelValues one{1.0f, 1.0f, 1.0f};
    QCOMPARE(preprocessImage(grey, 1, 1, zero, one), (std::vector<float>{64.0f, 64.0f, 64.0f}));
    QImage argb(1, 1, QImage::Format_ARGB32);
    argb.fill(QColor(1, 2, 3, 255));
    QCOMPARE(preprocessImage(argb, 1, 1, zero, one), (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

void TestImagePreprocess::nullImageGivesNothing()
{
    QVERIFY(preprocessImage(QImage(), 32, 32, {}, {}).empty());
}

TESSARO_TEST_GUILESS_MAIN(TestImagePreprocess)
#include "tst_image_preprocess.moc"
