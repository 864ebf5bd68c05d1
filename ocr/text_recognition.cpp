/*
 * Holds the arithmetic around the line models: input width, decoding of class scores into text,
 * and the upside-down decision. The functions share no state and depend only on their arguments.
 */
#include "text_recognition.h"

#include <algorithm>

namespace tessaro {

namespace {

constexpr int kMinLineWidth = 8;
constexpr int kMaxLineWidth = 3200;
constexpr float kUpsideDownScore = 0.9f;

}  // namespace

// A 300x24 line has ratio 2 and becomes 600 wide. A height of 0 is taken as 1 to avoid dividing by
// zero.
int recognitionInputWidth(const QSize &lineSize)
{
    const float ratio = float(kLineHeight) / float(std::max(lineSize.height(), 1));
    const int width = int(ratio * float(lineSize.width()));
    return std::clamp(width, kMinLineWidth, kMaxLineWidth);
}

QString ctcGreedyDecode(const float *scores, int steps, int classes, const QList<QByteArray> &table,
                        float *meanScore)
{
    QString text;
    // Set before the early return, so the caller gets 0 for empty input too.
    if (meanScore)
        *meanScore = 0.0f;
    if (!scores || steps < 1 || classes < 1)
        return text;
    double scoreSum = 0.0;
    int emitted = 0;
    int previous = -1;
    for (int t = 0; t < steps; ++t) {
        const float *row = scores + size_t(t) * size_t(classes);
        int best = 0;
        if (classes >= 2)
            best = int(std::max_element(row, row + classes) - row);
        if (best > 0 && best < table.size() && (t == 0 || best != previous)) {
            text += QString::fromUtf8(table[best]);
            scoreSum += double(row[best]);
            ++emitted;
        }
        // Updated for blanks as well: classes 5, 5, 0, 5 emit the entry for 5 twice.
        previous = best;
    }
    if (meanScore && emitted > 0)
        *meanScore = float(scoreSum / emitted);
    return text;
}

bool classifierSaysUpsideDown(const float *scores, size_t count)
{
    return scores && count >= 2 && scores[1] > scores[0] && scores[1] >= kUpsideDownScore;
}

}  // namespace tessaro
