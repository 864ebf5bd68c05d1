/*
 * Splits Markdown source into leaf blocks that point back into it by offsets, either prose or
 * verbatim. After any front matter, each line is first matched against the open quotes and list
 * items, then offered to an open code or HTML block, then searched for new containers, and what
 * remains goes to leaf(). Lines gather in m_segments until closeLeaf() emits them as one block,
 * while headings, breaks, link definitions and table cells are emitted at once. A leaf takes its
 * kind and line prefix from m_open, so it has to be closed before m_open changes.
 */
#include "markdown_blocks.h"
#include "markdown_line.h"

namespace tessaro {

using namespace markdown;

namespace {

// An open block quote or list item. For a quote contentIndent stays 0 and is not used.
struct Container {
    bool quote = false;
    int contentIndent = 0; // list items: the columns their content is indented by
};

// Gives start for a range of white space only, so the result is an empty range and not a reversed
// one.
qsizetype trimmedEnd(const QString &text, qsizetype start, qsizetype end)
{
    while (end > start && text.at(end - 1).isSpace())
        --end;
    return end;
}

// Consumes white space worth `columns` columns from `pos` (a tab counts whole).
qsizetype advanceColumns(const QString &text, qsizetype pos, qsizetype end, int columns)
{
    // Tab stops are counted from pos, not from the start of the line. With columns 3 and " \tx",
    // the space makes 1 and the tab takes it to 4, so the result is the 'x'; the extra column is
    // not given back.
    int done = 0;
    while (done < columns && pos < end) {
        const QChar c = text.at(pos);
        if (c == QLatin1Char(' '))
            ++done;
        else if (c == QLatin1Char('\t'))
            done += 4 - done % 4;
        else
            break;
        ++pos;
    }
    return pos;
}

// Good for one parse() call: the leaves and the open state are never reset. It keeps a reference
// to the source, which must outlive it.
class LeafParser {
public:
    explicit LeafParser(const QString &source)
        : m_source(source)
    {
    }

    QList<MarkdownLeaf> parse()
    {
        qsizetype start = frontMatterEnd();
        // With <= an empty source, or one ending in a line feed, gives a last blank line. Without
        // a final line feed, start becomes size + 1 and the loop ends.
        while (start <= m_source.size()) {
            qsizetype end = m_source.indexOf(QLatin1Char('\n'), start);
            if (end < 0)
                end = m_source.size();
            // The carriage return of a CRLF ending is kept out of the line and so out of the
            // segments.
            const qsizetype lineEnd = end > start && m_source.at(end - 1) == QLatin1Char('\r') ? end - 1 : end;
            line(start, lineEnd);
            start = end + 1;
        }
        closeLeaf();
        return m_leaves;
    }

private:
    enum class Leaf { None, Paragraph, Fence, IndentedCode, Html, Table };

    QStringView view(qsizetype start, qsizetype end) const { return QStringView(m_source).mid(start, end - start); }

    // YAML front matter: "---" on the first line up to a line of "---" or "...".
    qsizetype frontMatterEnd()
    {
        // Returns where normal parsing begins. Without a closing line it returns 0 and emits
        // nothing, so the opening "---" is read again as ordinary Markdown.
        if (!m_source.startsWith(QLatin1String("---")))
            return 0;
        QList<SourceSegment> lines;
        qsizetype start = 0;
        while (start < m_source.size()) {
            qsizetype end = m_source.indexOf(QLatin1Char('\n'), start);
            if (end < 0)
                end = m_source.size();
            const qsizetype contentEnd = trimmedEnd(m_source, start, end);
            lines.append({start, contentEnd});
            const QStringView text = view(start, contentEnd);
            // The whole first line must be "---" apart from trailing white space; "----" passes
            // the check at the top but fails here.
            if (lines.size() == 1 && text != QLatin1String("---"))
                return 0;
            if (lines.size() > 1 && (text == QLatin1String("---") || text == QLatin1String("..."))) {
                MarkdownLeaf leaf;
                leaf.type = MarkdownLeaf::Type::Verbatim;
                leaf.kind = BlockKind::Code;
                leaf.segments = lines;
                m_leaves.append(leaf);
                return end + 1;
            }
            start = end + 1;
        }
        return 0;
    }

