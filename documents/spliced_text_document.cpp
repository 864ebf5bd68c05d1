/*
 * Rebuilds a source text by walking its blocks in order, copying the gaps between their ranges and
 * putting either the original range or a fitted translation in each. Blocks and placements are
 * parallel lists filled together, and their ranges must ascend without overlap.
 */
#include "spliced_text_document.h"
#include "markdown_inline.h"

namespace tessaro {

namespace {

QString placed(const TextPlacement &placement, QString translation)
{
    // Spans come back first, so that a pipe inside one is escaped as well.
    translation = restoreInlineSpans(translation, placement.protectedSpans);
    translation.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (placement.escapePipes) {
        QString escaped;
        for (qsizetype i = 0; i < translation.size(); ++i) {
            const QChar c = translation.at(i);
            // A backslash and its next character are copied as a pair, so an escaped pipe is not
            // escaped twice: a|b\|c becomes a\|b\|c.
            if (c == QLatin1Char('\\') && i + 1 < translation.size()) {
                escaped += c;
                escaped += translation.at(++i);
                continue;
            }
            if (c == QLatin1Char('|'))
                escaped += QLatin1Char('\\');
            escaped += c;
        }
        translation = escaped;
    }
    if (placement.singleLine)
        return translation.simplified();
    // Trimmed before the continuation goes in, or a final line feed would leave an empty continued
    // line.
    translation = translation.trimmed();
    if (!placement.continuation.isEmpty())
        translation.replace(QLatin1Char('\n'), QLatin1Char('\n') + placement.continuation);
    return translation;
}

} // namespace

SplicedTextDocument::SplicedTextDocument(QString source)
    : m_source(std::move(source))
{
}

void SplicedTextDocument::addBlock(const DocumentBlock &block, const TextPlacement &placement)
{
    m_blocks.append(block);
    m_placements.append(placement);
}

QString SplicedTextDocument::translatedText(const QStringList &translations) const
{
    QString out;
    out.reserve(m_source.size());
    qsizetype copied = 0;
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        const DocumentBlock &block = m_blocks.at(i);
        const TextPlacement &placement = m_placements.at(i);
        // For "- one\n- two" with ranges 2-5 and 8-11, this copies "- " and then "\n- ".
        out += QStringView(m_source).mid(copied, placement.start - copied);
        const bool own = !block.translate || i >= translations.size() || translations.at(i) == block.text;
        if (own)
            out += QStringView(m_source).mid(placement.start, placement.end - placement.start);
        else
            out += placed(placement, translations.at(i));
        copied = placement.end;
    }
    out += QStringView(m_source).mid(copied);
    return out;
}

} // namespace tessaro
