// Word files: the paragraph ends and run texts of the main document part, taken while it inflates.
#include "document_reader.h"
#include "docx_text.h"
#include "reader_errors.h"
#include "zip_member.h"

#include <QFileInfo>

namespace tessaro {

namespace {

// Far beyond any real document's text (a 1,000-page report's part is a few megabytes), small
// enough that a zip bomb costs little: the part is never held, only the text found in it.
constexpr qint64 kMaxDocumentXmlBytes = qint64(64) * 1024 * 1024;

} // namespace

bool DocumentReader::readDocx(const QString &path, QString *text, QString *error)
{
    if (!text)
        return false;
    text->clear();
    if (!QFileInfo::exists(path)) {
        reader::setError(error, reader::fileMissingText());
        return false;
    }

    // Paragraph ends become line feeds and run texts are kept; everything else (including the
    // XML's own line breaks) is dropped. A paragraph end is exactly </w:p>: a looser "</w:p..."
    // would also take the </w:pPr> that closes the paragraph properties Word and LibreOffice write
    // into almost every paragraph, and give each real paragraph an empty line of its own.
    DocxTextScanner scanner;
    qint64 inflated = 0;
    const ZipMemberStatus status = streamZipMember(
        path, "word/document.xml", kMaxDocumentXmlBytes,
        [&scanner](const char *data, qsizetype size) { scanner.feed(data, size); }, &inflated);
    if (status != ZipMemberStatus::Ok) {
        reader::setError(error, reader::notADocxText());
        return false;
    }
    if (inflated == 0) {
        reader::setError(error, reader::documentXmlEmptyText());
        return false;
    }

    // The references are decoded once the tags are gone, so that an escaped '<' in a run cannot
    // be taken for a tag, and only once, so that "&amp;lt;" stays the text "&lt;".
    QString extracted = normalizeDocxText(decodeXmlReferences(QString::fromUtf8(scanner.finish())));
    if (extracted.isEmpty()) {
        reader::setError(error, reader::noDocxText());
        return false;
    }
    *text = std::move(extracted);
    return true;
}

} // namespace tessaro
