#include "paddle_ocr_pipeline.h"

#include "image_preprocess.h"
#include "text_detection.h"
#include "text_recognition.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTransform>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaro {

namespace {

constexpr int kLinePadding = 2;
// Least difference between the darkest and the lightest pixel of a column that holds text.
constexpr int kInkContrast = 48;
// Above and below a line, a tenth of its height more than kLinePadding.
constexpr int kLineExtraPaddingDivisor = 10;
constexpr int kClassifierWidth = 192;
// Lines per classifier run: the runs for a screen of lines cost little more time than one run for
// all of them, while one run for 18 lines raises the process's peak memory by about 15 MB.
constexpr qsizetype kClassifierBatch = 8;
// Lines per batched recogniser run, and how much wider than the narrowest a batch member may be
// (in input pixels: at least this many, or a tenth of the narrowest width).
constexpr qsizetype kRecognitionBatch = 8;
constexpr int kRecognitionPadding = 32;
// Lines read at the same time, each on one thread (never more than the pipeline's threads).
constexpr size_t kLinesSideBySide = 4;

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

QImage turned(const QImage &line)
{
    return line.transformed(QTransform().rotate(180.0, Qt::ZAxis), Qt::FastTransformation);
}

// The line without the blank stretches at its left and right beyond half its height. The
// detector grows every box to 1.75 times its width, so over a third of a long line is blank: the
// classifier, which sees the whole box squeezed to 192 x 48, then takes upside-down text for upright
// text, and the recogniser spends a third of its time on empty columns.
QImage withoutBlankSides(const QImage &line)
{
    if (line.isNull() || line.width() <= line.height())
        return line;
    const QImage gray = line.convertToFormat(QImage::Format_Grayscale8);
    const int width = gray.width();
    std::vector<uchar> low(size_t(width), 255);
    std::vector<uchar> high(size_t(width), 0);
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *row = gray.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            low[size_t(x)] = std::min(low[size_t(x)], row[x]);
            high[size_t(x)] = std::max(high[size_t(x)], row[x]);
        }
    }
    auto hasInk = [&](int x) { return high[size_t(x)] - low[size_t(x)] >= kInkContrast; };
    int first = 0;
    while (first < width && !hasInk(first))
        ++first;
    if (first == width)
        return line;
    int last = width - 1;
    while (last > first && !hasInk(last))
        --last;
    const int margin = line.height() / 2;
    const int left = std::max(0, first - margin);
    const int right = std::min(width - 1, last + margin);
    if (left == 0 && right == width - 1)
        return line;
    return line.copy(left, 0, right - left + 1, line.height());
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// glibc's malloc serves a block of 128 KiB or more from a mapping of its own, given back when it is
// freed, but every such free raises that threshold to the block's size (up to 32 MB): from then on
// the line images, input tensors and outputs of the worker threads come from per-thread heaps,
// which keep their memory after the run. A fixed threshold, at glibc's starting value, stops that.
// Measured on rendered screens, four lines at a time: the peak fell from 376 to 348 MB, no slower.
// Process-wide and harmless elsewhere; set once, when the first model opens.
void keepLargeBlocksOutOfHeaps()
{
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
}

// Without memory plans: a plan is one block for all intermediate tensors of an input size, and
// screenshots and lines come in ever new sizes. Measured on rendered screens, reading lines one
// after the other, the process's peak fell from 353 to 278 MB, at no cost in time that showed.
std::unique_ptr<OnnxModel> openModel(const QString &path, int threads)
{
    keepLargeBlocksOutOfHeaps();
    std::unique_ptr<OnnxModel> model = OnnxModel::create();
    model->setThreads(threads);
    model->setMemoryPattern(false);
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
    m_lineRecogniser.reset();
    m_classifier.reset();
    m_table.clear();
    m_loaded = false;
}

