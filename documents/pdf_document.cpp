// PDF files: every page, each page's paragraphs a block; the text layer, or every page recognised
// when the document has none.
#include "block_text.h"
#include "document_factories.h"
#include "pdf_pages.h"
#include "reader_errors.h"

namespace tessaro {

namespace {

class PdfDocument final : public TranslatableDocument {
public:
    void addPage(int page, const QStringList &paragraphs)
    {
        for (const QString &paragraph : paragraphs) {
            DocumentBlock block;
            block.text = paragraph;
            block.translate = carriesTranslatableText(paragraph);
            block.page = page;
            m_blocks.append(block);
        }
    }

    bool isEmpty() const { return m_blocks.isEmpty(); }

    // Paragraphs one line each with an empty line between them, pages alike.
    QString translatedText(const QStringList &translations) const override
    {
        QStringList paragraphs;
        for (qsizetype i = 0; i < m_blocks.size(); ++i) {
            const DocumentBlock &block = m_blocks.at(i);
            const QString text = block.translate && i < translations.size() ? translations.at(i) : block.text;
            paragraphs.append(text.trimmed());
        }
        return paragraphs.join(QStringLiteral("\n\n"));
    }
};

bool readTextLayer(const PdfPages &pages, const PdfReadOptions &options, PdfDocument *document, QString *error)
{
    const int pageCount = pages.pageCount();
    for (int i = 0; i < pageCount; ++i) {
        if (!reportPdfProgress(options, i, pageCount, kPdfStageText)) {
            reader::setError(error, reader::cancelledText());
            return false;
        }
        document->addPage(i, pages.pageParagraphs(i));
    }
    return true;
}

// Unlike DocumentReader::readPdf, every page: the translation goes block by block, so a long
// scanned document costs time, not a request too long for the model.
bool recogniseEveryPage(const PdfPages &pages, const PdfReadOptions &options, PdfDocument *document, QString *error)
{
    if (!options.ocr) {
        reader::setError(error, reader::noOcrCallbackText());
        return false;
    }
    const int pageCount = pages.pageCount();
    for (int i = 0; i < pageCount; ++i) {
        if (!reportPdfProgress(options, i, pageCount, kPdfStageOcr)) {
            reader::setError(error, reader::cancelledText());
            return false;
        }
        document->addPage(i, splitParagraphs(pages.recognisePage(i, options)));
    }
    if (document->isEmpty()) {
        reader::setError(error, reader::nothingRecognisedText());
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<TranslatableDocument> readPdfDocument(const QByteArray &bytes, const PdfReadOptions &options,
                                                      QString *error)
{
    PdfPages pages;
    if (!pages.load(bytes, error))
        return nullptr;
    auto document = std::make_unique<PdfDocument>();
    if (!readTextLayer(pages, options, document.get(), error))
        return nullptr;
    if (!document->isEmpty())
        return document;
    if (!options.ocrFallback) {
        reader::setError(error, reader::scannedPdfText());
        return nullptr;
    }
    if (!recogniseEveryPage(pages, options, document.get(), error))
        return nullptr;
    return document;
}

} // namespace tessaro
