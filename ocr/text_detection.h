#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace tessaro {

// The detector's input size for an image: the longer side brought down to at most 960 pixels, then
// each side cut to a multiple of 32 and raised to at least 32.
QSize detectionInputSize(const QSize &imageSize);

// Text-line rectangles, in the image's pixel coordinates and reading order, from the detector's
// probability map (rows x cols floats, row-major, the size of the detector input) for an image of
// `imageSize`. Pixels above 0.25 are text; connected regions of at least 8 pixels with a mean
// probability of at least 0.45 become boxes grown to 1.75 times their extent, clipped to the image
// (boxes under 3 pixels wide or high dropped), ordered and merged into lines. Returns an empty list
// for an empty map or image.
QList<QRect> textBoxesFromProbabilityMap(const float *probabilities, int rows, int cols, const QSize &imageSize);

// Reading order: boxes whose top edges lie within 10 pixels of each other go left to right, others
// top to bottom. The rule is not transitive, so this sorts by insertion, which stays in bounds.
void sortInReadingOrder(QList<QRect> &boxes);

// Joins neighbouring boxes of one line (boxes in reading order): a box joins the current line when
// their vertical centres lie at most max(8, h/2) apart and the horizontal gap from the line's right
// edge is between -6 and max(18, h), h being the larger height.
QList<QRect> mergeLineBoxes(const QList<QRect> &boxes);

}  // namespace tessaro
