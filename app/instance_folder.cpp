#include "instance_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessaro {

namespace {

// A socket's path must fit sockaddr_un's sun_path (108 bytes with its terminator); the socket's
// file name takes up to 32 of them, and the slash before it one more.
constexpr int kMaxFolderPathBytes = int(sizeof(sockaddr_un::sun_path)) - 34;

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A folder of ours that nobody else may enter, looked at without following a link.
bool isOwnRealFolder(const QByteArray &path, QString *why)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) {
        *why = lastError();
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        *why = QStringLiteral("it is a symbolic link");
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *why = QStringLiteral("it is not a folder");
        return false;
    }
    if (info.st_uid != ::getuid()) {
        *why = QStringLiteral("it belongs to user %1").arg(info.st_uid);
        return false;
    }
    return true;
}

bool hasModeOnly0700(const QByteArray &path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 07777) == 0700;
}

QString runtimeCandidate()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !runtime.startsWith('/'))
        return QString();
    // After su the variable may still name the first user's folder, which root could write to:
    // only a 0700 folder of ours counts.
    QString ignored;
    if (!isOwnRealFolder(runtime, &ignored) || !hasModeOnly0700(runtime))
        return QString();
    return QFile::decodeName(runtime) + QStringLiteral("/tessaro");
}

QString cacheCandidate()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return QString();
    return cache + QStringLiteral("/instance");
}

} // namespace

bool ensureOwnPrivateFolder(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = path + QStringLiteral(": ") + lastError();
        return false;
    }
    QString why;
    if (!isOwnRealFolder(native, &why)) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return false;
    }
    // A folder of ours from an older run or a wide umask: nobody else may look in or plant files.
    if (!hasModeOnly0700(native) && (::chmod(native.constData(), 0700) != 0 || !hasModeOnly0700(native))) {
        if (error)
            *error = path + QStringLiteral(": cannot make it private: ") + lastError();
        return false;
    }
    return true;
}

QString instanceFolder(QString *error)
{
    const QString candidates[] = {
        runtimeCandidate(),
        QDir::tempPath() + QStringLiteral("/tessaro-%1").arg(::getuid()),
        cacheCandidate(),
    };
    QStringList reasons;
    for (const QString &candidate : candidates) {
        if (candidate.isEmpty())
            continue;
        if (QFile::encodeName(candidate).size() > kMaxFolderPathBytes) {
            reasons.append(candidate + QStringLiteral(": the path is too long for a local socket"));
            continue;
        }
        QString why;
        if (ensureOwnPrivateFolder(candidate, &why))
            return candidate;
        reasons.append(why);
    }
    if (error)
        *error = reasons.isEmpty() ? QStringLiteral("no folder for the instance socket")
                                   : reasons.join(QStringLiteral("; "));
    return QString();
}

std::optional<uid_t> peerUidOf(int socketDescriptor)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

namespace {
FileStamp stampOf(const struct stat &info)
{
    return FileStamp{info.st_dev, info.st_ino, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
}
} // namespace

std::optional<FileStamp> stampOfPath(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

std::optional<FileStamp> stampOfDescriptor(int descriptor)
{
    struct stat info {};
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

} // namespace tessaro
