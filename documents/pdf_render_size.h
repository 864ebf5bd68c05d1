#pragma once

#include <QSize>
#include <QSizeF>

namespace tessaro {

// Pixel size at which a page of `pointSize` (1/72 inch) is rendered for recognition: scaled to
// `dpi` (at least 72), each side at least 32 pixels, and the longer side at most 2200 pixels so that
// huge pages neither exhaust memory nor slow recognition down. Sides round half away from zero.
// An empty or invalid page size gives 32 x 32.
QSize ocrRenderSize(const QSizeF &pointSize, int dpi);

} // namespace tessaro
