/*
 * Gives the fuzz targets a private environment, turns their bytes into files there and stops the
 * process when a property fails. The temporary folder is made on first use, and its variables must
 * be set before the application object exists, so ensureApplication() calls home() first. The
 * writers check their own file work with require() too, so a full disk ends the run like a
 * finding.
 */
#include "fuzz_support.h"

#include "documents_docx_builder.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tessaro::fuzz {

namespace {

QTemporaryDir *home()
{
    // Made once and never deleted, so the path stays valid for the whole process.
    static QTemporaryDir *dir = [] {
        auto *made = new QTemporaryDir;
        const QByteArray path = QFile::encodeName(made->path());
        qputenv("HOME", path);
        qputenv("XDG_CONFIG_HOME", path + "/config");
        qputenv("XDG_DATA_HOME", path + "/data");
        qputenv("XDG_CACHE_HOME", path + "/cache");
        qputenv("TMPDIR", path);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QDir(made->path()).mkpath(QStringLiteral("scratch"));
        return made;
    }();
    return dir;
}

} // namespace

void ensureApplication()
{
    home();
    if (QCoreApplication::instance())
        return;
    // QGuiApplication keeps references to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "tessaro-fuzz";
    static char *argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
}

QString scratchFolder()
{
    return QDir(home()->path()).filePath(QStringLiteral("scratch"));
}

QString writeInput(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = QDir(scratchFolder()).filePath(name);
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "scratch file cannot be written");
    require(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size),
            "scratch file cannot be written");
    return path;
}

QString writeDocxInput(const QString &name, const uint8_t *data, size_t size)
{
    // Without a first byte there is no layer to pick.
    if (size == 0)
        return QString();
    // 0x02 sends the rest out as the file itself, 0x03 wraps it as XML.
    if (!(data[0] & 1))
        return writeInput(name, data + 1, size - 1);
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    const QByteArray xml(reinterpret_cast<const char *>(data + 1), int(size - 1));
    require(test::writeDocx(path, xml), "the archive cannot be written");
    return path;
}

void require(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

} // namespace tessaro::fuzz
