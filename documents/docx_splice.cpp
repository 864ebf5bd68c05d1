/*
 * Puts new text into a WordprocessingML part by replacing byte ranges and copying the bytes
 * between them. Each translated paragraph becomes edits in offsets of the original part, which are
 * sorted and then applied in one forward pass. The paragraphs must therefore come from a scan of
 * exactly these bytes.
 */
#include "docx_splice.h"

#include <algorithm>

namespace tessaro {

namespace {

// Replaces the half-open byte range [start, end) of the original part; empty bytes delete the
// range.
struct Edit {
    qsizetype start = 0;
    qsizetype end = 0;
    QByteArray bytes;
};

bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

void addEdits(const DocxParagraph &paragraph, const QString &translation, QList<Edit> *edits)
{
    const QByteArray preserve = QByteArrayLiteral("<w:t xml:space=\"preserve\">");
    for (qsizetype i = 0; i < paragraph.texts.size(); ++i) {
        const DocxTextElement &element = paragraph.texts.at(i);
        if (i > 0) {
            if (!element.selfClosing)
                edits->append({element.contentStart, element.contentEnd, QByteArray()});
            continue;
        }
        const QByteArray text = escapeXmlText(translation);
        // A self-closing element has no end tag to keep, so it is replaced whole. In the last case
        // the old start tag goes too, but the range stops at contentEnd, so the existing end tag
        // stays and closes the new one.
        if (element.selfClosing)
            edits->append({element.tagStart, element.contentEnd, preserve + text + QByteArrayLiteral("</w:t>")});
        else if (element.preservesSpace)
            edits->append({element.contentStart, element.contentEnd, text});
        else
            edits->append({element.tagStart, element.contentEnd, preserve + text});
    }
}

} // namespace

QByteArray escapeXmlText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    // Works on whole code points, since the two halves of a surrogate pair would each fail
    // isXmlCharacter().
    const QList<uint> codePoints = text.toUcs4();
    for (const uint c : codePoints) {
        if (!isXmlCharacter(c))
            continue;
        if (c == '&')
            escaped += QLatin1String("&amp;");
        else if (c == '<')
            escaped += QLatin1String("&lt;");
        else if (c == '>')
            escaped += QLatin1String("&gt;");
        else
            escaped += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
    }
    return escaped.toUtf8();
}

QByteArray spliceDocxParagraphs(const QByteArray &part, const QList<DocxParagraph> &paragraphs,
                                const QHash<qsizetype, QString> &translations)
{
    // The hash gives its entries in no set order, hence the sort further down. Indices outside the
    // list are ignored.
    QList<Edit> edits;
    for (auto it = translations.cbegin(); it != translations.cend(); ++it) {
        if (it.key() >= 0 && it.key() < paragraphs.size())
            addEdits(paragraphs.at(it.key()), it.value(), &edits);
    }
    // The elements of different paragraphs never overlap, nested paragraphs included: each w:t
    // belongs to the innermost paragraph open around it.
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.start < b.start; });
    QByteArray out;
    out.reserve(part.size());
    qsizetype copied = 0;
    for (const Edit &edit : edits) {
        // An edit starting inside a range already replaced is dropped; the copy length would be
        // negative otherwise.
        if (edit.start < copied)
            continue;
        out.append(part.constData() + copied, edit.start - copied);
        out += edit.bytes;
        copied = edit.end;
    }
    out.append(part.constData() + copied, part.size() - copied);
    return out;
}

} // namespace tessaro
