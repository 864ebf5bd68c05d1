#pragma once

#include "translatable_document.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaro {

// Where one block sits in a text source and how a translation is set there. The source outside
// every block's range (separators, markup, passed-through parts) is copied as it is.
struct TextPlacement {
    qsizetype start = 0; // the range of the source that the block's translation replaces
    qsizetype end = 0;
    // Put after each line feed of a translation, so that its further lines stay inside the
    // block's containers (Markdown quote marks, list indentation).
    QString continuation;
    bool singleLine = false;    // line feeds in a translation become spaces (headings, table cells)
    bool escapePipes = false;   // '|' in a translation is escaped (table cells)
    QStringList protectedSpans; // the spans behind the numbered markers of the block's text
};

// A document whose text output is its source with each translated block's range replaced. A block
// whose translation is its own text (or that is not translated) keeps its source range as it is,
// so an untranslated document comes back byte for byte, hard line wraps included.
class SplicedTextDocument : public TranslatableDocument {
public:
    QString translatedText(const QStringList &translations) const override;

protected:
    SplicedTextDocument(QString source);
    void addBlock(const DocumentBlock &block, const TextPlacement &placement);

    QString m_source;
    QList<TextPlacement> m_placements; // one per block, in block order, ranges in source order
};

} // namespace tessaro
