#pragma once

#include "global_hotkey.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <Qt>

#include <functional>
#include <memory>
#include <optional>

namespace tessaro {

// The platform side of GlobalHotkey: takes and releases one combination per id and recognises the
// native events of their presses. Chosen at start-up from the session (see session_route.h).
class HotkeyGrabber {
public:
    virtual ~HotkeyGrabber() = default;

    virtual GlobalHotkey::Route route() const = 0;
    virtual bool isSupported() const = 0;
    // True when the system accepted the combination for `id` (which holds no other binding here),
    // or, where the desktop answers later, when the request is on its way.
    virtual bool grab(int id, Qt::KeyboardModifiers modifiers, int key) = 0;
    virtual void release(int id) = 0;
    // The id whose combination `message` presses, if any. Also keeps the grabs current when the
    // keyboard mapping changes.
    virtual std::optional<int> pressedId(const QByteArray &eventType, void *message) = 0;

    // Where a desktop service binds the combinations: how its last answer went, and the triggers it
    // reported per id (which the user may have chosen differently from the ones asked for).
    virtual GlobalHotkey::PortalState portalState() const { return GlobalHotkey::PortalState::Bound; }
    virtual QHash<int, QString> portalTriggers() const { return {}; }

    // Presses that arrive other than through native events, and changes of the portal state.
    std::function<void(int id)> onActivated;
    std::function<void()> onPortalStateChanged;

    // The X11 grabber in an X11 session, the GlobalShortcuts portal in a Wayland one, otherwise one
    // that supports nothing.
    static std::unique_ptr<HotkeyGrabber> create();
};

}  // namespace tessaro
