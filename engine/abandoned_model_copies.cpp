#include "abandoned_model_copies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaro {

namespace {

QString temporaryFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

// Every file that a process of this user has open or mapped, by canonical path. False when /proc
// cannot be read at all, so that nothing is removed on a guess.
bool filesInUse(QSet<QString> *inUse)
{
    const QDir proc(QStringLiteral("/proc"));
    const QStringList processes = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (processes.isEmpty())
        return false;
    for (const QString &pid : processes) {
        bool numeric = false;
        pid.toInt(&numeric);
        if (!numeric)
            continue;
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
            inUse->insert(fd.symLinkTarget());
        // llama.cpp maps the model and closes the file: the mapping holds it.
        QFile maps(proc.filePath(pid + QStringLiteral("/maps")));
        if (!maps.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const int slash = line.indexOf('/');
            if (slash >= 0 && line.contains("tessaro_model_"))
                inUse->insert(QFile::decodeName(line.mid(slash)));
        }
    }
    return true;
}

// The names in the folder open at `folderFd` that have a copy's name, read through a descriptor of
// their own so that `folderFd` stays open.
QStringList copyNamesIn(int folderFd)
{
    QStringList names;
    const int listFd = ::dup(folderFd);
    if (listFd < 0)
        return names;
    DIR *listing = ::fdopendir(listFd);
    if (!listing) {
        ::close(listFd);
        return names;
    }
    ::rewinddir(listing);
    static const QRegularExpression copyName(QStringLiteral("^tessaro_model_.*\\.gguf$"));
    while (const dirent *entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (copyName.match(name).hasMatch())
            names.append(name);
    }
    ::closedir(listing);
    return names;
}

// Removes the abandoned copies in the folder open at `folderFd`, whose canonical path is `folderPath`.
void removeCopiesIn(int folderFd, const QString &folderPath, QStringList *removed)
{
    const QStringList names = copyNamesIn(folderFd);
    if (names.isEmpty())
        return;
    QSet<QString> inUse;
    if (!filesInUse(&inUse))
        return;
    const uid_t me = ::geteuid();
    for (const QString &name : names) {
        const QByteArray native = QFile::encodeName(name);
        struct stat info {};
        // The entry itself, never what it may point to; unlinkat then removes that same name.
        if (::fstatat(folderFd, native.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QString path = folderPath + QLatin1Char('/') + name;
        if (!S_ISREG(info.st_mode) || info.st_uid != me || inUse.contains(path))
            continue;
        if (::unlinkat(folderFd, native.constData(), 0) == 0)
            removed->append(path);
    }
}

// Cleans `folder` when it is there; `mustBePrivate` for the folders Tessaro made for its copies,
// which are passed over when they turn out not to be private.
void removeCopiesInFolder(const QString &folder, bool mustBePrivate, QStringList *removed)
{
    const QByteArray native = QFile::encodeName(folder);
    FileDescriptor fd;
    if (mustBePrivate) {
        // Not made here: a clean-up has nothing to do where no copy was ever written.
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return;
        fd = openPrivateFolder(folder);
    } else {
        // A folder named by the caller or the user's own temporary folder, which may be a link.
        fd.reset(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!fd.isValid())
        return;
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    removeCopiesIn(fd.get(), canonical.isEmpty() ? QDir::cleanPath(folder) : canonical, removed);
}

} // namespace

QStringList modelCopyFolders()
{
    QStringList folders{QDir(temporaryFolder()).filePath(QStringLiteral("tessaro-%1").arg(uint(::geteuid())))};
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::home().filePath(QStringLiteral(".cache"));
    folders.append(QDir(cache).filePath(QStringLiteral("Tessaro/model-copies")));
    return folders;
}

FileDescriptor openModelCopyFolder(QString *path, QString *error)
{
    const QStringList folders = modelCopyFolders();
    QStringList reasons;
    for (const QString &folder : folders) {
        QString reason;
        FileDescriptor fd = openPrivateFolder(folder, &reason);
        if (fd.isValid()) {
            if (path)
                *path = folder;
            if (error)
                error->clear();
            return fd;
        }
        reasons.append(reason);
    }
    if (path)
        *path = folders.first();
    if (error)
        *error = reasons.join(QStringLiteral("; "));
    return FileDescriptor();
}

QStringList removeAbandonedModelCopies(const QString &folder)
{
    QStringList removed;
    if (!folder.isEmpty()) {
        removeCopiesInFolder(folder, false, &removed);
        return removed;
    }
    for (const QString &copies : modelCopyFolders())
        removeCopiesInFolder(copies, true, &removed);
    removeCopiesInFolder(temporaryFolder(), false, &removed);
    return removed;
}

} // namespace tessaro
