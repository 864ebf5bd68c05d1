/*
 * Wraps xcb calls for the X11 code: lookups of windows, keycodes and modifier bits, waits for
 * events, and the passing of server timestamps to Qt. Replies and events are held in Owned, so
 * each is freed on every return path. The two waits share one pattern: drain xcb's queue, check
 * the connection, then sleep in short slices until the deadline. serverTime() builds on the first
 * wait, and its result is in the form setQtUserTime() takes, with 0 meaning no time.
 */
#include "xcb_support_x11.h"

#include "event_loop_wait.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <poll.h>

#include <algorithm>

namespace tessaro::x11 {

xcb_connection_t *qtConnection()
{
    if (!qGuiApp)
        return nullptr;
    // The interface is null on a platform other than xcb, hence the second check.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    return screens.rem > 0 ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

QList<xcb_keycode_t> keycodesFor(xcb_key_symbols_t *symbols, xcb_keysym_t keysym)
{
    QList<xcb_keycode_t> codes;
    Owned<xcb_keycode_t> found(xcb_key_symbols_get_keycode(symbols, keysym));
    // The list ends with XCB_NO_SYMBOL; keycode 0 never stands for a key (to a grab it means any key).
    for (const xcb_keycode_t *code = found.get(); code && *code != XCB_NO_SYMBOL; ++code) {
        if (!codes.contains(*code))
            codes.append(*code);
    }
    return codes;
}

uint16_t modifierMaskFor(xcb_connection_t *c, xcb_key_symbols_t *symbols, xcb_keysym_t keysym)
{
    const QList<xcb_keycode_t> codes = keycodesFor(symbols, keysym);
    if (codes.isEmpty())
        return 0;
    Owned<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!mapping)
        return 0;
    const xcb_keycode_t *table = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            // The table holds eight rows of perModifier keycodes. With 4 per row, Mod2 is row 4,
            // entries 16 to 19, and gives 1 << 4 = 16. Unused slots hold 0, which keycodesFor()
            // never returns, so they cannot match.
            if (codes.contains(table[modifier * perModifier + i]))
                return uint16_t(1u << modifier);
        }
    }
    return 0;
}

uint16_t modifierMaskFor(Qt::KeyboardModifiers modifiers)
{
    // Control with Alt gives 4 | 8 = 12; Qt modifiers without a branch here, such as the keypad's,
    // add no bit.
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

void sync(xcb_connection_t *c)
{
    // The focus itself is not used: the request is one that has a reply, and waiting for that
    // reply makes the round trip.
    Owned<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

Owned<xcb_generic_event_t> waitForEvent(xcb_connection_t *c, uint8_t type, const QDeadlineTimer &deadline)
{
    for (;;) {
        while (Owned<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            // The top bit marks an event sent by another client with SendEvent; masking it makes
            // 156 match type 28.
            if ((event->response_type & ~0x80) == type)
                return event;
        }
        if (xcb_connection_has_error(c))
            return nullptr;
        // A deadline that never expires reports -1 here, so it ends the wait as soon as the queue
        // is empty; callers need a finite one.
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            return nullptr;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, int(std::min<qint64>(remaining, 50)));
    }
}

Owned<xcb_generic_event_t> waitForEventTurningLoop(xcb_connection_t *c,
                                                   const std::function<bool(const xcb_generic_event_t *)> &wanted,
                                                   const QDeadlineTimer &deadline)
{
    for (;;) {
        while (Owned<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            // The predicate sees the raw event: the SendEvent bit is still set, and errors arrive
            // with response_type 0.
            if (wanted(event.get()))
                return event;
        }
        if (xcb_connection_has_error(c))
            return nullptr;
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            return nullptr;
        turnEventLoopUntilReadable(xcb_get_file_descriptor(c), int(std::min<qint64>(remaining, 50)));
    }
}

xcb_timestamp_t serverTime(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_INTEGER, 32, 0, nullptr);
    // Polling for events does not send buffered requests, so without the flush the append could
    // stay unsent until the wait runs out.
    xcb_flush(c);
    Owned<xcb_generic_event_t> event = waitForEvent(c, XCB_PROPERTY_NOTIFY, QDeadlineTimer(200));
    return event ? reinterpret_cast<xcb_property_notify_event_t *>(event.get())->time : xcb_timestamp_t(0);
}

void setQtUserTime(xcb_timestamp_t time)
{
    // Qt's xcb platform offers this to programs that must act on a user's behalf; it is how the
    // time of an action that reached us outside Qt's own windows becomes Qt's.
    using SetAppTime = void (*)(QScreen *, xcb_timestamp_t);
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto setAppTime = native ? reinterpret_cast<SetAppTime>(
                                   reinterpret_cast<void *>(native->nativeResourceFunctionForScreen("setapptime")))
                             : nullptr;
    // Time 0 is what serverTime() returns on failure, so Qt's clock is then left as it is.
    if (setAppTime && time != 0)
        setAppTime(QGuiApplication::primaryScreen(), time);
}

}  // namespace tessaro::x11
