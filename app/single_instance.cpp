#include "single_instance.h"

#include "instance_folder.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessaro {

namespace {
constexpr int kConnectTimeoutMs = 1000;
// The instance answers once it has acted; a start waits this long before it calls it stuck.
constexpr int kAnswerTimeoutMs = 8000;
// How long a start keeps trying when the lock is held but nobody takes its request: the holder
// may be between taking the lock and listening, or at its client limit.
constexpr int kStartBoundMs = 10000;
// A peer that stopped answering may be on its way out; its lock comes free when it has gone.
constexpr int kLockGraceMs = 1000;
constexpr int kRetryPauseMs = 50;

// A request is one short line; anything longer, or slower, is no start of ours.
constexpr qint64 kMaxRequestBytes = 4096;
constexpr int kRequestTimeoutMs = 2000;
constexpr int kMaxClients = 16;
constexpr int kListenBacklog = 64;
// Connections taken in one turn of the event loop, so that a flood cannot hold the window.
constexpr int kAcceptsPerTurn = 32;
constexpr int kResumeAcceptingMs = 200;

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{
    m_resumeAccepting.setSingleShot(true);
    m_resumeAccepting.setInterval(kResumeAcceptingMs);
    connect(&m_resumeAccepting, &QTimer::timeout, this, [this] {
        m_notifier->setEnabled(true);
        acceptPending();
    });
}

SingleInstance::~SingleInstance()
{
    delete m_notifier;
    if (m_listenDescriptor >= 0) {
        // Still under the lock: the file is ours to remove.
        ::unlink(QFile::encodeName(m_socketPath).constData());
        ::close(m_listenDescriptor);
    }
    if (m_lockDescriptor >= 0)
        ::close(m_lockDescriptor);
}

QString SingleInstance::socketName(QString *error)
{
    const QString folder = instanceFolder(error);
    if (folder.isEmpty())
        return QString();
    QString session = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (session.isEmpty())
        session = qEnvironmentVariable("DISPLAY");
    session.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    // A file name of a few bytes, whatever the session calls itself (a Wayland display may be a path).
    if (session.size() > 16)
        session = QString::fromLatin1(
            QCryptographicHash::hash(session.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    return folder + QStringLiteral("/instance-%1.socket").arg(session);
}

QString SingleInstance::notAnsweringText()
{
    return tr("Tessaro is already running but does not answer. Wait a moment and start it again, or end "
              "the running Tessaro first.");
}

SingleInstance::Start SingleInstance::start(CommandAction action, QString *error)
{
    QString why;
    const QString socketPath = socketName(&why);
    if (socketPath.isEmpty()) {
        if (error)
            *error = why;
        return Start::Alone;
    }
    QString lockPath = socketPath;
    lockPath.replace(lockPath.size() - int(qstrlen(".socket")), int(qstrlen(".socket")), QStringLiteral(".lock"));

    const auto becomeInstance = [&] {
        if (listenOn(socketPath, &why))
            return Start::Instance;
        if (error)
            *error = why;
        return Start::Alone;
    };
    const QDeadlineTimer bound(kStartBoundMs);
    for (;;) {
        switch (takeLock(lockPath, &why)) {
        case Lock::Taken:
            return becomeInstance();
        case Lock::Failed:
            if (error)
                *error = why;
            return Start::Alone;
        case Lock::HeldElsewhere:
            break;
        }
        switch (handOver(socketPath, action)) {
        case HandOver::Answered:
            return Start::HandedOver;
        case HandOver::NoAnswer: {
            const QDeadlineTimer grace(kLockGraceMs);
            while (!grace.hasExpired()) {
                QThread::msleep(kRetryPauseMs);
                const Lock lock = takeLock(lockPath, &why);
                if (lock == Lock::Taken)
                    return becomeInstance();
                if (lock == Lock::Failed)
                    break;
            }
            return Start::PeerNotAnswering;
        }
        case HandOver::NoServer:
        case HandOver::ClosedWithoutAnswer:
            if (bound.hasExpired())
                return Start::PeerNotAnswering;
            QThread::msleep(kRetryPauseMs);
            break;
        }
    }
}

SingleInstance::Lock SingleInstance::takeLock(const QString &lockPath, QString *error)
{
    error->clear();
    if (m_lockDescriptor < 0) {
        m_lockDescriptor =
            ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        struct stat info {};
        if (m_lockDescriptor < 0 || ::fstat(m_lockDescriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::getuid()) {
            *error = lockPath + QStringLiteral(": not a lock file of ours: ") + lastError();
            if (m_lockDescriptor >= 0)
                ::close(m_lockDescriptor);
            m_lockDescriptor = -1;
            return Lock::Failed;
        }
    }
    // Held for the instance's whole run; the kernel lets it go when the process ends, however.
    if (::flock(m_lockDescriptor, LOCK_EX | LOCK_NB) == 0)
        return Lock::Taken;
    if (errno == EWOULDBLOCK || errno == EINTR)
        return Lock::HeldElsewhere;
    *error = lockPath + QStringLiteral(": ") + lastError();
    return Lock::Failed;
}

SingleInstance::HandOver SingleInstance::handOver(const QString &socketPath, CommandAction action)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return HandOver::NoServer;
    // The folder is ours alone; a listener of another user's there still gets nothing.
    if (peerUidOf(int(socket.socketDescriptor())) != ::getuid())
        return HandOver::NoServer;
    QByteArray request = requestLineFor(action);
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty() && !token.contains(' ') && !token.contains('\n'))
        request.insert(request.size() - 1, ' ' + token);
    socket.write(request);
    if (!socket.waitForBytesWritten(kConnectTimeoutMs))
        return HandOver::ClosedWithoutAnswer;
    // The running instance answers once it has acted, so that this process ends after the window
    // is back (or the popup up) rather than before.
    const QDeadlineTimer answered(kAnswerTimeoutMs);
    while (!socket.canReadLine()) {
        if (socket.state() != QLocalSocket::ConnectedState)
            return HandOver::ClosedWithoutAnswer;
        if (answered.hasExpired())
            return HandOver::NoAnswer;
        socket.waitForReadyRead(int(answered.remainingTime()));
    }
    // "unknown": a Tessaro that does not know the request, which this start cannot replace.
    return socket.readLine(kMaxRequestBytes) == "ok\n" ? HandOver::Answered : HandOver::NoAnswer;
}

bool SingleInstance::listenOn(const QString &socketPath, QString *error)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path) {
        *error = socketPath + QStringLiteral(": the path is too long for a local socket");
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        *error = lastError();
        return false;
    }
    // Only the lock's holder gets here, so a socket file there is a crashed run's.
    ::unlink(path.constData());
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::chmod(path.constData(), 0600) != 0 || ::listen(descriptor, kListenBacklog) != 0) {
        *error = socketPath + QStringLiteral(": ") + lastError();
        ::close(descriptor);
        return false;
    }
    m_listenDescriptor = descriptor;
    m_socketPath = socketPath;
    m_notifier = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptPending);
    return true;
}

