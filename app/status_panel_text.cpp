/*
 * Copies the line character by character, adding a word joiner after each hyphen between letters
 * or digits unless its space-delimited word contains a slash or backslash.
 */
#include "status_panel_text.h"

namespace tessaro {

QString withUnbrokenNames(const QString &line)
{
    QString shown;
    shown.reserve(line.size() + 8);
    qsizetype wordStart = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        shown.append(c);
        if (c.isSpace()) {
            wordStart = i + 1;
            continue;
        }
        // These bounds keep both neighbour lookups below inside the line.
        if (c != QLatin1Char('-') || i == wordStart || i + 1 >= line.size())
            continue;
        if (!line.at(i - 1).isLetterOrNumber() || !line.at(i + 1).isLetterOrNumber())
            continue;
        // Scans ahead because a slash may follow the hyphen, as in "my-models/a".
        qsizetype wordEnd = i;
        while (wordEnd < line.size() && !line.at(wordEnd).isSpace())
            ++wordEnd;
        const QStringView word = QStringView(line).mid(wordStart, wordEnd - wordStart);
        if (!word.contains(QLatin1Char('/')) && !word.contains(QLatin1Char('\\')))
            shown.append(QChar(kWordJoiner));
    }
    return shown;
}

} // namespace tessaro
