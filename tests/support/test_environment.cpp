/*
 * Redirects the process to a throwaway home folder and answers questions about test paths and file
 * modes. The path helpers work without a TemporaryHome.
 */
#include "test_environment.h"

#include <QDir>

#include <sys/stat.h>

namespace tessaro::test {

int fileModeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type bits: a regular file's st_mode of 0100644 yields 0644.
    return int(info.st_mode & 07777);
}

TemporaryHome::TemporaryHome()
{
    const QString home = m_dir.path();
    QDir(home).mkpath(QStringLiteral(".config"));
    QDir(home).mkpath(QStringLiteral(".local/share"));
    QDir(home).mkpath(QStringLiteral(".cache"));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
}

QString testDataDirectory()
{
    // An unset and an empty variable both select the folder compiled in from TESSARO_SOURCE_DIR.
    const QByteArray fromBuild = qgetenv("TESSARO_TEST_DATA");
    return fromBuild.isEmpty() ? QStringLiteral(TESSARO_SOURCE_DIR "/tests/data") : QString::fromLocal8Bit(fromBuild);
}

QString repositoryModelsDirectory()
{
    return QStringLiteral(TESSARO_SOURCE_DIR "/models");
}

}  // namespace tessaro::test
