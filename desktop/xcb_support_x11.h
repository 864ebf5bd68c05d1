#pragma once

// Small RAII and lookup helpers over xcb for the X11 parts of the desktop library.

#include <QDeadlineTimer>
#include <QList>
#include <Qt>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace tessaro::x11 {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
// An xcb reply or error, which xcb allocates with malloc.
template <typename T> using Owned = std::unique_ptr<T, FreeDeleter>;

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t *symbols) const { xcb_key_symbols_free(symbols); }
};
using KeySymbols = std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter>;

struct ConnectionDeleter {
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionDeleter>;

// Qt's own connection to the X server; null when the application does not run on the xcb platform
// (a Wayland session, the offscreen platform).
xcb_connection_t *qtConnection();

// The root window of the connection's default screen.
xcb_window_t rootWindow(xcb_connection_t *c);

// Every keycode whose mapping produces `keysym`; empty when no key of this keyboard does.
QList<xcb_keycode_t> keycodesFor(xcb_key_symbols_t *symbols, xcb_keysym_t keysym);

// The modifier bit (1 << index, 0 when absent) that the server's modifier mapping gives a key
// producing `keysym` (NumLock and ScrollLock are not at a fixed modifier on every keyboard).
uint16_t modifierMaskFor(xcb_connection_t *c, xcb_key_symbols_t *symbols, xcb_keysym_t keysym);

// The modifier bits of masks given as Qt modifiers: Shift, Control, Alt = Mod1, Meta = Mod4.
uint16_t modifierMaskFor(Qt::KeyboardModifiers modifiers);

// A round trip: every request sent before it on `c` has been processed by the server afterwards.
void sync(xcb_connection_t *c);

// The next event of `type` on `c` (other events are dropped), or null at the deadline.
Owned<xcb_generic_event_t> waitForEvent(xcb_connection_t *c, uint8_t type, const QDeadlineTimer &deadline);

// The next event on `c` that `wanted` accepts (other events are dropped), or null at the deadline
// or when the connection has failed. While none is there the calling thread's event loop turns
// (see event_loop_wait.h), so that a wait for another program's answer does not freeze this one.
Owned<xcb_generic_event_t> waitForEventTurningLoop(xcb_connection_t *c,
                                                   const std::function<bool(const xcb_generic_event_t *)> &wanted,
                                                   const QDeadlineTimer &deadline);

// The server's current time, read from the PropertyNotify that a zero-length append to `property`
// of `window` (which selects property changes) causes; 0 when none came within 200 ms.
xcb_timestamp_t serverTime(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property);

// Makes `time` the user time of Qt's own connection: the time it stamps on clipboard ownership and
// activation requests, which the server and window managers refuse when it is older than the
// latest user action they know of.
void setQtUserTime(xcb_timestamp_t time);

}  // namespace tessaro::x11
