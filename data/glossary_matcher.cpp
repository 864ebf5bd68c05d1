#include "glossary_matcher.h"

#include <QStringList>

namespace tessaro {

namespace {

const QRegularExpression &ideographPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    return pattern;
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
        entry.substringTest = glossaryUsesSubstringTest(term.source);
        if (!entry.substringTest) {
            entry.wordTest = wholeWordPattern(term.source);
            entry.wordTest.optimize();
        }
        m_entries.push_back(std::move(entry));
    }
}

QString GlossaryMatcher::hintFor(const QString &text) const
{
    QStringList lines;
    for (const Entry &entry : m_entries) {
        const bool matches = entry.substringTest ? text.contains(entry.source, Qt::CaseInsensitive)
                                                 : entry.wordTest.match(text).hasMatch();
        if (matches)
            lines.append(entry.line);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace tessaro