    void line(qsizetype start, qsizetype end)
    {
        qsizetype pos = start;
        // Counts the containers, outermost first, that this line continues. The walk stops at the
        // first that fails, since those inside it cannot go on without it.
        int matched = 0;
        for (; matched < m_open.size(); ++matched) {
            const Container &container = m_open.at(matched);
            const QStringView rest = view(pos, end);
            if (container.quote) {
                const qsizetype mark = pos + shortIndentLength(rest);
                if (mark >= end || m_source.at(mark) != QLatin1Char('>'))
                    break;
                pos = mark + 1;
                if (pos < end && (m_source.at(pos) == QLatin1Char(' ') || m_source.at(pos) == QLatin1Char('\t')))
                    ++pos;
            } else if (!isBlank(rest)) {
                // A blank line skips this test, so it does not end a list item. It does end a
                // quote, which needs its '>' on each line, blank ones included.
                if (indentWidth(rest) < container.contentIndent)
                    break;
                pos = advanceColumns(m_source, pos, end, container.contentIndent);
            }
        }
        const bool allMatched = matched == m_open.size();
        if (allMatched && continueVerbatim(pos, end))
            return;
        if (!allMatched) {
            // After "> a", a line "b" lacks the '>' but still joins the quote's paragraph, and
            // m_open is left as it was. A line that starts a block ends the quote instead.
            if (m_leaf == Leaf::Paragraph && !isBlank(view(pos, end)) && !startsBlock(view(pos, end))) {
                addSegment(pos + indentLength(view(pos, end)), end); // lazy continuation
                return;
            }
            // Closing comes before the resize because closeLeaf() reads m_open: the other way
            // round, a quote's paragraph would be emitted with the kind and prefix of what
            // surrounds the quote.
            closeLeaf();
            m_open.resize(matched);
        }
        pos = openContainers(pos, end);
        leaf(pos, end);
    }

    qsizetype indentLength(QStringView text) const
    {
        qsizetype n = 0;
        while (n < text.size() && (text.at(n) == QLatin1Char(' ') || text.at(n) == QLatin1Char('\t')))
            ++n;
        return n;
    }

    // Tells whether a line may not be a lazy continuation. The values the tests write are thrown
    // away, so the parser's own fence and HTML state stays untouched. A setext underline is not
    // among the tests.
    bool startsBlock(QStringView rest) const
    {
        QChar fence;
        int length = 0;
        QString htmlEnd;
        qsizetype a = 0;
        qsizetype b = 0;
        int indent = 0;
        const QStringView shifted = rest.mid(shortIndentLength(rest));
        return shifted.startsWith(QLatin1Char('>')) || listMarkerLength(rest, &indent) > 0 || isThematicBreak(rest) ||
               isFenceOpening(rest, &fence, &length) || isAtxHeading(rest, &a, &b) || isHtmlBlockStart(rest, &htmlEnd);
    }

    // Code and HTML take their lines as they come, up to their end.
    bool continueVerbatim(qsizetype pos, qsizetype end)
    {
        const QStringView rest = view(pos, end);
        switch (m_leaf) {
        case Leaf::Fence:
            // Added before the closing test, so the closing fence belongs to the block.
            m_segments.append({pos, end});
            if (isFenceClosing(rest, m_fence, m_fenceLength))
                closeLeaf();
            return true;
        case Leaf::Html:
            // An empty m_htmlEnd means that the block runs to the next blank line, which is
            // consumed but not made part of it. Otherwise the line holding the end string is the
            // block's last.
            if (m_htmlEnd.isEmpty() && isBlank(rest)) {
                closeLeaf();
                return true;
            }
            m_segments.append({pos, end});
            if (!m_htmlEnd.isEmpty() && rest.contains(m_htmlEnd, Qt::CaseInsensitive))
                closeLeaf();
            return true;
        case Leaf::IndentedCode:
            if (isBlank(rest)) {
                // Keeps the place of a blank line between code lines as an empty segment. Those
                // left at the end of the block are removed in closeLeaf().
                m_segments.append({pos, pos});
                return true;
            }
            if (indentWidth(rest) >= 4) {
                m_segments.append({pos, end});
                return true;
            }
            // The line is less indented, so the code ends here and false sends the line on to be
            // parsed as something else.
            closeLeaf();
            return false;
        default:
            return false;
        }
    }

