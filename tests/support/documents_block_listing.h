#pragma once

// Header-only, so that the support library needs no link to the documents library: only tests
// that link it include this.
#include "translatable_document.h"

#include <QStringList>

namespace tessaro::test {

// One letter per kind, then '-' when the block is not translated, then its text:
// "H Title", "L- 42", "T cell".
inline QString blockLetter(BlockKind kind)
{
    switch (kind) {
    case BlockKind::Paragraph:
        return QStringLiteral("P");
    case BlockKind::Heading:
        return QStringLiteral("H");
    case BlockKind::ListItem:
        return QStringLiteral("L");
    case BlockKind::TableCell:
        return QStringLiteral("T");
    case BlockKind::Quote:
        return QStringLiteral("Q");
    case BlockKind::Header:
        return QStringLiteral("HDR");
    case BlockKind::Footer:
        return QStringLiteral("FTR");
    case BlockKind::Footnote:
        return QStringLiteral("FN");
    case BlockKind::Endnote:
        return QStringLiteral("EN");
    case BlockKind::Code:
        return QStringLiteral("C");
    }
    return QStringLiteral("?");
}

inline QStringList listBlocks(const TranslatableDocument &document)
{
    QStringList listing;
    for (const DocumentBlock &block : document.blocks())
        listing.append(blockLetter(block.kind) + (block.translate ? QStringLiteral(" ") : QStringLiteral("- ")) +
                       block.text);
    return listing;
}

inline QStringList ownTexts(const TranslatableDocument &document)
{
    QStringList texts;
    for (const DocumentBlock &block : document.blocks())
        texts.append(block.text);
    return texts;
}

// Every block's text between "<<" and ">>": a translation whose place in the output shows.
inline QStringList markedTexts(const TranslatableDocument &document)
{
    QStringList texts;
    for (const DocumentBlock &block : document.blocks())
        texts.append(QStringLiteral("<<") + block.text + QStringLiteral(">>"));
    return texts;
}

} // namespace tessaro::test