bool PaddleOcrPipeline::load(const QString &detectorPath, const QString &recogniserPath, const QString &keysPath)
{
    reset();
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
        m_detector = openModel(detectorPath, m_threads);
        // Detection runs once per image, before every line is read: its arena blocks for a full
        // screenshot (the largest tensors of the whole run) would otherwise stay beside the
        // recognisers' (measured: the peak for four lines at a time fell from 348 to 332 MB).
        m_detector->setReleaseArenaAfterRun(true);
        m_recogniser = openModel(recogniserPath, m_threads);
        if (m_threads > 1)
            m_lineRecogniser = openModel(recogniserPath, 1);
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
    if (upsideDown({line}).value(0, false))
        return turned(line);
    return line;
}

QList<bool> PaddleOcrPipeline::upsideDown(const QList<QImage> &lines) const
{
    QList<bool> verdicts(lines.size(), false);
    if (!m_classifier)
        return verdicts;
    const size_t plane = size_t(3) * kLineHeight * kClassifierWidth;
    for (qsizetype first = 0; first < lines.size(); first += kClassifierBatch) {
        QList<qsizetype> members;
        for (qsizetype i = first; i < std::min(lines.size(), first + kClassifierBatch); ++i) {
            if (!lines[i].isNull())
                members.append(i);
        }
        if (members.isEmpty())
            continue;
        std::vector<float> tensor(plane * size_t(members.size()));
        for (qsizetype m = 0; m < members.size(); ++m) {
            const std::vector<float> one =
                preprocessImage(lines[members[m]], kClassifierWidth, kLineHeight, kLineMean, kLineScale);
            std::copy(one.begin(), one.end(), tensor.begin() + std::ptrdiff_t(plane * size_t(m)));
        }
        const std::vector<OnnxValue> outputs =
            m_classifier->run(tensor.data(), kLineHeight, kClassifierWidth, int64_t(members.size()));
        const FloatTensorView scores = OnnxModel::floatTensor(outputs.at(0));
        const size_t perLine = members.size() > 0 ? scores.count / size_t(members.size()) : 0;
        if (scores.shape.empty() || scores.shape[0] != int64_t(members.size()) || perLine < 1)
            throw OnnxError("angle classifier output does not hold one row per line");
        for (qsizetype m = 0; m < members.size(); ++m)
            verdicts[members[m]] = classifierSaysUpsideDown(scores.data + size_t(m) * perLine, perLine);
    }
    return verdicts;
}

LineReading PaddleOcrPipeline::readUpright(const QImage &line, bool calledUpsideDown, int *readRotated) const
{
    if (!calledUpsideDown)
        return readLine(line);
    const QList<LineReading> both = readLines({line, turned(line)});
    const bool rotatedWins = both[1].confidence > both[0].confidence;
    if (rotatedWins && readRotated)
        ++*readRotated;
    return rotatedWins ? both[1] : both[0];
}

QString PaddleOcrPipeline::recognizeLine(const QImage &image) const
{
    if (!m_recogniser || image.isNull())
        return QString();
    return readUpright(image, upsideDown({image}).value(0, false), nullptr).text;
}

QString PaddleOcrPipeline::decodeLine(const QImage &line) const
{
    return readLine(line).text;
}

LineReading PaddleOcrPipeline::readLine(const QImage &line) const
{
    return readLines({line}).value(0);
}

