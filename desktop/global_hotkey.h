#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

namespace tessaro {

class HotkeyGrabber;

// System-wide key combinations, reported as activated(id) on the main thread whichever
// application has the focus. In an X11 session the combinations are passive key grabs on the root
// window. In a Wayland session they are asked of the desktop's GlobalShortcuts portal, which
// answers later (and may let the user choose other keys, or refuse): portalStateChanged() tells
// when. Where neither exists every registration fails.
class GlobalHotkey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    enum class Route { KeyGrab, Portal, Unavailable };
    enum class PortalState {
        Waiting,  // asked, no answer yet
        Bound,    // the portal bound what it was asked (see portalTriggers for the keys)
        Refused,  // the user (or the desktop) said no
        Missing,  // no portal, or one without global shortcuts
    };

    // Installs the object as a native event filter; needs the application object, main thread.
    explicit GlobalHotkey(QObject *parent = nullptr);
    ~GlobalHotkey() override;

    // Whether this session lets a program take key combinations system-wide at all.
    bool isSupported() const;
    Route route() const;
    // Portal route only; Bound elsewhere.
    PortalState portalState() const;
    // The keys the desktop reports per bound id, as it describes them; empty for ids it did not
    // bind or did not describe.
    QHash<int, QString> portalTriggers() const;

    // Binds the combination to `id`, ending any earlier binding of `id` first. False when the key
    // has no mapping or no key on this keyboard, when another client (or this object, under another
    // id) holds the combination, or when the session offers no global keys; `id` is then unbound.
    bool registerHotkey(int id, Qt::KeyboardModifiers modifiers, int key);
    void unregisterHotkey(int id);
    void unregisterAll();

    // While suspended no press becomes activated(). On the key-grab route the combinations are
    // released, so that their keys reach the focused window (a hotkey editor must record them, not
    // fire them); the portal route cannot give keys back, so its activations are ignored. Resuming
    // takes the combinations again; one that another client took meanwhile stays unregistered.
    void setSuspended(bool suspended);
    bool isSuspended() const { return m_suspended; }
    bool isRegistered(int id) const { return m_registered.contains(id); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void activated(int id);
    void portalStateChanged();

private:
    struct Combination {
        Qt::KeyboardModifiers modifiers;
        int key = 0;
    };
    // Whether the grabber holds the combinations right now, or gave them back while suspended.
    bool grabsReleased() const;

    std::unique_ptr<HotkeyGrabber> m_grabber;
    // The ids registered, with their combinations, so that a resume can take them again.
    QHash<int, Combination> m_registered;
    bool m_suspended = false;
};

}  // namespace tessaro
