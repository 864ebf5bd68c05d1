// The DOCX reader on arbitrary bytes: it must answer text or a message, never crash or hang. The
// first byte picks the layer: even, the rest is the whole file (the archive layer); odd, the rest is
// the document part, packed into a sound archive (the XML layer).
#include "document_reader.h"
#include "documents_docx_builder.h"
#include "fuzz_support.h"

using namespace tessaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    if (size == 0)
        return 0;
    QString path;
    if (data[0] & 1) {
        path = fuzz::scratchFolder() + QStringLiteral("/input.docx");
        const QByteArray xml(reinterpret_cast<const char *>(data + 1), int(size - 1));
        fuzz::require(test::writeDocx(path, xml), "the archive cannot be written");
    } else {
        path = fuzz::writeInput(QStringLiteral("input.docx"), data + 1, size - 1);
    }
    QString text;
    QString error;
    const bool ok = DocumentReader::readDocx(path, &text, &error);
    fuzz::require(ok || text.isEmpty(), "a failed read left text behind");
    fuzz::require(ok || !error.isEmpty(), "a failed read gave no message");
    return 0;
}
