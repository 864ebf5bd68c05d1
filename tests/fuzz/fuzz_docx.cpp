// The DOCX reader on arbitrary bytes: it must answer text or a message, never crash or hang. The
// first byte picks the layer: even, the rest is the whole file (the archive layer); odd, the rest is
// the document part, packed into a sound archive (the XML layer).
#include "document_reader.h"
#include "fuzz_support.h"

using namespace tessaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    const QString path = fuzz::writeDocxInput(QStringLiteral("input.docx"), data, size);
    if (path.isEmpty())
        return 0;
    QString text;
    QString error;
    const bool ok = DocumentReader::readDocx(path, &text, &error);
    fuzz::require(ok || text.isEmpty(), "a failed read left text behind");
    fuzz::require(ok || !error.isEmpty(), "a failed read gave no message");
    return 0;
}
