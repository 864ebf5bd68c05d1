#include "screenshot_capture.h"
#include "screenshot_overlay.h"
#include "session_route.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <utility>

namespace tessaro {

// A run's state is shared by its overlays' connections, so that whichever overlay reports first
// ends the run for all of them and the others' later reports find it finished.
struct ScreenshotCapture::Run {
    QList<QPointer<ScreenshotOverlay>> overlays;
    bool finished = false;
};

ScreenshotCapture::ScreenshotCapture(QObject *parent)
    : QObject(parent)
{
}

ScreenshotCapture::~ScreenshotCapture()
{
    if (!m_run)
        return;
    m_run->finished = true;
    closeOverlays(*m_run);
    m_run.reset();
}

bool ScreenshotCapture::isCapturing() const
{
    return m_run != nullptr || m_portalPending;
}

void ScreenshotCapture::cancelWithReason(CancelReason reason)
{
    m_cancelReason = reason;
    emit cancelled();
}

void ScreenshotCapture::startCapture()
{
    // A second run would cover the first one's overlays and photograph them.
    if (isCapturing())
        return;
    m_cancelReason = CancelReason::User;
    // The modal dialog would swallow the overlays' mouse and keyboard input.
    if (QApplication::activeModalWidget()) {
        emit cancelled();
        return;
    }
    // A grab of XWayland's root window would show no native window of the session.
    if (currentSessionRoute() == SessionRoute::Wayland) {
        startPortalCapture();
        return;
    }

    // All screens are grabbed before any overlay shows, or a later grab would contain an overlay.
    ScreenGrabs grabs;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        QPixmap grab = screen->grabWindow(0);
        if (!grab.isNull())
            grabs.append({screen, std::move(grab)});
    }
    openOverlays(grabs);
}

void ScreenshotCapture::openOverlays(const ScreenGrabs &grabs)
{
    if (grabs.isEmpty()) {
        emit cancelled();
        return;
    }
    // Wayland places no window where the program asks: each overlay fills its screen instead.
    const bool fullScreen = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));

    auto run = std::make_shared<Run>();
    m_run = run;
    for (const auto &[screen, grab] : std::as_const(grabs)) {
        auto *overlay = new ScreenshotOverlay(grab);
        overlay->setAttribute(Qt::WA_DeleteOnClose);
        overlay->setScreen(screen);
        overlay->setGeometry(screen->geometry());
        run->overlays.append(overlay);
        connect(overlay, &ScreenshotOverlay::regionSelected, this,
                [this, run](const QPixmap &cropped) { finishRun(run, &cropped); });
        connect(overlay, &ScreenshotOverlay::cancelled, this, [this, run] { finishRun(run, nullptr); });
        // An overlay that goes away without an outcome must not leave the run open for good, since
        // an open run makes every later start a no-op.
        connect(overlay, &QObject::destroyed, this, [this, run](QObject *gone) {
            run->overlays.removeIf([gone](const QPointer<ScreenshotOverlay> &o) { return o.data() == gone; });
            finishRun(run, nullptr);
        });
        if (fullScreen)
            overlay->showFullScreen();
        else
            overlay->show();
        overlay->raise();
    }

    // On xcb, activating a window that bypasses the window manager sets the input focus directly;
    // the grab also brings Escape here while another client keeps the focus.
    ScreenshotOverlay *first = run->overlays.constFirst();
    first->activateWindow();
    if (!fullScreen)
        first->grabKeyboard();
}

void ScreenshotCapture::finishRun(const std::shared_ptr<Run> &run, const QPixmap *crop)
{
    if (run->finished)
        return;
    run->finished = true;
    closeOverlays(*run);
    if (m_run == run)
        m_run.reset();
    // Emitted last, so that a receiver may start the next run at once.
    if (crop)
        emit captured(*crop);
    else
        emit cancelled();
}

void ScreenshotCapture::closeOverlays(Run &run)
{
    const QList<QPointer<ScreenshotOverlay>> overlays = std::exchange(run.overlays, {});
    for (const QPointer<ScreenshotOverlay> &overlay : overlays) {
        if (!overlay)
            continue;
        // Only this capture's connections go: the overlay's own close must not report back.
        disconnect(overlay, nullptr, this, nullptr);
        overlay->releaseKeyboard();
        overlay->close();
    }
}

} // namespace tessaro

// The meta-object compiled here, not in the library's shared moc unit, so that linking this class
// needs no other class of the library.
#include "moc_screenshot_capture.cpp"
