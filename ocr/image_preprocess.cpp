/*
 * Turns a QImage into the planar float values that the OCR models take as input.
 */
#include "image_preprocess.h"

namespace tessaro {

std::vector<float> preprocessImage(const QImage &image, int width, int height, const ChannelValues &mean,
                                   const ChannelValues &scale)
{
    if (image.isNull() || width < 1 || height < 1)
        return {};
    QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.width() != width || rgb.height() != height)
        rgb = rgb.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Smooth scaling may return a 32-bit format, while the loop below reads exactly three bytes
    // per pixel.
    if (rgb.format() != QImage::Format_RGB888)
        rgb = rgb.convertToFormat(QImage::Format_RGB888);

    const size_t plane = size_t(width) * size_t(height);
    std::vector<float> values(3 * plane);
    for (int y = 0; y < height; ++y) {
        const uchar *row = rgb.constScanLine(y);
        const size_t rowStart = size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            // For a 4 x 2 image, green at x = 1, y = 1 is read from row[4] and stored at 8 + 4 + 1
            // = 13.
            for (int c = 0; c < 3; ++c)
                values[c * plane + rowStart + x] = (float(row[3 * x + c]) - mean[c]) * scale[c];
        }
    }
    return values;
}

}  // namespace tessaro