QList<LineReading> PaddleOcrPipeline::readLines(const QList<QImage> &lines) const
{
    if (!m_recogniser)
        return QList<LineReading>(lines.size());
    QList<qsizetype> order;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].isNull())
            order.append(i);
    }
    // Narrowest first, so that each batch holds lines of nearly one width and pads little.
    std::stable_sort(order.begin(), order.end(), [&lines](qsizetype a, qsizetype b) {
        return recognitionInputWidth(lines[a].size()) < recognitionInputWidth(lines[b].size());
    });
    std::vector<QList<qsizetype>> batches;
    qsizetype at = 0;
    while (at < order.size()) {
        const int narrowest = recognitionInputWidth(lines[order[at]].size());
        QList<qsizetype> members{order[at]};
        while (m_batchRecognition && at + members.size() < order.size() && members.size() < kRecognitionBatch) {
            const int width = recognitionInputWidth(lines[order[at + members.size()]].size());
            if (width > narrowest + std::max(kRecognitionPadding, narrowest / 10))
                break;
            members.append(order[at + members.size()]);
        }
        at += members.size();
        batches.push_back(members);
    }
    // Widest first across the workers: the longest runs start early and the short ones fill in.
    std::reverse(batches.begin(), batches.end());

    // One recogniser run of a line image keeps one core busy far better than it keeps several
    // (measured on rendered screens, four threads read them only 1.1 times as fast as one): lines
    // are read side by side instead, each with the one-thread recogniser. A single line gets all
    // threads in one run. Every run holds memory for its input (the 6,625 scores of each column
    // above all), which the detector's released arena and the fixed malloc threshold make room
    // for: four at a time read the bench's screens 2.1 times as fast as one line after the other on
    // four threads, with the process's peak at 324 MB (one after the other: 250 MB).
    std::vector<LineReading> results(size_t(lines.size()));
    const bool sideBySide = m_sideBySide && batches.size() > 1 && m_lineRecogniser;
    const OnnxModel &recogniser = sideBySide ? *m_lineRecogniser : *m_recogniser;
    std::atomic<size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto work = [&] {
        for (size_t b = next++; b < batches.size(); b = next++) {
            try {
                readBatch(recogniser, lines, batches[b], &results);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                next = batches.size();
            }
        }
    };
    std::vector<std::thread> workers;
    if (sideBySide) {
        const size_t helpers = std::min({batches.size(), size_t(m_threads), kLinesSideBySide}) - 1;
        workers.reserve(helpers);
        for (size_t i = 0; i < helpers; ++i)
            workers.emplace_back(work);
    }
    work();
    for (std::thread &worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return QList<LineReading>(results.begin(), results.end());
}

void PaddleOcrPipeline::readBatch(const OnnxModel &recogniser, const QList<QImage> &lines,
                                  const QList<qsizetype> &members, std::vector<LineReading> *readings) const
{
    int widest = 0;
    for (qsizetype member : members)
        widest = std::max(widest, recognitionInputWidth(lines[member].size()));
    // Right padding with zeros, the normalised mid-grey the model saw around training lines.
    const size_t plane = size_t(kLineHeight) * size_t(widest);
    std::vector<float> tensor(3 * plane * size_t(members.size()), 0.0f);
    for (qsizetype m = 0; m < members.size(); ++m) {
        const int width = recognitionInputWidth(lines[members[m]].size());
        const std::vector<float> one = preprocessImage(lines[members[m]], width, kLineHeight, kLineMean, kLineScale);
        float *base = tensor.data() + 3 * plane * size_t(m);
        for (int c = 0; c < 3; ++c) {
            for (int y = 0; y < kLineHeight; ++y) {
                const float *from = one.data() + (size_t(c) * kLineHeight + size_t(y)) * size_t(width);
                std::copy(from, from + width, base + size_t(c) * plane + size_t(y) * size_t(widest));
            }
        }
    }
    const std::vector<OnnxValue> outputs = recogniser.run(tensor.data(), kLineHeight, widest, int64_t(members.size()));
    const FloatTensorView scores = OnnxModel::floatTensor(outputs.at(0));
    int64_t steps = 0;
    int64_t classes = 0;
    if (scores.shape.size() == 3 && scores.shape[0] == int64_t(members.size())) {
        steps = scores.shape[1];
        classes = scores.shape[2];
    } else if (scores.shape.size() == 2 && members.size() == 1) {
        steps = scores.shape[0];
        classes = scores.shape[1];
    } else {
        return;  // an output of another shape reads as nothing
    }
    // A larger batch would hold more rows than are read; fewer would be a broken tensor.
    if (steps < 1 || classes < 1 || size_t(steps) * size_t(classes) * size_t(members.size()) > scores.count)
        return;
    for (qsizetype m = 0; m < members.size(); ++m) {
        LineReading &reading = (*readings)[size_t(members[m])];
        const float *rows = scores.data + size_t(m) * size_t(steps) * size_t(classes);
        reading.text = ctcGreedyDecode(rows, int(steps), int(classes), m_table, &reading.confidence);
    }
}

