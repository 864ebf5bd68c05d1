#include "block_splitter.h"

#include <QTextBoundaryFinder>

namespace tessaro {

namespace {

// Scripts written without spaces between words.
bool isSpacelessScript(QChar c)
{
    const QChar::Script script = c.script();
    return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana ||
           script == QChar::Script_Thai || script == QChar::Script_Lao || script == QChar::Script_Khmer ||
           script == QChar::Script_Myanmar || (c.unicode() >= 0x3000 && c.unicode() <= 0x303F) ||
           (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF);
}

QList<int> boundaries(QTextBoundaryFinder::BoundaryType type, const QString &text)
{
    QList<int> result;
    QTextBoundaryFinder finder(type, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        result.append(int(at));
    return result;
}

} // namespace

BlockSplitter::BlockSplitter(Measure measure, int maxRequestTokens, int maxTextTokens)
    : m_measure(std::move(measure))
    // Measured on one character, since an engine may not measure a request without text.
    , m_overhead(qMax(0, tokens(QStringLiteral("x")) - 1))
{
    const qint64 textLimit = qint64(m_overhead) + maxTextTokens;
    // A request must hold at least one token of text, whatever the limits say.
    m_limit = int(qMax<qint64>(qMin<qint64>(maxRequestTokens, textLimit), m_overhead + 1));
}

int BlockSplitter::tokens(const QString &piece) const
{
    const int measured = m_measure ? m_measure(piece) : -1;
    return measured >= 0 ? measured : int(piece.size());
}

bool BlockSplitter::fits(const QString &piece) const
{
    return tokens(piece) <= m_limit;
}

QStringList BlockSplitter::split(const QString &text) const
{
    if (fits(text))
        return {text};

    // Sentences are measured one by one (less the request's own tokens) and packed greedily; each
    // pack is measured again as a whole, since tokens can merge across a join and a pack carries
    // the glossary lines of all its sentences.
    QStringList sentences;
    int start = 0;
    for (const int end : boundaries(QTextBoundaryFinder::Sentence, text)) {
        sentences.append(text.mid(start, end - start));
        start = end;
    }
    QStringList pieces;
    QString pack;
    int packTokens = 0;
    auto flush = [&] {
        if (pack.trimmed().isEmpty()) {
            pack.clear();
            packTokens = 0;
            return;
        }
        if (fits(pack))
            pieces.append(pack.trimmed());
        else
            splitSentence(pack, &pieces);
        pack.clear();
        packTokens = 0;
    };
    for (const QString &sentence : qAsConst(sentences)) {
        const int sentenceTokens = qMax(1, tokens(sentence) - m_overhead);
        if (!pack.isEmpty() && m_overhead + packTokens + sentenceTokens > m_limit)
            flush();
        pack += sentence;
        packTokens += sentenceTokens;
    }
    flush();
    return pieces;
}

void BlockSplitter::splitSentence(const QString &sentence, QStringList *pieces) const
{
    // Cuts fall on grapheme boundaries only; the longest prefix that fits is found by bisection,
    // then moved back to the last word boundary when that keeps at least half of it.
    QString rest = sentence.trimmed();
    while (!rest.isEmpty()) {
        if (fits(rest)) {
            pieces->append(rest);
            return;
        }
        const QList<int> cuts = boundaries(QTextBoundaryFinder::Grapheme, rest);
        int low = 0; // index into cuts of the longest prefix known to fit; -1 when none does
        int high = int(cuts.size()) - 1;
        if (!fits(rest.left(cuts.first()))) {
            low = 0; // even one character is too long for the limit: it goes alone, whole
        } else {
            while (low < high) {
                const int middle = (low + high + 1) / 2;
                if (fits(rest.left(cuts.at(middle))))
                    low = middle;
                else
                    high = middle - 1;
            }
        }
        const int longest = cuts.at(low);
        int cut = longest;
        for (const int boundary : boundaries(QTextBoundaryFinder::Word, rest.left(longest))) {
            // The last word start after white space, past the middle of what fits.
            if (boundary >= longest / 2 && boundary < longest && rest.at(boundary - 1).isSpace())
                cut = boundary;
        }
        const QString piece = rest.left(cut).trimmed();
        if (!piece.isEmpty())
            pieces->append(piece);
        rest = rest.mid(cut).trimmed();
    }
}

QString joinPieceTranslations(const QStringList &translations)
{
    QString joined;
    for (const QString &piece : translations) {
        const QString text = piece.trimmed();
        if (text.isEmpty())
            continue;
        if (!joined.isEmpty() && !(isSpacelessScript(joined.back()) && isSpacelessScript(text.front())))
            joined += QLatin1Char(' ');
        joined += text;
    }
    return joined;
}

} // namespace tessaro
