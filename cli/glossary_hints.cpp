#include "glossary_hints.h"

#include "term_base.h"

#include <QFileInfo>

namespace tessaro {

bool GlossaryHints::load(const QString &path, QString *error)
{
    m_matcher = GlossaryMatcher();
    m_termCount = 0;
    // Opening would create an empty glossary where the user never made one.
    if (!QFileInfo::exists(path))
        return true;
    TermBase store;
    // Only read here: a glossary the user keeps read-only still gives its hints.
    if (!store.open(path, true)) {
        if (error)
            *error = store.statusText();
        return false;
    }
    const QList<GlossaryTerm> terms = store.terms();
    m_matcher = GlossaryMatcher(terms);
    m_termCount = int(terms.size());
    return true;
}

} // namespace tessaro
