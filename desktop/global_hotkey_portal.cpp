// Global hotkeys in a Wayland session: the desktop's GlobalShortcuts portal binds them. One portal
// session holds every shortcut; a change of the combinations (or of which ids are wanted) closes
// it and binds the new set in a new one, since a session's shortcuts are bound once. The portal
// may show the user a dialog, and the user may pick other keys or refuse: the outcome comes later,
// as the portal state.
#include "desktop_portal.h"
#include "global_hotkey_grabber.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>
#include <QObject>
#include <QTimer>

namespace {

// One entry of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcut {
    // The shortcut's name as shortcutNameFor makes it, not the numeric id.
    QString id;
    // Carries "description" and perhaps "preferred_trigger" on the way out; "trigger_description"
    // is read from it on the way back.
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;

// The fields go out in the order of the D-Bus signature (sa{sv}); the reading operator below must
// keep the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

}  // namespace

// The macro has to stand outside any named namespace, which is why the struct is declared before
// tessaro opens.
Q_DECLARE_METATYPE(PortalShortcut)

namespace tessaro {

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// The portal names shortcuts by string; the descriptions are what the desktop lists in its
// settings.
struct ShortcutName {
    QString id;
    QString description;
};

// The names must differ per id, because idForName finds an id by comparing them. Id 3, for
// example, becomes "hotkey-3" with the description "Tessaro hotkey 3".
ShortcutName shortcutNameFor(int id)
{
    if (id == 1)
        return {QStringLiteral("translate-selection"), QStringLiteral("Translate selection")};
    if (id == 2)
        return {QStringLiteral("screenshot-ocr"), QStringLiteral("Screenshot OCR")};
    return {QStringLiteral("hotkey-%1").arg(id), QStringLiteral("Tessaro hotkey %1").arg(id)};
}

// A combination in the notation of the freedesktop shortcuts format ("CTRL+SHIFT+t"): modifiers,
// then the key's keysym name. Empty for a key without a name here; the portal then lets the user
// choose.
QString triggerFor(Qt::KeyboardModifiers modifiers, int key)
{
    // Letters, digits and function keys are computed from their offset in Qt's consecutive key
    // codes: Key_F5 lies 4 after Key_F1, and 4 + 1 gives "F5". With Alt and Meta held, a comma
    // ends as "ALT+LOGO+comma".
    QString name;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        name = QChar(char16_t(u'a' + (key - Qt::Key_A)));
    else if (key >= Qt::Key_0 && key <= Qt::Key_9)
        name = QChar(char16_t(u'0' + (key - Qt::Key_0)));
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        name = QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    else if (key == Qt::Key_Space)
        name = QStringLiteral("space");
    else if (key == Qt::Key_Escape)
        name = QStringLiteral("Escape");
    else {
        static const QMap<int, QString> punctuation{
            {Qt::Key_Comma, QStringLiteral("comma")},         {Qt::Key_Period, QStringLiteral("period")},
            {Qt::Key_Slash, QStringLiteral("slash")},         {Qt::Key_Semicolon, QStringLiteral("semicolon")},
            {Qt::Key_Apostrophe, QStringLiteral("apostrophe")}, {Qt::Key_Minus, QStringLiteral("minus")},
            {Qt::Key_Equal, QStringLiteral("equal")},         {Qt::Key_BracketLeft, QStringLiteral("bracketleft")},
            {Qt::Key_BracketRight, QStringLiteral("bracketright")}, {Qt::Key_Backslash, QStringLiteral("backslash")},
            {Qt::Key_QuoteLeft, QStringLiteral("grave")},
        };
        name = punctuation.value(key);
    }
    // Leaves before the modifiers are added, so a key without a name never yields a trigger of
    // modifiers alone.
    if (name.isEmpty())
        return {};
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    parts << name;
    return parts.join(QLatin1Char('+'));
}

// Keeps the wanted combinations and brings the portal in line with them. grab and release only
// edit m_wanted and queue a rebind, which creates a session, binds the whole set in it and records
// the answer as triggers and state. Presses come back as D-Bus signals and leave through
// onActivated. QObject has to stay the first base class for moc.
class PortalHotkeyGrabber : public QObject, public HotkeyGrabber {
    Q_OBJECT
public:
    PortalHotkeyGrabber()
    {
        // QtDBus can marshal the shortcut list in BindShortcuts only once both the element type
        // and the list type are registered.
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<PortalShortcutList>();
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Without a session bus the state is Missing from the start, and grab then refuses every
        // combination.
        if (!bus.isConnected()) {
            m_state = GlobalHotkey::PortalState::Missing;
            return;
        }
        // Both signals are subscribed to once, for all sessions to come; the handlers compare the
        // session handle to pick out those of the current one.
        bus.connect(portal::kService, portal::kPath, kInterface, QStringLiteral("Activated"), this,
                    SLOT(onActivatedSignal(QDBusMessage)));
        bus.connect(portal::kService, portal::kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                    SLOT(onShortcutsChangedSignal(QDBusMessage)));
    }

