#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <cstddef>

namespace tessaro {

// Height of every line image the classifier and the recogniser are fed.
constexpr int kLineHeight = 48;

// The recogniser's input width for a line image: the width at a height of 48 pixels, truncated and
// limited to 8..3200, so that very long lines are squeezed rather than cut.
int recognitionInputWidth(const QSize &lineSize);

// Greedy CTC decoding of `steps` rows of `classes` scores: the best class of each step (the first on
// ties, 0 when there are fewer than 2 classes) is appended from `table` unless it is the blank (0),
// outside the table, or a repeat of the previous step's class. A blank between two equal classes
// separates them, so both are emitted. With `meanScore` given, it receives the mean of the winning
// scores of the emitted characters (the recogniser's probability for each; 0 when none is emitted):
// how sure the recogniser is of what it read.
QString ctcGreedyDecode(const float *scores, int steps, int classes, const QList<QByteArray> &table,
                        float *meanScore = nullptr);

// Whether the angle classifier's scores (upright, upside down) call a line upside down: the second
// score must beat the first and reach 0.9. Fewer than two scores mean upright.
bool classifierSaysUpsideDown(const float *scores, size_t count);

}  // namespace tessaro
