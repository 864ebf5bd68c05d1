#include "translatable_document.h"
#include "document_factories.h"
#include "document_probe.h"
#include "reader_errors.h"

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

// A Word package is held whole for the rewrite, a PDF for its pages; a file past this is no
// document to translate.
constexpr qint64 kMaxPackageBytes = qint64(1024) * 1024 * 1024;

// The file's bytes, read once: what the probe reads is what is read here.
bool readPackage(const QString &path, bool pdf, QByteArray *bytes, QString *error)
{
    if (!QFileInfo::exists(path)) {
        reader::setError(error, reader::fileMissingText());
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reader::setError(error, pdf ? reader::pdfNotFoundText() : reader::notADocxText());
        return false;
    }
    if (file.size() <= kMaxPackageBytes)
        *bytes = file.read(kMaxPackageBytes + 1);
    if (file.size() > kMaxPackageBytes || bytes->size() > kMaxPackageBytes) {
        reader::setError(error, pdf ? reader::cannotOpenPdfText() : reader::notADocxText());
        return false;
    }
    return true;
}

void setFailure(DocumentReadFailure *failure, DocumentReadFailure value)
{
    if (failure)
        *failure = value;
}

} // namespace

std::unique_ptr<TranslatableDocument> readDocumentBytes(const QString &format, const QByteArray &bytes,
                                                        const PdfReadOptions &options, QString *error)
{
    if (format == QLatin1String("docx"))
        return readDocxDocument(bytes, error);
    return readPdfDocument(bytes, options, error);
}

std::unique_ptr<TranslatableDocument> readTranslatableDocument(const QString &path, const PdfReadOptions &options,
                                                               DocumentReadFailure *failure, QString *error,
                                                               const DocumentProbe *probe)
{
    setFailure(failure, DocumentReadFailure::None);
    // The suffix of the file name only: a dot in a folder name must not pick the reader.
    const QString suffix = QFileInfo(path).suffix().toLower();
    std::unique_ptr<TranslatableDocument> document;
    if (suffix == QLatin1String("docx") || suffix == QLatin1String("pdf")) {
        QString message;
        QByteArray bytes;
        if (readPackage(path, suffix == QLatin1String("pdf"), &bytes, &message))
            document = probe ? probe->read(suffix, bytes, options, &message)
                             : readDocumentBytes(suffix, bytes, options, &message);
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
