#pragma once

#include <QString>

namespace tessaro {

// True when `text` has nothing a reader could see: it is empty, or holds only white space and
// invisible format characters (Unicode category Cf: a byte-order mark, zero-width spaces and
// joiners, direction marks, the word joiner and the like). Such a text is treated like white space
// wherever an empty source or target is refused; the characters themselves are left in texts that
// have visible content, since some of them carry meaning there (joiners inside emoji sequences,
// tag characters in flags).
bool isBlankText(const QString &text);

// The first `maxUnits` UTF-16 code units of `text`, one fewer when the cut would keep the high half
// of a surrogate pair without its low half.
QString leftWithoutSplitPair(const QString &text, qsizetype maxUnits);

} // namespace tessaro
