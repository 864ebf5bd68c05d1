#pragma once

#include <QImage>
#include <QString>

#include <functional>

namespace tessaro {

// How a PDF without a text layer may still be read: its first pages are rendered and handed to a
// recogniser that the caller supplies, so this library never needs to know which OCR engine exists.
struct PdfReadOptions {
    // Recognises one rendered page. Returns its text, or an empty text (and may set *error).
    using OcrCallback = std::function<QString(const QImage &page, QString *error)>;
    // Called before each page with its index from 0, the number of pages of this pass and the
    // stage ("text" or "ocr"); returning false cancels the read.
    using ProgressCallback = std::function<bool(int index, int total, const QString &stage)>;

    bool ocrFallback = false; // render and recognise pages when the text layer yields nothing
    int maxOcrPages = 20;     // recognise at most this many pages, from the first
    int renderDpi = 144;      // render resolution for recognition; below 72 counts as 72
    OcrCallback ocr;
    ProgressCallback progress;
};

// Stage names handed to PdfReadOptions::progress.
inline const QString kPdfStageText = QStringLiteral("text");
inline const QString kPdfStageOcr = QStringLiteral("ocr");

// Turns a document file into plain text for batch translation. Stateless: every call is independent,
// runs in the calling thread and blocks it. Each call clears *text first and returns true on
// success; on failure *text stays empty and *error (when given) gets a plain English message that
// the caller prefixes with the file name. A null text pointer makes a call return false at once.
class DocumentReader {
public:
    DocumentReader() = delete;

    // Dispatches on the file name's suffix in lower case: "docx" and "pdf" to their readers, any
    // other file is read as UTF-8 text. A text file that cannot be opened fails without a message.
    static bool readDocument(const QString &path, QString *text, QString *error = nullptr,
                             const PdfReadOptions &options = {});

    // The run texts of "word/document.xml", one line per paragraph, with the XML's predefined
    // entities and character references decoded.
    static bool readDocx(const QString &path, QString *text, QString *error = nullptr);

    // The PDF's own text layer, or, when it has none and options allow it, the recognised text of
    // its first rendered pages. Rendering or recognition failures of single pages are skipped.
    static bool readPdf(const QString &path, QString *text, QString *error = nullptr,
                        const PdfReadOptions &options = {});

private:
    // Reads a text file as UTF-8, with line endings turned into line feeds, untrimmed.
    static bool readPlainText(const QString &path, QString *text);
};

} // namespace tessaro
