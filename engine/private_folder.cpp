/*
 * Creates folders and files that only the current user can reach, or checks those already there.
 * The three path functions follow one pattern: create with a narrow mode, open without following a
 * final link, then judge type, owner and mode through the open descriptor. Two of them narrow
 * loose mode bits and close the descriptor again, while openPrivateFolder refuses loose bits and
 * returns the descriptor it checked in a FileDescriptor, which closes it if a check fails.
 */
#include "private_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaro {

namespace {

// The constant false lets a bool function end with `return fail(...)`; openPrivateFolder ignores
// it and returns an empty descriptor instead.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Reads errno when called, so it has to follow the failed system call before another call can
// change it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool ensurePrivateFolder(const QString &path, QString *error)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        return fail(error, QStringLiteral("cannot create %1").arg(parent));
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is not a failure: a folder already there goes on to the checks below, which also
    // reject a link or a plain file of that name.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(error, QStringLiteral("cannot create %1: %2").arg(path, systemError()));
    // Opened without following a link, then checked through the descriptor: a link planted between
    // the check and the use cannot redirect what is kept here.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(error, QStringLiteral("%1 is not a folder of its own (%2)").arg(path, systemError()));
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    // 077 covers the bits of group and others: 0750 & 077 is 050, so the mode becomes 0700, while
    // 0500 gives 0 and is left as it is.
    if (ok && (info.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok ? true : fail(error, QStringLiteral("%1 belongs to another user or cannot be made private").arg(path));
}

bool ensurePrivateFile(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    // Without O_TRUNC an existing file keeps its content, and 0600 applies only to a file created
    // here; that is why the mode is still checked below.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(error, QStringLiteral("cannot open %1: %2").arg(path, systemError()));
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    if (ok && (info.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok ? true : fail(error, QStringLiteral("%1 belongs to another user or cannot be made private").arg(path));
}

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept
{
    // release() empties `other` before its number is stored here, so two objects never close the
    // same descriptor.
    if (this != &other)
        reset(other.release());
    return *this;
}

int FileDescriptor::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

// Closes what is held before taking `fd`, which must therefore not be the number already held; the
// default -1 just closes.
void FileDescriptor::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

FileDescriptor openPrivateFolder(const QString &path, QString *error)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent)) {
        fail(error, QStringLiteral("cannot create %1").arg(parent));
        return FileDescriptor();
    }
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        fail(error, QStringLiteral("cannot create %1: %2").arg(path, systemError()));
        return FileDescriptor();
    }
    // Checked through the descriptor that is then used: what was checked is what files go into.
    FileDescriptor folder(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isValid()) {
        fail(error, QStringLiteral("%1 is not a folder of its own (%2)").arg(path, systemError()));
        return FileDescriptor();
    }
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        fail(error, QStringLiteral("%1 is not a folder of its own").arg(path));
        return FileDescriptor();
    }
    if (info.st_uid != ::geteuid()) {
        fail(error, QStringLiteral("%1 belongs to another user").arg(path));
        return FileDescriptor();
    }
    // Mode 0755 leaves 055 here and is refused; the message masks off the file type bits and shows
    // the rest in octal, as "755".
    if ((info.st_mode & 077) != 0) {
        fail(error,
             QStringLiteral("%1 is open to other users (mode %2)").arg(path, QString::number(info.st_mode & 07777, 8)));
        return FileDescriptor();
    }
    return folder;
}

} // namespace tessaro
