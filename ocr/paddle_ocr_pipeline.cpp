#include "paddle_ocr_pipeline.h"

#include "image_preprocess.h"
#include "text_detection.h"
#include "text_recognition.h"

#include <QFile>
#include <QStringList>
#include <QTransform>

namespace tessaro {

namespace {

constexpr int kThreads = 4;
constexpr int kLinePadding = 2;
constexpr int kClassifierWidth = 192;

// ImageNet mean and 1 / (255 * std) on the 0-255 scale, as the detector was trained.
constexpr ChannelValues kDetectionMean{123.675f, 116.28f, 103.53f};
constexpr ChannelValues kDetectionScale{0.017124753f, 0.017507002f, 0.017429195f};
// Classifier and recogniser read values in [-1, 1].
constexpr ChannelValues kLineMean{127.5f, 127.5f, 127.5f};
constexpr ChannelValues kLineScale{0.007843138f, 0.007843138f, 0.007843138f};

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

std::unique_ptr<OnnxModel> openModel(const QString &path, int threads)
{
    std::unique_ptr<OnnxModel> model = OnnxModel::create();
    model->setThreads(threads);
    model->load(path);
    return model;
}

}  // namespace

PaddleOcrPipeline::PaddleOcrPipeline() = default;
PaddleOcrPipeline::~PaddleOcrPipeline() = default;

void PaddleOcrPipeline::reset()
{
    m_detector.reset();
    m_recogniser.reset();
    m_classifier.reset();
    m_table.clear();
    m_loaded = false;
}

bool PaddleOcrPipeline::load(const QString &detectorPath, const QString &recogniserPath, const QString &keysPath)
{
    reset();
    m_threads = kThreads;
    QFile keys(keysPath);
    if (!keys.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    m_table.append(QByteArrayLiteral("#"));
    while (!keys.atEnd()) {
        QByteArray line = keys.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        m_table.append(line);
    }
    m_table.append(QByteArrayLiteral(" "));

    try {
        m_detector = openModel(detectorPath, kThreads);
        m_recogniser = openModel(recogniserPath, kThreads);
    } catch (...) {
        reset();
        return false;
    }
    m_loaded = true;
    return true;
}

bool PaddleOcrPipeline::loadClassifier(const QString &path)
{
    if (!m_loaded || path.isEmpty())
        return false;
    try {
        m_classifier = openModel(path, m_threads);
    } catch (...) {
        m_classifier.reset();
        return false;
    }
    return true;
}

QList<QRect> PaddleOcrPipeline::detect(const QImage &image) const
{
    if (!m_detector || image.isNull())
        return {};
    const QSize input = detectionInputSize(image.size());
    std::vector<float> tensor = preprocessImage(image, input.width(), input.height(), kDetectionMean, kDetectionScale);
    const std::vector<OnnxValue> outputs = m_detector->run(tensor.data(), input.height(), input.width());
    const FloatTensorView map = OnnxModel::floatTensor(outputs.at(0));
    OnnxModel::requireShape(map, {1, 1, input.height(), input.width()}, "text detector output");
    return textBoxesFromProbabilityMap(map.data, input.height(), input.width(), image.size());
}

QImage PaddleOcrPipeline::classify(const QImage &line) const
{
    if (!m_classifier || line.isNull())
        return line;
    std::vector<float> tensor = preprocessImage(line, kClassifierWidth, kLineHeight, kLineMean, kLineScale);
    const std::vector<OnnxValue> outputs = m_classifier->run(tensor.data(), kLineHeight, kClassifierWidth);
    const FloatTensorView scores = OnnxModel::floatTensor(outputs.at(0));
    if (classifierSaysUpsideDown(scores.data, scores.count))
        return line.transformed(QTransform().rotate(180.0, Qt::ZAxis), Qt::FastTransformation);
    return line;
}

QString PaddleOcrPipeline::recognizeLine(const QImage &image) const
{
    if (!m_recogniser || image.isNull())
        return QString();
    return decodeLine(classify(image));
}

QString PaddleOcrPipeline::decodeLine(const QImage &line) const
{
    if (!m_recogniser || line.isNull())
        return QString();
    const int width = recognitionInputWidth(line.size());
    std::vector<float> tensor = preprocessImage(line, width, kLineHeight, kLineMean, kLineScale);
    const std::vector<OnnxValue> outputs = m_recogniser->run(tensor.data(), kLineHeight, width);
    const FloatTensorView scores = OnnxModel::floatTensor(outputs.at(0));
    int64_t steps = 0;
    int64_t classes = 0;
    if (scores.shape.size() == 3) {
        steps = scores.shape[1];
        classes = scores.shape[2];
    } else if (scores.shape.size() == 2) {
        steps = scores.shape[0];
        classes = scores.shape[1];
    } else {
        return QString();
    }
    // A batch dimension above one would hold more rows than are read; fewer would be a broken tensor.
    if (steps < 1 || classes < 1 || size_t(steps) * size_t(classes) > scores.count)
        return QString();
    return ctcGreedyDecode(scores.data, int(steps), int(classes), m_table);
}

QString PaddleOcrPipeline::run(const QImage &image, QString *error) const
{
    if (!m_loaded) {
        setError(error, QStringLiteral("PaddleOCR model not loaded"));
        return QString();
    }
    if (image.isNull()) {
        setError(error, QStringLiteral("Empty image"));
        return QString();
    }
    try {
        const QList<QRect> boxes = detect(image);
        if (boxes.isEmpty()) {
            const QString text = recognizeLine(image).trimmed();
            if (text.isEmpty())
                setError(error, QStringLiteral("No text detected"));
            return text;
        }
        QStringList lines;
        const QRect imageRect = image.rect();
        for (const QRect &box : boxes) {
            const QRect region =
                box.adjusted(-kLinePadding, -kLinePadding, kLinePadding, kLinePadding).intersected(imageRect);
            const QString text = recognizeLine(image.copy(region)).trimmed();
            if (!text.isEmpty())
                lines.append(text);
        }
        if (lines.isEmpty()) {
            setError(error, QStringLiteral("Text recognition result is empty"));
            return QString();
        }
        return lines.join(QLatin1Char('\n'));
    } catch (const OnnxError &e) {
        setError(error, QStringLiteral("ONNX inference failed: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        setError(error, QStringLiteral("PaddleOCR encountered an unknown error"));
    }
    return QString();
}

}  // namespace tessaro
