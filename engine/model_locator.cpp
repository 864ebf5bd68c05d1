#include "model_locator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <array>

namespace tessaro {

namespace {

const std::array<const char *, 4> kPreferredModelNames{"tessaro.dat", "Hy-MT2-1.8B-Q4_K_M.gguf",
                                                        "Hy-MT2-1.8B-Q6_K.gguf", "Hy-MT2-1.8B-Q8_0.gguf"};
constexpr qint64 kCopyChunk = 1024 * 1024;

bool startsWithGgufMagic(const QByteArray &header)
{
    return header.startsWith("GGUF") || header.startsWith("gguf");
}

QString firstListed(const QDir &dir, const QStringList &patterns)
{
    const QFileInfoList found = dir.entryInfoList(patterns, QDir::Files, QDir::Unsorted);
    return found.isEmpty() ? QString() : found.first().absoluteFilePath();
}

}  // namespace

QString ModelLocator::modelsDirectory()
{
    return modelsDirectory(QCoreApplication::applicationDirPath());
}

QString ModelLocator::modelsDirectory(const QString &applicationDirectory)
{
    const QDir appDir(applicationDirectory);
    const QString defaultFolder = appDir.filePath(QStringLiteral("models"));
    const QDir models(defaultFolder);
    if (QFileInfo(models.filePath(QStringLiteral("ocr/ch_PP-OCRv4_det_infer.onnx"))).isFile()
        || QFileInfo(models.filePath(QStringLiteral("tessaro.dat"))).isFile()
        || !models.entryList({QStringLiteral("*.gguf")}, QDir::Files, QDir::Unsorted).isEmpty())
        return defaultFolder;

    for (const QString &candidate : {appDir.filePath(QStringLiteral("../../../models")),
                                     appDir.filePath(QStringLiteral("../../models")), defaultFolder}) {
        const QFileInfo info(candidate);
        if (info.isDir()) {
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
    QString found = firstListed(dir, {QStringLiteral("*Q4_K_M*.gguf"), QStringLiteral("*Q6_K*.gguf"),
                                      QStringLiteral("*Q8_0*.gguf")});
    if (found.isEmpty())
        found = firstListed(dir, {QStringLiteral("*.gguf")});
    return found.isEmpty() ? dir.absoluteFilePath(QStringLiteral("tessaro.dat")) : found;
}

QString unscrambleModelHeader(const QString &path)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    QByteArray header = source.read(kScrambledHeaderBytes);
    if (header.size() < kScrambledHeaderBytes || startsWithGgufMagic(header))
        return QString();
    for (char &byte : header)
        byte = char(static_cast<unsigned char>(byte) ^ kModelHeaderXorKey);
    if (!startsWithGgufMagic(header))
        return QString();

    QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QString copyPath = QDir(folder).filePath(
        QStringLiteral("tessaro_model_%1.gguf").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    QFile copy(copyPath);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();

    // The copy is as large as the model, so a failed write (a full disk) must not leave it behind.
    bool written = copy.write(header) == header.size();
    qint64 remaining = source.size() - kScrambledHeaderBytes;
    if (written && !source.seek(kScrambledHeaderBytes))
        remaining = 0;
    QByteArray chunk;
    while (written && remaining > 0) {
        chunk = source.read(qMin(remaining, kCopyChunk));
        if (chunk.size() < 1)
            break;
        written = copy.write(chunk) == chunk.size();
        remaining -= chunk.size();
    }
    if (written)
        written = copy.flush();
    copy.close();
    if (!written) {
        QFile::remove(copyPath);
        return QString();
    }
    return copyPath;
}

}  // namespace tessaro
