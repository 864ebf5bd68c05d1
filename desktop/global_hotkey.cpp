/*
 * Binds ids to system-wide key combinations through a platform grabber picked once from the
 * session, and passes their presses on as a signal. Presses come in by two ways, native events
 * that the filter hands to the grabber and the grabber's own callback; both are dropped while
 * suspended or when the id is not registered. The table of registrations outlives a suspension, so
 * that a resume can take the combinations again.
 */
#include "global_hotkey.h"

#include "global_hotkey_grabber.h"
#include "session_route.h"

#include <QCoreApplication>

namespace tessaro {

namespace {

// Where the session gives no way to take keys system-wide, every registration fails.
class UnsupportedGrabber : public HotkeyGrabber {
public:
    GlobalHotkey::Route route() const override { return GlobalHotkey::Route::Unavailable; }
    GlobalHotkey::PortalState portalState() const override { return GlobalHotkey::PortalState::Missing; }
    bool isSupported() const override { return false; }
    bool grab(int, Qt::KeyboardModifiers, int) override { return false; }
    void release(int) override {}
    std::optional<int> pressedId(const QByteArray &, void *) override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<HotkeyGrabber> createX11HotkeyGrabber();
std::unique_ptr<HotkeyGrabber> createPortalHotkeyGrabber();

std::unique_ptr<HotkeyGrabber> HotkeyGrabber::create()
{
    switch (currentSessionRoute()) {
    case SessionRoute::Wayland:
        // A key grab of XWayland fires only while an X11 window has the focus: the portal or nothing.
        return createPortalHotkeyGrabber();
    case SessionRoute::X11:
        // The X11 factory gives null without a usable connection or root window. The break then
        // leads to the unsupported grabber, so the result is never null and GlobalHotkey uses it
        // unchecked.
        if (std::unique_ptr<HotkeyGrabber> x11 = createX11HotkeyGrabber())
            return x11;
        break;
    case SessionRoute::None:
        break;
    }
    return std::make_unique<UnsupportedGrabber>();
}

GlobalHotkey::GlobalHotkey(QObject *parent)
    : QObject(parent)
    , m_grabber(HotkeyGrabber::create())
{
    // Portal presses arrive over D-Bus and come through here, not through nativeEventFilter, so
    // the suspension and registration checks are made here as well.
    m_grabber->onActivated = [this](int id) {
        if (!m_suspended && m_registered.contains(id))
            emit activated(id);
    };
    m_grabber->onPortalStateChanged = [this] { emit portalStateChanged(); };
    QCoreApplication::instance()->installNativeEventFilter(this);
}

GlobalHotkey::~GlobalHotkey()
{
    // Needs the grabber, which as a member is destroyed only after this body. The callbacks are
    // cleared next because they capture this object.
    unregisterAll();
    m_grabber->onActivated = nullptr;
    m_grabber->onPortalStateChanged = nullptr;
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool GlobalHotkey::isSupported() const
{
    return m_grabber->isSupported();
}

GlobalHotkey::Route GlobalHotkey::route() const
{
    return m_grabber->route();
}

GlobalHotkey::PortalState GlobalHotkey::portalState() const
{
    return m_grabber->portalState();
}

QHash<int, QString> GlobalHotkey::portalTriggers() const
{
    return m_grabber->portalTriggers();
}

bool GlobalHotkey::registerHotkey(int id, Qt::KeyboardModifiers modifiers, int key)
{
    // The grabber expects an id without a binding. If the new grab fails, the old combination is
    // therefore gone too.
    unregisterHotkey(id);
    if (!m_grabber->grab(id, modifiers, key))
        return false;
    m_registered.insert(id, {modifiers, key});
    // Taken to learn whether the system accepts it, and given back until the resume.
    if (grabsReleased())
        m_grabber->release(id);
    return true;
}

void GlobalHotkey::unregisterHotkey(int id)
{
    // Ids this object did not bind never reach the system.
    if (!m_registered.remove(id))
        return;
    if (!grabsReleased())
        m_grabber->release(id);
}

bool GlobalHotkey::grabsReleased() const
{
    return m_suspended && m_grabber->route() == Route::KeyGrab;
}

void GlobalHotkey::setSuspended(bool suspended)
{
    if (suspended == m_suspended)
        return;
    if (m_grabber->route() != Route::KeyGrab) {
        m_suspended = suspended;
        return;
    }
    const QList<int> ids = m_registered.keys();
    if (suspended) {
        for (int id : ids)
            m_grabber->release(id);
        m_suspended = true;
        return;
    }
    m_suspended = false;
    // The ids are a copy of the keys, so removing a combination that could not be taken again does
    // not disturb the loop.
    for (int id : ids) {
        const Combination combination = m_registered.value(id);
        if (!m_grabber->grab(id, combination.modifiers, combination.key))
            m_registered.remove(id);
    }
}

void GlobalHotkey::unregisterAll()
{
    const QList<int> ids = m_registered.keys();
    for (int id : ids)
        unregisterHotkey(id);
}

bool GlobalHotkey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Asked before the suspension check, since the X11 grabber also follows keyboard mapping
    // changes inside this call.
    const std::optional<int> id = m_grabber->pressedId(eventType, message);
    if (!id || m_suspended || !m_registered.contains(*id))
        return false;
    // The receivers run before the filter returns; the press goes no further into Qt.
    emit activated(*id);
    return true;
}

}  // namespace tessaro
