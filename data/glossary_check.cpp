/*
 * Judges a translation by turning each matched term round: a one-term matcher holding the target
 * as its source is run over the translation. The counts then feed the one-line message. For
 * several blocks, the terms are merged first, so that a repeated source counts once.
 */
#include "glossary_check.h"

#include <QCoreApplication>

#include <algorithm>

namespace tessaro {

GlossaryCheck checkGlossaryTerms(const QList<GlossaryTerm> &matched, const QString &translation)
{
    GlossaryCheck check;
    for (const GlossaryTerm &term : matched) {
        // Counted before the test, so each missing entry has its own count and applied() cannot go
        // negative.
        ++check.matched;
        // The target stands in the source's place, so that it is found by the same rules.
        const GlossaryMatcher target({GlossaryTerm{term.target.trimmed(), term.source, QString()}});
        // A target that is blank once trimmed leaves the matcher without entries, so its term
        // counts as missing.
        if (target.isEmpty() || target.termsIn(translation).isEmpty())
            check.missing.append(term.source);
    }
    return check;
}

QString glossaryCheckText(const GlossaryCheck &check)
{
    if (check.matched == 0)
        return {};
    if (check.missing.isEmpty()) {
        return QCoreApplication::translate("TermBase", "Glossary: %1 of %2 terms applied")
            .arg(check.applied())
            .arg(check.matched);
    }
    QStringList quoted;
    for (const QString &source : check.missing)
        quoted.append(QLatin1Char('\'') + source + QLatin1Char('\''));
    // One multi-argument call, so that a "%3" inside a term stays as it is.
    return QCoreApplication::translate("TermBase", "Glossary: %1 of %2 terms applied; missing: %3")
        .arg(QString::number(check.applied()), QString::number(check.matched), quoted.join(QStringLiteral(", ")));
}

void addDistinctTerms(QList<GlossaryTerm> *terms, const QList<GlossaryTerm> &more)
{
    for (const GlossaryTerm &term : more) {
        // The scan covers terms appended earlier in this loop, so with "Cloud" then "cloud" in
        // `more`, the first one's target stays.
        const bool held = std::any_of(terms->cbegin(), terms->cend(), [&term](const GlossaryTerm &known) {
            return known.source.compare(term.source, Qt::CaseInsensitive) == 0;
        });
        if (!held)
            terms->append(term);
    }
}

} // namespace tessaro