    qsizetype openContainers(qsizetype pos, qsizetype end)
    {
        // Each pass takes one marker, so "> - a" opens a quote and then a list item inside it. The
        // loop ends because each pass that goes on moves pos forward.
        for (;;) {
            const QStringView rest = view(pos, end);
            const qsizetype mark = pos + shortIndentLength(rest);
            if (indentWidth(rest) < 4 && mark < end && m_source.at(mark) == QLatin1Char('>')) {
                closeLeaf();
                m_open.append({true, 0});
                pos = mark + 1;
                if (pos < end && (m_source.at(pos) == QLatin1Char(' ') || m_source.at(pos) == QLatin1Char('\t')))
                    ++pos;
                continue;
            }
            int contentIndent = 0;
            // The break is tested first, or "* * *" would be taken for nested list items.
            const qsizetype marker = isThematicBreak(rest) ? 0 : listMarkerLength(rest, &contentIndent);
            if (marker > 0) {
                closeLeaf();
                m_open.append({false, contentIndent});
                pos += marker;
                continue;
            }
            return pos;
        }
    }

    // The order of the tests decides what an ambiguous line becomes, so they cannot be moved about
    // freely.
    void leaf(qsizetype pos, qsizetype end)
    {
        const QStringView rest = view(pos, end);
        if (isBlank(rest)) {
            if (m_leaf != Leaf::IndentedCode)
                closeLeaf();
            return;
        }
        // Inside a paragraph or a table, deep indentation does not start code. The segment begins
        // at pos, so the indentation stays in it.
        if (indentWidth(rest) >= 4 && m_leaf != Leaf::Paragraph && m_leaf != Leaf::Table) {
            openLeaf(Leaf::IndentedCode);
            m_segments.append({pos, end});
            return;
        }
        const qsizetype content = pos + indentLength(rest);
        qsizetype headingStart = 0;
        qsizetype headingEnd = 0;
        // Writing straight into m_fence and m_fenceLength is fine here, as they are read only
        // while a fence is open, and an open fence takes its lines in continueVerbatim().
        if (isFenceOpening(rest, &m_fence, &m_fenceLength)) {
            openLeaf(Leaf::Fence);
            m_segments.append({pos, end});
        } else if (isAtxHeading(rest, &headingStart, &headingEnd)) {
            closeLeaf();
            emitProse(BlockKind::Heading, {{pos + headingStart, pos + headingEnd}}, true);
        } else if (m_leaf == Leaf::Paragraph && m_paragraphDepth == m_open.size() && isSetextUnderline(rest)) {
            // Has to come before the thematic break, which "---" also is. For "Title" followed by
            // "---" the gathered line is emitted as a heading and the underline gives no leaf.
            // closeLeaf() is not used, since it would emit the same lines as a paragraph.
            const QList<SourceSegment> lines = m_segments;
            m_leaf = Leaf::None;
            m_segments.clear();
            emitProse(BlockKind::Heading, lines, true);
        } else if (isThematicBreak(rest)) {
            closeLeaf();
            emitVerbatim(BlockKind::Paragraph, {{content, trimmedEnd(m_source, content, end)}});
        } else if (m_leaf != Leaf::Paragraph && isHtmlBlockStart(rest, &m_htmlEnd)) {
            openLeaf(Leaf::Html);
            m_segments.append({pos, end});
            // The first two characters of the opening are left out, so that they cannot serve as
            // part of the end. With the end string "?>", the line "<?>" leaves ">" and the block
            // stays open.
            if (!m_htmlEnd.isEmpty() && rest.mid(shortIndentLength(rest) + 2).contains(m_htmlEnd, Qt::CaseInsensitive))
                closeLeaf();
        } else if (m_leaf == Leaf::None && isLinkDefinition(rest)) {
            emitVerbatim(BlockKind::Paragraph, {{content, trimmedEnd(m_source, content, end)}});
        } else if (m_leaf == Leaf::Paragraph && m_segments.size() == 1 && isTableDelimiterRow(rest) &&
                   hasCellSeparator(view(m_segments.first().start, m_segments.first().end))) {
            // The single paragraph line gathered so far turns out to be the table's header. It is
            // taken back before it is emitted and split into cells; the delimiter row gives no
            // leaf. openLeaf() would emit the header as a paragraph first.
            const SourceSegment header = m_segments.first();
            m_segments.clear();
            m_leaf = Leaf::Table;
            emitCells(header.start, header.end);
        } else if (m_leaf == Leaf::Table) {
            emitCells(content, end);
        } else {
            if (m_leaf != Leaf::Paragraph) {
                openLeaf(Leaf::Paragraph);
                m_paragraphDepth = m_open.size();
            }
            addSegment(content, end);
        }
    }

