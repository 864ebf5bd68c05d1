/*
 * Looks for the model by probing a fixed order of folders, and within each folder a fixed order of
 * file names, so the first hit wins. One candidate folder depends on where the executable lies;
 * the others come from the user's and the system's data locations. The second half undoes a
 * scrambled header: it restores the first bytes in memory, and only if they then look like GGUF
 * does it write them, followed by the rest of the source unchanged, to a new private copy. A
 * failure on the way removes that copy.
 */
#include "model_locator.h"

#include "abandoned_model_copies.h"
#include "regular_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tessaro {

namespace {

// In order of preference: modelFilePath takes the first that exists, so "tessaro.dat" wins over a
// plain GGUF beside it.
const std::array<const char *, 4> kPreferredModelNames{"tessaro.dat", "Hy-MT2-1.8B-Q4_K_M.gguf",
                                                       "Hy-MT2-1.8B-Q6_K.gguf", "Hy-MT2-1.8B-Q8_0.gguf"};
// Bounds the memory a copy needs, however large the model is.
constexpr qint64 kCopyChunk = 1024 * 1024;

// Asked twice per file: of the bytes as read, where a match means no copy is needed, and of the
// bytes after the XOR, where a match means the key fits.
bool startsWithGgufMagic(const QByteArray &header)
{
    return header.startsWith("GGUF") || header.startsWith("gguf");
}

// The patterns are matched together, so their order gives no preference; with several matches, the
// one the file system lists first is taken.
QString firstListed(const QDir &dir, const QStringList &patterns)
{
    const QFileInfoList found = dir.entryInfoList(patterns, QDir::Files, QDir::Unsorted);
    return found.isEmpty() ? QString() : found.first().absoluteFilePath();
}

} // namespace

QString ModelLocator::modelsDirectory()
{
    return modelsDirectory(QCoreApplication::applicationDirPath());
}

QString ModelLocator::modelsDirectory(const QString &applicationDirectory)
{
    const QDir appDir(applicationDirectory);
    const QString defaultFolder = appDir.filePath(QStringLiteral("models"));
    const QDir models(defaultFolder);
    // The folder beside the executable wins outright only when it holds a model. An empty one must
    // not hide the folder higher up in a source tree, so it comes last in the loop below.
    if (QFileInfo(models.filePath(QStringLiteral("ocr/ch_PP-OCRv4_det_infer.onnx"))).isFile() ||
        QFileInfo(models.filePath(QStringLiteral("tessaro.dat"))).isFile() ||
        !models.entryList({QStringLiteral("*.gguf")}, QDir::Files, QDir::Unsorted).isEmpty())
        return defaultFolder;

    // For an executable in /work/app/build/linux/bin, the first candidate is /work/app/models.
    for (const QString &candidate : {appDir.filePath(QStringLiteral("../../../models")),
                                     appDir.filePath(QStringLiteral("../../models")), defaultFolder}) {
        const QFileInfo info(candidate);
        if (info.isDir()) {
            // Resolves links and the ".." parts; it is empty if the folder has vanished since the
            // check, and the absolute path then stands in.
            const QString canonical = info.canonicalFilePath();
            return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
        }
    }
    return defaultFolder;
}

QString ModelLocator::modelFilePath()
{
    return modelFilePath(modelsDirectory());
}

QString ModelLocator::modelFilePath(const QString &modelsDirectory)
{
    const QDir dir(modelsDirectory);
    for (const char *name : kPreferredModelNames) {
        const QString path = dir.absoluteFilePath(QString::fromLatin1(name));
        if (QFileInfo(path).isFile())
            return path;
    }
    QString found = firstListed(
        dir, {QStringLiteral("*Q4_K_M*.gguf"), QStringLiteral("*Q6_K*.gguf"), QStringLiteral("*Q8_0*.gguf")});
    // Any GGUF is a last resort, tried only when no known quantization is in the folder.
    if (found.isEmpty())
        found = firstListed(dir, {QStringLiteral("*.gguf")});
    // A path is returned even when nothing was found, so callers must check that the file exists,
    // as findModelFile does.
    return found.isEmpty() ? dir.absoluteFilePath(QStringLiteral("tessaro.dat")) : found;
}

