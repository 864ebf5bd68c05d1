#pragma once

#include <QString>

namespace tessaro::reader {

// What both file readers answer for a path that does not exist.
inline QString fileMissingText()
{
    return QStringLiteral("File does not exist");
}

// The Word readers' messages.
inline QString notADocxText()
{
    return QStringLiteral("Not a valid docx, or missing word/document.xml");
}
inline QString documentXmlEmptyText()
{
    return QStringLiteral("document.xml is empty");
}
inline QString noDocxText()
{
    return QStringLiteral("Could not extract text from the docx");
}

// The PDF readers' messages.
inline QString pdfNotFoundText()
{
    return QStringLiteral("PDF file not found");
}
inline QString notAPdfText()
{
    return QStringLiteral("Not a valid PDF");
}
inline QString pdfPasswordText()
{
    return QStringLiteral("PDF requires a password (encrypted documents are not supported yet)");
}
inline QString cannotOpenPdfText()
{
    return QStringLiteral("Cannot open PDF");
}
inline QString noPdfPagesText()
{
    return QStringLiteral("PDF has no pages");
}
inline QString scannedPdfText()
{
    return QStringLiteral("Could not extract text (this may be a scanned PDF; enable OCR fallback)");
}
inline QString noOcrCallbackText()
{
    return QStringLiteral("No OCR callback provided");
}
inline QString nothingRecognisedText()
{
    return QStringLiteral("OCR could not recognize any text");
}
inline QString cancelledText()
{
    return QStringLiteral("Cancelled");
}

// What a Word or PDF file gets whose read in the document probe did not end well.
inline QString didNotOpenText(int seconds)
{
    return QStringLiteral("cannot read (the document did not open within %1 s)").arg(seconds);
}
inline QString probeCrashedText()
{
    return QStringLiteral("cannot read (reading the document crashed the document check)");
}
inline QString probeNotStartedText(const QString &why)
{
    return QStringLiteral("cannot read (the document check could not start: %1)").arg(why);
}

inline void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

} // namespace tessaro::reader
