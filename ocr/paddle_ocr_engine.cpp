/*
 * Loads the PP-OCRv4 model files into a pipeline and answers recognition requests from it, either
 * blocking or on worker threads. load() builds a new pipeline apart from the current one and swaps
 * it in under the mutex, which also guards the loaded flag, the status and the models folder.
 * recognizeSync() takes its own reference to the pipeline under that lock and then runs without
 * it, so requests can overlap. recognize() leads to the same path through the job runner.
 */
#include "paddle_ocr_engine.h"

#include "paddle_ocr_pipeline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace tessaro {

namespace {

const QString kDetectorFile = QStringLiteral("ch_PP-OCRv4_det_infer.onnx");
const QString kRecogniserFile = QStringLiteral("ch_PP-OCRv4_rec_infer.onnx");
const QString kKeysFile = QStringLiteral("ppocr_keys_v1.txt");
const QString kClassifierFile = QStringLiteral("ch_ppocr_mobile_v2.0_cls_infer.onnx");

QString pendingStatus()
{
    return QStringLiteral("PaddleOCR pending load");
}

}  // namespace

PaddleOcrEngine::PaddleOcrEngine(QObject *parent)
    : IOcrEngine(parent)
    , m_pipeline(std::make_shared<PaddleOcrPipeline>())
    , m_status(pendingStatus())
    , m_jobs(this)
{
}

PaddleOcrEngine::~PaddleOcrEngine()
{
    // Workers call recognizeSync on this object; none may outlive it.
    m_jobs.waitForAll();
}

QString PaddleOcrEngine::name() const
{
    QMutexLocker lock(&m_mutex);
    return m_status.isEmpty() ? QStringLiteral("PaddleOCR") : m_status;
}

bool PaddleOcrEngine::isReady() const
{
    QMutexLocker lock(&m_mutex);
    return m_loaded;
}

void PaddleOcrEngine::setModelsDirectory(const QString &directory)
{
    QMutexLocker lock(&m_mutex);
    m_modelsDirectory = directory;
}

QString PaddleOcrEngine::modelsDirectory() const
{
    QMutexLocker lock(&m_mutex);
    if (!m_modelsDirectory.isEmpty())
        return m_modelsDirectory;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("models"));
}

bool PaddleOcrEngine::load()
{
    // modelsDirectory() locks the mutex itself, and QMutex is not recursive, so load() must not
    // hold it here.
    const QDir folder(QDir(modelsDirectory()).filePath(QStringLiteral("ocr")));
    const QString detector = folder.filePath(kDetectorFile);
    const QString recogniser = folder.filePath(kRecogniserFile);
    const QString keys = folder.filePath(kKeysFile);
    const QString classifier = folder.filePath(kClassifierFile);
    // The classifier is left out of this test because loading succeeds without it; lines are then
    // read as they stand.
    if (!QFileInfo::exists(detector) || !QFileInfo::exists(recogniser) || !QFileInfo::exists(keys)) {
        QMutexLocker lock(&m_mutex);
        // Clearing the flag is enough to refuse new requests, even if m_pipeline still holds an
        // earlier pipeline.
        m_loaded = false;
        m_status = QStringLiteral("Missing PP-OCRv4 ONNX in %1 (det/rec/keys)")
                       .arg(QDir::toNativeSeparators(folder.absolutePath()));
        return false;
    }

    // Built without the lock: loading takes a while and readers must not wait for it. The pipeline
    // turns model errors into false; what is left (memory) becomes the same failed load.
    std::shared_ptr<PaddleOcrPipeline> pipeline;
    bool ok = false;
    bool withClassifier = false;
    try {
        pipeline = std::make_shared<PaddleOcrPipeline>();
        ok = pipeline->load(detector, recogniser, keys);
        // The classifier can only be added to a loaded pipeline, hence the order. If it returns
        // false, ok stays true and only the status text differs.
        if (ok && QFileInfo::exists(classifier))
            withClassifier = pipeline->loadClassifier(classifier);
    } catch (...) {
        ok = false;
    }

    QMutexLocker lock(&m_mutex);
    if (ok) {
        m_pipeline = std::move(pipeline);
        m_loaded = true;
        // The status bar shows this to users: what the engine does, not the names of its models.
        m_status =
            withClassifier
                ? QStringLiteral("PaddleOCR PP-OCRv4 \u00b7 finds text, turns it upright and reads it \u00b7 offline")
                : QStringLiteral(
                      "PaddleOCR PP-OCRv4 \u00b7 finds and reads text, without the orientation model \u00b7 offline");
    } else {
        m_loaded = false;
        m_status = QStringLiteral("PaddleOCR model load failed");
    }
    return m_loaded;
}

OcrResult PaddleOcrEngine::recognizeSync(const QImage &image) const
{
    OcrResult result;
    std::shared_ptr<const PaddleOcrPipeline> pipeline;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_loaded || !m_pipeline) {
            // Before the first load this is the pending text, and after a failed one the reason,
            // the same text that name() returns.
            result.error = m_status.isEmpty() ? QStringLiteral("PaddleOCR unavailable") : m_status;
            return result;
        }
        pipeline = m_pipeline;
    }
    QString error;
    const QString text = pipeline->run(image, &error);
    // Empty text counts as a failure even when the pipeline gave no reason, so ok is true only
    // with text.
    if (text.isEmpty())
        result.error = error.isEmpty() ? QStringLiteral("Recognition failed") : error;
    else
        result = OcrResult::success(text);
    return result;
}

void PaddleOcrEngine::recognize(QImage image)
{
    // A deep copy gives the worker its own pixels, even if the caller's image wraps a buffer that
    // is later changed or freed.
    const QImage copy = image.copy();
    m_jobs.start([this, copy]() { return recognizeSync(copy); });
}

}  // namespace tessaro
