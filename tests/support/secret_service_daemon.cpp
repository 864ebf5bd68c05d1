/*
 * Runs a keyring daemon as a child process for the lifetime of an object and offers two
 * independent checks on it: whether the service name is on the bus, and what secret-tool reads
 * back. The constructor hands over the password, then polls the bus until the name appears, the
 * daemon ends or time runs out. The session bus address must be set before the first call here,
 * because Qt opens its shared session connection on first use.
 */
#include "secret_service_daemon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>

namespace tessaro::test {

namespace {

// Applies to each wait separately: launching and then waiting for the name can take up to 30
// seconds together.
constexpr int kStartTimeoutMs = 15000;
constexpr int kStopTimeoutMs = 5000;
const QByteArray kKeyringPassword = QByteArrayLiteral("tessaro-test-keyring");

} // namespace

bool secretServiceOnBus()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The connection test comes first because interface() is null without a connection.
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

SecretServiceDaemon::SecretServiceDaemon()
{
    if (!m_controlFolder.isValid()) {
        m_failure = QStringLiteral("no temporary folder for the keyring's control socket");
        return;
    }
    // The daemon insists on a control folder only its owner can enter.
    QFile::setPermissions(m_controlFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    // --unlock reads the login keyring's password from stdin (creating the keyring the first time);
    // --foreground keeps the daemon this process's child, so that it is stopped for certain.
    m_daemon.start(QStringLiteral("gnome-keyring-daemon"),
                   {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets"),
                    QStringLiteral("--control-directory=") + m_controlFolder.path()});
    if (!m_daemon.waitForStarted(kStartTimeoutMs)) {
        m_failure = QStringLiteral("gnome-keyring-daemon did not start: ") + m_daemon.errorString();
        return;
    }
    m_daemon.write(kKeyringPassword);
    // The end of input marks the end of the password, which is sent without a newline.
    m_daemon.closeWriteChannel();
    const QDeadlineTimer deadline(kStartTimeoutMs);
    // Waiting for output serves as a pause of up to 50 ms between bus checks. Watching the state
    // stops the loop early when the daemon has quit.
    while (!secretServiceOnBus() && !deadline.hasExpired() && m_daemon.state() == QProcess::Running)
        m_daemon.waitForReadyRead(50);
    m_ready = secretServiceOnBus();
    if (!m_ready)
        m_failure = QStringLiteral("the Secret Service did not appear on the bus; the daemon said: ") +
                    QString::fromLocal8Bit(m_daemon.readAll());
}

SecretServiceDaemon::~SecretServiceDaemon()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    // Asking first lets the daemon shut down by itself; kill follows only after 5 seconds.
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(kStopTimeoutMs)) {
        m_daemon.kill();
        m_daemon.waitForFinished(kStopTimeoutMs);
    }
}

QString secretToolLookup(const QString &service, const QString &key, bool *found)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("lookup"), QStringLiteral("user"), key, QStringLiteral("server"), service});
    const bool finished = tool.waitForFinished(kStartTimeoutMs);
    const QByteArray output = tool.readAllStandardOutput();
    *found = finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    // Callers should go by found, because an entry with an empty secret returns the same text as a
    // missing one.
    return *found ? QString::fromUtf8(output) : QString();
}

} // namespace tessaro::test
