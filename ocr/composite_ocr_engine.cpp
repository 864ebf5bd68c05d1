#include "composite_ocr_engine.h"

#include "paddle_ocr_engine.h"
#include "recognition_jobs.h"
#include "tesseract_ocr_engine.h"

namespace tessaro {

namespace {

QString notReadyText()
{
    return QStringLiteral("OCR not ready yet; please retry shortly, or check the models/ocr model files.");
}

}  // namespace

CompositeOcrEngine::CompositeOcrEngine(QObject *parent)
    : IOcrEngine(parent)
    , m_paddle(new PaddleOcrEngine)
{
    setActiveEngine(m_paddle);
}

CompositeOcrEngine::~CompositeOcrEngine()
{
    // The loading task works on the PaddleOCR engine; it must be done before that engine goes.
    if (m_loadingThread)
        m_loadingThread->wait();
    delete m_system;
    delete m_paddle;
}

QString CompositeOcrEngine::name() const
{
    return m_active ? m_active->name() : QStringLiteral("OCR loading\u2026");
}

bool CompositeOcrEngine::isReady() const
{
    return m_active && m_active->isReady();
}

void CompositeOcrEngine::setModelsDirectory(const QString &directory)
{
    m_paddle->setModelsDirectory(directory);
}

void CompositeOcrEngine::setActiveEngine(IOcrEngine *engine)
{
    if (m_forwarding)
        disconnect(m_forwarding);
    m_active = engine;
    if (engine)
        m_forwarding = connect(engine, &IOcrEngine::recognizeFinished, this, &IOcrEngine::recognizeFinished);
}

TesseractOcrEngine *CompositeOcrEngine::ensureSystemEngine()
{
    // Both the fallback after loading and the blocking path come here, so a failure to create the
    // engine is an unavailable engine in both, never an exception.
    if (!m_system) {
        try {
            m_system = new TesseractOcrEngine;
        } catch (...) {
            m_system = nullptr;
        }
    }
    return m_system;
}

void CompositeOcrEngine::startLoading()
{
    // A second loader thread would outlive the destructor's wait and announce a second choice.
    if (m_loadingStarted)
        return;
    m_loadingStarted = true;
    PaddleOcrEngine *paddle = m_paddle;
    m_loadingThread = startOneShotThread([paddle, this]() {
        const bool loaded = paddle->load();  // never throws: a failure is a status
        QMetaObject::invokeMethod(
            this, [this, loaded]() { finishLoading(loaded); }, Qt::QueuedConnection);
    });
}

void CompositeOcrEngine::finishLoading(bool paddleLoaded)
{
    if (paddleLoaded) {
        setActiveEngine(m_paddle);
        emit engineReady(m_paddle->name());
        return;
    }
    if (TesseractOcrEngine *system = ensureSystemEngine(); system && system->isReady()) {
        setActiveEngine(system);
        emit engineReady(system->name());
        return;
    }
    // The forwarding connection stays: it comes from the PaddleOCR engine, which is never asked.
    m_active = nullptr;
    emit engineReady(QStringLiteral("OCR unavailable"));
}

void CompositeOcrEngine::recognize(QImage image)
{
    if (isReady()) {
        m_active->recognize(image);
        return;
    }
    emit recognizeFinished(OcrResult::failure(notReadyText()));
}

OcrResult CompositeOcrEngine::recognizeBlocking(const QImage &image)
{
    if (m_paddle->isReady())
        return m_paddle->recognizeSync(image);
    if (TesseractOcrEngine *system = ensureSystemEngine(); system && system->isReady())
        return system->recognizeSync(image);
    return OcrResult::failure(notReadyText());
}

}  // namespace tessaro
