// PDF files: the text layer through Qt PDF, and for scanned files the caller's recogniser on
// rendered pages.
#include "document_reader.h"
#include "reader_errors.h"
#include "pdf_render_size.h"

#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QStringList>

#include <algorithm>

namespace tessaro {

namespace {

const QString kPdfNotFound = QStringLiteral("PDF file not found");
const QString kNotAPdf = QStringLiteral("Not a valid PDF");
const QString kPdfPassword = QStringLiteral("PDF requires a password (encrypted documents are not supported yet)");
const QString kCannotOpen = QStringLiteral("Cannot open PDF");
const QString kNoPages = QStringLiteral("PDF has no pages");
const QString kScannedPdf = QStringLiteral("Could not extract text (this may be a scanned PDF; enable OCR fallback)");
const QString kNoOcrCallback = QStringLiteral("No OCR callback provided");
const QString kNothingRecognised = QStringLiteral("OCR could not recognize any text");
const QString kCancelled = QStringLiteral("Cancelled");

QString loadErrorMessage(QPdfDocument::Error code)
{
    switch (code) {
    case QPdfDocument::Error::FileNotFound:
        return kPdfNotFound;
    case QPdfDocument::Error::InvalidFileFormat:
        return kNotAPdf;
    case QPdfDocument::Error::IncorrectPassword:
        return kPdfPassword;
    default:
        return kCannotOpen;
    }
}

bool reportProgress(const PdfReadOptions &options, int index, int total, const QString &stage)
{
    return !options.progress || options.progress(index, total, stage);
}

// Text kept per page is joined with one empty line between pages; pages without text add nothing.
QString joinPages(const QStringList &pages)
{
    return pages.join(QStringLiteral("\n\n")).trimmed();
}

bool recognisePages(QPdfDocument &document, const PdfReadOptions &options, QString *text, QString *error)
{
    if (!options.ocr) {
        reader::setError(error, kNoOcrCallback);
        return false;
    }
    const int pageCount = document.pageCount();
    const int pages = std::max(std::min(pageCount, options.maxOcrPages), 1);
    QStringList recognised;
    for (int i = 0; i < pages; ++i) {
        if (!reportProgress(options, i, pages, kPdfStageOcr)) {
            reader::setError(error, kCancelled);
            return false;
        }
        const QImage image = document.render(i, ocrRenderSize(document.pagePointSize(i), options.renderDpi));
        if (image.isNull())
            continue;
        // A page the recogniser fails on contributes nothing; the read goes on with the next page.
        QString pageError;
        const QString pageText = options.ocr(image, &pageError).trimmed();
        if (!pageText.isEmpty())
            recognised.append(pageText);
    }

    QString result = joinPages(recognised);
    if (result.isEmpty()) {
        reader::setError(error, kNothingRecognised);
        return false;
    }
    if (pages < pageCount)
        result += QStringLiteral("\n\n[OCR limited to first %1 / %2 pages]").arg(pages).arg(pageCount);
    *text = result;
    return true;
}

} // namespace

bool DocumentReader::readPdf(const QString &path, QString *text, QString *error, const PdfReadOptions &options)
{
    if (!text)
        return false;
    text->clear();
    if (!QFileInfo::exists(path)) {
        reader::setError(error, reader::fileMissingText());
        return false;
    }

    QPdfDocument document;
    const QPdfDocument::Error loadError = document.load(path);
    if (loadError != QPdfDocument::Error::None) {
        reader::setError(error, loadErrorMessage(loadError));
        return false;
    }
    const int pageCount = document.pageCount();
    if (pageCount <= 0) {
        reader::setError(error, kNoPages);
        return false;
    }

    QStringList pageTexts;
    for (int i = 0; i < pageCount; ++i) {
        if (!reportProgress(options, i, pageCount, kPdfStageText)) {
            reader::setError(error, kCancelled);
            return false;
        }
        const QPdfSelection selection = document.getAllText(i);
        if (!selection.isValid())
            continue;
        const QString pageText = selection.text();
        if (!pageText.trimmed().isEmpty())
            pageTexts.append(pageText);
    }
    const QString layerText = joinPages(pageTexts);
    if (!layerText.isEmpty()) {
        *text = layerText;
        return true;
    }

    if (!options.ocrFallback) {
        reader::setError(error, kScannedPdf);
        return false;
    }
    return recognisePages(document, options, text, error);
}

} // namespace tessaro
