#pragma once

#include "glossary_matcher.h"

#include <QString>

namespace tessaro {

// The user's glossary, as the window keeps it in "termbase.db" of dataDirectory(), read once for a
// run: every block's hint comes from one GlossaryMatcher of its terms. The file is never created
// or changed here.
class GlossaryHints {
public:
    // Reads the terms of the glossary database at `path`. True with no terms when there is no such
    // file; false with the reason in `error` when the file is there but cannot be read.
    bool load(const QString &path, QString *error);

    int termCount() const { return m_termCount; }
    // The glossary hint for `text` (GlossaryMatcher::hintFor); empty without terms.
    QString hintFor(const QString &text) const { return m_matcher.hintFor(text); }

private:
    GlossaryMatcher m_matcher;
    int m_termCount = 0;
};

} // namespace tessaro
