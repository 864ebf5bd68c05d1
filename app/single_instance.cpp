#include "single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>

namespace tessaro {

namespace {
constexpr int kConnectTimeoutMs = 1000;
constexpr int kAnswerTimeoutMs = 5000;
}  // namespace

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketName()
{
    QString session = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (session.isEmpty())
        session = qEnvironmentVariable("DISPLAY");
    session.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral("tessaro-%1.socket").arg(session));
}

bool SingleInstance::handOverToRunningInstance(CommandAction action)
{
    QLocalSocket socket;
    socket.connectToServer(socketName());
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    QByteArray request = requestLineFor(action);
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty() && !token.contains(' ') && !token.contains('\n'))
        request.insert(request.size() - 1, ' ' + token);
    socket.write(request);
    if (!socket.waitForBytesWritten(kConnectTimeoutMs))
        return false;
    // The running instance answers once it has acted, so that this process ends after the window
    // is back (or the popup up) rather than before.
    socket.waitForReadyRead(kAnswerTimeoutMs);
    return true;
}

bool SingleInstance::listen(QString *error)
{
    m_server = new QLocalServer(this);
    // Only this user may connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a process that crashed would refuse every later start.
    QLocalServer::removeServer(socketName());
    if (!m_server->listen(socketName())) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (!client->canReadLine())
                    return;
                const QByteArray line = client->readLine();
                const std::optional<CommandAction> action = commandActionForLine(line);
                // Qt's Wayland platform activates the next window with the token it finds here.
                if (const QByteArray token = activationTokenOfLine(line); action && !token.isEmpty())
                    qputenv("XDG_ACTIVATION_TOKEN", token);
                // The action may turn the event loop (a selection read waits for the compositor).
                const QPointer<QLocalSocket> guard(client);
                if (action) {
                    emit actionRequested(*action);
                    if (*action == CommandAction::Show)
                        emit showRequested();
                }
                if (!guard)
                    return;
                client->write(action ? "ok\n" : "unknown\n");
                client->flush();
                client->disconnectFromServer();
            });
        }
    });
    return true;
}

}  // namespace tessaro
