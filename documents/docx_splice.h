#pragma once

#include "docx_paragraphs.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace tessaro {

// A part's bytes with the text of some of its paragraphs replaced. `translations` maps indices of
// `paragraphs` (as scanDocxParagraphs gave them for `part`) to their new text. Only the contents of
// those paragraphs' w:t elements change: the new text, XML-escaped, goes into the first w:t (whose
// start tag becomes <w:t xml:space="preserve"> when it does not say so already), and the others
// are emptied. Every other byte of the part stays as it was.
QByteArray spliceDocxParagraphs(const QByteArray &part, const QList<DocxParagraph> &paragraphs,
                                const QHash<qsizetype, QString> &translations);

// Text as XML character data: '&', '<' and '>' escaped, characters XML cannot hold dropped.
QByteArray escapeXmlText(const QString &text);

} // namespace tessaro
