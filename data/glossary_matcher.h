#pragma once

#include <QHash>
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

// The glossary's terms prepared once for matching, so that a hint costs little more than one pass
// over the text. Terms made only of ASCII letters, digits and underscores (most of a glossary) are
// looked up by the text's words instead of searched for one by one; other whole-word terms keep a
// compiled pattern. Main thread only: a hint may compile and keep a pattern.
class GlossaryMatcher {
public:
    GlossaryMatcher() = default;
    // `terms` in glossary order; terms with an empty source are dropped.
    explicit GlossaryMatcher(const QList<GlossaryTerm> &terms);

    bool isEmpty() const { return m_entries.empty(); }
    // One line "source => target" (both as stored) per term found in `text`, in glossary order,
    // joined by line feeds without a trailing one; empty when no term is found. A term holding a
    // CJK ideograph or a space is found as a substring ignoring case; any other term as a whole
    // word, ignoring case, where only ASCII letters, digits and underscore are word characters.
    QString hintFor(const QString &text) const;
    // The terms hintFor names for `text`, in the same order, source and target as stored (no note).
    QList<GlossaryTerm> termsIn(const QString &text) const;

private:
    enum class Test { Substring, AsciiWord, Pattern };
    struct Entry {
        QString line; // "source => target", filled in once
        QString source;
        QString target;
        Test test = Test::Pattern;
        // Compiled up front for Test::Pattern; for Test::AsciiWord only once a text needs it.
        mutable QRegularExpression pattern;
    };
    // Indices of the entries found in `text`, in glossary order.
    std::vector<size_t> matchingEntries(const QString &text) const;

    std::vector<Entry> m_entries;
    // Lower-cased source of each Test::AsciiWord entry -> its entry indices.
    QHash<QString, std::vector<int>> m_asciiWords;
};

} // namespace tessaro
