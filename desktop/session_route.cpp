#include "session_route.h"

#include <QGuiApplication>
#include <QString>

namespace tessaro {

namespace {

bool sessionSaysWayland()
{
    const QString type = qEnvironmentVariable("XDG_SESSION_TYPE");
    if (!type.isEmpty())
        return type.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
    // No session type (started from a shell outside a login session): a compositor's socket name
    // is the only sign.
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

SessionRoute currentSessionRoute()
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return SessionRoute::Wayland;
    if (platform == QLatin1String("xcb"))
        return sessionSaysWayland() ? SessionRoute::Wayland : SessionRoute::X11;
    return sessionSaysWayland() ? SessionRoute::Wayland : SessionRoute::None;
}

QByteArray preferredQtPlatform()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !sessionSaysWayland())
        return {};
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    return QByteArrayLiteral("wayland;xcb");
}

}  // namespace tessaro