    // A rebind still queued by the last releases does not run any more: its timer is tied to this
    // object.
    ~PortalHotkeyGrabber() override { closeSession(); }

    GlobalHotkey::Route route() const override { return GlobalHotkey::Route::Portal; }
    bool isSupported() const override { return m_state != GlobalHotkey::PortalState::Missing; }
    GlobalHotkey::PortalState portalState() const override { return m_state; }
    QHash<int, QString> portalTriggers() const override { return m_triggers; }

    // True means only that the request is queued; whether the desktop agrees shows later in the
    // portal state. A second grab for the same id replaces its trigger.
    bool grab(int id, Qt::KeyboardModifiers modifiers, int key) override
    {
        if (m_state == GlobalHotkey::PortalState::Missing)
            return false;
        m_wanted.insert(id, triggerFor(modifiers, key));
        scheduleBind();
        return true;
    }

    void release(int id) override
    {
        if (m_wanted.remove(id))
            scheduleBind();
    }

    // Presses reach this grabber as D-Bus signals, so no native event is ever claimed.
    std::optional<int> pressedId(const QByteArray &, void *) override { return std::nullopt; }

private slots:
    void onActivatedSignal(const QDBusMessage &message)
    {
        // Activated(o session_handle, s shortcut_id, t timestamp, a{sv} options)
        const QVariantList arguments = message.arguments();
        // The size check keeps the at() calls in range, and the handle check drops signals from a
        // session that has been replaced.
        if (arguments.size() < 2 || m_session.isEmpty() || sessionOf(arguments.at(0)) != m_session)
            return;
        // Only what the desktop bound: a refused binding's session fires nothing.
        const std::optional<int> id = idForName(arguments.at(1).toString());
        // An id released a moment ago is no longer in m_wanted, so idForName finds nothing for it
        // even while the old session is still open until the queued rebind.
        if (id && m_triggers.contains(*id) && m_state == GlobalHotkey::PortalState::Bound && onActivated)
            onActivated(*id);
    }

    void onShortcutsChangedSignal(const QDBusMessage &message)
    {
        // ShortcutsChanged(o session_handle, a(sa{sv}) shortcuts): the user changed the keys.
        const QVariantList arguments = message.arguments();
        if (arguments.size() < 2 || m_session.isEmpty() || sessionOf(arguments.at(0)) != m_session)
            return;
        takeTriggers(qdbus_cast<PortalShortcutList>(arguments.at(1)));
        // While the bind answer is outstanding nothing is announced here; onShortcutsBound takes
        // the list afresh and announces it with the new state.
        if (m_state == GlobalHotkey::PortalState::Bound)
            announce();
    }

private:
    // Accepts a handle that comes as an object path or as a plain string and reduces both to text,
    // so that handles from replies and from signals can be compared.
    static QString sessionOf(const QVariant &value)
    {
        if (value.canConvert<QDBusObjectPath>() && value.metaType() == QMetaType::fromType<QDBusObjectPath>())
            return value.value<QDBusObjectPath>().path();
        return value.toString();
    }

    std::optional<int> idForName(const QString &name) const
    {
        for (auto it = m_wanted.constBegin(); it != m_wanted.constEnd(); ++it) {
            if (shortcutNameFor(it.key()).id == name)
                return it.key();
        }
        return std::nullopt;
    }

    // Replaces the whole table: an id that the list leaves out counts as not bound. A shortcut
    // without a description is still entered, with an empty text, because the mere presence of the
    // id marks it as bound.
    void takeTriggers(const PortalShortcutList &shortcuts)
    {
        m_triggers.clear();
        for (const PortalShortcut &shortcut : shortcuts) {
            if (const std::optional<int> id = idForName(shortcut.id))
                m_triggers.insert(*id, shortcut.properties.value(QStringLiteral("trigger_description")).toString());
        }
    }

    // Listeners run inside this call and may read the triggers, so m_triggers has to be up to date
    // before it. It announces even when the state stays the same, as with two refusals in a row.
    void setState(GlobalHotkey::PortalState state)
    {
        m_state = state;
        announce();
    }

    void announce()
    {
        if (onPortalStateChanged)
            onPortalStateChanged();
    }

