// The model header step on arbitrary files: a copy is made exactly when the file is scrambled with
// the packagers' key, and then it is the file with its first 64 bytes restored.
#include "fuzz_support.h"
#include "model_locator.h"

#include <QFile>

using namespace tessaro;

namespace {

bool startsWithMagic(const QByteArray &bytes)
{
    return bytes.startsWith("GGUF") || bytes.startsWith("gguf");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    const QString path = fuzz::writeInput(QStringLiteral("model.dat"), data, size);
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    QByteArray restored = input.left(kScrambledHeaderBytes);
    for (char &byte : restored)
        byte = char(static_cast<unsigned char>(byte) ^ kModelHeaderXorKey);
    const bool expectCopy =
        input.size() >= kScrambledHeaderBytes && !startsWithMagic(input) && startsWithMagic(restored);

    const QString copy = unscrambleModelHeader(path);
    fuzz::require(copy.isEmpty() != expectCopy, "a copy was made when none was due, or none when due");
    if (copy.isEmpty())
        return 0;
    QFile file(copy);
    fuzz::require(file.open(QIODevice::ReadOnly), "the copy cannot be read");
    const QByteArray written = file.readAll();
    file.close();
    QFile::remove(copy);
    fuzz::require(written == restored + input.mid(kScrambledHeaderBytes), "the copy is not the restored file");
    return 0;
}
