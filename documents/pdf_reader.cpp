// PDF files: the text layer through Qt PDF, and for scanned files the caller's recogniser on
// rendered pages.
#include "document_reader.h"
#include "pdf_pages.h"
#include "reader_errors.h"

#include <QStringList>

#include <algorithm>

namespace tessaro {

namespace {

// Text kept per page is joined with one empty line between pages; pages without text add nothing.
QString joinPages(const QStringList &pages)
{
    return pages.join(QStringLiteral("\n\n")).trimmed();
}

// Text is written only when the whole run succeeds: cancelling before page 4 discards the three
// pages already recognised.
bool recognisePages(const PdfPages &document, const PdfReadOptions &options, QString *text, QString *error)
{
    if (!options.ocr) {
        reader::setError(error, reader::noOcrCallbackText());
        return false;
    }
    const int pageCount = document.pageCount();
    // At least one page is tried: 12 pages with maxOcrPages 5 give 5, and a maxOcrPages of 0 still
    // gives 1. Page 0 exists because load refuses a file without pages.
    const int pages = std::max(std::min(pageCount, options.maxOcrPages), 1);
    QStringList recognised;
    for (int i = 0; i < pages; ++i) {
        if (!reportPdfProgress(options, i, pages, kPdfStageOcr)) {
            reader::setError(error, reader::cancelledText());
            return false;
        }
        const QString pageText = document.recognisePage(i, options);
        if (!pageText.isEmpty())
            recognised.append(pageText);
    }

    QString result = joinPages(recognised);
    // Tested before the limit note is appended, so the note alone never counts as recognised text.
    if (result.isEmpty()) {
        reader::setError(error, reader::nothingRecognisedText());
        return false;
    }
    if (pages < pageCount)
        result += QStringLiteral("\n\n[OCR limited to first %1 / %2 pages]").arg(pages).arg(pageCount);
    *text = result;
    return true;
}

} // namespace

// A null text fails without setting *error. Otherwise *text is cleared first and stays empty on
// every failure.
bool DocumentReader::readPdf(const QString &path, QString *text, QString *error, const PdfReadOptions &options)
{
    if (!text)
        return false;
    text->clear();
    PdfPages document;
    if (!document.load(path, error))
        return false;

    const int pageCount = document.pageCount();
    QStringList pageTexts;
    for (int i = 0; i < pageCount; ++i) {
        if (!reportPdfProgress(options, i, pageCount, kPdfStageText)) {
            reader::setError(error, reader::cancelledText());
            return false;
        }
        const QString pageText = document.pageText(i);
        if (!pageText.trimmed().isEmpty())
            pageTexts.append(pageText);
    }
    const QString layerText = joinPages(pageTexts);
    // One page with text settles the whole file: with 1 typed and 9 scanned pages, recognition
    // does not run and the scanned pages add nothing.
    if (!layerText.isEmpty()) {
        *text = layerText;
        return true;
    }

    if (!options.ocrFallback) {
        reader::setError(error, reader::scannedPdfText());
        return false;
    }
    return recognisePages(document, options, text, error);
}

} // namespace tessaro
