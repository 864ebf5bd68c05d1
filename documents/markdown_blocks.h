#pragma once

#include "translatable_document.h"

#include <QList>
#include <QString>

namespace tessaro {

// A piece of a line of Markdown source: [start, end).
struct SourceSegment {
    qsizetype start = 0;
    qsizetype end = 0;
};

// One leaf of a Markdown document as the block parser finds it.
struct MarkdownLeaf {
    enum class Type {
        Prose,    // a paragraph, heading or table cell: its segments are text to translate
        Verbatim, // code, HTML, front matter, thematic breaks, link reference definitions
    };
    Type type = Type::Prose;
    BlockKind kind = BlockKind::Paragraph;
    // The lines' contents without container marks and leading white space; a leaf's range runs
    // from the first segment's start to the last one's end.
    QList<SourceSegment> segments;
    QString continuation; // what opens a further line inside the leaf's containers
    bool singleLine = false;
    bool tableCell = false;
};

// The leaves of a Markdown text in source order: ATX and setext headings, paragraphs, list items
// (nested), block quotes, GFM table cells, fenced and indented code, HTML blocks, thematic breaks,
// link reference definitions and YAML front matter. A CommonMark reading, simplified where real
// documents do not go (an HTML block never interrupts a paragraph; a list item always may).
QList<MarkdownLeaf> parseMarkdownLeaves(const QString &source);

} // namespace tessaro
