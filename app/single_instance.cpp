#include "single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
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
// Asked once more under the takeover lock, a silent instance has this long: only one that has just
// come back answers now.
constexpr int kRecheckAnswerMs = 1000;
// How long a start keeps trying when the lock is held but nobody takes its request: the holder
// may be between taking the lock and listening, or at its client limit.
constexpr int kStartBoundMs = 10000;
// A peer that stopped answering may be on its way out; its lock comes free when it has gone.
constexpr int kLockGraceMs = 1000;
constexpr int kRetryPauseMs = 50;
// A takeover holds the takeover lock for one short hand-over and a few file operations.
constexpr int kTakeoverWaitMs = 6000;
// At exit a process that cannot have the takeover lock soon leaves its files where they are: the
// next start that takes the lock replaces them anyway.
constexpr int kExitTakeoverWaitMs = 1000;
// Rounds in one start: each follows another process's becoming the instance.
constexpr int kMaxRounds = 4;
// Opens of the lock file in one try: a takeover or an exit may change the file under its name.
constexpr int kLockOpenTries = 8;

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

// A regular file of ours under `path`, made 0600 when missing, opened without following a link.
int openOwnFile(const QString &path, int extraFlags, QString *error)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | extraFlags, 0600);
    struct stat info {};
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        *error = path + QStringLiteral(": not a lock file of ours: ") + lastError();
        if (descriptor >= 0)
            ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// The lock that serialises becoming the instance, takeovers and the removal of the instance's
// files at exit, taken within a bound (its holders keep it for a few file operations and one
// short hand-over). Its file is never removed, so that every process locks the same one.
class TakeoverLock {
public:
    TakeoverLock(const QString &path, int waitMs)
    {
        m_descriptor = openOwnFile(path, 0, &m_error);
        if (m_descriptor < 0)
            return;
        const QDeadlineTimer wait(waitMs);
        while (::flock(m_descriptor, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || wait.hasExpired()) {
                m_error = errno == EWOULDBLOCK ? path + QStringLiteral(": held by another start for too long")
                                               : path + QStringLiteral(": ") + lastError();
                ::close(m_descriptor);
                m_descriptor = -1;
                return;
            }
            QThread::msleep(kRetryPauseMs);
        }
    }
    ~TakeoverLock()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    TakeoverLock(const TakeoverLock &) = delete;
    TakeoverLock &operator=(const TakeoverLock &) = delete;
    bool isHeld() const { return m_descriptor >= 0; }
    QString error() const { return m_error; }

private:
    int m_descriptor = -1;
    QString m_error;
};

