// Markdown: the prose leaves of the block parser are blocks, their markup kept apart and written
// back untouched; code, HTML and the like pass through.
#include "block_text.h"
#include "markdown_blocks.h"
#include "markdown_inline.h"
#include "spliced_text_document.h"

namespace tessaro {

namespace {

class MarkdownDocument final : public SplicedTextDocument {
public:
    explicit MarkdownDocument(const QString &text)
        : SplicedTextDocument(text)
    {
        for (const MarkdownLeaf &leaf : parseMarkdownLeaves(m_source))
            addLeaf(leaf);
    }

private:
    void addLeaf(const MarkdownLeaf &leaf)
    {
        QStringList lines;
        for (const SourceSegment &segment : leaf.segments)
            lines.append(m_source.mid(segment.start, segment.end - segment.start));
        TextPlacement placement;
        placement.start = leaf.segments.first().start;
        placement.end = leaf.segments.last().end;
        DocumentBlock block;
        block.kind = leaf.kind;
        if (leaf.type == MarkdownLeaf::Type::Verbatim) {
            block.text = lines.join(QLatin1Char('\n'));
            block.translate = false;
            addBlock(block, placement);
            return;
        }
        // A paragraph's line breaks are soft: Markdown renders them as spaces, so the lines are
        // joined as plain text's are.
        ProtectedText protectedText = protectInlineSpans(joinWrappedLines(lines));
        block.text = protectedText.text;
        block.translate = carriesTranslatableText(block.text);
        placement.continuation = leaf.continuation;
        placement.singleLine = leaf.singleLine;
        placement.escapePipes = leaf.tableCell;
        placement.protectedSpans = protectedText.spans;
        addBlock(block, placement);
    }
};

} // namespace

std::unique_ptr<TranslatableDocument> markdownDocument(const QString &text)
{
    return std::make_unique<MarkdownDocument>(text);
}

} // namespace tessaro
