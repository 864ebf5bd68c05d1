#pragma once

#include "glossary_matcher.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaro {

// Whether a translation kept to the glossary terms its source text matched. The model is asked to
// use them but may not, and a user who relies on the glossary has no other way to notice.
struct GlossaryCheck {
    int matched = 0;
    // Sources of the matched terms whose translation the result lacks, in the order given.
    QStringList missing;

    int applied() const { return matched - int(missing.size()); }
};

// Looks for each term's target in `translation` with the test that found its source (see
// GlossaryMatcher): ignoring case, as a substring when the target holds a CJK ideograph or a space,
// as a whole word otherwise, so that 'Wolke' is not taken as present in 'Wolkenkratzer'.
GlossaryCheck checkGlossaryTerms(const QList<GlossaryTerm> &matched, const QString &translation);

// "Glossary: 2 of 3 terms applied; missing: 'X'" (every missing source quoted, separated by ", "),
// "Glossary: 3 of 3 terms applied" when none is missing; empty when no term matched. Translated in
// the context "TermBase".
QString glossaryCheckText(const GlossaryCheck &check);

// Adds to `terms` those of `more` whose source it does not hold yet (ignoring case), keeping the
// order; for a check over a whole document whose blocks matched terms one by one.
void addDistinctTerms(QList<GlossaryTerm> *terms, const QList<GlossaryTerm> &more);

} // namespace tessaro