// The sender of a request hung up before it was answered: it gave up waiting, and has ended or
// taken over. Acting on it now would bring this window up over the new instance's.
bool senderHasGoneAway(qintptr descriptor)
{
    pollfd state{int(descriptor), POLLRDHUP, 0};
    return ::poll(&state, 1, 0) == 1 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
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
    if (m_listenDescriptor >= 0 || m_holdsLock) {
        // A start that took over while this process was stopped or stuck has put its own socket
        // and lock file under the names; only what this process made is its to remove. The
        // takeover lock keeps a takeover from coming between the look and the removal.
        const TakeoverLock names(m_takeoverPath, kExitTakeoverWaitMs);
        if (names.isHeld()) {
            if (m_listenDescriptor >= 0 && m_socketFile && stampOfPath(m_socketPath) == m_socketFile)
                ::unlink(QFile::encodeName(m_socketPath).constData());
            if (m_holdsLock && stampOfPath(m_lockPath) == stampOfDescriptor(m_lockDescriptor))
                ::unlink(QFile::encodeName(m_lockPath).constData());
        }
    }
    if (m_listenDescriptor >= 0)
        ::close(m_listenDescriptor);
    closeLock();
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

SingleInstance::Start SingleInstance::start(CommandAction action, QString *error)
{
    QString why;
    m_socketPath = socketName(&why);
    if (m_socketPath.isEmpty()) {
        if (error)
            *error = why;
        return Start::Alone;
    }
    const QFileInfo socketFile(m_socketPath);
    QString session = socketFile.completeBaseName();
    session.remove(0, int(qstrlen("instance-")));
    m_lockPath = socketFile.path() + QStringLiteral("/instance-%1.lock").arg(session);
    m_takeoverPath = socketFile.path() + QStringLiteral("/takeover-%1.lock").arg(session);

    for (int round = 0; round < kMaxRounds; ++round) {
        if (const std::optional<Start> started = startRound(action, &why)) {
            if (*started == Start::Alone && error)
                *error = why;
            return *started;
        }
    }
    if (error)
        *error = QStringLiteral("other starts kept becoming the instance and none answered");
    return Start::Alone;
}

std::optional<SingleInstance::Start> SingleInstance::startRound(CommandAction action, QString *error)
{
    const QDeadlineTimer bound(kStartBoundMs);
    for (;;) {
        std::optional<FileStamp> heldLock;
        switch (takeLock(&heldLock, error)) {
        case Lock::Taken:
            return becomeInstance(error);
        case Lock::Failed:
            return Start::Alone;
        case Lock::HeldElsewhere:
            break;
        }
        const std::optional<FileStamp> askedSocket = stampOfPath(m_socketPath);
        switch (handOver(m_socketPath, action, kAnswerTimeoutMs)) {
        case HandOver::Answered:
            return Start::HandedOver;
        case HandOver::NoAnswer: {
            const QDeadlineTimer grace(kLockGraceMs);
            while (!grace.hasExpired()) {
                QThread::msleep(kRetryPauseMs);
                switch (takeLock(nullptr, error)) {
                case Lock::Taken:
                    return becomeInstance(error);
                case Lock::Failed:
                    return Start::Alone;
                case Lock::HeldElsewhere:
                    break;
                }
            }
            return takeOver(action, heldLock, askedSocket, error);
        }
        case HandOver::NoServer:
        case HandOver::ClosedWithoutAnswer:
            if (bound.hasExpired())
                return takeOver(action, heldLock, askedSocket, error);
            QThread::msleep(kRetryPauseMs);
            break;
        }
    }
}

SingleInstance::Lock SingleInstance::takeLock(std::optional<FileStamp> *heldFile, QString *error)
{
    error->clear();
    // A takeover may put a new file under the name, and an instance at its exit remove its own,
    // between this process's open and its lock: only a lock on the file the name still stands for
    // makes this process the instance.
    for (int attempt = 0; attempt < kLockOpenTries; ++attempt) {
        closeLock();
        m_lockDescriptor = openOwnFile(m_lockPath, 0, error);
        if (m_lockDescriptor < 0)
            return Lock::Failed;
        // Held for the instance's whole run; the kernel lets it go when the process ends, however.
        if (::flock(m_lockDescriptor, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                *error = m_lockPath + QStringLiteral(": ") + lastError();
                return Lock::Failed;
            }
            // Kept open, so that the file's stamp stays its own while this start asks the holder.
            if (heldFile)
                *heldFile = stampOfDescriptor(m_lockDescriptor);
            return Lock::HeldElsewhere;
        }
        if (stampOfPath(m_lockPath) == stampOfDescriptor(m_lockDescriptor)) {
            m_holdsLock = true;
            return Lock::Taken;
        }
    }
    closeLock();
    return Lock::HeldElsewhere;
}

void SingleInstance::closeLock()
{
    if (m_lockDescriptor >= 0)
        ::close(m_lockDescriptor);
    m_lockDescriptor = -1;
    m_holdsLock = false;
}

std::optional<SingleInstance::Start> SingleInstance::becomeInstance(QString *error)
{
    const TakeoverLock names(m_takeoverPath, kTakeoverWaitMs);
    if (!names.isHeld()) {
        *error = names.error();
        closeLock();
        return Start::Alone;
    }
    // A takeover may have put a new lock file under the name while this process waited: then the
    // start that made it is the instance, and this one hands over to it.
    if (stampOfPath(m_lockPath) != stampOfDescriptor(m_lockDescriptor)) {
        closeLock();
        return std::nullopt;
    }
    return listenOn(error) ? Start::Instance : Start::Alone;
}

std::optional<SingleInstance::Start> SingleInstance::takeOver(CommandAction action,
                                                              const std::optional<FileStamp> &silentLock,
                                                              const std::optional<FileStamp> &silentSocket,
                                                              QString *error)
{
    // Two starts that both got no answer must not both take over.
    const TakeoverLock names(m_takeoverPath, kTakeoverWaitMs);
    if (!names.isHeld()) {
        *error = names.error();
        closeLock();
        return Start::Alone;
    }
    std::optional<FileStamp> heldLock;
    switch (takeLock(&heldLock, error)) {
    case Lock::Taken:
        // The silent one has ended meanwhile.
        return listenOn(error) ? Start::Instance : Start::Alone;
    case Lock::Failed:
        return Start::Alone;
    case Lock::HeldElsewhere:
        break;
    }
    // Another start has taken over (or become the instance) while this one waited for the lock.
    if (heldLock != silentLock || stampOfPath(m_socketPath) != silentSocket) {
        closeLock();
        return std::nullopt;
    }
    // The silent instance may have come back just now.
    if (handOver(m_socketPath, action, kRecheckAnswerMs) == HandOver::Answered) {
        closeLock();
        return Start::HandedOver;
    }
    if (!replaceLock(error))
        return Start::Alone;
    return listenOn(error) ? Start::Instance : Start::Alone;
}

bool SingleInstance::replaceLock(QString *error)
{
    // Made and locked under a name of its own and then renamed over the silent instance's, so that
    // the name always stands for a locked file: a start that opens it in between finds it held.
    const QString fresh = m_lockPath + QStringLiteral(".%1").arg(::getpid());
    const QByteArray freshPath = QFile::encodeName(fresh);
    // Left by a takeover of an earlier process with the same id that did not finish.
    ::unlink(freshPath.constData());
    const int descriptor = openOwnFile(fresh, O_EXCL, error);
    if (descriptor < 0)
        return false;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(freshPath.constData(), QFile::encodeName(m_lockPath).constData()) != 0) {
        *error = m_lockPath + QStringLiteral(": cannot replace the lock file: ") + lastError();
        ::unlink(freshPath.constData());
        ::close(descriptor);
        closeLock();
        return false;
    }
    // The silent instance keeps its lock on the old file, which no name leads to any more.
    closeLock();
    m_lockDescriptor = descriptor;
    m_holdsLock = true;
    return true;
}

SingleInstance::HandOver SingleInstance::handOver(const QString &socketPath, CommandAction action, int answerTimeoutMs)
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
    const QDeadlineTimer answered(answerTimeoutMs);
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

bool SingleInstance::listenOn(QString *error)
{
    const QByteArray path = QFile::encodeName(m_socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path) {
        *error = m_socketPath + QStringLiteral(": the path is too long for a local socket");
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        *error = lastError();
        return false;
    }
    // Only the lock's holder gets here, under the takeover lock: a socket file there is a crashed
    // run's, or a silent instance's that this process takes over from.
    ::unlink(path.constData());
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::chmod(path.constData(), 0600) != 0 || ::listen(descriptor, kListenBacklog) != 0) {
        *error = m_socketPath + QStringLiteral(": ") + lastError();
        ::close(descriptor);
        return false;
    }
    m_listenDescriptor = descriptor;
    m_socketFile = stampOfPath(m_socketPath);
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
    if (senderHasGoneAway(client->socketDescriptor())) {
        client->abort();
        client->deleteLater();
        return;
    }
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