    // unregisterAll and two registrations in a row make one binding, on the next turn of the loop.
    void scheduleBind()
    {
        // Registering ids 1 and 2 in a row queues one timer: the second call returns here, and the
        // rebind finds both in m_wanted.
        if (m_bindQueued)
            return;
        m_bindQueued = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the rebind, since a listener told of the new state may change the
            // combinations at once, and that change must be able to queue another round.
            m_bindQueued = false;
            rebind();
        });
    }

    void rebind()
    {
        closeSession();
        // Replies still under way for an earlier binding carry the old number and are ignored. If
        // a request left with generation 4 and a rebind has since made it 5, its callback returns
        // without touching the state.
        ++m_generation;
        m_triggers.clear();
        if (m_wanted.isEmpty())
            return;
        if (m_state != GlobalHotkey::PortalState::Missing)
            setState(GlobalHotkey::PortalState::Waiting);
        const int generation = m_generation;
        const QVariantMap options{{QStringLiteral("session_handle_token"), portal::newToken()}};
        portal::Request::start(kInterface, QStringLiteral("CreateSession"), {options}, this,
                               [this, generation](portal::Outcome outcome, const QVariantMap &results) {
                                   if (generation != m_generation)
                                       return;  // a newer binding has begun meanwhile
                                   onSessionCreated(outcome, results);
                               });
    }

    void onSessionCreated(portal::Outcome outcome, const QVariantMap &results)
    {
        if (outcome != portal::Outcome::Success) {
            // Missing makes isSupported false and later grabs fail at once, while after Refused a
            // new grab still leads to another attempt.
            setState(outcome == portal::Outcome::Unavailable ? GlobalHotkey::PortalState::Missing
                                                            : GlobalHotkey::PortalState::Refused);
            return;
        }
        m_session = sessionOf(results.value(QStringLiteral("session_handle")));
        // The handle is needed as the object path for binding and closing, so a success without
        // one is treated as a refusal.
        if (m_session.isEmpty()) {
            setState(GlobalHotkey::PortalState::Refused);
            return;
        }
        PortalShortcutList shortcuts;
        // Reads m_wanted as it is now, not as it was when the session was asked for, so changes
        // made in between are already included.
        for (auto it = m_wanted.constBegin(); it != m_wanted.constEnd(); ++it) {
            const ShortcutName name = shortcutNameFor(it.key());
            QVariantMap properties{{QStringLiteral("description"), name.description}};
            // Without a known key name the property is left out altogether instead of being sent
            // empty.
            if (!it.value().isEmpty())
                properties.insert(QStringLiteral("preferred_trigger"), it.value());
            shortcuts.append({name.id, properties});
        }
        const int generation = m_generation;
        // The handle and the list are wrapped in their D-Bus types so that they are sent as an
        // object path and an a(sa{sv}) array. The generation is checked again in the reply,
        // because the combinations can change while a dialog is open.
        portal::Request::start(
            kInterface, QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString(), QVariantMap()},
            this, [this, generation](portal::Outcome outcome, const QVariantMap &results) {
                if (generation != m_generation)
                    return;
                onShortcutsBound(outcome, results);
            });
    }

    void onShortcutsBound(portal::Outcome outcome, const QVariantMap &results)
    {
        if (outcome != portal::Outcome::Success) {
            setState(outcome == portal::Outcome::Unavailable ? GlobalHotkey::PortalState::Missing
                                                            : GlobalHotkey::PortalState::Refused);
            return;
        }
        takeTriggers(qdbus_cast<PortalShortcutList>(results.value(QStringLiteral("shortcuts"))));
        // A success that names none of the wanted shortcuts counts as refused. If one of two comes
        // back the state is Bound, and the absent id has no entry in m_triggers, so its presses
        // are not reported.
        setState(m_triggers.isEmpty() ? GlobalHotkey::PortalState::Refused : GlobalHotkey::PortalState::Bound);
    }

    // Sends Close to the session's own object path without waiting for an answer. Clearing
    // m_session makes the signal handlers ignore whatever the old session still sends, and makes a
    // second call do nothing.
    void closeSession()
    {
        if (m_session.isEmpty())
            return;
        QDBusMessage close =
            QDBusMessage::createMethodCall(portal::kService, m_session, kSessionInterface, QStringLiteral("Close"));
        QDBusConnection::sessionBus().send(close);
        m_session.clear();
    }

    // Waiting is also the state before anything has been asked for.
    GlobalHotkey::PortalState m_state = GlobalHotkey::PortalState::Waiting;
    QMap<int, QString> m_wanted;  // id -> preferred trigger
    // Id to the desktop's description of its keys; the key set also tells which ids are bound.
    QHash<int, QString> m_triggers;
    // Handle of the open session, empty when there is none.
    QString m_session;
    int m_generation = 0;
    bool m_bindQueued = false;
};

}  // namespace

// Never null: without a session bus the grabber still exists and reports Missing.
std::unique_ptr<HotkeyGrabber> createPortalHotkeyGrabber()
{
    return std::make_unique<PortalHotkeyGrabber>();
}

}  // namespace tessaro

#include "global_hotkey_portal.moc"