QStringList ModelLocator::searchDirectories(const QString &applicationDirectory)
{
    // The order is the priority: findModelFile and ocrModelsDirectory both stop at the first
    // folder that fits.
    QStringList folders{modelsDirectory(applicationDirectory), userDataModelsDirectory(),
                        QDir(applicationDirectory).filePath(QStringLiteral("../share/tessaro/models"))};
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        // The user's own location is among the standard ones and already listed above, under
        // "Tessaro" with a capital; the system folders use the lower-case name.
        if (data != userData)
            folders.append(QDir(data).filePath(QStringLiteral("tessaro/models")));
    }
    QStringList unique;
    for (const QString &folder : qAsConst(folders)) {
        // Cleaned first, so that two spellings of a folder compare equal: for a program in
        // /usr/bin, /usr/bin/../share/tessaro/models becomes /usr/share/tessaro/models, which the
        // system data folders may name too.
        const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        if (!unique.contains(clean))
            unique.append(clean);
    }
    return unique;
}

QString ModelLocator::userDataModelsDirectory()
{
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Used when the platform names no per-user data location.
    if (data.isEmpty())
        data = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir::cleanPath(QDir(data).filePath(QStringLiteral("Tessaro/models")));
}

QString ModelLocator::userModelsDirectory(const QString &applicationDirectory)
{
    // modelsDirectory may return its default without that folder existing, hence the check.
    const QFileInfo beside(modelsDirectory(applicationDirectory));
    if (beside.isDir())
        return QDir::cleanPath(beside.absoluteFilePath());
    return userDataModelsDirectory();
}

