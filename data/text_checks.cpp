/*
 * Tests and shortens text by UTF-16 code units while treating a surrogate pair as one character,
 * so neither function judges or keeps half of a pair.
 */
#include "text_checks.h"

namespace tessaro {

bool isBlankText(const QString &text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar unit = text.at(i);
        if (unit.isSpace())
            continue;
        // Format characters outside the basic plane (the tag characters, for one) come as a pair.
        char32_t codePoint = unit.unicode();
        if (unit.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(unit, text.at(i + 1));
            ++i;
        }
        if (QChar::category(codePoint) != QChar::Other_Format)
            return false;
    }
    return true;
}

QString leftWithoutSplitPair(const QString &text, qsizetype maxUnits)
{
    if (maxUnits <= 0)
        return {};
    if (text.size() <= maxUnits)
        return text;
    qsizetype cut = maxUnits;
    // The return above leaves maxUnits below the size, so at(cut) exists. For "a" plus one pair
    // (size 3) and maxUnits 2, cut drops to 1 and "a" remains.
    if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut);
}

} // namespace tessaro
