#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

namespace tessaro {

// One screen's part of a capture run: a frameless, stay-on-top window over the whole screen that
// paints the frozen grab dimmed, with the dragged selection undimmed, outlined and labelled with its
// size. Left drag selects, Enter confirms, Escape or a right click cancels.
class ScreenshotOverlay : public QWidget {
    Q_OBJECT
public:
    // `screenshot` is the grab of the screen in device pixels, carrying its device-pixel ratio.
    explicit ScreenshotOverlay(const QPixmap &screenshot, QWidget *parent = nullptr);

    QRect selection() const; // normalised, logical pixels

    // The device-pixel rectangle of the crop for `selection` (logical) on a grab of `bounds` device
    // pixels at `ratio`: the selection plus 2 logical pixels on every side, enclosed and clipped.
    // A null rectangle when the selection or the clipped crop is under 2 pixels wide or high; a
    // ratio that is not above 0 counts as 1.
    static QRect cropRectFor(const QRect &selection, qreal ratio, const QRect &bounds);

signals:
    void regionSelected(QPixmap cropped);
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void cancel();
    void finish();
    qreal ratio() const;

    QPixmap m_screenshot;
    QPoint m_start;
    QPoint m_end;
    bool m_dragging = false;
    // Until the left button first goes down there is no selection to paint or confirm.
    bool m_hasSelection = false;
    bool m_finished = false;
};

} // namespace tessaro
