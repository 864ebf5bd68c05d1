#pragma once

#include <QString>
#include <QStringList>

#include <climits>
#include <functional>

namespace tessaro {

// Cuts a block too long for one request into pieces that each fit: at sentence ends first
// (QTextBoundaryFinder), then, for a sentence that alone is too long, at a token limit, on a word
// boundary where one is near and never inside a character (a surrogate pair or a combining
// sequence stays whole).
class BlockSplitter {
public:
    // The tokens the whole request for `piece` takes (prompt, glossary and text); below 0 when the
    // engine cannot tell, in which case a piece's length in characters stands in for its tokens.
    using Measure = std::function<int(const QString &piece)>;

    // A piece fits when its request takes at most `maxRequestTokens` and its text (the request
    // less what a request with a one-character text takes) at most `maxTextTokens`.
    BlockSplitter(Measure measure, int maxRequestTokens, int maxTextTokens = INT_MAX);

    // The pieces of `text`, in order; `text` itself when it fits. Joined again they give `text`
    // without the white space at the cuts.
    QStringList split(const QString &text) const;

private:
    bool fits(const QString &piece) const;
    int tokens(const QString &piece) const;
    void splitSentence(const QString &sentence, QStringList *pieces) const;

    Measure m_measure;
    int m_overhead; // tokens of a request less those of its text
    int m_limit = 0;
};

// The translations of a block's pieces as one text: separated by a space, or by nothing where the
// characters on both sides are Chinese, Japanese or Korean, which are written without spaces.
QString joinPieceTranslations(const QStringList &translations);

} // namespace tessaro
