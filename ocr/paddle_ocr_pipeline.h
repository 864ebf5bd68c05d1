#pragma once

#include "onnx_model.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

namespace tessaro {

// One recognised line and how sure the recogniser is of it: the mean probability of the characters
// it kept (0 when it kept none).
struct LineReading {
    QString text;
    float confidence = 0.0f;
};

// Where a run's time went and what the angle classifier did, for measurements.
struct PipelineRunStats {
    double detectionMs = 0.0;
    double classificationMs = 0.0;
    double recognitionMs = 0.0;
    int lines = 0;             // line images read (detected, or the whole image)
    int calledUpsideDown = 0;  // lines the classifier called upside down
    int readRotated = 0;       // of those, lines whose rotated reading was the more confident one
};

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
    // The classifier's verdict for each line, all lines in one batched run: true where it calls the
    // line upside down. All false without a classifier; null images count as upright. Throws OnnxError.
    QList<bool> upsideDown(const QList<QImage> &lines) const;
    // The characters of one line. Where the classifier calls the line upside down, both the line
    // and its 180-degree turn are read and the more confident reading is kept: the classifier,
    // fed a long line squeezed to 192 x 48, calls some upright lines upside down. Empty without a
    // recogniser, for a null image or an output of an unexpected shape. Throws OnnxError.
    QString recognizeLine(const QImage &line) const;
    // recognizeLine without the angle classification: the line is read as it is. Throws OnnxError.
    QString decodeLine(const QImage &line) const;
    LineReading readLine(const QImage &line) const;
    // readLine for several lines; lines of nearly the same input width share one recogniser run,
    // padded at the right as the model was trained, when batching is on. Throws OnnxError.
    QList<LineReading> readLines(const QList<QImage> &lines) const;
    // Whole-image OCR: the recognised lines in reading order joined by line feeds. On failure returns
    // an empty string and, when `error` is given, the reason. Never throws.
    QString run(const QImage &image, QString *error = nullptr, PipelineRunStats *stats = nullptr) const;
    // The same run reading one line at a time (classifier, then recogniser, line by line): the
    // reference that the batched run must equal. Never throws.
    QString runLineByLine(const QImage &image, QString *error = nullptr) const;

    // Recognition batches of lines of similar width (off by default; measured in the benchmark).
    void setRecognitionBatching(bool on) { m_batchRecognition = on; }
    // Whether several lines are read side by side, one per thread (on by default; off, each line
    // gets every thread in turn, as measured in the benchmark).
    void setLinesSideBySide(bool on) { m_sideBySide = on; }
    // Whether line images lose the blank stretches at their sides (on by default).
    void setLineTrimming(bool on) { m_trimLines = on; }
    // Intra-op threads for the sessions opened by the next load() (4 by default).
    void setThreads(int threads) { m_threads = threads; }

private:
    std::unique_ptr<OnnxModel> m_detector;
    std::unique_ptr<OnnxModel> m_recogniser;
    // The same recogniser on one intra-op thread, for several lines read side by side.
    std::unique_ptr<OnnxModel> m_lineRecogniser;
    std::unique_ptr<OnnxModel> m_classifier;
    QList<QByteArray> m_table;
    bool m_loaded = false;
    bool m_batchRecognition = false;
    bool m_trimLines = true;
    bool m_sideBySide = true;
    int m_threads = 4;

    QList<QImage> lineImages(const QImage &image, const QList<QRect> &boxes) const;
    LineReading readUpright(const QImage &line, bool calledUpsideDown, int *readRotated) const;
    // One recogniser run for `members` (indices into `lines`), padded to the widest; fills their
    // readings. Throws OnnxError.
    void readBatch(const OnnxModel &recogniser, const QList<QImage> &lines, const QList<qsizetype> &members,
                   std::vector<LineReading> *readings) const;
    QString assemble(const QList<QRect> &boxes, const QStringList &texts, QString *error) const;
};

}  // namespace tessaro
