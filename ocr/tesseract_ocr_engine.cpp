/*
 * Reads text from images with the Tesseract library. The constructor settles what a request
 * depends on: it lists the language data in one folder, picks a language by its tag and stores the
 * string later passed to Init(). recognizeSync() turns an image into text or an error message, and
 * recognize() runs it on a worker thread. Workers read the fields without a lock, which holds
 * because the methods here leave them unchanged after construction.
 */
#include "tesseract_ocr_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <tesseract/baseapi.h>

#include <exception>
#include <memory>

namespace tessaro {

namespace {

// Screenshots come at screen resolution; saying so keeps Tesseract from guessing (and warning).
constexpr int kScreenDpi = 96;

// GetUTF8Text() returns an array made with new[], so the plain delete of a default unique_ptr
// would not match it.
struct TesseractTextDeleter {
    void operator()(char *text) const { delete[] text; }
};

QString unavailableText()
{
    return QStringLiteral("System OCR is unavailable. Install the Chinese/English OCR language packs "
                          "(tesseract-ocr-chi-sim, tesseract-ocr-eng) with the system package manager.");
}

}  // namespace

TesseractOcrEngine::TesseractOcrEngine(QObject *parent)
    : TesseractOcrEngine(defaultTessdataDirectory(), parent)
{
}

TesseractOcrEngine::TesseractOcrEngine(const QString &tessdataDirectory, QObject *parent)
    : IOcrEngine(parent)
    , m_tessdataDirectory(tessdataDirectory)
    , m_jobs(this)
{
    // Tags are built in the order of the languages, so one index serves both lists. With chi_sim
    // and eng installed, the tags are zh-Hans and en, index 0 is chosen, and the engine reads with
    // chi_sim+eng while its name shows zh-Hans.
    const QStringList languages = installedLanguages(tessdataDirectory);
    QStringList tags;
    for (const QString &language : languages)
        tags.append(languageTag(language));
    const int chosen = chooseLanguage(tags);
    if (chosen >= 0) {
        m_language = recognitionLanguages(languages, chosen);
        m_languageTag = tags[chosen];
        m_available = true;
    }
}

TesseractOcrEngine::~TesseractOcrEngine()
{
    // A running job calls recognizeSync() on this object, so it has to end before any member is
    // destroyed.
    m_jobs.waitForAll();
}

QString TesseractOcrEngine::name() const
{
    return m_available ? QStringLiteral("Tesseract (%1)").arg(m_languageTag)
                       : QStringLiteral("Tesseract (unavailable)");
}

bool TesseractOcrEngine::isReady() const
{
    return m_available;
}

QString TesseractOcrEngine::defaultTessdataDirectory()
{
    // Tesseract 5 accepts TESSDATA_PREFIX naming either the tessdata folder or its parent.
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty()) {
        const QString nested = QDir(prefix).filePath(QStringLiteral("tessdata"));
        return QFileInfo(nested).isDir() ? nested : prefix;
    }
    const QStringList candidates = {
        QStringLiteral("/usr/share/tesseract-ocr/5/tessdata"),
        QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata"),
        QStringLiteral("/usr/share/tessdata"),
        QStringLiteral("/usr/local/share/tessdata"),
    };
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    // With no candidate present this still names a folder; its listing comes out empty and the
    // engine stays unavailable.
    return candidates.first();
}