QString ModelLocator::findModelFile(const QString &applicationDirectory)
{
    for (const QString &folder : searchDirectories(applicationDirectory)) {
        if (!QFileInfo(folder).isDir())
            continue;
        const QString candidate = modelFilePath(folder);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

QString ModelLocator::ocrModelsDirectory(const QString &applicationDirectory)
{
    for (const QString &folder : searchDirectories(applicationDirectory)) {
        // The detector file alone stands for the whole OCR set; the other files are not looked
        // for.
        if (QFileInfo(QDir(folder).filePath(QStringLiteral("ocr/ch_PP-OCRv4_det_infer.onnx"))).isFile())
            return folder;
    }
    return modelsDirectory(applicationDirectory);
}

QString unscrambleModelHeader(const QString &path, QString *error)
{
    if (error)
        error->clear();
    QFile source;
    bool notRegular = false;
    if (!openRegularFile(source, path, nullptr, &notRegular)) {
        // Nothing there, or not readable: the engine reports that itself. Anything but a regular
        // file is no model, and reading it could wait for ever.
        if (notRegular && error)
            *error = QCoreApplication::translate("tessaro::ModelLocator", "Cannot read %1: %2")
                         .arg(QFileInfo(path).fileName(), notARegularFileText());
        return QString();
    }
    return unscrambleModelHeader(source, QFileInfo(path).fileName(), error);
}

QString unscrambleModelHeader(QIODevice &source, const QString &sourceName, QString *error)
{
    if (error)
        error->clear();
    // Reads from the current position, so the source must stand at its first byte. It must also be
    // seekable and know its size, as the copy below relies on both.
    QByteArray header = source.read(kScrambledHeaderBytes);
    if (header.size() < kScrambledHeaderBytes || startsWithGgufMagic(header))
        return QString();
    for (char &byte : header)
        byte = char(static_cast<unsigned char>(byte) ^ kModelHeaderXorKey);
    // Neither plain nor scrambled with this key: no error is set, and the caller loads the file as
    // it is.
    if (!startsWithGgufMagic(header))
        return QString();

    QString folder;
    QString folderError;
    // Held open until the function returns: the copy is created and removed relative to this
    // descriptor, so both act on the same folder even if its path changes meanwhile.
    const FileDescriptor folderFd = openModelCopyFolder(&folder, &folderError);
    const QString copyName =
        QStringLiteral("tessaro_model_%1.gguf").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QByteArray nativeName = QFile::encodeName(copyName);
    const QString copyPath = QDir(folder).filePath(copyName);
    QFile copy;
    // Lets fail remove only a file this call made; when the creation itself fails, whatever has
    // that name stays.
    bool created = false;
    // Every failure after this point must return through here, directly or by the two helpers
    // below, or a partial copy as large as the model stays on disk.
    const auto fail = [&](const QString &why) {
        copy.close();
        if (created)
            ::unlinkat(folderFd.get(), nativeName.constData(), 0);
        if (error)
            *error = why;
        return QString();
    };
    const auto writeFailed = [&](const QString &why) {
        return fail(
            QCoreApplication::translate("tessaro::ModelLocator", "Cannot write the unscrambled copy of %1 to %2: %3")
                .arg(sourceName, QDir::toNativeSeparators(folder), why));
    };
    const auto readFailed = [&](const QString &why) {
        return fail(QCoreApplication::translate("tessaro::ModelLocator", "Cannot read %1: %2").arg(sourceName, why));
    };
    if (!folderFd.isValid())
        return writeFailed(folderError);
    // A new name of our own, in our own folder, readable by this user only: never an existing
    // file, never through a link.
    const int copyFd =
        ::openat(folderFd.get(), nativeName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (copyFd < 0)
        return writeFailed(QString::fromLocal8Bit(std::strerror(errno)));
    // Set before the QFile takes over, so that a failure to open it also removes the empty file.
    created = true;
    // With AutoCloseHandle the QFile closes the descriptor, but only once open has succeeded;
    // until then it must be closed here.
    if (!copy.open(copyFd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(copyFd);
        return writeFailed(copy.errorString());
    }

    // A copy shorter than its source would load as a broken model, or worse as a different one:
    // every byte of the source must arrive, or there is no copy. The copy is as large as the model,
    // so a failure must not leave it behind either.
    const qint64 total = source.size() - kScrambledHeaderBytes;
    if (copy.write(header) != header.size())
        return writeFailed(copy.errorString());
    if (!source.seek(kScrambledHeaderBytes))
        return readFailed(
            QCoreApplication::translate("tessaro::ModelLocator", "cannot seek to byte %1").arg(kScrambledHeaderBytes));
    qint64 remaining = total;
    // At least one byte, so a source of exactly 64 bytes still gets a valid buffer, though the
    // loop then does not run. A rest of 300 bytes gets 300, a larger model 1 MiB.
    QByteArray chunk(int(qMin(qMax(remaining, qint64(1)), kCopyChunk)), Qt::Uninitialized);
    while (remaining > 0) {
        // Never asks for more than remains, so bytes appended to the source after its size was
        // taken are not copied.
        const qint64 got = source.read(chunk.data(), qMin(remaining, qint64(chunk.size())));
        if (got < 0)
            return readFailed(source.errorString());
        // The source ended early; without this check the loop would never finish. With a size of
        // 1064 and 400 bytes still to come, the message says 664 of 1064.
        if (got == 0)
            return readFailed(QCoreApplication::translate("tessaro::ModelLocator", "the file ended after %1 of %2 bytes")
                                  .arg(kScrambledHeaderBytes + total - remaining)
                                  .arg(kScrambledHeaderBytes + total));
        if (copy.write(chunk.constData(), got) != got)
            return writeFailed(copy.errorString());
        remaining -= got;
    }
    // QFile buffers its writes, so a full disk may show only here.
    if (!copy.flush())
        return writeFailed(copy.errorString());
    copy.close();
    // Closing can fail too, so the copy counts as whole only after this check.
    if (copy.error() != QFileDevice::NoError)
        return writeFailed(copy.errorString());
    return copyPath;
}

} // namespace tessaro
