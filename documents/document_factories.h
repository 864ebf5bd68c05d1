#pragma once

#include "translatable_document.h"

namespace tessaro {

// The Word and PDF block readers behind readTranslatableDocument: null on failure, with the
// reader's message in *error.
std::unique_ptr<TranslatableDocument> readDocxDocument(const QString &path, QString *error);
std::unique_ptr<TranslatableDocument> readPdfDocument(const QString &path, const PdfReadOptions &options,
                                                      QString *error);

} // namespace tessaro
