#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessaro {

// One <w:t> element of a WordprocessingML part, by byte offsets into the part.
struct DocxTextElement {
    qsizetype tagStart = 0;     // the '<' of its start tag
    qsizetype contentStart = 0; // after the start tag (for <w:t/>, its end)
    qsizetype contentEnd = 0;   // the '<' of its end tag (for <w:t/>, contentStart)
    bool selfClosing = false;
    bool preservesSpace = false; // its start tag says xml:space="preserve"
};

// One <w:p> of a part: its text as its runs give it and where that text sits.
struct DocxParagraph {
    qsizetype start = 0;          // the '<' of its start tag
    QString text;                 // the w:t texts in order, references decoded; w:tab a tab, w:br and w:cr a line feed
    QList<DocxTextElement> texts; // its own w:t elements, not those of paragraphs nested in it
    QString styleId;              // w:pStyle of its properties
    bool numbered = false;        // its properties carry w:numPr
    bool inTable = false;         // inside a w:tc
    bool inSeparator = false;     // inside a separator footnote or endnote
};

// The paragraphs of a part in the order they start; paragraphs nested in text boxes come after the
// paragraph that holds them, each with its own elements. The scan reads tags byte by byte (comments,
// CDATA, processing instructions and quoted '>' inside attribute values skipped over) and never
// fails: damaged XML gives what can be found.
QList<DocxParagraph> scanDocxParagraphs(const QByteArray &part);

} // namespace tessaro
