#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tessaro::test {

// A temporary models folder whose "ocr" subfolder holds a chosen subset of the repository's
// PP-OCRv4 files (as symbolic links), optionally with some of them replaced by broken files, for the
// missing-file and load-failure cases.
class OcrModelFolder {
public:
    static QString detectorFile() { return QStringLiteral("ch_PP-OCRv4_det_infer.onnx"); }
    static QString recogniserFile() { return QStringLiteral("ch_PP-OCRv4_rec_infer.onnx"); }
    static QString classifierFile() { return QStringLiteral("ch_ppocr_mobile_v2.0_cls_infer.onnx"); }
    static QString keysFile() { return QStringLiteral("ppocr_keys_v1.txt"); }
    static QStringList allFiles() { return {detectorFile(), recogniserFile(), classifierFile(), keysFile()}; }

    // `present`: the files linked from the repository; `broken`: files written with garbage instead.
    explicit OcrModelFolder(const QStringList &present = allFiles(), const QStringList &broken = {});
    bool isValid() const { return m_valid; }
    // The models folder (parent of "ocr").
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

}  // namespace tessaro::test
