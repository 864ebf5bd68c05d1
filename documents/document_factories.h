#pragma once

#include "translatable_document.h"

namespace tessaro {

// The Word and PDF block readers behind readDocumentBytes, on a file's bytes: null on failure,
// with the reader's message in *error.
std::unique_ptr<TranslatableDocument> readDocxDocument(QByteArray package, QString *error);
std::unique_ptr<TranslatableDocument> readPdfDocument(const QByteArray &bytes, const PdfReadOptions &options,
                                                      QString *error);

} // namespace tessaro
