#include "translatable_document.h"
#include "document_factories.h"

#include <QFile>
#include <QFileInfo>

namespace tessaro {

namespace {

// Far beyond any text meant for translation; reading more would only fill memory.
constexpr qint64 kMaxPlainTextBytes = qint64(64) * 1024 * 1024;

DocumentReadFailure readPlainText(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return DocumentReadFailure::CannotRead;
    if (file.size() > kMaxPlainTextBytes)
        return DocumentReadFailure::TooLarge;
    // Devices and pipes report no size; the bounded read keeps them under the same cap.
    const QByteArray bytes = file.read(kMaxPlainTextBytes + 1);
    if (bytes.size() > kMaxPlainTextBytes)
        return DocumentReadFailure::TooLarge;
    *text = QString::fromUtf8(bytes);
    return text->trimmed().isEmpty() ? DocumentReadFailure::Empty : DocumentReadFailure::None;
}

void setFailure(DocumentReadFailure *failure, DocumentReadFailure value)
{
    if (failure)
        *failure = value;
}

} // namespace

std::unique_ptr<TranslatableDocument> readTranslatableDocument(const QString &path, const PdfReadOptions &options,
                                                               DocumentReadFailure *failure, QString *error)
{
    setFailure(failure, DocumentReadFailure::None);
    // The suffix of the file name only: a dot in a folder name must not pick the reader.
    const QString suffix = QFileInfo(path).suffix().toLower();
    std::unique_ptr<TranslatableDocument> document;
    if (suffix == QLatin1String("docx") || suffix == QLatin1String("pdf")) {
        QString message;
        document = suffix == QLatin1String("docx") ? readDocxDocument(path, &message)
                                                   : readPdfDocument(path, options, &message);
        if (!document) {
            setFailure(failure, DocumentReadFailure::Reader);
            if (error)
                *error = message;
        }
        return document;
    }

    QString text;
    const DocumentReadFailure read = readPlainText(path, &text);
    if (read != DocumentReadFailure::None) {
        setFailure(failure, read);
        return nullptr;
    }
    if (suffix == QLatin1String("md") || suffix == QLatin1String("markdown"))
        return markdownDocument(text);
    return plainTextDocument(text);
}

} // namespace tessaro
