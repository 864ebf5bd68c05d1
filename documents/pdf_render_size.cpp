#include "pdf_render_size.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

constexpr double kMinSide = 32.0;
constexpr double kMaxLongSide = 2200.0;
constexpr int kMinDpi = 72;

// Works in doubles until the end, so a huge dpi or page cannot overflow an int on the way.
double roundedSide(double side)
{
    if (!std::isfinite(side) || side < kMinSide)
        return kMinSide;
    return std::max(std::round(side), kMinSide);
}

} // namespace

QSize ocrRenderSize(const QSizeF &pointSize, int dpi)
{
    const double scale = double(std::max(dpi, kMinDpi)) / 72.0;
    double width = roundedSide(pointSize.width() * scale);
    double height = roundedSide(pointSize.height() * scale);
    const double longSide = std::max(width, height);
    if (longSide > kMaxLongSide) {
        const double shrink = kMaxLongSide / longSide;
        width = roundedSide(width * shrink);
        height = roundedSide(height * shrink);
    }
    return QSize(int(width), int(height));
}

} // namespace tessaro
