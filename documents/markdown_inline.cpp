/*
 * Takes a block's text apart and puts it back together around the pieces of markup a translation
 * must leave alone. protectInlineSpans walks the text from left to right and asks spanEnd at each
 * position whether a span starts there. A span found goes into a list and its number into the
 * text, while everything else is copied through. restoreInlineSpans looks the spans up by that
 * number, so it needs the same list in the same order, but the translation may move the markers
 * about.
 */
#include "markdown_inline.h"

#include <QRegularExpression>

#include <algorithm>

namespace tessaro {

namespace {

const QChar kOpen(0x27E6);  // ⟦
const QChar kClose(0x27E7); // ⟧

qsizetype runLength(const QString &text, qsizetype at, QChar c)
{
    qsizetype n = 0;
    while (at + n < text.size() && text.at(at + n) == c)
        ++n;
    return n;
}

// The end (one past) of a code span opening with the backtick run at `at`, or -1.
qsizetype codeSpanEnd(const QString &text, qsizetype at)
{
    // Only a run of exactly the opening length closes the span: in "``a`b``" the single backtick
    // at 3 is passed over and the pair at 5 closes, giving 7.
    const qsizetype opening = runLength(text, at, QLatin1Char('`'));
    for (qsizetype i = at + opening; i < text.size();) {
        if (text.at(i) != QLatin1Char('`')) {
            ++i;
            continue;
        }
        const qsizetype closing = runLength(text, i, QLatin1Char('`'));
        if (closing == opening)
            return i + closing;
        // The run is skipped whole, or the tail of a longer run could pass for a closing one.
        i += closing;
    }
    return -1;
}

// The end (one past) of a link target "(url "title")" opening at `at`, or -1: parentheses nest,
// and inside <...> or quotes they do not count.
qsizetype linkTargetEnd(const QString &text, qsizetype at)
{
    // The opening parenthesis itself raises this to 1, so "(a(b)c)" counts 1, 2, 1, 0 and ends at
    // 7.
    int depth = 0;
    QChar quote;
    bool angle = false;
    for (qsizetype i = at; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (angle) {
            angle = c != QLatin1Char('>');
        } else if (c == QLatin1Char('<')) {
            angle = true;
        } else if ((c == QLatin1Char('"') || c == QLatin1Char('\'')) && depth == 1) {
            // Deeper than the first level a quote is an ordinary character, so an apostrophe there
            // hides no parenthesis.
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            return i + 1;
        } else if (c == QLatin1Char('\n') && i > at && text.at(i - 1) == QLatin1Char('\n')) {
            // A target does not reach across an empty line.
            return -1;
        }
    }
    return -1;
}

// An unescaped '[' inside rejects the label, while an escaped bracket is stepped over.
qsizetype labelEnd(const QString &text, qsizetype at)
{
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\'))
            ++i;
        else if (text.at(i) == QLatin1Char('['))
            return -1;
        else if (text.at(i) == QLatin1Char(']'))
            return i + 1;
    }
    return -1;
}

// A bare URL's end: trailing punctuation belongs to the sentence, and a closing parenthesis only
// to the URL when it closes one the URL opened.
qsizetype bareUrlEnd(const QString &text, qsizetype at, qsizetype end)
{
    while (end > at) {
        const QChar c = text.at(end - 1);
        if (QStringLiteral(".,:;!?'\"*_~").contains(c)) {
            --end;
        } else if (c == QLatin1Char(')')) {
            const QStringView url = QStringView(text).mid(at, end - at);
            if (url.count(QLatin1Char('(')) >= url.count(QLatin1Char(')')))
                break;
            --end;
        } else {
            break;
        }
    }
    return end;
}

// The end of a protected span starting at `at`, or -1 when none starts there.
qsizetype spanEnd(const QString &text, qsizetype at)
{
    // \G ties each pattern to `at`; without it a match further on would be taken for a span
    // starting here.
    static const QRegularExpression autolink(
        QStringLiteral("\\G<(?:[A-Za-z][A-Za-z0-9+.-]{1,31}:[^<>\\s]*|[^\\s<>@]+@[^\\s<>]+)>"));
    static const QRegularExpression htmlTag(QStringLiteral("\\G</"
                                                           "?[A-Za-z][A-Za-z0-9-]*(?:\\s+[A-Za-z_:][\\w.:-]*(?:\\s*="
                                                           "\\s*(?:\"[^\"]*\"|'[^']*'|[^\\s\"'=<>`]+))?)*\\s*/?>"));
    static const QRegularExpression bareUrl(QStringLiteral("\\G(?:[Hh][Tt][Tt][Pp][Ss]?://|www\\.)[^\\s<>]+"));
    const QChar c = text.at(at);
    if (c == QLatin1Char('`'))
        return codeSpanEnd(text, at);
    // Only a parenthesis right after ']' is a target. The link's words stay in the text:
    // "[see](u)" becomes "[see]⟦1⟧".
    if (c == QLatin1Char('(') && at > 0 && text.at(at - 1) == QLatin1Char(']'))
        return linkTargetEnd(text, at);
    if (c == QLatin1Char('[') && at > 0 && text.at(at - 1) == QLatin1Char(']'))
        return labelEnd(text, at);
    if (c == QLatin1Char('<')) {
        QRegularExpressionMatch match = autolink.match(text, at);
        if (!match.hasMatch())
            match = htmlTag.match(text, at);
        // The span is the tag alone, so words between an opening and a closing tag are still
        // translated.
        return match.hasMatch() ? match.capturedEnd(0) : -1;
    }
    // The look at the preceding character keeps a URL from starting in the middle of a word.
    if ((c == QLatin1Char('h') || c == QLatin1Char('H') || c == QLatin1Char('w')) &&
        (at == 0 || !text.at(at - 1).isLetterOrNumber())) {
        const QRegularExpressionMatch match = bareUrl.match(text, at);
        if (match.hasMatch()) {
            const qsizetype end = bareUrlEnd(text, at, match.capturedEnd(0));
            return end > at ? end : -1;
        }
    }
    return -1;
}

QString marker(qsizetype number)
{
    return kOpen + QString::number(number) + kClose;
}

} // namespace

