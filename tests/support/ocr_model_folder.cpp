/*
 * Fills the temporary folder in the constructor, links first and garbage files second, and sets
 * m_valid only after every step succeeded.
 */
#include "ocr_model_folder.h"

#include "test_environment.h"

#include <QDir>
#include <QFile>

namespace tessaro::test {

OcrModelFolder::OcrModelFolder(const QStringList &present, const QStringList &broken)
{
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkdir(QStringLiteral("ocr")))
        return;
    const QDir source(QDir(repositoryModelsDirectory()).filePath(QStringLiteral("ocr")));
    const QDir target(QDir(m_dir.path()).filePath(QStringLiteral("ocr")));
    for (const QString &name : present) {
        if (!QFile::link(source.filePath(name), target.filePath(name)))
            return;
    }
    // These names must not be among the linked ones: opening a link for writing writes to its
    // target.
    for (const QString &name : broken) {
        QFile file(target.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write("this is not an ONNX model\n") < 0)
            return;
    }
    m_valid = true;
}

}  // namespace tessaro::test
