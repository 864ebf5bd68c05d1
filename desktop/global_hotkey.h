#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>

#include <memory>

namespace tessaro {

class HotkeyGrabber;

// System-wide key combinations, reported as activated(id) on the main thread whichever
// application has the focus. On X11 the combinations are passive key grabs on the root window; in a
// session without X11 access (Wayland) every registration fails.
class GlobalHotkey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Installs the object as a native event filter; needs the application object, main thread.
    explicit GlobalHotkey(QObject *parent = nullptr);
    ~GlobalHotkey() override;

    // Whether this session lets a program take key combinations system-wide at all.
    bool isSupported() const;

    // Binds the combination to `id`, ending any earlier binding of `id` first. False when the key
    // has no mapping or no key on this keyboard, when another client (or this object, under another
    // id) holds the combination, or when the session offers no global keys; `id` is then unbound.
    bool registerHotkey(int id, Qt::KeyboardModifiers modifiers, int key);
    void unregisterHotkey(int id);
    void unregisterAll();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void activated(int id);

private:
    std::unique_ptr<HotkeyGrabber> m_grabber;
    QHash<int, bool> m_registered;
};

}  // namespace tessaro
