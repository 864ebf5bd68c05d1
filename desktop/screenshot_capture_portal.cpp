// Screenshots in a Wayland session: the desktop's Screenshot portal photographs the whole desktop
// into a file, and each screen's part of that picture goes under its overlay, as a grab of that
// screen would.
#include "desktop_portal.h"
#include "screenshot_capture.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QScreen>
#include <QUrl>

#include <cmath>

namespace tessaro {

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.Screenshot");

// The picture covers the screens' bounding box; its scale against their logical geometry is the
// device-pixel ratio of the parts.
QList<std::pair<QScreen *, QPixmap>> screenPartsOf(const QImage &picture)
{
    QList<std::pair<QScreen *, QPixmap>> parts;
    const QList<QScreen *> screens = QGuiApplication::screens();
    QRect desktop;
    for (QScreen *screen : screens)
        desktop = desktop.united(screen->geometry());
    if (desktop.isEmpty() || picture.isNull())
        return parts;
    const qreal scale = qreal(picture.width()) / desktop.width();
    for (QScreen *screen : screens) {
        const QRect logical = screen->geometry().translated(-desktop.topLeft());
        const QRect device = QRect(int(std::lround(logical.x() * scale)), int(std::lround(logical.y() * scale)),
                                   int(std::lround(logical.width() * scale)),
                                   int(std::lround(logical.height() * scale)))
                                 .intersected(picture.rect());
        if (device.isEmpty())
            continue;
        QPixmap part = QPixmap::fromImage(picture.copy(device));
        part.setDevicePixelRatio(scale);
        parts.append({screen, part});
    }
    return parts;
}

}  // namespace

void ScreenshotCapture::startPortalCapture()
{
    m_portalPending = true;
    // Non-interactive: no dialog of the portal's own where the desktop allows it; the overlays are
    // the interaction.
    const QVariantMap options{{QStringLiteral("interactive"), false}, {QStringLiteral("modal"), false}};
    portal::Request::start(kInterface, QStringLiteral("Screenshot"), {QString(), options}, this,
                           [this](portal::Outcome outcome, const QVariantMap &results) {
                               m_portalPending = false;
                               if (outcome == portal::Outcome::Unavailable) {
                                   cancelWithReason(CancelReason::Unavailable);
                                   return;
                               }
                               if (outcome != portal::Outcome::Success) {
                                   cancelWithReason(CancelReason::Refused);
                                   return;
                               }
                               const QUrl uri(results.value(QStringLiteral("uri")).toString());
                               const QString path = uri.toLocalFile();
                               QImageReader reader(path);
                               reader.setAutoTransform(true);
                               const QImage picture = reader.read();
                               // The file was made for this request only; the picture is in memory.
                               if (!path.isEmpty())
                                   QFile::remove(path);
                               const QList<std::pair<QScreen *, QPixmap>> parts = screenPartsOf(picture);
                               if (parts.isEmpty()) {
                                   cancelWithReason(CancelReason::Unreadable);
                                   return;
                               }
                               openOverlays(parts);
                           });
}

}  // namespace tessaro
