// Plain text: paragraphs (runs of non-blank lines) and list items, each a block; everything between
// them and each block's leading indentation and list marker stay as the source has them.
#include "block_text.h"
#include "spliced_text_document.h"

#include <QRegularExpression>

namespace tessaro {

namespace {

struct SourceLine {
    qsizetype start = 0;
    qsizetype end = 0; // before the line feed
};

QList<SourceLine> sourceLines(const QString &text)
{
    QList<SourceLine> lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype feed = text.indexOf(QLatin1Char('\n'), start);
        lines.append({start, feed < 0 ? text.size() : feed});
        if (feed < 0)
            return lines;
        start = feed + 1;
    }
}

// The length of a line's indentation and list marker with the spaces after it ("  - ", "3) "),
// or -1 when the line starts no list item.
qsizetype listMarkerLength(QStringView line)
{
    static const QRegularExpression marker(QStringLiteral("^\\s*(?:[-*\\x{2022}]|\\d{1,9}[.)])[ \\t]+(?=\\S)"));
    const QRegularExpressionMatch match = marker.match(line);
    return match.hasMatch() ? match.capturedLength(0) : -1;
}

qsizetype indentationLength(QStringView line)
{
    qsizetype n = 0;
    while (n < line.size() && line.at(n).isSpace())
        ++n;
    return n;
}

qsizetype trimmedEnd(QStringView text, qsizetype start, qsizetype end)
{
    while (end > start && text.at(end - 1).isSpace())
        --end;
    return end;
}

class PlainTextDocument final : public SplicedTextDocument {
public:
    explicit PlainTextDocument(const QString &text)
        : SplicedTextDocument(text)
    {
        const QStringView source(m_source);
        const QList<SourceLine> lines = sourceLines(m_source);
        QList<SourceLine> paragraph;
        bool listItem = false;
        const auto flush = [&] {
            if (!paragraph.isEmpty())
                addParagraph(paragraph, listItem);
            paragraph.clear();
        };
        for (const SourceLine &line : lines) {
            const QStringView view = source.mid(line.start, line.end - line.start);
            if (view.trimmed().isEmpty()) {
                flush();
                continue;
            }
            const qsizetype marker = listMarkerLength(view);
            if (marker >= 0) {
                flush();
                listItem = true;
                paragraph.append({line.start + marker, line.end});
            } else if (paragraph.isEmpty()) {
                listItem = false;
                paragraph.append({line.start + indentationLength(view), line.end});
            } else {
                paragraph.append(line);
            }
        }
        flush();
    }

private:
    // Hard-wrapped lines are the source's layout at its own width, not part of what it says:
    // handed over line by line, a model tends to translate each line on its own or to break its
    // longer or shorter translation at the old places. The paragraph goes as one line, and the
    // translation is written as one line too (an untranslated paragraph keeps its lines).
    void addParagraph(const QList<SourceLine> &lines, bool listItem)
    {
        QStringList texts;
        for (const SourceLine &line : lines)
            texts.append(m_source.mid(line.start, line.end - line.start));
        DocumentBlock block;
        block.kind = listItem ? BlockKind::ListItem : BlockKind::Paragraph;
        block.text = joinWrappedLines(texts);
        block.translate = carriesTranslatableText(block.text);
        TextPlacement placement;
        placement.start = lines.first().start;
        placement.end = trimmedEnd(m_source, placement.start, lines.last().end);
        addBlock(block, placement);
    }
};

} // namespace

std::unique_ptr<TranslatableDocument> plainTextDocument(const QString &text)
{
    return std::make_unique<PlainTextDocument>(text);
}

} // namespace tessaro
