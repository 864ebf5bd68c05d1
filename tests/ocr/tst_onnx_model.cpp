// The ONNX Runtime wrapper on the real PP-OCRv4 files: names read from the session, a run over a
// wrapped buffer, and every failure turned into an OnnxError with the runtime's message.
#include "onnx_model.h"

#include "test_environment.h"

#include <QtTest>

#include <algorithm>
#include <vector>

using namespace tessaro;
using namespace tessaro::test;

namespace {

QString modelFile(const QString &name)
{
    return QDir(repositoryModelsDirectory()).filePath(QStringLiteral("ocr/") + name);
}

}  // namespace

class TestOnnxModel : public QObject {
    Q_OBJECT
private slots:
    void readsNamesAndRunsTheClassifier();
    void failuresThrowWithTheRuntimeMessage();
    void requireShapeNamesBothShapes();
    void releasingTheArenaKeepsOutputsAndResults();
};

void TestOnnxModel::readsNamesAndRunsTheClassifier()
{
    std::unique_ptr<OnnxModel> model = OnnxModel::create();
    QVERIFY(!model->isLoaded());
    model->setThreads(2);
    model->load(modelFile(QStringLiteral("ch_ppocr_mobile_v2.0_cls_infer.onnx")));
    QVERIFY(model->isLoaded());
    QCOMPARE(model->inputNames().size(), size_t(1));
    QCOMPARE(model->outputNames().size(), size_t(1));
    QVERIFY(qstrlen(model->inputNames().front()) > 0);

    // A mid-grey line of 48 x 192: two scores that form a probability distribution.
    std::vector<float> input(3 * 48 * 192, 0.0f);
    const std::vector<OnnxValue> outputs = model->run(input.data(), 48, 192);
    QCOMPARE(outputs.size(), size_t(1));
    const FloatTensorView scores = OnnxModel::floatTensor(outputs.front());
    QCOMPARE(scores.shape, (std::vector<int64_t>{1, 2}));
    QCOMPARE(scores.count, size_t(2));
    QVERIFY(qAbs(scores.data[0] + scores.data[1] - 1.0f) < 1e-4f);

    // Loading again replaces the session and its names.
    model->load(modelFile(QStringLiteral("ch_PP-OCRv4_det_infer.onnx")));
    QCOMPARE(model->outputNames().size(), size_t(1));
    std::vector<float> image(3 * 32 * 64, 0.0f);
    const FloatTensorView map = OnnxModel::floatTensor(model->run(image.data(), 32, 64).front());
    QCOMPARE(map.shape, (std::vector<int64_t>{1, 1, 32, 64}));
}

void TestOnnxModel::failuresThrowWithTheRuntimeMessage()
{
    std::unique_ptr<OnnxModel> model = OnnxModel::create();
    std::vector<float> input(3 * 48 * 192, 0.0f);
    QVERIFY_THROWS_EXCEPTION(OnnxError, model->run(input.data(), 48, 192));

    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.onnx"));
    try {
        model->load(missing);
        QFAIL("a missing file loaded");
    } catch (const OnnxError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("missing.onnx")), e.what());
    }
    QVERIFY(!model->isLoaded());

    // The recogniser wants inputs 48 pixels high.
    model->load(modelFile(QStringLiteral("ch_PP-OCRv4_rec_infer.onnx")));
    std::vector<float> wrong(3 * 32 * 100, 0.0f);
    try {
        model->run(wrong.data(), 32, 100);
        QFAIL("an input of the wrong height ran");
    } catch (const OnnxError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("dimensions")), e.what());
    }
}

void TestOnnxModel::requireShapeNamesBothShapes()
{
    FloatTensorView tensor;
    tensor.shape = {1, 2};
    OnnxModel::requireShape(tensor, {1, 2}, "scores");
    try {
        OnnxModel::requireShape(tensor, {1, 1, 32, 32}, "map");
        QFAIL("a shape mismatch passed");
    } catch (const OnnxError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("map has shape [1, 2], expected [1, 1, 32, 32]"));
    }
}


// A session that gives its free arena blocks back after every run: an output still held from the
// run before (its block is not free) keeps its values, and every run reads as without the release.
void TestOnnxModel::releasingTheArenaKeepsOutputsAndResults()
{
    auto open = [](bool release) {
        std::unique_ptr<OnnxModel> model = OnnxModel::create();
        model->setThreads(2);
        model->setMemoryPattern(false);
        model->setReleaseArenaAfterRun(release);
        model->load(modelFile(QStringLiteral("ch_PP-OCRv4_det_infer.onnx")));
        return model;
    };
    const std::unique_ptr<OnnxModel> released = open(true);
    const std::unique_ptr<OnnxModel> kept = open(false);
    // Stripes of text-like contrast, so that the maps are not all one value.
    auto image = [](int height, int width) {
        std::vector<float> data(size_t(3 * height * width));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = ((i / size_t(width)) % 16 < 5 && i % 7 < 4) ? -1.8f : 1.9f;
        return data;
    };
    std::vector<float> large = image(320, 640);
    std::vector<float> small = image(64, 96);
    const std::vector<OnnxValue> first = released->run(large.data(), 320, 640);
    const std::vector<float> firstValues = [&] {
        const FloatTensorView map = OnnxModel::floatTensor(first.front());
        return std::vector<float>(map.data, map.data + map.count);
    }();
    const std::vector<OnnxValue> second = released->run(small.data(), 64, 96);
    const std::vector<OnnxValue> third = released->run(large.data(), 320, 640);

    const FloatTensorView held = OnnxModel::floatTensor(first.front());
    QCOMPARE(std::vector<float>(held.data, held.data + held.count), firstValues);
    auto same = [](const OnnxValue &a, const OnnxValue &b) {
        const FloatTensorView x = OnnxModel::floatTensor(a);
        const FloatTensorView y = OnnxModel::floatTensor(b);
        return x.shape == y.shape && std::equal(x.data, x.data + x.count, y.data);
    };
    QVERIFY(same(first.front(), kept->run(large.data(), 320, 640).front()));
    QVERIFY(same(second.front(), kept->run(small.data(), 64, 96).front()));
    QVERIFY(same(third.front(), first.front()));
    const FloatTensorView map = OnnxModel::floatTensor(first.front());
    QVERIFY(*std::max_element(map.data, map.data + map.count) > *std::min_element(map.data, map.data + map.count));
}

TESSARO_TEST_GUILESS_MAIN(TestOnnxModel)
#include "tst_onnx_model.moc"
