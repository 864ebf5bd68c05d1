#pragma once

#include <QString>
#include <QStringList>

namespace tessaro {

class TranslatableDocument;

// The suffix of every document's text output.
inline const QString kTextOutputSuffix = QStringLiteral(".translated.txt");

// Where an output of `source` goes: beside it, or in `folder` when that is not empty, named after
// the source with `suffix` appended.
QString outputPath(const QString &source, const QString &folder, const QString &suffix);

// Writes the text output and, for a format that has one, the document's own output. Each is
// written to a temporary file first, and both are renamed into place only once both are complete,
// so that a full disk or a failure leaves earlier outputs as they were. *written receives the
// paths written; false with *error (the failing path) when an output cannot be written.
bool writeDocumentOutputs(const QString &source, const QString &folder, const TranslatableDocument &document,
                          const QStringList &translations, const QString &text, QStringList *written,
                          QString *error = nullptr);

} // namespace tessaro
