#pragma once

#include "ocr_engine.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace tessaro {

class PaddleOcrEngine;
class TesseractOcrEngine;

// The one OCR object the rest of the program uses. It loads the PaddleOCR models in the background,
// falls back to the system OCR engine (Tesseract) when they do not load, announces its choice once
// with engineReady, and forwards requests and results to the chosen engine.
class CompositeOcrEngine : public IOcrEngine {
    Q_OBJECT
public:
    explicit CompositeOcrEngine(QObject *parent = nullptr);
    ~CompositeOcrEngine() override;

    // The active engine's name; "OCR loading…" when there is none.
    QString name() const override;
    bool isReady() const override;

    // The models folder the PaddleOCR engine loads from (its "ocr" subfolder). Set it before
    // startLoading(); the program passes the folder its translation model lives in.
    void setModelsDirectory(const QString &directory);

    // Loads the PaddleOCR models on a thread of its own and chooses the engine; engineReady follows
    // once, in this object's thread. Only the first call loads; later calls do nothing.
    void startLoading();

    // Synchronous recognition in the calling thread: PaddleOCR when it is ready, else the system
    // engine (created on this first need) when it is ready, else the not-ready error.
    OcrResult recognizeBlocking(const QImage &image);

    PaddleOcrEngine *paddleEngine() const { return m_paddle; }
    TesseractOcrEngine *systemEngine() const { return m_system; }

public slots:
    // Dispatches to the active engine when it is ready; otherwise answers at once, before returning,
    // with the not-ready error.
    void recognize(QImage image) override;

signals:
    void engineReady(QString name);

private:
    void setActiveEngine(IOcrEngine *engine);
    // The system engine, created on first need; null when it cannot be created. Never throws.
    TesseractOcrEngine *ensureSystemEngine();
    void finishLoading(bool paddleLoaded);

    PaddleOcrEngine *m_paddle = nullptr;
    TesseractOcrEngine *m_system = nullptr;
    IOcrEngine *m_active = nullptr;
    QMetaObject::Connection m_forwarding;
    QPointer<QThread> m_loadingThread;
    bool m_loadingStarted = false;
};

}  // namespace tessaro
