/*
 * Fills the temporary folder with links and then garbage files, and reports it valid only when
 * every one was made.
 */
#include "ocr_tessdata_folder.h"

#include <QDir>
#include <QFile>

namespace tessaro::test {

QString OcrTessdataFolder::systemTessdata()
{
    return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

OcrTessdataFolder::OcrTessdataFolder(const QList<Language> &languages, const QStringList &broken)
{
    if (!m_dir.isValid())
        return;
    const QDir source(systemTessdata());
    const QDir target(m_dir.path());
    for (const Language &language : languages) {
        const QString from = source.filePath(language.source + QStringLiteral(".traineddata"));
        // A link can be created even when its target is missing, so the target is checked first.
        // Name "abc" with source "eng" links abc.traineddata to eng.traineddata.
        if (!QFile::exists(from) || !QFile::link(from, target.filePath(language.name + QStringLiteral(".traineddata"))))
            return;
    }
    for (const QString &name : broken) {
        QFile file(target.filePath(name + QStringLiteral(".traineddata")));
        if (!file.open(QIODevice::WriteOnly) || file.write("not trained data\n") < 0)
            return;
    }
    m_valid = true;
}

}  // namespace tessaro::test
