#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <memory>
#include <utility>

class QScreen;

namespace tessaro {

class ScreenshotOverlay;

// Lets the user drag a rectangle on any screen and delivers its pixels. A capture run grabs every
// screen first, then covers each with a frozen, dimmed overlay; the first outcome of any overlay
// closes them all and is emitted once, as captured or cancelled. In a Wayland session no program
// may photograph the screens itself: the desktop's Screenshot portal takes the picture (without a
// dialog of its own where it can), and the overlays show that picture.
class ScreenshotCapture : public QObject {
    Q_OBJECT
public:
    // Why the last run ended without a picture.
    enum class CancelReason {
        User,         // Escape, a right click, a rectangle too small, nothing grabbable
        Refused,      // the desktop (or the user, in its dialog) refused the screenshot
        Unavailable,  // no screenshot portal answered
        Unreadable,   // the portal's picture could not be read
    };

    explicit ScreenshotCapture(QObject *parent = nullptr);
    // Closes the overlays of a run still open, without an outcome.
    ~ScreenshotCapture() override;

    // Starts a capture run and returns at once. Does nothing while a run is open (a held hotkey
    // repeats); emits cancelled() at once when no screen can be grabbed or an application-modal
    // dialog is open (it would block the overlays' input).
    void startCapture();
    bool isCapturing() const;
    // Valid from the cancelled() of a run until the next run starts.
    CancelReason cancelReason() const { return m_cancelReason; }

signals:
    void captured(QPixmap pixmap);
    void cancelled();

private:
    struct Run;
    using ScreenGrabs = QList<std::pair<QScreen *, QPixmap>>;
    // Covers each grabbed screen with its overlay; cancelled() when there is none.
    void openOverlays(const ScreenGrabs &grabs);
    // The portal route: asks for the picture, then opens the overlays over its screens' parts.
    void startPortalCapture();
    void cancelWithReason(CancelReason reason);

    // Ends `run` with its first outcome: a crop, or a cancellation when `crop` is null.
    void finishRun(const std::shared_ptr<Run> &run, const QPixmap *crop);
    void closeOverlays(Run &run);

    std::shared_ptr<Run> m_run; // the open run, if any
    bool m_portalPending = false;  // the portal has not answered yet
    CancelReason m_cancelReason = CancelReason::User;
};

} // namespace tessaro
