#pragma once

#include <QString>
#include <QStringList>

namespace tessaro::bench {

// How two texts differ word by word (words: runs of non-white-space characters).
struct WordDiff {
    qsizetype referenceWords = 0;
    qsizetype ourWords = 0;
    qsizetype matched = -1;         // longest common subsequence of words; -1 when over the limit
    qsizetype firstDifference = -1; // index of the first differing word, -1 when identical
    QString referenceContext;       // a few words around the first difference in each text
    QString ourContext;
};

// Compares `ours` with `reference` by the shortest edit script over words (Myers' algorithm, so
// the cost grows with the number of differences, not with the texts' product); gives up, leaving
// `matched` at -1, when more than `maxEdits` insertions and deletions would be needed.
WordDiff diffWords(const QString &reference, const QString &ours, qsizetype maxEdits = 20000);

} // namespace tessaro::bench
