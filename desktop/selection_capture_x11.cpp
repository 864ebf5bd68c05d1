// The copy command and the clipboard read on X11. Keys go through XTest to whichever window has the
// focus; the clipboard is read on a connection of our own, so that the wait for its owner's answer
// has a real bound (Qt's own clipboard read would block the main thread for seconds).
#include "synthetic_copy.h"
#include "xcb_support_x11.h"

#include <QByteArray>
#include <QThread>

#include <xcb/xtest.h>

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysymdef.h>

#include <algorithm>
#include <cstring>

namespace tessaro {

namespace {

// The hotkey's own modifiers are usually still down when it fires; they are given this long to come
// up before they are released synthetically (a Ctrl+Shift+C would open a browser's developer tools).
constexpr int kModifierReleaseWaitMs = 250;
// Clipboard texts beyond this size are not read.
constexpr uint32_t kMaxTextBytes = 8u * 1024 * 1024;

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    x11::Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

class X11SyntheticCopy : public SyntheticCopy {
public:
    X11SyntheticCopy(x11::Connection connection, xcb_connection_t *qt)
        : m_c(std::move(connection))
        , m_qt(qt)
        , m_root(x11::rootWindow(m_c.get()))
        , m_symbols(xcb_key_symbols_alloc(m_c.get()))
    {
        m_clipboard = internAtom(m_c.get(), "CLIPBOARD");
        m_utf8 = internAtom(m_c.get(), "UTF8_STRING");
        m_incr = internAtom(m_c.get(), "INCR");
        m_property = internAtom(m_c.get(), "TESSARO_SELECTION");
        m_timestampProperty = internAtom(m_c.get(), "TESSARO_TIMESTAMP");
        // An invisible window of our own receives the clipboard owner's answer.
        m_window = xcb_generate_id(m_c.get());
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c.get(), XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_flush(m_c.get());
    }

    ~X11SyntheticCopy() override
    {
        xcb_destroy_window(m_c.get(), m_window);
        xcb_flush(m_c.get());
    }

    void prepareClipboardChange() override
    {
        x11::setQtUserTime(x11::serverTime(m_c.get(), m_window, m_timestampProperty));
    }

    void noteClearedClipboard() override
    {
        // Qt's clear must have reached the server before the owner is read.
        x11::sync(m_qt);
        m_baselineOwner = clipboardOwner();
    }

    void sendCopy() override
    {
        // The passive grab that fired the hotkey holds the keyboard until its key comes up; while it
        // does, the copy keys would come back to us instead of reaching the focused window.
        xcb_ungrab_keyboard(m_qt, XCB_CURRENT_TIME);
        x11::sync(m_qt);
        releaseHeldModifiers();

        const xcb_keycode_t control = firstKeycode(XK_Control_L);
        const xcb_keycode_t c = firstKeycode(XK_c);
        if (control == 0 || c == 0)
            return;
        fakeKey(XCB_KEY_PRESS, control);
        fakeKey(XCB_KEY_PRESS, c);
        fakeKey(XCB_KEY_RELEASE, c);
        fakeKey(XCB_KEY_RELEASE, control);
        x11::sync(m_c.get());
    }

    QString readNewText(const QDeadlineTimer &deadline) override
    {
        const xcb_window_t owner = clipboardOwner();
        if (owner == XCB_WINDOW_NONE || owner == m_baselineOwner)
            return QString();
        xcb_delete_property(m_c.get(), m_window, m_property);
        xcb_convert_selection(m_c.get(), m_window, m_clipboard, m_utf8, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_c.get());

        x11::Owned<xcb_generic_event_t> notify = x11::waitForEvent(m_c.get(), XCB_SELECTION_NOTIFY, deadline);
        if (!notify)
            return QString();
        auto *selection = reinterpret_cast<xcb_selection_notify_event_t *>(notify.get());
        if (selection->property == XCB_ATOM_NONE)
            return QString();  // the owner has no text
        QByteArray bytes;
        if (!readProperty(deadline, &bytes))
            return QString();
        return QString::fromUtf8(bytes);
    }

private:
    xcb_window_t clipboardOwner()
    {
        x11::Owned<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(m_c.get(), xcb_get_selection_owner(m_c.get(), m_clipboard), nullptr));
        return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    }

    xcb_keycode_t firstKeycode(xcb_keysym_t keysym)
    {
        const QList<xcb_keycode_t> codes = x11::keycodesFor(m_symbols.get(), keysym);
        return codes.isEmpty() ? 0 : codes.first();
    }

