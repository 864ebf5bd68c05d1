#pragma once

#include <QString>
#include <QStringList>

namespace tessaro {

// True for the scripts written without spaces between words (Han, Hiragana, Katakana) and their
// punctuation and full-width forms.
bool isSpacelessScript(char32_t codePoint);

// Joins the lines of one paragraph into one line: each line's surrounding white space goes, and
// the lines meet with a space, or with nothing between two characters of a spaceless script.
QString joinWrappedLines(const QStringList &lines);

// The paragraphs of a text: runs of non-blank lines, each joined with joinWrappedLines. Blank
// lines only separate; none is kept.
QStringList splitParagraphs(const QString &text);

} // namespace tessaro
