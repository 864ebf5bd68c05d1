// A stand-in for a desktop's StatusNotifierItem tray (org.kde.StatusNotifierWatcher) and its
// notification service (org.freedesktop.Notifications), on the session bus of the test that
// starts it. Once both names are owned it prints "ready".
//
// It logs on stdout: "registered <service> <path>" for every tray item that registers, and
// "notify <summary>|<body>" for every notification. Commands on stdin, one a line:
//   activate           calls Activate(0, 0) on the last registered item, as a click on it does
//   context-menu       calls ContextMenu(0, 0) on it, as a right click does
// The program ends when stdin closes.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    QString itemService;
    QString itemPath;

    QStringList items() const { return itemService.isEmpty() ? QStringList() : QStringList{itemService + itemPath}; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    void call(const QString &method)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(itemService, itemPath,
                                                              QStringLiteral("org.kde.StatusNotifierItem"), method);
        message << 0 << 0;
        QDBusConnection::sessionBus().call(message, QDBus::NoBlock);
        say(QStringLiteral("called ") + method);
    }

public slots:
    // The item names either its service (then the path is the usual one) or its object path.
    void RegisterStatusNotifierItem(const QString &serviceOrPath)
    {
        if (serviceOrPath.startsWith(QLatin1Char('/'))) {
            itemService = message().service();
            itemPath = serviceOrPath;
        } else {
            itemService = serviceOrPath;
            itemPath = QStringLiteral("/StatusNotifierItem");
        }
        say(QStringLiteral("registered %1 %2").arg(itemService, itemPath));
        emit StatusNotifierItemRegistered(itemService);
    }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();
};

class Notifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public slots:
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        say(QStringLiteral("notify %1|%2").arg(summary, body));
        return ++m_id;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    void CloseNotification(uint) {}
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("tessaro-tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake_tray_watcher");
    }

signals:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString &action);

private:
    uint m_id = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Watcher watcher;
    Notifications notifications;
    const auto exported = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                          QDBusConnection::ExportAllProperties;
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher, exported) ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications, exported) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        say(QStringLiteral("failed ") + bus.lastError().message());
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[256];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            app.quit();
            return;
        }
        for (const QString &command : QString::fromUtf8(line, int(n)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (command == QLatin1String("activate"))
                watcher.call(QStringLiteral("Activate"));
            else if (command == QLatin1String("context-menu"))
                watcher.call(QStringLiteral("ContextMenu"));
        }
    });
    say(QStringLiteral("ready"));
    return app.exec();
}

#include "fake_tray_watcher.moc"
