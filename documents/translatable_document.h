#pragma once

#include "document_reader.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace tessaro {

// What a piece of a document is; the kind never changes how a block is translated, only where its
// translation goes back.
enum class BlockKind {
    Paragraph,
    Heading,
    ListItem,
    TableCell,
    Quote,
    Header,
    Footer,
    Footnote,
    Endnote,
    Code,
};

// One unit of a document that is translated on its own: one request to the model.
struct DocumentBlock {
    BlockKind kind = BlockKind::Paragraph;
    // What the model is given: the block's text without the markup that its format keeps apart
    // (heading marks, list markers, quote marks, table pipes).
    QString text;
    // False for blocks that carry nothing to translate (code, numbers, URLs, white space): their
    // text goes back unchanged and no request is made for them.
    bool translate = true;
    int page = -1; // PDF: the page it comes from, counted from 0; -1 elsewhere
};

// A document read into blocks, able to write itself back with a translation per block.
// `translations` always has one entry per block, in block order; the entry of a block whose
// `translate` is false is ignored and the block's own text used. Not thread-bound: made, used and
// destroyed on any one thread.
class TranslatableDocument {
public:
    virtual ~TranslatableDocument() = default;

    const QList<DocumentBlock> &blocks() const { return m_blocks; }

    // The text output ("<name>.translated.txt"): one paragraph per block in the source's
    // structure, with the blank lines of the source between them (Markdown keeps its markup).
    virtual QString translatedText(const QStringList &translations) const = 0;

    // A second output in the document's own format, named after the source with this suffix
    // appended (".translated.docx"); empty when the format has none.
    virtual QString nativeOutputSuffix() const { return QString(); }
    // The bytes of that output; empty with *error set when it cannot be made.
    virtual QByteArray translatedNative(const QStringList &translations, QString *error) const
    {
        Q_UNUSED(translations);
        Q_UNUSED(error);
        return QByteArray();
    }

protected:
    QList<DocumentBlock> m_blocks;
};

// Why a document could not be read into blocks.
enum class DocumentReadFailure {
    None,
    CannotRead, // a plain-text file that cannot be opened
    TooLarge,   // a plain-text file over the size limit
    Empty,      // nothing but white space in it
    Reader,     // the Word or PDF reader's message, in *error
};

class DocumentProbe;

// Reads `path` into blocks by its suffix (lower case): "docx" a Word package (body, headers,
// footers, footnotes and endnotes), "pdf" every page (text layer, or recognised through `options`
// with its page progress), "md" and "markdown" Markdown, anything else plain UTF-8 text. Null on
// failure, with the reason in *failure and, for DocumentReadFailure::Reader, the reader's message
// (the texts of DocumentReader) in *error. A Word or PDF file is read into memory once; with a
// `probe`, those bytes are first read in the probe's own process (DocumentProbe) and only then
// here, so that a file that hangs or crashes its reader costs that process, not this one.
std::unique_ptr<TranslatableDocument> readTranslatableDocument(const QString &path, const PdfReadOptions &options,
                                                               DocumentReadFailure *failure, QString *error,
                                                               const DocumentProbe *probe = nullptr);

// The Word ("docx") or PDF ("pdf") reader of readTranslatableDocument on a file's bytes, in this
// process: null with the reader's message in *error on failure.
std::unique_ptr<TranslatableDocument> readDocumentBytes(const QString &format, const QByteArray &bytes,
                                                        const PdfReadOptions &options, QString *error);

// A text read into blocks as a plain-text file (plainTextDocument) or a Markdown file
// (markdownDocument) would be, for text that comes from elsewhere; never null. Their text output
// is the text with each block's translation in place, the rest as it was.
std::unique_ptr<TranslatableDocument> plainTextDocument(const QString &text);
std::unique_ptr<TranslatableDocument> markdownDocument(const QString &text);

// False for text that carries nothing to translate: empty or white space, numbers, punctuation
// and symbols only, a URL or an e-mail address alone.
bool carriesTranslatableText(const QString &text);

} // namespace tessaro
