#pragma once

#include "document_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QPdfDocument>
#include <QString>
#include <QStringList>

namespace tessaro {

// An open PDF and what both PDF readers take from its pages: the text layer, the paragraphs of a
// page and a page recognised through the caller's recogniser.
class PdfPages {
public:
    // Opens `path`: false with the reader's message for a missing, unreadable or encrypted file
    // and for one without pages.
    bool load(const QString &path, QString *error);
    // Opens a PDF held in memory, with the same messages; the bytes are kept while this lives.
    bool load(const QByteArray &bytes, QString *error);
    int pageCount() const { return m_document.pageCount(); }

    // The page's text layer as Qt PDF gives it (lines end with "\r\n"); empty when it has none.
    QString pageText(int page) const;
    // The page's text layer as paragraphs, each one line: see pdf_pages.cpp.
    QStringList pageParagraphs(int page) const;
    // The page rendered for recognition and handed to options.ocr; its trimmed text, empty when
    // the render or the recogniser fails (the page then contributes nothing).
    QString recognisePage(int page, const PdfReadOptions &options) const;

private:
    bool checkLoaded(QPdfDocument::Error loadError, QString *error) const;

    // Declared first: the document reads from it until it is gone.
    QBuffer m_buffer;
    mutable QPdfDocument m_document;
};

// Calls options.progress when there is one; false when it asks to cancel.
bool reportPdfProgress(const PdfReadOptions &options, int index, int total, const QString &stage);

} // namespace tessaro
