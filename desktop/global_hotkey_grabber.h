#pragma once

#include <QByteArray>
#include <Qt>

#include <memory>
#include <optional>

namespace tessaro {

// The platform side of GlobalHotkey: takes and releases one combination per id and recognises the
// native events of their presses. Chosen at start-up from the running Qt platform.
class HotkeyGrabber {
public:
    virtual ~HotkeyGrabber() = default;

    virtual bool isSupported() const = 0;
    // True when the system accepted the combination for `id` (which holds no other binding here).
    virtual bool grab(int id, Qt::KeyboardModifiers modifiers, int key) = 0;
    virtual void release(int id) = 0;
    // The id whose combination `message` presses, if any. Also keeps the grabs current when the
    // keyboard mapping changes.
    virtual std::optional<int> pressedId(const QByteArray &eventType, void *message) = 0;

    // The X11 grabber on an X11 display, otherwise one that supports nothing.
    static std::unique_ptr<HotkeyGrabber> create();
};

}  // namespace tessaro
