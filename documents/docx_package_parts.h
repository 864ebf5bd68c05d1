#pragma once

#include "translatable_document.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tessaro {

// A part of a Word package whose paragraphs are blocks.
struct DocxPartName {
    QString member; // "word/header1.xml"
    BlockKind kind; // Paragraph for the main part, Header, Footer, Footnote, Endnote
};

// The header, footer, footnotes and endnotes parts of a package: those the main part's
// relationships (word/_rels/document.xml.rels) name, and members of the standard names, each once;
// headers, then footers, footnotes and endnotes.
QList<DocxPartName> docxSecondaryParts(const QByteArray &documentRelationships, const QStringList &memberNames);

// What word/styles.xml says of paragraph styles, by style id.
struct DocxStyles {
    QSet<QString> headings; // named "heading N" or "Title" (or with ids that say so)
    QSet<QString> numbered; // styles that carry numbering of their own
};
DocxStyles readDocxStyles(const QByteArray &stylesXml);

} // namespace tessaro
