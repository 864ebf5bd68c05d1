#include "abandoned_model_copies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <unistd.h>

namespace tessaro {

namespace {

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

} // namespace

QStringList removeAbandonedModelCopies(const QString &folder)
{
    QString tempFolder = folder;
    if (tempFolder.isEmpty())
        tempFolder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (tempFolder.isEmpty())
        tempFolder = QDir::tempPath();
    const QFileInfoList copies =
        QDir(tempFolder).entryInfoList({QStringLiteral("tessaro_model_*.gguf")}, QDir::Files | QDir::Hidden);
    QStringList removed;
    if (copies.isEmpty())
        return removed;
    QSet<QString> inUse;
    if (!filesInUse(&inUse))
        return removed;
    const uint me = uint(::getuid());
    for (const QFileInfo &copy : copies) {
        const QString path = copy.canonicalFilePath();
        if (copy.ownerId() != me || inUse.contains(path))
            continue;
        if (QFile::remove(path))
            removed.append(path);
    }
    return removed;
}

} // namespace tessaro
