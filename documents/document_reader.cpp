#include "document_reader.h"

#include <QFile>
#include <QFileInfo>

namespace tessaro {

bool DocumentReader::readDocument(const QString &path, QString *text, QString *error, const PdfReadOptions &options)
{
    // The suffix of the file name only: a dot in a folder name must not pick the reader.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("docx"))
        return readDocx(path, text, error);
    if (suffix == QLatin1String("pdf"))
        return readPdf(path, text, error, options);
    return readPlainText(path, text);
}

bool DocumentReader::readPlainText(const QString &path, QString *text)
{
    if (!text)
        return false;
    text->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    *text = QString::fromUtf8(file.readAll());
    return true;
}

} // namespace tessaro
