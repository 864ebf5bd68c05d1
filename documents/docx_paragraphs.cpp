/*
 * Walks the bytes of one WordprocessingML part once, from '<' to '<', and records its paragraphs
 * with their text and the byte ranges of their w:t elements. readTag delimits each tag or skips
 * other markup, and scanDocxParagraphs keeps the nesting state that decides what a tag means at
 * that place. The ranges index into the scanned array, so they fit only those same bytes. Element
 * names are matched with their "w:" prefix as written, and broken markup ends the scan early
 * instead of raising an error.
 */
#include "docx_paragraphs.h"
#include "docx_text.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>

namespace tessaro {

namespace {

// A view into the part's bytes, usable only while that array lives unchanged.
struct Tag {
    QByteArrayView name;
    qsizetype start = 0; // '<'
    qsizetype end = 0;   // after '>'
    bool closing = false;
    bool selfClosing = false;
};

// An unterminated construct skips to the end of the part, which ends the scan.
qsizetype skipPast(const QByteArray &part, qsizetype from, const char *marker)
{
    const qsizetype found = part.indexOf(marker, from);
    return found < 0 ? part.size() : found + qsizetype(std::strlen(marker));
}

// Including '/' makes "<w:p/>" read as "w:p"; names are taken whole, so "w:pPr" is never mistaken
// for "w:p".
bool isNameEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>';
}

// The tag at '<' `at`, or false for markup that is no element tag (it is skipped: *next).
bool readTag(const QByteArray &part, qsizetype at, Tag *tag, qsizetype *next)
{
    const QByteArrayView rest = QByteArrayView(part).sliced(at);
    // Comments and CDATA must be tested before the general "<!" case, which would stop at the
    // first '>' inside them and read the rest as tags.
    if (rest.startsWith("<!--")) {
        *next = skipPast(part, at + 4, "-->");
        return false;
    }
    if (rest.startsWith("<![CDATA[")) {
        *next = skipPast(part, at + 9, "]]>");
        return false;
    }
    if (rest.startsWith("<?")) {
        *next = skipPast(part, at + 2, "?>");
        return false;
    }
    if (rest.startsWith("<!")) {
        *next = skipPast(part, at + 2, ">");
        return false;
    }
    qsizetype i = at + 1;
    tag->closing = i < part.size() && part.at(i) == '/';
    if (tag->closing)
        ++i;
    const qsizetype nameStart = i;
    while (i < part.size() && !isNameEnd(part.at(i)))
        ++i;
    tag->name = QByteArrayView(part).sliced(nameStart, i - nameStart);
    char quote = 0;
    // A '>' inside a quoted attribute value does not end the tag. If none follows outside quotes,
    // the tag runs to the end of the part and does not count as self-closing.
    for (; i < part.size(); ++i) {
        const char c = part.at(i);
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    tag->start = at;
    tag->end = i < part.size() ? i + 1 : part.size();
    tag->selfClosing = i < part.size() && i > at && part.at(i - 1) == '/';
    *next = tag->end;
    return true;
}

// The value of attribute `name` in the tag's bytes, or an empty text.
QByteArray attribute(const QByteArray &part, const Tag &tag, QByteArrayView name)
{
    const QByteArrayView bytes = QByteArrayView(part).sliced(tag.start, tag.end - tag.start);
    for (qsizetype at = bytes.indexOf(name); at >= 0; at = bytes.indexOf(name, at + 1)) {
        const char before = at > 0 ? bytes.at(at - 1) : ' ';
        // The name must stand alone: white space before it and '=' after it, so a search for
        // "w:val" passes over "w:valign" and goes on to the next occurrence.
        if (before != ' ' && before != '\t' && before != '\n' && before != '\r')
            continue;
        qsizetype i = at + name.size();
        while (i < bytes.size() && bytes.at(i) == ' ')
            ++i;
        if (i >= bytes.size() || bytes.at(i) != '=')
            continue;
        ++i;
        while (i < bytes.size() && bytes.at(i) == ' ')
            ++i;
        if (i >= bytes.size() || (bytes.at(i) != '"' && bytes.at(i) != '\''))
            continue;
        const char quote = bytes.at(i);
        const qsizetype end = bytes.indexOf(quote, i + 1);
        if (end < 0)
            return QByteArray();
        return bytes.sliced(i + 1, end - i - 1).toByteArray();
    }
    return QByteArray();
}

bool isSeparatorType(const QByteArray &type)
{
    return type == "separator" || type == "continuationSeparator" || type == "continuationNotice";
}

} // namespace

QList<DocxParagraph> scanDocxParagraphs(const QByteArray &part)
{
    QList<DocxParagraph> paragraphs;
    // Paragraphs can nest, as when a text box sits inside one. Text goes to the innermost, and
    // closing it returns to the outer one.
    QList<qsizetype> open;   // indices into `paragraphs` of the paragraphs open, innermost last
    int propertiesDepth = 0; // inside the innermost paragraph's w:pPr
    int cellDepth = 0;
    bool separator = false;
    qsizetype at = part.indexOf('<');
    while (at >= 0 && at < part.size()) {
        Tag tag;
        qsizetype next = at + 1;
        if (!readTag(part, at, &tag, &next)) {
            at = part.indexOf('<', next);
            continue;
        }
        const QByteArrayView name = tag.name;
        // Looked up again for each tag, because appending a paragraph may move the list's storage
        // and leave an older pointer dangling.
        DocxParagraph *current = open.isEmpty() ? nullptr : &paragraphs[open.last()];
        if (name == "w:p") {
            if (tag.closing) {
                if (!open.isEmpty())
                    open.removeLast();
                propertiesDepth = 0;
            } else if (!tag.selfClosing) {
                DocxParagraph paragraph;
                paragraph.start = tag.start;
                paragraph.inTable = cellDepth > 0;
                paragraph.inSeparator = separator;
                paragraphs.append(paragraph);
                open.append(paragraphs.size() - 1);
                propertiesDepth = 0;
            }
        } else if (name == "w:pPr" && current && !tag.selfClosing) {
            // Counted, because a w:pPrChange holds the earlier properties' own w:pPr.
            propertiesDepth = std::max(propertiesDepth + (tag.closing ? -1 : 1), 0);
        } else if (name == "w:pStyle" && current && propertiesDepth == 1 && !tag.closing) {
            current->styleId = QString::fromUtf8(attribute(part, tag, "w:val"));
        } else if (name == "w:numPr" && current && propertiesDepth == 1 && !tag.closing) {
            current->numbered = true;
        } else if (name == "w:tc" && !tag.selfClosing) {
            // A depth and not a flag, so that leaving a nested table's cell still counts as being
            // inside the outer cell. Stray closing tags cannot push it below zero.
            cellDepth += tag.closing ? -1 : 1;
            cellDepth = std::max(cellDepth, 0);
        } else if ((name == "w:footnote" || name == "w:endnote") && !tag.selfClosing) {
            // Holds for the paragraphs up to the note's closing tag; a note without a type is an
            // ordinary one.
            separator = !tag.closing && isSeparatorType(attribute(part, tag, "w:type"));
        } else if (name == "w:t" && current && !tag.closing) {
            DocxTextElement element;
            element.tagStart = tag.start;
            element.contentStart = tag.end;
            element.selfClosing = tag.selfClosing;
            element.preservesSpace = attribute(part, tag, "xml:space") == "preserve";
            if (tag.selfClosing) {
                element.contentEnd = tag.end;
            } else {
                // For "<w:t>Hi</w:t>" at byte 100 the content runs from 105 to 107. These are byte
                // offsets in the raw XML, not positions in the decoded text, where "&amp;" shrinks
                // from five bytes to one character.
                const qsizetype end = part.indexOf('<', tag.end);
                element.contentEnd = end < 0 ? part.size() : end;
                current->text +=
                    decodeXmlReferences(QString::fromUtf8(part.constData() + tag.end, element.contentEnd - tag.end));
                next = element.contentEnd;
            }
            // Self-closing elements are recorded too, with an empty content range.
            current->texts.append(element);
        } else if (name == "w:tab" && current && propertiesDepth == 0 && !tag.closing) {
            current->text += QLatin1Char('\t');
        } else if ((name == "w:br" || name == "w:cr") && current && propertiesDepth == 0 && !tag.closing) {
            current->text += QLatin1Char('\n');
        }
        at = part.indexOf('<', next);
    }
    return paragraphs;
}

} // namespace tessaro
