#pragma once

#include "onnx_model.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <memory>

namespace tessaro {

// The PP-OCRv4 inference pipeline: text detection, optional angle classification and recognition
// with greedy CTC decoding. Once loaded it is only read, so several threads may run it at once on
// the same sessions. Only the methods documented to throw let an OnnxError out; run() and the load
// methods catch it.
class PaddleOcrPipeline {
public:
    PaddleOcrPipeline();
    ~PaddleOcrPipeline();
    PaddleOcrPipeline(const PaddleOcrPipeline &) = delete;
    PaddleOcrPipeline &operator=(const PaddleOcrPipeline &) = delete;

    // Drops the three models and the character table; the pipeline is then not loaded.
    void reset();
    // Reads the keys file into the character table ("#" blank, one entry per line, a final " ") and
    // opens the detector and the recogniser. Returns false, with everything reset, when the keys file
    // cannot be read or a model does not load.
    bool load(const QString &detectorPath, const QString &recogniserPath, const QString &keysPath);
    // Opens the optional angle classifier. Returns false, without a classifier, when the pipeline is
    // not loaded, the path is empty or the model does not load.
    bool loadClassifier(const QString &path);

    bool isLoaded() const { return m_loaded; }
    bool hasClassifier() const { return m_classifier != nullptr; }
    const QList<QByteArray> &characterTable() const { return m_table; }

    // Text-line rectangles in the image's pixel coordinates, in reading order; empty without a
    // detector. Throws OnnxError, also when the detector's map is not (1, 1, H, W) for its input.
    QList<QRect> detect(const QImage &image) const;
    // The line turned right side up: rotated by 180 degrees when the classifier calls it upside
    // down; unchanged without a classifier or for a null image. Throws OnnxError.
    QImage classify(const QImage &line) const;
    // The characters of one line; empty without a recogniser, for a null image or an output of an
    // unexpected shape. Throws OnnxError.
    QString recognizeLine(const QImage &line) const;
    // Whole-image OCR: the recognised lines in reading order joined by line feeds. On failure returns
    // an empty string and, when `error` is given, the reason. Never throws.
    QString run(const QImage &image, QString *error = nullptr) const;

private:
    std::unique_ptr<OnnxModel> m_detector;
    std::unique_ptr<OnnxModel> m_recogniser;
    std::unique_ptr<OnnxModel> m_classifier;
    QList<QByteArray> m_table;
    bool m_loaded = false;
    int m_threads = 4;
};

}  // namespace tessaro