ProtectedText protectInlineSpans(const QString &text)
{
    ProtectedText result;
    // Brackets of the text's own could not be told from markers later; with no spans,
    // restoreInlineSpans returns its input unchanged.
    if (text.contains(kOpen) || text.contains(kClose)) {
        result.text = text;
        return result;
    }
    for (qsizetype i = 0; i < text.size();) {
        // An escaped character is copied along with its backslash, so it never reaches spanEnd and
        // cannot open a span.
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()) {
            result.text += QStringView(text).mid(i, 2);
            i += 2;
            continue;
        }
        const qsizetype end = spanEnd(text, i);
        if (end > i) {
            result.spans.append(text.mid(i, end - i));
            // The span is already in the list, so its size is the new marker's number, counted
            // from 1.
            result.text += marker(result.spans.size());
            i = end;
            continue;
        }
        // A backtick run that opens no span is text; its backticks must not open one later.
        const qsizetype run = text.at(i) == QLatin1Char('`') ? runLength(text, i, QLatin1Char('`')) : 1;
        // In "``a`" both leading backticks are copied at once; otherwise the second would pair
        // with the last.
        result.text += QStringView(text).mid(i, run);
        i += run;
    }
    return result;
}

QString restoreInlineSpans(const QString &translation, const QStringList &spans)
{
    if (spans.isEmpty())
        return translation;
    // Six digits at most keep the number well within what the conversion can hold.
    static const QRegularExpression markers(QStringLiteral("\\x{27E6}\\s*(\\d{1,6})\\s*\\x{27E7}"));
    QList<bool> placed(spans.size(), false);
    QString out;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = markers.globalMatch(translation);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype number = match.captured(1).toLongLong();
        // `copied` stays where it is, so a marker with an unknown number is carried over as plain
        // text by the next copy.
        if (number < 1 || number > spans.size())
            continue;
        out += QStringView(translation).mid(copied, match.capturedStart(0) - copied);
        out += spans.at(number - 1);
        // A marker the translation repeats gets its span each time; the flag only tells that the
        // span is not lost.
        placed[number - 1] = true;
        copied = match.capturedEnd(0);
    }
    out += QStringView(translation).mid(copied);
    for (qsizetype i = 0; i < spans.size(); ++i) {
        if (placed.at(i))
            continue;
        // With two spans and the translation "⟦2⟧ a", the first span is added after "a", set off
        // by one space.
        if (!out.isEmpty() && !out.back().isSpace())
            out += QLatin1Char(' ');
        out += spans.at(i);
    }
    return out;
}

} // namespace tessaro
