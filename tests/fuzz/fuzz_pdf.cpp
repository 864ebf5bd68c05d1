// The PDF reader (text layer only) on arbitrary bytes: text or a message, never a crash.
#include "document_reader.h"
#include "fuzz_support.h"

using namespace tessaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    const QString path = fuzz::writeInput(QStringLiteral("input.pdf"), data, size);
    QString text;
    QString error;
    PdfReadOptions options;
    options.ocrFallback = false;
    const bool ok = DocumentReader::readPdf(path, &text, &error, options);
    fuzz::require(ok || text.isEmpty(), "a failed read left text behind");
    return 0;
}
