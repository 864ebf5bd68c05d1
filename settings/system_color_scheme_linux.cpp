// The preference through the freedesktop Settings portal on the session bus:
// org.freedesktop.appearance / color-scheme, where 1 means "prefer dark" and 0 (no preference) and
// 2 (prefer light) both read as light.
#include "system_color_scheme.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPointer>
#include <QVariant>

namespace tessaro {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

// A portal that is there answers within milliseconds; one that hangs must not hold up start-up.
constexpr int kReadTimeoutMs = 250;
constexpr uint kPrefersDark = 1;

ColorScheme colorSchemeFromValue(QVariant value)
{
    // Read wraps the value twice (a variant holding a variant), SettingChanged once; the loop
    // takes either. Its bound only keeps a malformed answer from going deeper.
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = qvariant_cast<QDBusVariant>(value).variant();
    // The portal sends a uint32; a number of any other form is not its answer.
    const bool dark = value.metaType() == QMetaType::fromType<uint>() && value.toUInt() == kPrefersDark;
    return dark ? ColorScheme::Dark : ColorScheme::Light;
}

// Hears the portal's SettingChanged signal and passes color-scheme changes on.
class ColorSchemeFollower : public QObject {
    Q_OBJECT
public:
    ColorSchemeFollower(ColorSchemeHandler onChange, QObject *parent)
        : QObject(parent)
        , m_onChange(onChange)
    {
        // Qt 6.4 looks the slot's parameter types up by name, and QDBusVariant has none until it
        // is registered (QTBUG-108822); without this the connection is silently refused.
        qRegisterMetaType<QDBusVariant>();
        // Without a session bus this fails, and nothing is followed for the rest of the run: Qt
        // keeps the one connection it made, so there is nothing to retry later.
        QDBusConnection::sessionBus().connect(kPortalService, kPortalPath, kSettingsInterface,
                                              QStringLiteral("SettingChanged"), this,
                                              SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }

private slots:
    void onSettingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value)
    {
        if (settingNamespace == kAppearanceNamespace && key == kColorSchemeKey)
            m_onChange(colorSchemeFromValue(QVariant::fromValue(value)));
    }

private:
    ColorSchemeHandler m_onChange;
};

} // namespace

ColorScheme readSystemColorScheme()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return ColorScheme::Light;
    // Read, not ReadOne: the portal of Debian 12 is version 1, which has only Read.
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    call << kAppearanceNamespace << kColorSchemeKey;
    // Block, not BlockWithGui: no events are handled while the theme is being chosen.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kReadTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return ColorScheme::Light;
    return colorSchemeFromValue(reply.arguments().constFirst());
}

void followSystemColorScheme(ColorSchemeHandler onChange)
{
    // One follower for the application object, as its child, so that it never outlives it; the
    // guarded pointer then clears itself, and a later application object would get its own.
    static QPointer<ColorSchemeFollower> follower;
    QCoreApplication *app = QCoreApplication::instance();
    if (follower || !app || !onChange)
        return;
    follower = new ColorSchemeFollower(onChange, app);
}

} // namespace tessaro

#include "system_color_scheme_linux.moc"
