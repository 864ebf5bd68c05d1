#pragma once

#include "ocr_engine.h"
#include "recognition_jobs.h"

#include <QString>
#include <QStringList>

namespace tessaro {

// The system OCR engine of Linux desktops: Tesseract 5 through libtesseract, with one recognition
// language chosen at construction from the installed tessdata files (Chinese first, read together
// with English when that is installed too; then English; then the first installed). It never changes its language or availability afterwards.
class TesseractOcrEngine : public IOcrEngine {
    Q_OBJECT
public:
    // Uses the tessdata folder that Tesseract itself would use (TESSDATA_PREFIX, else the system's).
    explicit TesseractOcrEngine(QObject *parent = nullptr);
    explicit TesseractOcrEngine(const QString &tessdataDirectory, QObject *parent = nullptr);
    ~TesseractOcrEngine() override;

    // "Tesseract (<tag>)", or "Tesseract (unavailable)" without an installed language.
    QString name() const override;
    bool isReady() const override;
    QString languageTag() const { return m_languageTag; }

    // Blocking recognition in the calling thread, with a Tesseract instance of its own. Never throws.
    OcrResult recognizeSync(const QImage &image) const;

    // The tessdata folder Tesseract reads when none is given.
    static QString defaultTessdataDirectory();
    // The Tesseract language codes installed in a tessdata folder (its "*.traineddata" files, by
    // name; orientation data excluded), and the tag each one stands for.
    static QStringList installedLanguages(const QString &tessdataDirectory);
    static QString languageTag(const QString &tesseractLanguage);
    // What Tesseract loads for the language chosen among `installed`: the language itself, or
    // "chi_sim+eng" for Chinese when English is installed as well.
    static QString recognitionLanguages(const QStringList &installed, int chosen);
    QString recognitionLanguages() const { return m_language; }
    // Index of the language to use among `tags`: the first Chinese (zh-Hans-CN, zh-Hans, zh-CN),
    // else the first English (en-US, en), else 0; -1 for an empty list.
    static int chooseLanguage(const QStringList &tags);

public slots:
    void recognize(QImage image) override;

private:
    QString m_tessdataDirectory;
    QString m_language;  // what Tesseract loads, e.g. eng or chi_sim+eng
    QString m_languageTag;
    bool m_available = false;
    RecognitionJobs m_jobs;
};

}  // namespace tessaro
