#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <vector>

namespace tessaro {

// One glossary term: the term as written in source texts, its preferred translation and an
// optional note that matching and prompts never use.
struct GlossaryTerm {
    QString source;
    QString target;
    QString note;

    friend bool operator==(const GlossaryTerm &a, const GlossaryTerm &b)
    {
        return a.source == b.source && a.target == b.target && a.note == b.note;
    }
    friend bool operator!=(const GlossaryTerm &a, const GlossaryTerm &b) { return !(a == b); }
};

// True when `source` is matched as a plain substring (it holds a CJK unified ideograph or a space)
// rather than as a whole word.
bool glossaryUsesSubstringTest(const QString &source);

// The glossary's terms prepared once for matching: each whole-word pattern is compiled when the
// matcher is built, so a hint costs only the searches. Immutable after construction.
class GlossaryMatcher {
public:
    GlossaryMatcher() = default;
    // `terms` in glossary order; terms with an empty source are dropped.
    explicit GlossaryMatcher(const QList<GlossaryTerm> &terms);

    bool isEmpty() const { return m_entries.empty(); }
    // One line "source => target" (both as stored) per term found in `text`, in glossary order,
    // joined by line feeds without a trailing one; empty when no term is found. A term holding a
    // CJK ideograph or a space is found as a substring ignoring case; any other term as a whole
    // word, ignoring case.
    QString hintFor(const QString &text) const;

private:
    struct Entry {
        QString line; // "source => target", filled in once
        QString source;
        bool substringTest = false;
        QRegularExpression wordTest; // compiled only for the whole-word test
    };
    std::vector<Entry> m_entries;
};

} // namespace tessaro
