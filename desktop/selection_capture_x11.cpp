// The copy command and the clipboard reads on X11. Keys go through XTest to whichever window has
// the focus; the clipboard is saved and read on a connection of our own, so that the wait for its
// owner's answer has a real bound and the event loop turns meanwhile (Qt's own clipboard read
// blocks the main thread for up to five seconds when the owner does not answer).
#include "event_loop_wait.h"
#include "synthetic_copy.h"
#include "xcb_support_x11.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>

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
// A saved clipboard form beyond this size is left out: nothing a user copies as text or as one
// picture comes near it, and holding more would only keep memory for a put-back.
constexpr qsizetype kMaxSavedFormatBytes = qsizetype(64) * 1024 * 1024;
// The owner's list of targets: a few dozen atoms at most.
constexpr qsizetype kMaxTargetsBytes = 64 * 1024;

// How a request for one form of the clipboard ended.
enum class Transfer { Complete, Refused, TooLarge, TimedOut };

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
        m_targets = internAtom(m_c.get(), "TARGETS");
        m_property = internAtom(m_c.get(), "TESSARO_SELECTION");
        m_timestampProperty = internAtom(m_c.get(), "TESSARO_TIMESTAMP");
        createWindow();
    }

    ~X11SyntheticCopy() override
    {
        xcb_destroy_window(m_c.get(), m_window);
        xcb_flush(m_c.get());
    }

    ClipboardSnapshot saveClipboard(const QDeadlineTimer &deadline) override
    {
        // Our own content needs no round trip (and Qt answers our requests only between events).
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (clipboard->ownsClipboard())
            return ClipboardSnapshot::fromMimeData(clipboard->mimeData(QClipboard::Clipboard));

        ClipboardSnapshot snapshot;
        if (clipboardOwner() == XCB_WINDOW_NONE)
            return snapshot;
        QByteArray targetList;
        if (transfer(m_targets, kMaxTargetsBytes, deadline, &targetList) != Transfer::Complete)
            return snapshot;  // no answer in time: there is nothing to put back
        const QList<QPair<QString, xcb_atom_t>> offered = atomNames(targetList);
        QStringList names;
        for (const auto &target : offered)
            names.append(target.first);
        for (const QString &name : ClipboardSnapshot::wantedTargets(names)) {
            const xcb_atom_t atom = offered.at(names.indexOf(name)).second;
            QByteArray bytes;
            if (transfer(atom, kMaxSavedFormatBytes, deadline, &bytes) == Transfer::Complete)
                snapshot.addTarget(name, bytes);
        }
        return snapshot;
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

    CopiedText readNewText(const QDeadlineTimer &deadline, qsizetype maxBytes) override
    {
        CopiedText copied;
        const xcb_window_t owner = clipboardOwner();
        if (owner == XCB_WINDOW_NONE || owner == m_baselineOwner)
            return copied;
        QByteArray bytes;
        switch (transfer(m_utf8, maxBytes, deadline, &bytes)) {
        case Transfer::Complete:
            copied.text = QString::fromUtf8(bytes);
            break;
        case Transfer::TooLarge:
            copied.tooLarge = true;
            break;
        case Transfer::Refused:  // the owner has no text
        case Transfer::TimedOut:
            break;
        }
        return copied;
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
            turnEventLoopFor(10);
            held = heldModifierKeys();
        }
        for (xcb_keycode_t code : std::as_const(held))
            fakeKey(XCB_KEY_RELEASE, code);
    }

    // An invisible window of our own receives the clipboard owner's answers.
    void createWindow()
    {
        m_window = xcb_generate_id(m_c.get());
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c.get(), XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_flush(m_c.get());
    }

    // An owner whose answer was given up on may still write it, late or in further chunks, onto
    // the window: a new window keeps that out of the next answer, and frees what the server holds.
    void abandonWindow()
    {
        xcb_destroy_window(m_c.get(), m_window);
        createWindow();
    }

    // The clipboard's content as `target`, asked of its owner and read into `bytes` no later than
    // `deadline`. An answer of more than `maxBytes` is read only as far as needed to know that.
    Transfer transfer(xcb_atom_t target, qsizetype maxBytes, const QDeadlineTimer &deadline, QByteArray *bytes)
    {
        bytes->clear();
        xcb_delete_property(m_c.get(), m_window, m_property);
        xcb_convert_selection(m_c.get(), m_window, m_clipboard, target, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_c.get());

        const xcb_window_t window = m_window;
        x11::Owned<xcb_generic_event_t> notify = x11::waitForEventTurningLoop(
            m_c.get(),
            [window, target](const xcb_generic_event_t *event) {
                if ((event->response_type & ~0x80) != XCB_SELECTION_NOTIFY)
                    return false;
                auto *selection = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
                return selection->requestor == window && selection->target == target;
            },
            deadline);
        if (!notify) {
            abandonWindow();
            return Transfer::TimedOut;
        }
        if (reinterpret_cast<xcb_selection_notify_event_t *>(notify.get())->property == XCB_ATOM_NONE)
            return Transfer::Refused;

        // The whole answer at once, unless it is too large or comes in INCR chunks.
        x11::Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_c.get(), xcb_get_property(m_c.get(), 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, wordsFor(maxBytes)),
            nullptr));
        if (!reply)
            return Transfer::Refused;
        if (reply->type != m_incr) {
            xcb_delete_property(m_c.get(), m_window, m_property);
            xcb_flush(m_c.get());
            const int length = xcb_get_property_value_length(reply.get());
            if (reply->bytes_after > 0 || length > maxBytes)
                return Transfer::TooLarge;
            bytes->append(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
            return Transfer::Complete;
        }
        const Transfer incremental = readIncrements(maxBytes, deadline, bytes);
        if (incremental != Transfer::Complete) {
            bytes->clear();
            abandonWindow();
        }
        return incremental;
    }

    // An INCR transfer: deleting the property asks for the next chunk, which arrives as a new
    // value of it; an empty chunk ends the transfer.
    Transfer readIncrements(qsizetype maxBytes, const QDeadlineTimer &deadline, QByteArray *bytes)
    {
        const xcb_window_t window = m_window;
        const xcb_atom_t property = m_property;
        const auto newValue = [window, property](const xcb_generic_event_t *event) {
            if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
                return false;
            auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            return change->window == window && change->atom == property && change->state == XCB_PROPERTY_NEW_VALUE;
        };
        xcb_delete_property(m_c.get(), m_window, m_property);
        xcb_flush(m_c.get());
        for (;;) {
            if (!x11::waitForEventTurningLoop(m_c.get(), newValue, deadline))
                return Transfer::TimedOut;
            const qsizetype room = maxBytes - bytes->size();
            x11::Owned<xcb_get_property_reply_t> chunk(xcb_get_property_reply(
                m_c.get(), xcb_get_property(m_c.get(), 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, wordsFor(room)),
                nullptr));
            xcb_flush(m_c.get());
            if (!chunk)
                return Transfer::Refused;
            const int length = xcb_get_property_value_length(chunk.get());
            if (chunk->bytes_after > 0 || length > room)
                return Transfer::TooLarge;
            if (length == 0)
                return Transfer::Complete;
            bytes->append(static_cast<const char *>(xcb_get_property_value(chunk.get())), length);
        }
    }

    // The property length to ask for so that one byte more than `bytes` shows as left over.
    static uint32_t wordsFor(qsizetype bytes)
    {
        return uint32_t(std::min<qsizetype>(bytes / 4 + 1, qsizetype(UINT32_MAX / 4)));
    }

    // The names of the atoms of a TARGETS answer, with the atoms.
    QList<QPair<QString, xcb_atom_t>> atomNames(const QByteArray &targetList)
    {
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(targetList.constData());
        const qsizetype count = targetList.size() / qsizetype(sizeof(xcb_atom_t));
        QList<xcb_get_atom_name_cookie_t> cookies;
        for (qsizetype i = 0; i < count; ++i)
            cookies.append(xcb_get_atom_name(m_c.get(), atoms[i]));
        QList<QPair<QString, xcb_atom_t>> names;
        for (qsizetype i = 0; i < count; ++i) {
            x11::Owned<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_c.get(), cookies.at(i), nullptr));
            if (reply) {
                names.append({QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                                  xcb_get_atom_name_name_length(reply.get())),
                              atoms[i]});
            }
        }
        return names;
    }

    x11::Connection m_c;
    xcb_connection_t *m_qt;
    xcb_window_t m_root;
    x11::KeySymbols m_symbols;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_utf8 = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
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
