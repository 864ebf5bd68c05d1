#include "screenshot_overlay.h"

#include <QColor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRectF>

#include <cmath>

namespace tessaro {

namespace {

const QColor kAccent(11, 61, 74);
constexpr int kDimAlpha = 110;
constexpr int kLabelAlpha = 220;
// A selection smaller than this either way is taken for a slip of the mouse, not a region.
constexpr int kMinimumSelection = 4;
// The crop reaches this far (logical pixels) beyond the selection, so that OCR sees the edges of
// glyphs that the user's rectangle grazed.
constexpr int kCropMargin = 2;
constexpr int kMinimumCrop = 2;

bool largeEnough(const QRect &selection)
{
    return selection.width() >= kMinimumSelection && selection.height() >= kMinimumSelection;
}

} // namespace

ScreenshotOverlay::ScreenshotOverlay(const QPixmap &screenshot, QWidget *parent)
    : QWidget(parent)
    , m_screenshot(screenshot)
{
    // Bypassing the window manager keeps it from placing, decorating or refusing focus to a window
    // that must cover its screen exactly and take the keyboard at once.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

QRect ScreenshotOverlay::selection() const
{
    if (!m_hasSelection)
        return {};
    // span() counts both corner pixels either way round; normalized() on a backwards QRect would
    // lose two pixels of every leftward or upward drag.
    return QRect::span(m_start, m_end);
}

QRect ScreenshotOverlay::cropRectFor(const QRect &selection, qreal ratio, const QRect &bounds)
{
    if (selection.width() < kMinimumCrop || selection.height() < kMinimumCrop)
        return {};
    const qreal r = ratio > 0 ? ratio : 1.0;
    const QRectF wanted((selection.left() - kCropMargin) * r, (selection.top() - kCropMargin) * r,
                        (selection.width() + 2 * kCropMargin) * r, (selection.height() + 2 * kCropMargin) * r);
    const QRect crop = wanted.toAlignedRect() & bounds;
    if (crop.width() < kMinimumCrop || crop.height() < kMinimumCrop)
        return {};
    return crop;
}

qreal ScreenshotOverlay::ratio() const
{
    const qreal r = m_screenshot.devicePixelRatio();
    return r > 0 ? r : 1.0;
}

void ScreenshotOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The grab has exactly the screen's device pixels; smoothing would only blur them.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(rect(), m_screenshot);
    painter.fillRect(rect(), QColor(0, 0, 0, kDimAlpha));

    const QRect area = selection();
    if (!area.isNull() && area.isValid()) {
        const qreal r = ratio();
        const QRect source = QRect(int(std::lround(area.x() * r)), int(std::lround(area.y() * r)),
                                   int(std::lround(area.width() * r)), int(std::lround(area.height() * r))) &
                             m_screenshot.rect();
        // Source, not SourceOver: the selection shows the grab itself, not the grab under the dim.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawPixmap(area, m_screenshot, source);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

        painter.setPen(QPen(kAccent, 2, Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(area.adjusted(0, 0, -1, -1));

        QFont labelFont = font();
        labelFont.setPixelSize(13);
        const QString size = tr("%1 × %2").arg(area.width()).arg(area.height());
        const QFontMetrics metrics(labelFont);
        // Above the selection, but never off the top of the screen.
        const QRect box(area.left(), qMax(area.top() - 22, 0), metrics.horizontalAdvance(size) + 10, 20);
        QColor boxColour = kAccent;
        boxColour.setAlpha(kLabelAlpha);
        painter.fillRect(box, boxColour);
        painter.setFont(labelFont);
        painter.setPen(Qt::white);
        painter.drawText(box.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, size);
        painter.setFont(font());
    }

    painter.setPen(Qt::white);
    painter.drawText(QPoint(20, 32), tr("Drag to select · Enter to confirm · Esc / right-click to cancel"));
}

void ScreenshotOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        cancel();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_hasSelection = true;
    m_start = event->position().toPoint();
    m_end = m_start;
    update();
}

void ScreenshotOverlay::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_end = event->position().toPoint();
    update();
}

void ScreenshotOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    m_end = event->position().toPoint();
    if (largeEnough(selection()))
        finish();
    else
        cancel();
}

void ScreenshotOverlay::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        cancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (largeEnough(selection()))
            finish();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ScreenshotOverlay::cancel()
{
    if (m_finished)
        return;
    m_finished = true;
    emit cancelled();
    close();
}

void ScreenshotOverlay::finish()
{
    if (m_finished)
        return;
    QPixmap crop;
    const QRect area = cropRectFor(selection(), ratio(), m_screenshot.rect());
    if (!area.isNull()) {
        crop = m_screenshot.copy(area);
        // The crop is handed on as plain pixels (OCR counts them); it is not drawn at the screen's scale.
        crop.setDevicePixelRatio(1.0);
    }
    m_finished = true;
    if (crop.isNull())
        emit cancelled();
    else
        emit regionSelected(crop);
    close();
}

} // namespace tessaro

// The meta-object compiled here, not in the library's shared moc unit, so that linking this class
// needs no other class of the library.
#include "moc_screenshot_overlay.cpp"
