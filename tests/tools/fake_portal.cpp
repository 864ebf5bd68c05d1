// A stand-in for the desktop's Settings portal (org.freedesktop.portal.Desktop) on the session bus
// of the test that starts it.
//
//   fake_portal [--color-scheme N] [--as-text] [--not-found] [--silent]
//
// Read("org.freedesktop.appearance", "color-scheme") answers N (default 0) as a uint32 inside a
// variant inside a variant, as the real portal does; --as-text sends it as a string instead,
// --not-found answers the portal's NotFound error, --silent never answers at all. Every Read call
// is logged on stdout as "read <namespace> <key>", before it is answered. Once the name is owned,
// "ready" is printed.
//
// Commands on stdin, one a line:
//   set N              the color-scheme becomes N and SettingChanged announces it
//   emit NS KEY N      SettingChanged(NS, KEY, N) without changing anything
// Each emitted signal is logged as "emitted". The program ends when stdin closes.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

class FakeSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint colorScheme = 0;
    bool asText = false;
    bool notFound = false;
    bool silent = false;

    QDBusVariant value(uint number) const
    {
        return QDBusVariant(asText ? QVariant(QString::number(number)) : QVariant(number));
    }

    void runCommand(const QString &line)
    {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() == 2 && words[0] == QLatin1String("set")) {
            colorScheme = words[1].toUInt();
            emit SettingChanged(kAppearance, kColorScheme, value(colorScheme));
        } else if (words.size() == 4 && words[0] == QLatin1String("emit")) {
            emit SettingChanged(words[1], words[2], value(words[3].toUInt()));
        } else {
            say(QStringLiteral("unknown command: ") + line);
            return;
        }
        say(QStringLiteral("emitted"));
    }

public slots:
    QDBusVariant Read(const QString &settingNamespace, const QString &key)
    {
        say(QStringLiteral("read %1 %2").arg(settingNamespace, key));
        if (silent) {
            // The call stays open until the caller gives up on it.
            setDelayedReply(true);
            return {};
        }
        if (notFound || settingNamespace != kAppearance || key != kColorScheme) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        // The real portal's Read wraps the value in one variant more than its signature says.
        return QDBusVariant(QVariant::fromValue(value(colorScheme)));
    }

signals:
    void SettingChanged(const QString &settingNamespace, const QString &key, const QDBusVariant &value);
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption colorScheme(QStringLiteral("color-scheme"), QStringLiteral("The answer."),
                                         QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption asText(QStringLiteral("as-text"), QStringLiteral("Answer with a string."));
    const QCommandLineOption notFound(QStringLiteral("not-found"), QStringLiteral("Answer NotFound."));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Never answer."));
    parser.addOptions({colorScheme, asText, notFound, silent});
    parser.process(app);

    FakeSettingsPortal portal;
    portal.colorScheme = parser.value(colorScheme).toUInt();
    portal.asText = parser.isSet(asText);
    portal.notFound = parser.isSet(notFound);
    portal.silent = parser.isSet(silent);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(kPath, &portal, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
        say(QStringLiteral("cannot register the object: ") + bus.lastError().message());
        return 1;
    }
    // Queueing would hide a second portal on the same bus: refuse instead.
    const auto owned = bus.interface()->registerService(kService, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (owned.value() != QDBusConnectionInterface::ServiceRegistered) {
        say(QStringLiteral("cannot own ") + kService);
        return 1;
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(buffer, got);
        for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            portal.runCommand(QString::fromUtf8(pending.left(end)).trimmed());
            pending.remove(0, end + 1);
        }
    });

    say(QStringLiteral("ready"));
    return app.exec();
}

#include "fake_portal.moc"
