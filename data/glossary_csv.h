#pragma once

#include "glossary_matcher.h"

#include <QList>
#include <QString>

namespace tessaro {

// The glossary's CSV exchange format, as text (the store reads and writes the files).
//
// Writing: the header "source,target,note", then one line per term. A field is put in double quotes,
// with its own quotes doubled, only when it needs them to be read back: it holds a comma, a quote,
// a line feed or a carriage return; or, as the first field of a line, it begins with "#" (a comment
// otherwise) or reads "source" in any case (a header line otherwise). Every other field is written
// as it stands, so a glossary without such texts gives the same file as ever. A field that a
// spreadsheet would run as a formula — one that begins with "=", "+", "-", "@", a tab or a carriage
// return, after any apostrophes — is written with one apostrophe more in front ("'=SUM(1)"), which
// the spreadsheet shows as text.
QString writeGlossaryCsv(const QList<GlossaryTerm> &terms);

// Reading: one term per record of at least two fields, fields trimmed, a third and later fields
// joined with commas into the note. A line whose first visible character is "#" is a comment,
// a blank line is skipped, and a record whose first field is "source" (any case) is a header when
// that field is unquoted or the record is the file's first. A field that opens with a double quote
// (after spaces) runs to the matching closing quote, over commas and line breaks, with doubled
// quotes read as one; carriage returns are kept only inside quotes. A quote elsewhere in a field is
// an ordinary character. A quote that never closes leaves its line to be read as a line without
// quoting, with its quote characters removed. Without any quote a file reads as it always did.
// A field that begins with an apostrophe followed (after any further apostrophes) by one of the
// formula characters above loses that first apostrophe, so that what the writer guarded reads back
// exactly. The terms come in file order, not yet checked for empty texts (the store refuses those).
// Records of a single field give no term; `oneFieldRecords`, when given, receives how many there
// were (a lone "source" header not counted).
QList<GlossaryTerm> readGlossaryCsv(const QString &text, int *oneFieldRecords = nullptr);

} // namespace tessaro