QList<QImage> PaddleOcrPipeline::lineImages(const QImage &image, const QList<QRect> &boxes) const
{
    QList<QImage> lines;
    const QRect imageRect = image.rect();
    for (const QRect &box : boxes) {
        // The detector's boxes hug the glyphs of screen text (13-17 px for 13-16 px fonts): a pixel
        // or two more above and below keeps ascenders and descenders whole. Cut that close, the
        // recogniser drops most spaces between English words (about one character in ten).
        const int extra = box.height() / kLineExtraPaddingDivisor;
        const QRect region = box.adjusted(-kLinePadding, -kLinePadding - extra, kLinePadding, kLinePadding + extra);
        lines.append(m_trimLines ? withoutBlankSides(image.copy(region.intersected(imageRect)))
                                 : image.copy(region.intersected(imageRect)));
    }
    return lines;
}

QString PaddleOcrPipeline::assemble(const QList<QRect> &boxes, const QStringList &texts, QString *error) const
{
    if (boxes.isEmpty()) {
        const QString text = texts.value(0).trimmed();
        if (text.isEmpty())
            setError(error, QStringLiteral("No text detected"));
        return text;
    }
    QStringList lines;
    for (const QString &text : texts) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    if (lines.isEmpty()) {
        setError(error, QStringLiteral("Text recognition result is empty"));
        return QString();
    }
    return lines.join(QLatin1Char('\n'));
}

QString PaddleOcrPipeline::run(const QImage &image, QString *error, PipelineRunStats *stats) const
{
    if (!m_loaded) {
        setError(error, QStringLiteral("PaddleOCR model not loaded"));
        return QString();
    }
    if (image.isNull()) {
        setError(error, QStringLiteral("Empty image"));
        return QString();
    }
    PipelineRunStats local;
    PipelineRunStats &s = stats ? *stats : local;
    s = PipelineRunStats();
    try {
        QElapsedTimer timer;
        timer.start();
        const QList<QRect> boxes = detect(image);
        s.detectionMs = elapsedMs(timer);
        const QList<QImage> lines = boxes.isEmpty() ? QList<QImage>{image} : lineImages(image, boxes);
        s.lines = int(lines.size());

        // Every line is classified before any is read: one classifier run for all of them, and
        // the recogniser's runs follow one another without the classifier in between.
        timer.restart();
        const QList<bool> flipped = upsideDown(lines);
        s.classificationMs = elapsedMs(timer);

        timer.restart();
        QList<QImage> candidates = lines;
        QList<qsizetype> rotatedAt(lines.size(), -1);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (flipped[i]) {
                rotatedAt[i] = candidates.size();
                candidates.append(turned(lines[i]));
                ++s.calledUpsideDown;
            }
        }
        const QList<LineReading> readings = readLines(candidates);
        QStringList texts;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const bool rotatedWins = rotatedAt[i] >= 0 && readings[rotatedAt[i]].confidence > readings[i].confidence;
            if (rotatedWins)
                ++s.readRotated;
            texts.append(rotatedWins ? readings[rotatedAt[i]].text : readings[i].text);
        }
        s.recognitionMs = elapsedMs(timer);
        return assemble(boxes, texts, error);
    } catch (const OnnxError &e) {
        setError(error, QStringLiteral("ONNX inference failed: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        setError(error, QStringLiteral("PaddleOCR encountered an unknown error"));
    }
    return QString();
}

QString PaddleOcrPipeline::runLineByLine(const QImage &image, QString *error) const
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
        const QList<QImage> lines = boxes.isEmpty() ? QList<QImage>{image} : lineImages(image, boxes);
        QStringList texts;
        for (const QImage &line : lines)
            texts.append(recognizeLine(line));
        return assemble(boxes, texts, error);
    } catch (const OnnxError &e) {
        setError(error, QStringLiteral("ONNX inference failed: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        setError(error, QStringLiteral("PaddleOCR encountered an unknown error"));
    }
    return QString();
}

}  // namespace tessaro