QStringList TesseractOcrEngine::installedLanguages(const QString &tessdataDirectory)
{
    QStringList languages;
    if (tessdataDirectory.isEmpty())
        return languages;
    // Sorting by name makes the order repeatable, which matters when chooseLanguage() falls back
    // to the first entry.
    const QFileInfoList files =
        QDir(tessdataDirectory)
            .entryInfoList({QStringLiteral("*.traineddata")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString code = file.completeBaseName();
        // Orientation and script data cannot read text.
        if (code != QLatin1String("osd"))
            languages.append(code);
    }
    return languages;
}

QString TesseractOcrEngine::languageTag(const QString &tesseractLanguage)
{
    if (tesseractLanguage == QLatin1String("chi_sim"))
        return QStringLiteral("zh-Hans");
    if (tesseractLanguage == QLatin1String("chi_tra"))
        return QStringLiteral("zh-Hant");
    if (tesseractLanguage == QLatin1String("eng"))
        return QStringLiteral("en");
    // Other names are looked up as three-letter ISO codes and shortened where a two-letter code
    // exists: deu becomes de. A name without a match is returned unchanged, so each language still
    // gets a tag.
    const QLocale::Language language =
        QLocale::codeToLanguage(tesseractLanguage, QLocale::ISO639Part2 | QLocale::ISO639Part3);
    if (language != QLocale::AnyLanguage) {
        const QString shortCode = QLocale::languageToCode(language, QLocale::ISO639Part1);
        if (!shortCode.isEmpty())
            return shortCode;
    }
    return tesseractLanguage;
}

QString TesseractOcrEngine::recognitionLanguages(const QStringList &installed, int chosen)
{
    if (chosen < 0 || chosen >= installed.size())
        return QString();
    const QString &language = installed[chosen];
    // chi_sim alone reads Latin text poorly, and Chinese screens mix in English words, menus and
    // code; with both installed, Tesseract reads with both models at once.
    if (language == QLatin1String("chi_sim") && installed.contains(QLatin1String("eng")))
        return QStringLiteral("chi_sim+eng");
    return language;
}

int TesseractOcrEngine::chooseLanguage(const QStringList &tags)
{
    if (tags.isEmpty())
        return -1;
    // Each preference gets its own pass over the list, so Simplified Chinese wins even when
    // English comes earlier: de, en, zh-Hans gives 2, de, en gives 1, and de, fr falls through to
    // 0.
    for (qsizetype i = 0; i < tags.size(); ++i) {
        const QString &tag = tags[i];
        if (tag == QLatin1String("zh-Hans-CN") || tag == QLatin1String("zh-Hans") || tag == QLatin1String("zh-CN"))
            return int(i);
    }
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (tags[i] == QLatin1String("en-US") || tags[i] == QLatin1String("en"))
            return int(i);
    }
    return 0;
}

OcrResult TesseractOcrEngine::recognizeSync(const QImage &image) const
{
    OcrResult result;
    if (image.isNull()) {
        result.error = QStringLiteral("Empty screenshot");
        return result;
    }
    if (!m_available) {
        result.error = unavailableText();
        return result;
    }
    try {
        // This format stores four bytes per pixel in R, G, B, A order, matching the 4 given to
        // SetImage(); the row stride is passed separately.
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        // A fresh instance per request: instances are not shared between threads.
        tesseract::TessBaseAPI api;
        if (api.Init(QFile::encodeName(m_tessdataDirectory).constData(), m_language.toUtf8().constData(),
                     tesseract::OEM_DEFAULT) != 0) {
            result.error = QStringLiteral("Failed to create OCR engine");
            return result;
        }
        api.SetPageSegMode(tesseract::PSM_AUTO);
        api.SetImage(rgba.constBits(), rgba.width(), rgba.height(), 4, int(rgba.bytesPerLine()));
        // The resolution applies to the image already set, so this call has to follow SetImage().
        api.SetSourceResolution(kScreenDpi);
        if (api.Recognize(nullptr) != 0) {
            result.error =
                QStringLiteral("OCR failed: %1").arg(QStringLiteral("Tesseract could not analyse the image"));
            return result;
        }
        const std::unique_ptr<char, TesseractTextDeleter> text(api.GetUTF8Text());
        // Trimming makes a result of nothing but whitespace count as no text.
        const QString recognised = text ? QString::fromUtf8(text.get()).trimmed() : QString();
        if (recognised.isEmpty())
            result.error = QStringLiteral("No text recognized; please select a clearer text region");
        else
            result = OcrResult::success(recognised);
    } catch (const std::exception &e) {
        // Exceptions become failed results here, since one escaping into the worker thread would
        // end the program.
        result = OcrResult::failure(QStringLiteral("OCR failed: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        result = OcrResult::failure(QStringLiteral("OCR encountered an unknown error"));
    }
    return result;
}

void TesseractOcrEngine::recognize(QImage image)
{
    // The deep copy gives the worker its own pixels, even if the caller's image wraps a buffer
    // that is later reused or freed.
    const QImage copy = image.copy();
    m_jobs.start([this, copy]() { return recognizeSync(copy); });
}

}  // namespace tessaro
