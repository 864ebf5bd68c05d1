/*
 * Compares two texts by turning them into word lists, numbering the words and searching for the
 * fewest insertions and deletions between the number sequences. The first difference is found by a
 * plain scan beforehand, so it is reported even when the search gives up.
 */
#include "word_diff.h"

#include <QHash>
#include <QRegularExpression>

#include <vector>

namespace tessaro::bench {

namespace {

QStringList splitWords(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

// Returns up to eight words starting three before `at`: for 10 that is words 7 to 14. Near either
// end there are fewer.
QString context(const QStringList &words, qsizetype at)
{
    const qsizetype from = std::max<qsizetype>(0, at - 3);
    return words.mid(from, 8).join(QLatin1Char(' '));
}

} // namespace

WordDiff diffWords(const QString &reference, const QString &ours, qsizetype maxEdits)
{
    const QStringList a = splitWords(reference);
    const QStringList b = splitWords(ours);
    WordDiff diff;
    diff.referenceWords = a.size();
    diff.ourWords = b.size();

    // Words become small integers, so that the inner loop compares numbers.
    QHash<QString, int> ids;
    std::vector<int> x, y;
    x.reserve(size_t(a.size()));
    y.reserve(size_t(b.size()));
    for (const QString &word : a) {
        auto found = ids.constFind(word);
        if (found == ids.constEnd())
            found = ids.insert(word, int(ids.size()));
        x.push_back(found.value());
    }
    // A word the reference lacks becomes -1, which equals no id because ids start at 0. Different
    // unknown words may share it, since only x is compared with y.
    for (const QString &word : b) {
        const auto found = ids.constFind(word);
        y.push_back(found == ids.constEnd() ? -1 : found.value());
    }

    const qsizetype n = qsizetype(x.size());
    const qsizetype m = qsizetype(y.size());
    qsizetype prefix = 0;
    while (prefix < n && prefix < m && x[size_t(prefix)] == y[size_t(prefix)])
        ++prefix;
    if (prefix < n || prefix < m) {
        diff.firstDifference = prefix;
        diff.referenceContext = context(a, prefix);
        diff.ourContext = context(b, prefix);
    }

    // Myers: v[k] is the furthest x reached on diagonal k = x - y with d edits.
    const qsizetype limit = std::min(maxEdits, n + m);
    // Diagonals run from -limit to limit and each step looks one further to both sides, hence 2 *
    // limit + 3 entries and an offset of limit + 1.
    std::vector<qsizetype> v(size_t(2 * limit + 3), 0);
    const qsizetype offset = limit + 1;
    for (qsizetype d = 0; d <= limit; ++d) {
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype xi;
            if (k == -d || (k != d && v[size_t(offset + k - 1)] < v[size_t(offset + k + 1)]))
                xi = v[size_t(offset + k + 1)];
            else
                xi = v[size_t(offset + k - 1)] + 1;
            qsizetype yi = xi - k;
            while (xi < n && yi < m && x[size_t(xi)] == y[size_t(yi)]) {
                ++xi;
                ++yi;
            }
            v[size_t(offset + k)] = xi;
            if (xi >= n && yi >= m) {
                // Every edit leaves one word unmatched and every match uses two: 5 and 6 words
                // with 3 edits give 4 matches.
                diff.matched = (n + m - d) / 2;
                return diff;
            }
        }
    }
    return diff;
}

} // namespace tessaro::bench
