/*
 * Classifies single lines of Markdown, by anchored patterns or short scans, for a parser that
 * keeps the context between lines. The tests hold no state beyond their compiled patterns, and
 * offsets they hand out count from the start of the view passed in. Several can accept the same
 * line, so the order in which a caller asks decides what the line becomes. Results passed through
 * pointers are meaningful only when the test succeeds.
 */
#include "markdown_line.h"

#include <QRegularExpression>
#include <QStringList>

namespace tessaro::markdown {

namespace {

bool matches(const QRegularExpression &pattern, QStringView line)
{
    return pattern.match(line).hasMatch();
}

} // namespace

// A tab advances to the next multiple of four, counted from the view's start: a space and a tab
// make 1 + 3 = 4 columns.
int indentWidth(QStringView line)
{
    int columns = 0;
    for (const QChar c : line) {
        if (c == QLatin1Char(' '))
            ++columns;
        else if (c == QLatin1Char('\t'))
            columns += 4 - columns % 4;
        else
            break;
    }
    return columns;
}

// Tabs are not counted, since even one after three spaces would reach the fourth column.
qsizetype shortIndentLength(QStringView line)
{
    qsizetype n = 0;
    while (n < 3 && n < line.size() && line.at(n) == QLatin1Char(' '))
        ++n;
    return n;
}

bool isBlank(QStringView line)
{
    return line.trimmed().isEmpty();
}

// For "  - a" the marker ends at 3 and one space follows, so both the length and the content
// indent are 4. The length is in characters and the indent in columns, so they can differ where
// tabs follow the marker.
qsizetype listMarkerLength(QStringView line, int *contentIndent)
{
    static const QRegularExpression marker(QStringLiteral("^( {0,3})([-+*]|\\d{1,9}[.)])([ \\t]+|$)"));
    const QRegularExpressionMatch match = marker.match(line);
    if (!match.hasMatch())
        return 0;
    const int markerEnd = int(match.capturedEnd(2));
    const int spaces = indentWidth(line.mid(markerEnd));
    const bool emptyItem = isBlank(line.mid(markerEnd));
    // Five columns or more after the marker are indented code inside the item: the content then
    // starts one column after the marker.
    if (emptyItem || spaces > 4) {
        *contentIndent = markerEnd + 1;
        // "-" with five spaces and text returns 2, which leaves four spaces for the content to
        // read as indented code. An empty item takes up the whole line.
        return emptyItem ? line.size() : markerEnd + 1;
    }
    *contentIndent = markerEnd + spaces;
    return match.capturedEnd(0);
}

// The marks must all be the same character. "- - -" also passes listMarkerLength and "---" also
// passes isSetextUnderline, so the caller has to choose which to try first.
bool isThematicBreak(QStringView line)
{
    static const QRegularExpression pattern(
        QStringLiteral("^ {0,3}(?:(?:\\*[ \\t]*){3,}|(?:-[ \\t]*){3,}|(?:_[ \\t]*){3,})$"));
    return matches(pattern, line);
}

// One character is enough, but white space may only follow the run: "= =" is no underline.
bool isSetextUnderline(QStringView line)
{
    static const QRegularExpression pattern(QStringLiteral("^ {0,3}(?:=+|-+)[ \\t]*$"));
    return matches(pattern, line);
}

bool isFenceOpening(QStringView line, QChar *fence, int *length)
{
    // The look-ahead refuses a backtick later in the line, so "```a```" stays inline code. Tildes
    // have no such limit.
    static const QRegularExpression pattern(QStringLiteral("^ {0,3}(`{3,}(?=[^`]*$)|~{3,})"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return false;
    *fence = match.capturedView(1).at(0);
    *length = int(match.capturedLength(1));
    return true;
}

// The closing run may be longer than the opening one but not shorter, and only white space may
// follow. A fourth leading space stops the count at zero, so such a line does not close the fence.
bool isFenceClosing(QStringView line, QChar fence, int length)
{
    const qsizetype indent = shortIndentLength(line);
    qsizetype n = 0;
    while (indent + n < line.size() && line.at(indent + n) == fence)
        ++n;
    return n >= length && isBlank(line.mid(indent + n));
}

bool isAtxHeading(QStringView line, qsizetype *contentStart, qsizetype *contentEnd)
{
    // White space or the line's end must follow the hashes, so "#tag" is no heading.
    static const QRegularExpression pattern(QStringLiteral("^ {0,3}#{1,6}(?:[ \\t]+|$)"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return false;
    qsizetype start = match.capturedEnd(0);
    qsizetype end = line.size();
    while (end > start && line.at(end - 1).isSpace())
        --end;
    // A closing sequence: hashes after white space (or the whole content), then white space only.
    qsizetype hashes = end;
    while (hashes > start && line.at(hashes - 1) == QLatin1Char('#'))
        --hashes;
    // "## Title ##" gives the range 3 to 8, just "Title", while "# C#" keeps its last hash because
    // a letter stands before it. In "## ##" the closing hashes are the whole content, which leaves
    // an empty range.
    if (hashes < end && (hashes == start || line.at(hashes - 1).isSpace())) {
        end = hashes;
        while (end > start && line.at(end - 1).isSpace())
            --end;
    }
    *contentStart = start;
    *contentEnd = std::max(start, end);
    return true;
}

bool isHtmlBlockStart(QStringView line, QString *endMarker)
{
    static const QRegularExpression raw(QStringLiteral("^ {0,3}<(script|pre|style|textarea)(?:[ \\t>]|$)"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blockTag(
        QStringLiteral("^ {0,3}</?(?:address|article|aside|base|basefont|blockquote|body|caption|center|col|colgroup|"
                       "dd|details|dialog|dir|div|dl|dt|fieldset|figcaption|figure|footer|form|frame|frameset|"
                       "h[1-6]|head|header|hr|html|iframe|legend|li|link|main|menu|menuitem|nav|noframes|ol|"
                       "optgroup|option|p|param|search|section|summary|table|tbody|td|tfoot|th|thead|title|tr|"
                       "track|ul)(?:[ \\t]|/?>|$)"),
        QRegularExpression::CaseInsensitiveOption);
    // Any other tag opens a block only when it is complete and alone on its line.
    static const QRegularExpression loneTag(QStringLiteral(
        "^ "
        "{0,3}(?:<[A-Za-z][A-Za-z0-9-]*(?:\\s+[A-Za-z_:][\\w.:-]*(?:\\s*=\\s*(?:\"[^\"]*\"|'[^']*'|[^\\s\"'=<>`]+))?)*"
        "\\s*/?>|</[A-Za-z][A-Za-z0-9-]*\\s*>)[ \\t]*$"));
    // The end marker is built in lower case whatever the source has, so finding "</PRE>" with it
    // takes a search that ignores case.
    const QRegularExpressionMatch rawMatch = raw.match(line);
    if (rawMatch.hasMatch()) {
        *endMarker = QStringLiteral("</") + rawMatch.captured(1).toLower() + QLatin1Char('>');
        return true;
    }
    const QStringView rest = line.mid(shortIndentLength(line));
    const struct {
        const char *start;
        const char *end;
    } marked[] = {{"<!--", "-->"}, {"<?", "?>"}, {"<![CDATA[", "]]>"}};
    for (const auto &kind : marked) {
        if (rest.startsWith(QLatin1String(kind.start))) {
            *endMarker = QLatin1String(kind.end);
            return true;
        }
    }
    // The letter after "<!" marks a declaration such as "<!DOCTYPE"; comments and CDATA have
    // already returned above.
    if (rest.size() > 2 && rest.startsWith(QLatin1String("<!")) && rest.at(2).isLetter()) {
        *endMarker = QStringLiteral(">");
        return true;
    }
    // This also clears the marker when no block starts, so an empty marker says nothing without
    // the return value.
    endMarker->clear();
    return matches(blockTag, line) || matches(loneTag, line);
}

bool isLinkDefinition(QStringView line)
{
    // The label may hold an escaped bracket, as in "[a\]b]: /u", but may not be empty, and the
    // target must begin on the same line.
    static const QRegularExpression pattern(QStringLiteral("^ {0,3}\\[(?:[^\\]\\\\]|\\\\.)+\\]:[ \\t]*\\S"));
    return matches(pattern, line);
}

bool isTableDelimiterRow(QStringView line)
{
    static const QRegularExpression pattern(
        QStringLiteral("^ {0,3}\\|?[ \\t]*:?-+:?[ \\t]*(?:\\|[ \\t]*:?-+:?[ \\t]*)*\\|?[ \\t]*$"));
    // The pattern alone would accept "---", a thematic break or setext underline, so a pipe or a
    // colon is required as well.
    return matches(pattern, line) && (line.contains(QLatin1Char('|')) || line.contains(QLatin1Char(':')));
}

bool hasCellSeparator(QStringView line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        // The character after a backslash is skipped, so "a \| b" has no separator; a backslash at
        // the very end just ends the loop.
        if (line.at(i) == QLatin1Char('\\'))
            ++i;
        else if (line.at(i) == QLatin1Char('|'))
            return true;
    }
    return false;
}

} // namespace tessaro::markdown
