#pragma once

#include <QString>
#include <QStringView>

namespace tessaro::markdown {

// Line-level tests of the Markdown block parser. Each takes a line's rest after its container
// marks. "Indent" counts columns, a tab as four.

int indentWidth(QStringView line);
// The characters of at most three columns of indentation.
qsizetype shortIndentLength(QStringView line);
bool isBlank(QStringView line);

// A list marker ("-", "+", "*", "1.", "1)") after at most three columns: its length with the white
// space after it, and the content indent of the item (columns from the line's start); 0 when none.
qsizetype listMarkerLength(QStringView line, int *contentIndent);
bool isThematicBreak(QStringView line);
bool isSetextUnderline(QStringView line);
// An opening code fence: its character and length, or false.
bool isFenceOpening(QStringView line, QChar *fence, int *length);
bool isFenceClosing(QStringView line, QChar fence, int length);
// An ATX heading: the content range within the line (closing hashes excluded), or false.
bool isAtxHeading(QStringView line, qsizetype *contentStart, qsizetype *contentEnd);
// An HTML block start; *endMarker gets the text that ends it, empty for "a blank line".
bool isHtmlBlockStart(QStringView line, QString *endMarker);
bool isLinkDefinition(QStringView line);
bool isTableDelimiterRow(QStringView line);
// Whether the line holds an unescaped '|'.
bool hasCellSeparator(QStringView line);

} // namespace tessaro::markdown