    void fakeKey(uint8_t type, xcb_keycode_t code)
    {
        xcb_test_fake_input(m_c.get(), type, code, XCB_CURRENT_TIME, m_root, 0, 0, 0);
    }

    // Keys of the modifier map that are down now, without the lock keys (their state is not held).
    QList<xcb_keycode_t> heldModifierKeys()
    {
        QList<xcb_keycode_t> held;
        x11::Owned<xcb_get_modifier_mapping_reply_t> mapping(
            xcb_get_modifier_mapping_reply(m_c.get(), xcb_get_modifier_mapping(m_c.get()), nullptr));
        x11::Owned<xcb_query_keymap_reply_t> keymap(
            xcb_query_keymap_reply(m_c.get(), xcb_query_keymap(m_c.get()), nullptr));
        if (!mapping || !keymap)
            return held;
        const QList<xcb_keycode_t> locks = x11::keycodesFor(m_symbols.get(), XK_Num_Lock) +
                                           x11::keycodesFor(m_symbols.get(), XK_Scroll_Lock) +
                                           x11::keycodesFor(m_symbols.get(), XK_Caps_Lock);
        const xcb_keycode_t *table = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int count = 8 * mapping->keycodes_per_modifier;
        for (int i = 0; i < count; ++i) {
            const xcb_keycode_t code = table[i];
            const bool down = keymap->keys[code / 8] & (1u << (code % 8));
            if (code != 0 && down && !locks.contains(code) && !held.contains(code))
                held.append(code);
        }
        return held;
    }

    void releaseHeldModifiers()
    {
        const QDeadlineTimer deadline(kModifierReleaseWaitMs);
        QList<xcb_keycode_t> held = heldModifierKeys();
        while (!held.isEmpty() && !deadline.hasExpired()) {
            QThread::msleep(10);
            held = heldModifierKeys();
        }
        for (xcb_keycode_t code : std::as_const(held))
            fakeKey(XCB_KEY_RELEASE, code);
    }

    // Reads and deletes the answer property; a large text comes in INCR chunks, each announced by a
    // new value of the property.
    bool readProperty(const QDeadlineTimer &deadline, QByteArray *bytes)
    {
        x11::Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_c.get(), xcb_get_property(m_c.get(), 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxTextBytes / 4),
            nullptr));
        xcb_flush(m_c.get());
        if (!reply)
            return false;
        if (reply->type != m_incr) {
            bytes->append(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
            return true;
        }
        for (;;) {
            x11::Owned<xcb_generic_event_t> event = x11::waitForEvent(m_c.get(), XCB_PROPERTY_NOTIFY, deadline);
            if (!event)
                return false;
            auto *change = reinterpret_cast<xcb_property_notify_event_t *>(event.get());
            if (change->atom != m_property || change->state != XCB_PROPERTY_NEW_VALUE)
                continue;
            x11::Owned<xcb_get_property_reply_t> chunk(xcb_get_property_reply(
                m_c.get(),
                xcb_get_property(m_c.get(), 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxTextBytes / 4),
                nullptr));
            xcb_flush(m_c.get());
            if (!chunk)
                return false;
            const int length = xcb_get_property_value_length(chunk.get());
            if (length == 0)
                return true;  // an empty chunk ends the transfer
            if (uint32_t(bytes->size()) + uint32_t(length) > kMaxTextBytes)
                return false;
            bytes->append(static_cast<const char *>(xcb_get_property_value(chunk.get())), length);
        }
    }

    x11::Connection m_c;
    xcb_connection_t *m_qt;
    xcb_window_t m_root;
    x11::KeySymbols m_symbols;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_utf8 = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    xcb_atom_t m_property = XCB_ATOM_NONE;
    xcb_atom_t m_timestampProperty = XCB_ATOM_NONE;
    xcb_window_t m_baselineOwner = XCB_WINDOW_NONE;
};

}  // namespace

std::unique_ptr<SyntheticCopy> createX11SyntheticCopy()
{
    xcb_connection_t *qt = x11::qtConnection();
    if (!qt)
        return nullptr;
    x11::Connection own(xcb_connect(nullptr, nullptr));
    if (!own || xcb_connection_has_error(own.get()))
        return nullptr;
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(own.get(), &xcb_test_id);
    if (!xtest || !xtest->present)
        return nullptr;
    return std::make_unique<X11SyntheticCopy>(std::move(own), qt);
}

}  // namespace tessaro
