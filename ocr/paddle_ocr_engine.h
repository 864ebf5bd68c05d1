#pragma once

#include "ocr_engine.h"
#include "recognition_jobs.h"

#include <QMutex>
#include <QString>

#include <memory>

namespace tessaro {

class PaddleOcrPipeline;

// The preferred OCR engine: PaddleOCR PP-OCRv4 (detector, optional angle classifier, recogniser) on
// ONNX Runtime's CPU provider. It starts pending; load() turns it ready or leaves the reason in
// name(). Requests run on their own threads and share the loaded sessions.
class PaddleOcrEngine : public IOcrEngine {
    Q_OBJECT
public:
    explicit PaddleOcrEngine(QObject *parent = nullptr);
    ~PaddleOcrEngine() override;

    // The status text ("PaddleOCR pending load", what was loaded, or why loading failed).
    QString name() const override;
    bool isReady() const override;

    // The models folder whose "ocr" subfolder holds the PP-OCRv4 files; until set, the "models"
    // folder beside the executable. Takes effect at the next load().
    void setModelsDirectory(const QString &directory);
    QString modelsDirectory() const;

    // Opens the models; on failure the engine stays not ready and name() says why. Never throws.
    // Thread-safe; meant to be called once, off the main thread.
    bool load();

    // Blocking recognition in the calling thread. Never throws.
    OcrResult recognizeSync(const QImage &image) const;

public slots:
    void recognize(QImage image) override;

private:
    mutable QMutex m_mutex;
    // Shared so that a request keeps the pipeline it started on even if another load swaps it.
    std::shared_ptr<const PaddleOcrPipeline> m_pipeline;
    bool m_loaded = false;
    QString m_status;
    QString m_modelsDirectory;
    RecognitionJobs m_jobs;
};

}  // namespace tessaro
