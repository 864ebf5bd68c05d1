#pragma once

#include <QImage>

#include <array>
#include <vector>

namespace tessaro {

using ChannelValues = std::array<float, 3>;  // red, green, blue

// The image as the PaddleOCR models read it: converted to 24-bit RGB, stretched to exactly
// width x height (aspect ratio ignored, bilinear), laid out as three planes (red, green, blue) of
// (byte - mean[c]) * scale[c]; element (c, y, x) sits at c * width * height + y * width + x.
// Returns an empty list for a null image or a size below 1 x 1.
std::vector<float> preprocessImage(const QImage &image, int width, int height, const ChannelValues &mean,
                                   const ChannelValues &scale);

}  // namespace tessaro
