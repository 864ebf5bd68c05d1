#include "private_files.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaro {

namespace {

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Takes group and others' permissions away from what `fd` names when it is ours; the owner's
// own bits stay as the user set them.
bool tightenIfOurs(int fd, const struct stat &info)
{
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) == 0)
        return true;
    return ::fchmod(fd, info.st_mode & 0700) == 0;
}

} // namespace

bool makePrivateFolder(const QString &path, QString *error)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString parent = QFileInfo(absolute).absolutePath();
    if (!QDir().mkpath(parent))
        return fail(error, QStringLiteral("cannot create %1").arg(parent));
    const QByteArray native = QFile::encodeName(absolute);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(error, QStringLiteral("cannot create %1: %2").arg(absolute, systemError()));
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, QStringLiteral("%1 is not a folder: %2").arg(absolute, systemError()));
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && tightenIfOurs(fd, info);
    const QString reason = ok ? QString() : systemError();
    ::close(fd);
    return ok ? true : fail(error, QStringLiteral("cannot make %1 private: %2").arg(absolute, reason));
}

bool makePrivateFile(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    // Read-only: a file that only refuses writes is the store's to report, with SQLite's words.
    // Non-blocking, so that a pipe put in the file's place cannot hold the program.
    const int fd = ::open(native.constData(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(error, systemError());
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    QString reason = ok ? QString() : systemError();
    if (ok && !S_ISREG(info.st_mode)) {
        ok = false;
        reason = QStringLiteral("not a regular file");
    } else if (ok && !tightenIfOurs(fd, info)) {
        ok = false;
        reason = systemError();
    }
    ::close(fd);
    return ok ? true : fail(error, reason);
}

bool restrictToOwner(QFileDevice &file)
{
    const int fd = file.handle();
    return fd >= 0 && ::fchmod(fd, 0600) == 0;
}

void protectSettingsFile()
{
    QString path;
    {
        const QSettings settings;
        if (settings.format() != QSettings::NativeFormat && settings.format() != QSettings::IniFormat)
            return;
        path = settings.fileName();
    }
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return;
    // Failures stay quiet, as every other write of the settings store does: at worst the file keeps
    // the mode it had.
    if (makePrivateFolder(QFileInfo(path).absolutePath()))
        makePrivateFile(path);
}

void useAccountHomeWhenUnset()
{
    if (!qEnvironmentVariableIsEmpty("HOME"))
        return;
    const passwd *entry = ::getpwuid(::getuid());
    if (entry && entry->pw_dir && entry->pw_dir[0] == '/')
        ::setenv("HOME", entry->pw_dir, 1);
}

} // namespace tessaro