    void addSegment(qsizetype start, qsizetype end) { m_segments.append({start, end}); }

    void openLeaf(Leaf leaf)
    {
        closeLeaf();
        m_leaf = leaf;
    }

    // Does nothing when no leaf is open, so callers need not check. At the end of the source it
    // also emits a fence that was never closed. Table cells have been emitted already, so a table
    // adds nothing here.
    void closeLeaf()
    {
        switch (m_leaf) {
        case Leaf::Paragraph:
            emitProse(containerKind(), m_segments, false);
            break;
        case Leaf::IndentedCode:
            while (!m_segments.isEmpty() && m_segments.last().start == m_segments.last().end)
                m_segments.removeLast();
            emitVerbatim(BlockKind::Code, m_segments);
            break;
        case Leaf::Fence:
        case Leaf::Html:
            emitVerbatim(BlockKind::Code, m_segments);
            break;
        case Leaf::None:
        case Leaf::Table:
            break;
        }
        m_leaf = Leaf::None;
        m_segments.clear();
    }

    // Only the innermost container counts: a paragraph in a quote inside a list item is a Quote.
    BlockKind containerKind() const
    {
        if (m_open.isEmpty())
            return BlockKind::Paragraph;
        return m_open.last().quote ? BlockKind::Quote : BlockKind::ListItem;
    }

    // Builds the line prefix from the outermost container inwards. A quote holding an item with
    // contentIndent 2 gives "> " and two spaces.
    QString continuation() const
    {
        QString prefix;
        for (const Container &container : m_open)
            prefix += container.quote ? QStringLiteral("> ") : QString(container.contentIndent, QLatin1Char(' '));
        return prefix;
    }

    // Takes the segments by value, because it trims their ends and the caller's list must not
    // change.
    void emitProse(BlockKind kind, QList<SourceSegment> segments, bool singleLine, bool tableCell = false)
    {
        if (segments.isEmpty())
            return;
        for (SourceSegment &segment : segments)
            segment.end = trimmedEnd(m_source, segment.start, segment.end);
        MarkdownLeaf leaf;
        leaf.kind = kind;
        leaf.segments = segments;
        leaf.continuation = continuation();
        leaf.singleLine = singleLine;
        leaf.tableCell = tableCell;
        m_leaves.append(leaf);
    }

    void emitVerbatim(BlockKind kind, const QList<SourceSegment> &segments)
    {
        if (segments.isEmpty())
            return;
        MarkdownLeaf leaf;
        leaf.type = MarkdownLeaf::Type::Verbatim;
        leaf.kind = kind;
        leaf.segments = segments;
        m_leaves.append(leaf);
    }

    // A table row's cells, split at unescaped pipes; an empty cell is no block.
    void emitCells(qsizetype start, qsizetype end)
    {
        qsizetype i = start;
        while (i < end && m_source.at(i).isSpace())
            ++i;
        if (i < end && m_source.at(i) == QLatin1Char('|'))
            ++i;
        while (i < end) {
            qsizetype j = i;
            // A backslash takes the next character with it, so "a \\| b | c" with one backslash
            // gives two cells, not three. A backslash at the end of the row moves j past end,
            // hence the std::min.
            while (j < end && m_source.at(j) != QLatin1Char('|'))
                j += m_source.at(j) == QLatin1Char('\\') ? 2 : 1;
            j = std::min(j, end);
            qsizetype cellStart = i;
            while (cellStart < j && m_source.at(cellStart).isSpace())
                ++cellStart;
            const qsizetype cellEnd = trimmedEnd(m_source, cellStart, j);
            if (cellEnd > cellStart)
                emitProse(BlockKind::TableCell, {{cellStart, cellEnd}}, true, true);
            // Steps over the pipe. After the closing pipe of "| a | b |" i equals end, so no
            // further cell is looked for.
            i = j + 1;
        }
    }

    const QString &m_source;
    // Open containers, outermost first.
    QList<Container> m_open;
    Leaf m_leaf = Leaf::None;
    QList<SourceSegment> m_segments;
    // The size of m_open when the paragraph began; an underline makes a heading only at that same
    // depth.
    qsizetype m_paragraphDepth = 0;
    QChar m_fence;
    int m_fenceLength = 0;
    QString m_htmlEnd;
    QList<MarkdownLeaf> m_leaves;
};

} // namespace

QList<MarkdownLeaf> parseMarkdownLeaves(const QString &source)
{
    return LeafParser(source).parse();
}

} // namespace tessaro
