#pragma once

#include <QByteArray>

namespace tessaro {

// Which channels reach the rest of the desktop. On X11 a program may grab keys on the root window,
// photograph the screens and send keys to another window; in a Wayland session none of that
// reaches a native window, even for a program on XWayland, so hotkeys and screenshots go through
// the desktop's portals and the selection is read where the compositor offers it.
enum class SessionRoute {
    X11,      // an X11 session, on Qt's xcb platform
    Wayland,  // a Wayland session, natively or through XWayland
    None,     // neither (the offscreen platform of a session without a display)
};

// Chosen from XDG_SESSION_TYPE, WAYLAND_DISPLAY and the Qt platform in use; needs the application
// object. An X11 session's Qt on xcb is X11 even where WAYLAND_DISPLAY happens to be set.
SessionRoute currentSessionRoute();

// For the start of the process, before the application object: the value QT_QPA_PLATFORM should
// take in a Wayland session ("wayland;xcb": native where Qt's Wayland platform is installed,
// XWayland otherwise); empty when Qt's own choice stands (an X11 session, or an explicit choice).
QByteArray preferredQtPlatform();

}  // namespace tessaro
