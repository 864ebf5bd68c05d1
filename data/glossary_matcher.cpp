#include "glossary_matcher.h"

#include <QStringList>

#include <algorithm>

namespace tessaro {

namespace {

const QRegularExpression &ideographPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    return pattern;
}

// A character outside ASCII that the case-insensitive engine still takes for an ASCII letter
// (the long s, the Kelvin sign). Where one occurs, the word look-up below would miss a match the
// pattern finds, so such texts go through the patterns.
const QRegularExpression &asciiLookalikePattern()
{
    // The look-ahead must compare exactly: ignoring case, 'ſ' would count as ASCII 's' there too.
    static const QRegularExpression pattern(QStringLiteral("(?=(?-i:[^\\x{0}-\\x{7f}]))[a-z]"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool isAsciiWordCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

bool isAsciiWord(const QString &source)
{
    return std::all_of(source.begin(), source.end(), isAsciiWordCharacter);
}

// Word boundaries use the engine's default notion of word characters (ASCII letters, digits and
// underscore): no Unicode-property mode, so kana and Hangul terms never match inside running text.
QRegularExpression wholeWordPattern(const QString &source)
{
    return QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(source)),
                              QRegularExpression::CaseInsensitiveOption);
}

QString hintLine(const QString &source, const QString &target)
{
    // Both placeholders in one pass: a "%2" inside the source is not replaced again.
    return QStringLiteral("%1 => %2").arg(source, target);
}

} // namespace

bool glossaryUsesSubstringTest(const QString &source)
{
    return source.contains(QLatin1Char(' ')) || ideographPattern().match(source).hasMatch();
}

GlossaryMatcher::GlossaryMatcher(const QList<GlossaryTerm> &terms)
{
    m_entries.reserve(size_t(terms.size()));
    for (const GlossaryTerm &term : terms) {
        if (term.source.isEmpty())
            continue;
        Entry entry;
        entry.line = hintLine(term.source, term.target);
        entry.source = term.source;
        entry.target = term.target;
        if (glossaryUsesSubstringTest(term.source)) {
            entry.test = Test::Substring;
        } else if (isAsciiWord(term.source)) {
            entry.test = Test::AsciiWord;
            m_asciiWords[term.source.toLower()].push_back(int(m_entries.size()));
        } else {
            entry.test = Test::Pattern;
            entry.pattern = wholeWordPattern(term.source);
            entry.pattern.optimize();
        }
        m_entries.push_back(std::move(entry));
    }
}

QString GlossaryMatcher::hintFor(const QString &text) const
{
    QStringList lines;
    for (size_t index : matchingEntries(text))
        lines.append(m_entries[index].line);
    return lines.join(QLatin1Char('\n'));
}

QList<GlossaryTerm> GlossaryMatcher::termsIn(const QString &text) const
{
    QList<GlossaryTerm> terms;
    for (size_t index : matchingEntries(text))
        terms.append({m_entries[index].source, m_entries[index].target, QString()});
    return terms;
}

std::vector<size_t> GlossaryMatcher::matchingEntries(const QString &text) const
{
    std::vector<bool> found(m_entries.size(), false);

    // An all-ASCII-word term matches "\bterm\b" exactly where it equals, ignoring ASCII case, one
    // whole run of ASCII word characters in the text, unless a look-alike character is about.
    const bool lookupByWords = !asciiLookalikePattern().match(text).hasMatch();
    if (lookupByWords && !m_asciiWords.isEmpty()) {
        for (qsizetype i = 0; i < text.size();) {
            if (!isAsciiWordCharacter(text.at(i))) {
                ++i;
                continue;
            }
            qsizetype end = i + 1;
            while (end < text.size() && isAsciiWordCharacter(text.at(end)))
                ++end;
            const auto hit = m_asciiWords.constFind(text.mid(i, end - i).toLower());
            if (hit != m_asciiWords.constEnd()) {
                for (int index : hit.value())
                    found[size_t(index)] = true;
            }
            i = end;
        }
    }

    std::vector<size_t> matching;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries[i];
        bool matches = found[i];
        switch (entry.test) {
        case Test::Substring:
            matches = text.contains(entry.source, Qt::CaseInsensitive);
            break;
        case Test::AsciiWord:
            if (!lookupByWords) {
                if (entry.pattern.pattern().isEmpty())
                    entry.pattern = wholeWordPattern(entry.source);
                matches = entry.pattern.match(text).hasMatch();
            }
            break;
        case Test::Pattern:
            matches = entry.pattern.match(text).hasMatch();
            break;
        }
        if (matches)
            matching.push_back(i);
    }
    return matching;
}

} // namespace tessaro
