/*
 * Turns a detector's probability map into line rectangles in stages: flood fill, filtering and
 * scaling, ordering, merging. textBoxesFromProbabilityMap runs them all and keeps its state in
 * locals, so nothing carries over between calls. The order matters: mergeLineBoxes compares a box
 * only with the line being built, so sortInReadingOrder has to run first. detectionInputSize
 * belongs to the step before, giving the size at which an image enters the detector.
 */
#include "text_detection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tessaro {

namespace {

constexpr int kMaxDetectionSide = 960;
constexpr int kSizeStep = 32;
constexpr float kTextThreshold = 0.25f;
constexpr int kMinRegionPixels = 8;
constexpr float kMinRegionScore = 0.45f;
constexpr float kExpansion = 1.75f;
constexpr int kMinBoxSide = 3;
constexpr int kSameRowTolerance = 10;

// Integer division drops the remainder, so 540 becomes 512; 20 would become 0 and is raised to 32.
int roundDownToStep(int value)
{
    return std::max(kSizeStep, value / kSizeStep * kSizeStep);
}

// The bounds are inclusive map positions, so a one-pixel region has minX equal to maxX.
struct Region {
    int minX = 0;
    int maxX = 0;
    int minY = 0;
    int maxY = 0;
    double sum = 0.0;
    int count = 0;
};

// Tops of 100 and 108 count as one row, so the box further left goes first even when it is the
// lower one.
bool comesBefore(const QRect &a, const QRect &b)
{
    if (std::abs(a.top() - b.top()) <= kSameRowTolerance)
        return a.left() < b.left();
    return a.top() < b.top();
}

}  // namespace

// 1920x1080 is scaled by 0.5 to 960x540 and comes out as 960x512. Each side is rounded on its own,
// so the aspect ratio can shift slightly.
QSize detectionInputSize(const QSize &imageSize)
{
    int w = imageSize.width();
    int h = imageSize.height();
    const int longer = std::max(w, h);
    if (longer > kMaxDetectionSide) {
        const float ratio = float(kMaxDetectionSide) / float(longer);
        w = int(float(w) * ratio);
        h = int(float(h) * ratio);
    }
    return QSize(roundDownToStep(w), roundDownToStep(h));
}

QList<QRect> textBoxesFromProbabilityMap(const float *probabilities, int rows, int cols, const QSize &imageSize)
{
    QList<QRect> boxes;
    if (!probabilities || rows < 1 || cols < 1 || imageSize.isEmpty())
        return boxes;

    // Labels are only ever tested for "none yet", so a visited flag does; each pixel is pushed once.
    std::vector<char> labelled(size_t(rows) * size_t(cols), 0);
    std::vector<int> stack;
    std::vector<Region> regions;
    const auto isText = [&](size_t index) { return probabilities[index] > kTextThreshold; };
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const size_t start = size_t(y) * size_t(cols) + size_t(x);
            if (labelled[start] || !isText(start))
                continue;
            Region region{x, x, y, y, 0.0, 0};
            labelled[start] = 1;
            stack.assign(1, int(start));
            while (!stack.empty()) {
                const size_t index = size_t(stack.back());
                stack.pop_back();
                const int px = int(index % size_t(cols));
                const int py = int(index / size_t(cols));
                region.minX = std::min(region.minX, px);
                region.maxX = std::max(region.maxX, px);
                region.minY = std::min(region.minY, py);
                region.maxY = std::max(region.maxY, py);
                region.sum += probabilities[index];
                ++region.count;
                // Pixels that touch only at a corner do not connect and can end up in separate
                // regions.
                const int neighbours[4][2] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
                for (const auto &n : neighbours) {
                    if (n[0] < 0 || n[0] >= cols || n[1] < 0 || n[1] >= rows)
                        continue;
                    const size_t next = size_t(n[1]) * size_t(cols) + size_t(n[0]);
                    if (labelled[next] || !isText(next))
                        continue;
                    // Marked at the push, not the pop; otherwise a pixel reached from two
                    // neighbours would count twice in sum and count.
                    labelled[next] = 1;
                    stack.push_back(int(next));
                }
            }
            regions.push_back(region);
        }
    }

    // Map pixels per image pixel, kept per axis because width and height may be scaled
    // differently.
    const float sx = float(cols) / float(imageSize.width());
    const float sy = float(rows) / float(imageSize.height());
    const QRect imageRect(QPoint(0, 0), imageSize);
    for (const Region &region : regions) {
        if (region.count < kMinRegionPixels || region.sum / region.count < kMinRegionScore)
            continue;
        const float x0 = float(region.minX) / sx;
        const float x1 = float(region.maxX + 1) / sx;
        const float y0 = float(region.minY) / sy;
        const float y1 = float(region.maxY + 1) / sy;
        // The box grows about its centre. With sx 0.5, columns 100 to 139 span 200 to 280 in the
        // image; the half width goes from 40 to 70, so the box starts at 170 and is 140 wide.
        const float cx = (x0 + x1) * 0.5f;
        const float cy = (y0 + y1) * 0.5f;
        const float hw = (x1 - x0) * kExpansion * 0.5f;
        const float hh = (y1 - y0) * kExpansion * 0.5f;
        const QRect box(int(std::floor(cx - hw)), int(std::floor(cy - hh)), int(std::ceil((cx + hw) - (cx - hw))),
                        int(std::ceil((cy + hh) - (cy - hh))));
        const QRect clipped = box & imageRect;
        if (clipped.width() < kMinBoxSide || clipped.height() < kMinBoxSide)
            continue;
        boxes.append(clipped);
    }

    sortInReadingOrder(boxes);
    return mergeLineBoxes(boxes);
}

void sortInReadingOrder(QList<QRect> &boxes)
{
    for (qsizetype i = 1; i < boxes.size(); ++i) {
        // A copy, since the shifting below overwrites slot i.
        const QRect box = boxes[i];
        qsizetype j = i;
        while (j > 0 && comesBefore(box, boxes[j - 1])) {
            boxes[j] = boxes[j - 1];
            --j;
        }
        boxes[j] = box;
    }
}

QList<QRect> mergeLineBoxes(const QList<QRect> &boxes)
{
    if (boxes.size() < 2)
        return boxes;
    QList<QRect> lines;
    QRect current = boxes.first();
    for (qsizetype i = 1; i < boxes.size(); ++i) {
        const QRect &next = boxes[i];
        const int tallest = std::max(current.height(), next.height());
        const int centreDistance = std::abs(current.center().y() - next.center().y());
        // QRect::right() is the last column inside the box, so touching boxes have a gap of 1 and
        // overlapping ones 0 or less.
        const int gap = next.left() - current.right();
        // Heights of 30 and 20 allow centres 15 apart and a gap of 30. The line's united height
        // feeds the next comparison.
        if (centreDistance <= std::max(8, tallest / 2) && gap >= -6 && gap <= std::max(18, tallest)) {
            current = current.united(next);
        } else {
            lines.append(current);
            current = next;
        }
    }
    // The last line is still open when the loop ends.
    lines.append(current);
    return lines;
}

}  // namespace tessaro
