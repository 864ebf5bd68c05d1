// Word files: the run texts of the main document part, pulled out with two regular expressions.
#include "document_reader.h"
#include "reader_errors.h"
#include "zip_member.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace tessaro {

namespace {

// Far beyond any real document's text, small enough that a zip bomb cannot exhaust memory.
constexpr qint64 kMaxDocumentXmlBytes = qint64(256) * 1024 * 1024;

const QString kNotADocx = QStringLiteral("Not a valid docx, or missing word/document.xml");
const QString kDocumentXmlEmpty = QStringLiteral("document.xml is empty");
const QString kNoDocxText = QStringLiteral("Could not extract text from the docx");

// Paragraph ends become line feeds and run texts are kept as written; everything else (including
// the XML's own line breaks) is dropped. One alternation keeps both in document order in one pass.
// A paragraph end is exactly </w:p>: a looser "</w:p..." would also take the </w:pPr> that closes
// the paragraph properties Word and LibreOffice write into almost every paragraph, and give each
// real paragraph an empty line of its own.
QString paragraphsAndRuns(const QString &xml)
{
    static const QRegularExpression pattern(QStringLiteral("(</w:p\\s*>)|<w:t[^>]*>([^<]*)</w:t>"));
    QString out;
    out.reserve(xml.size() / 4);
    QRegularExpressionMatchIterator it = pattern.globalMatch(xml);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedLength(1) > 0)
            out += QLatin1Char('\n');
        else
            out += match.capturedView(2);
    }
    return out;
}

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

    QByteArray xmlBytes;
    if (readZipMember(path, "word/document.xml", kMaxDocumentXmlBytes, &xmlBytes) != ZipMemberStatus::Ok) {
        reader::setError(error, kNotADocx);
        return false;
    }
    const QString xml = QString::fromUtf8(xmlBytes);
    xmlBytes.clear();
    if (xml.isEmpty()) {
        reader::setError(error, kDocumentXmlEmpty);
        return false;
    }

    static const QRegularExpression blankLineRuns(QStringLiteral("\n{3,}"));
    QString extracted = paragraphsAndRuns(xml);
    extracted.remove(QLatin1Char('\r'));
    extracted.replace(blankLineRuns, QStringLiteral("\n\n"));
    extracted = extracted.trimmed();
    if (extracted.isEmpty()) {
        reader::setError(error, kNoDocxText);
        return false;
    }
    *text = extracted;
    return true;
}

} // namespace tessaro
