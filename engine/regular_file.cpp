/*
 * Opens a path for reading and hands it over only when it proves to be a regular file.
 * openRegularFileDescriptor opens and checks; openRegularFile wraps the result in a QFile and
 * words the reason from the flag or from errno, which is why errno is carried past each close.
 */
#include "regular_file.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaro {

int openRegularFileDescriptor(const QString &path, bool *notRegular)
{
    if (notRegular)
        *notRegular = false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int why = errno;
        ::close(fd);
        errno = why;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        if (notRegular)
            *notRegular = true;
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK means nothing to a regular file's reads; cleared all the same, so that whoever
    // reads on gets the file as an ordinary open would have given it.
    const int flags = ::fcntl(fd, F_GETFL);
    // F_SETFL replaces the status flags as a whole, so they are read first and only O_NONBLOCK is
    // taken out.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int why = errno;
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

bool openRegularFile(QFile &file, const QString &path, QString *error, bool *notRegular)
{
    // A local flag, since the message below depends on it even when the caller passes no
    // `notRegular`.
    bool other = false;
    const int fd = openRegularFileDescriptor(path, &other);
    if (notRegular)
        *notRegular = other;
    if (fd < 0) {
        if (error)
            *error = other ? notARegularFileText() : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The file takes over closing only if this succeeds; otherwise the descriptor is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString notARegularFileText()
{
    return QCoreApplication::translate("tessaro::ModelLocator", "not a regular file");
}

} // namespace tessaro
