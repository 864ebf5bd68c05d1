// Global hotkeys on X11: passive key grabs on the root window, on Qt's own connection so that the
// presses arrive through the application's native event filters.
#include "global_hotkey_grabber.h"
#include "xcb_support_x11.h"

#include <QHash>
#include <QSet>

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysymdef.h>

#include <optional>

namespace tessaro {

namespace {

// The keysym of a Qt key, for the keys a hotkey may use: letters (by their lower-case keysym, which
// is what the keyboard mapping lists first), digits, F1-F24, Space, Escape and ASCII punctuation.
std::optional<xcb_keysym_t> keysymFor(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return xcb_keysym_t(XK_a + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return xcb_keysym_t(XK_0 + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return xcb_keysym_t(XK_F1 + (key - Qt::Key_F1));
    if (key == Qt::Key_Space)
        return xcb_keysym_t(XK_space);
    if (key == Qt::Key_Escape)
        return xcb_keysym_t(XK_Escape);
    // Printable ASCII: Qt's key code is the character, and so is its Latin-1 keysym.
    if (key > 0x20 && key < 0x7f)
        return xcb_keysym_t(key);
    return std::nullopt;
}

struct Binding {
    uint16_t modifiers = 0;  // X modifier bits without the lock keys
    xcb_keysym_t keysym = 0;
    QList<xcb_keycode_t> keycodes;  // every key that produces the keysym, as grabbed
    QList<uint16_t> variants;       // every lock-key state, as grabbed
};

class X11HotkeyGrabber : public HotkeyGrabber {
public:
    explicit X11HotkeyGrabber(xcb_connection_t *c)
        : m_connection(c)
        , m_root(x11::rootWindow(c))
        , m_symbols(xcb_key_symbols_alloc(c))
    {
        readLockMasks();
    }

    ~X11HotkeyGrabber() override
    {
        for (const Binding &binding : std::as_const(m_bindings))
            ungrab(binding);
        xcb_flush(m_connection);
    }

    GlobalHotkey::Route route() const override { return GlobalHotkey::Route::KeyGrab; }
    bool isSupported() const override { return true; }

    bool grab(int id, Qt::KeyboardModifiers modifiers, int key) override
    {
        const std::optional<xcb_keysym_t> keysym = keysymFor(key);
        if (!keysym)
            return false;
        Binding binding;
        binding.modifiers = x11::modifierMaskFor(modifiers);
        binding.keysym = *keysym;
        // X accepts a second grab of the same combination from the same client and would release
        // both at the first ungrab; the combination belongs to one id only.
        for (const Binding &other : std::as_const(m_bindings)) {
            if (other.modifiers == binding.modifiers && other.keysym == binding.keysym)
                return false;
        }
        if (!take(binding))
            return false;
        m_bindings.insert(id, binding);
        return true;
    }

    void release(int id) override
    {
        const auto found = m_bindings.constFind(id);
        if (found == m_bindings.constEnd())
            return;
        ungrab(*found);
        m_bindings.erase(found);
        xcb_flush(m_connection);
    }

    std::optional<int> pressedId(const QByteArray &eventType, void *message) override
    {
        if (eventType != "xcb_generic_event_t")
            return std::nullopt;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        const uint8_t type = event->response_type & ~0x80;
        if (type == XCB_MAPPING_NOTIFY) {
            onMappingChanged(reinterpret_cast<xcb_mapping_notify_event_t *>(event));
            return std::nullopt;  // Qt keeps its own keyboard mapping current too
        }
        if (type != XCB_KEY_PRESS)
            return std::nullopt;
        auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
        if (press->event != m_root)
            return std::nullopt;
        const uint16_t locks = XCB_MOD_MASK_LOCK | m_numLock | m_scrollLock;
        const uint16_t modifiers = press->state & 0xff & ~locks;
        for (auto it = m_bindings.constBegin(); it != m_bindings.constEnd(); ++it) {
            if (it->modifiers == modifiers && it->keycodes.contains(press->detail))
                return it.key();
        }
        return std::nullopt;
    }

private:
    void readLockMasks()
    {
        m_numLock = x11::modifierMaskFor(m_connection, m_symbols.get(), XK_Num_Lock);
        m_scrollLock = x11::modifierMaskFor(m_connection, m_symbols.get(), XK_Scroll_Lock);
    }

    QList<uint16_t> lockVariants() const
    {
        // The grab must fire whatever CapsLock, NumLock and ScrollLock are: one grab per state.
        QList<uint16_t> variants;
        for (uint16_t locks : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK)}) {
            for (uint16_t num : {uint16_t(0), m_numLock}) {
                for (uint16_t scroll : {uint16_t(0), m_scrollLock}) {
                    const uint16_t variant = locks | num | scroll;
                    if (!variants.contains(variant))
                        variants.append(variant);
                }
            }
        }
        return variants;
    }

    // Grabs every keycode of the keysym in every lock state, checked: one refusal (BadAccess: another
    // client holds the combination) undoes the rest.
    bool take(Binding &binding)
    {
        binding.keycodes = x11::keycodesFor(m_symbols.get(), binding.keysym);
        binding.variants = lockVariants();
        if (binding.keycodes.isEmpty())
            return false;
        QList<xcb_void_cookie_t> cookies;
        for (xcb_keycode_t code : std::as_const(binding.keycodes)) {
            for (uint16_t variant : std::as_const(binding.variants))
                cookies.append(xcb_grab_key_checked(m_connection, 0, m_root, binding.modifiers | variant, code,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
        bool accepted = true;
        for (const xcb_void_cookie_t &cookie : std::as_const(cookies)) {
            if (x11::Owned<xcb_generic_error_t> error{xcb_request_check(m_connection, cookie)})
                accepted = false;
        }
        if (!accepted) {
            ungrab(binding);
            xcb_flush(m_connection);
        }
        return accepted;
    }

    void ungrab(const Binding &binding)
    {
        for (xcb_keycode_t code : binding.keycodes) {
            for (uint16_t variant : binding.variants)
                xcb_ungrab_key(m_connection, code, m_root, binding.modifiers | variant);
        }
    }

    // A new keyboard layout can move a keysym to other keys and NumLock to another modifier: take
    // every combination again on the new keys.
    void onMappingChanged(xcb_mapping_notify_event_t *event)
    {
        if (event->request != XCB_MAPPING_KEYBOARD && event->request != XCB_MAPPING_MODIFIER)
            return;
        for (const Binding &binding : std::as_const(m_bindings))
            ungrab(binding);
        xcb_refresh_keyboard_mapping(m_symbols.get(), event);
        readLockMasks();
        for (auto it = m_bindings.begin(); it != m_bindings.end(); ++it) {
            if (!take(*it))
                it->keycodes.clear();  // lost to another client meanwhile; nothing of it is held
        }
        xcb_flush(m_connection);
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    x11::KeySymbols m_symbols;
    uint16_t m_numLock = 0;
    uint16_t m_scrollLock = 0;
    QHash<int, Binding> m_bindings;
};

}  // namespace

std::unique_ptr<HotkeyGrabber> createX11HotkeyGrabber()
{
    xcb_connection_t *c = x11::qtConnection();
    if (!c || x11::rootWindow(c) == XCB_WINDOW_NONE)
        return nullptr;
    return std::make_unique<X11HotkeyGrabber>(c);
}

}  // namespace tessaro