void SingleInstance::acceptPending()
{
    for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
        const int client = ::accept4(m_listenDescriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            // No descriptor or memory left (EMFILE, ENFILE, ENOBUFS): the connection waits in
            // the queue. The socket stays open and bound; accepting resumes shortly, once the
            // clients that hold descriptors have been answered or timed out.
            m_notifier->setEnabled(false);
            m_resumeAccepting.start();
            return;
        }
        const int clients = int(findChildren<QLocalSocket *>(QString(), Qt::FindDirectChildrenOnly).size());
        if (peerUidOf(client) != ::getuid() || clients >= kMaxClients) {
            ::close(client);
            continue;
        }
        serve(client);
    }
}

void SingleInstance::serve(int clientDescriptor)
{
    auto *client = new QLocalSocket(this);
    // Qt reads no more than this from the socket; a longer line is dropped below.
    client->setReadBufferSize(kMaxRequestBytes + 1);
    if (!client->setSocketDescriptor(clientDescriptor)) {
        ::close(clientDescriptor);
        delete client;
        return;
    }
    auto *deadline = new QTimer(client);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, client, [client] {
        client->abort();
        client->deleteLater();
    });
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QLocalSocket::readyRead, this, [this, client, deadline] {
        if (!client->canReadLine()) {
            if (client->bytesAvailable() > kMaxRequestBytes) {
                client->abort();
                client->deleteLater();
            }
            return;
        }
        deadline->stop();
        disconnect(client, &QLocalSocket::readyRead, this, nullptr);
        answer(client);
    });
    deadline->start(kRequestTimeoutMs);
}

void SingleInstance::answer(QLocalSocket *client)
{
    const QByteArray line = client->readLine(kMaxRequestBytes + 1);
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
}

} // namespace tessaro
