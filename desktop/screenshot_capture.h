#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <memory>

namespace tessaro {

class ScreenshotOverlay;

// Lets the user drag a rectangle on any screen and delivers its pixels. A capture run grabs every
// screen first, then covers each with a frozen, dimmed overlay; the first outcome of any overlay
// closes them all and is emitted once, as captured or cancelled.
class ScreenshotCapture : public QObject {
    Q_OBJECT
public:
    explicit ScreenshotCapture(QObject *parent = nullptr);
    // Closes the overlays of a run still open, without an outcome.
    ~ScreenshotCapture() override;

    // Starts a capture run and returns at once. Does nothing while a run is open (a held hotkey
    // repeats); emits cancelled() at once when no screen can be grabbed or an application-modal
    // dialog is open (it would block the overlays' input).
    void startCapture();
    bool isCapturing() const;

signals:
    void captured(QPixmap pixmap);
    void cancelled();

private:
    struct Run;
    // Ends `run` with its first outcome: a crop, or a cancellation when `crop` is null.
    void finishRun(const std::shared_ptr<Run> &run, const QPixmap *crop);
    void closeOverlays(Run &run);

    std::shared_ptr<Run> m_run; // the open run, if any
};

} // namespace tessaro
