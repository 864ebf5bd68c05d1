#include "document_outputs.h"

#include "private_files.h"
#include "translatable_document.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>

namespace tessaro {

namespace {

// Unbuffered, because a buffered QFileDevice takes a short write (the disk filled up halfway) for
// success and would commit a truncated file; unbuffered, write() returns the short count. The
// translation of a private document is private: 0600, in whatever folder it goes to.
std::unique_ptr<QSaveFile> writeUncommitted(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode)
{
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered | mode) || !restrictToOwner(*file))
        return nullptr;
    if (file->write(bytes) != bytes.size())
        return nullptr; // not committed: the destructor removes the temporary file
    return file;
}

bool fail(QString *error, const QString &path)
{
    if (error)
        *error = path;
    return false;
}

} // namespace

QString outputPath(const QString &source, const QString &folder, const QString &suffix)
{
    if (folder.isEmpty())
        return source + suffix;
    return QDir(folder).filePath(QFileInfo(source).fileName() + suffix);
}

bool writeDocumentOutputs(const QString &source, const QString &folder, const TranslatableDocument &document,
                          const QStringList &translations, const QString &text, QStringList *written, QString *error)
{
    written->clear();
    const QString textPath = outputPath(source, folder, kTextOutputSuffix);
    std::unique_ptr<QSaveFile> textFile = writeUncommitted(textPath, text.toUtf8(), QIODevice::Text);
    if (!textFile)
        return fail(error, textPath);

    std::unique_ptr<QSaveFile> nativeFile;
    QString nativePath;
    if (!document.nativeOutputSuffix().isEmpty()) {
        nativePath = outputPath(source, folder, document.nativeOutputSuffix());
        QString nativeError;
        const QByteArray bytes = document.translatedNative(translations, &nativeError);
        if (bytes.isEmpty())
            return fail(error, nativeError.isEmpty() ? nativePath : nativeError);
        nativeFile = writeUncommitted(nativePath, bytes, {});
        if (!nativeFile)
            return fail(error, nativePath);
    }

    if (!textFile->commit())
        return fail(error, textPath);
    written->append(textPath);
    if (nativeFile) {
        if (!nativeFile->commit())
            return fail(error, nativePath);
        written->append(nativePath);
    }
    return true;
}

} // namespace tessaro
