/*
 * Joins wrapped lines into paragraphs and tells whether a text needs translating. splitParagraphs
 * collects runs of non-blank lines and passes each to joinWrappedLines, which compares the
 * characters on both sides of a seam to choose between a space and nothing.
 * carriesTranslatableText works on a finished text and calls neither of them.
 */
#include "block_text.h"
#include "translatable_document.h"

#include <QRegularExpression>

namespace tessaro {

namespace {

char32_t firstCodePoint(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // A surrogate pair counts as one character, so Han characters beyond U+FFFF reach the script
    // test whole; an unpaired surrogate is returned as it is.
    if (text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(0), text.at(1));
    return text.at(0).unicode();
}

char32_t lastCodePoint(const QString &text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return 0;
    if (n > 1 && text.at(n - 1).isLowSurrogate() && text.at(n - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(n - 2), text.at(n - 1));
    return text.at(n - 1).unicode();
}

// Only letters count, despite the name: "2024" gives false, "A4" true.
bool isLetterOrDigitIn(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c = QChar::isHighSurrogate(text.at(i).unicode()) && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : char32_t(text.at(i).unicode());
        if (QChar::isLetter(c))
            return true;
        if (c > 0xFFFF)
            ++i;
    }
    return false;
}

} // namespace

bool isSpacelessScript(char32_t c)
{
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF))
        return true; // CJK punctuation, full-width forms
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return true;
    default:
        return false;
    }
}

QString joinWrappedLines(const QStringList &lines)
{
    QString joined;
    for (const QString &line : lines) {
        const QString piece = line.trimmed();
        if (piece.isEmpty())
            continue;
        // Both sides must be spaceless: "漢" and "字" meet directly, while "漢" and "abc" get a
        // space.
        if (!joined.isEmpty() &&
            !(isSpacelessScript(lastCodePoint(joined)) && isSpacelessScript(firstCodePoint(piece))))
            joined += QLatin1Char(' ');
        joined += piece;
    }
    return joined;
}

QStringList splitParagraphs(const QString &text)
{
    QStringList paragraphs;
    QStringList lines;
    const auto flush = [&] {
        const QString joined = joinWrappedLines(lines);
        if (!joined.isEmpty())
            paragraphs.append(joined);
        lines.clear();
    };
    QString unified = text;
    // The pairs go first: otherwise "\r\n" would become two line feeds, and the blank line between
    // them would end a paragraph after every line.
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : unified.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            flush();
        else
            lines.append(line);
    }
    // A text need not end with a blank line, so its last run may still be waiting here.
    flush();
    return paragraphs;
}

bool carriesTranslatableText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Numbers, punctuation and symbols read the same in every language; CJK characters count as
    // letters here, as Unicode has them.
    if (!isLetterOrDigitIn(trimmed))
        return false;
    // The pattern spans the whole text and allows no white space, so a sentence that merely
    // contains an address is still translated.
    static const QRegularExpression urlOrMail(
        QStringLiteral("^(?:(?:[a-z][a-z0-9+.-]*://|www\\.)\\S+|(?:mailto:)?[^\\s@]+@[^\\s@]+\\.[^\\s@]+)$"),
        QRegularExpression::CaseInsensitiveOption);
    return !urlOrMail.match(trimmed).hasMatch();
}

} // namespace tessaro
