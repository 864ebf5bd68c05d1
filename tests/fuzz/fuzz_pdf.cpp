// The PDF reader (text layer only) on arbitrary bytes, as the program reads a file from outside:
// first the document probe in a process of its own, under its time limit, and the reader here only
// when the probe got through. Text or a message, never a crash, never a hang: Qt PDF spins for
// good on some page trees (tests/fuzz/crashes/pdf), which costs the probe, not this process.
#include "document_probe.h"
#include "document_reader.h"
#include "fuzz_support.h"

using namespace tessaro;

namespace {

// A sound PDF this small is read in well under a second even with the sanitizers; the replay of
// the hanging inputs costs this much each.
constexpr int kProbeTimeoutMs = 5000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    DocumentProbe probe;
    probe.setTimeoutMs(kProbeTimeoutMs);
    PdfReadOptions options;
    options.ocrFallback = false;
    QString detail;
    const DocumentProbe::Verdict verdict = probe.run(
        QStringLiteral("pdf"), QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), options, &detail);
    fuzz::require(verdict != DocumentProbe::Verdict::Unavailable, "the document probe is not built beside the target");
    fuzz::require(verdict == DocumentProbe::Verdict::Passed || !detail.isEmpty(),
                  "a probe that did not pass said nothing");
    if (verdict != DocumentProbe::Verdict::Passed)
        return 0;
    const QString path = fuzz::writeInput(QStringLiteral("input.pdf"), data, size);
    QString text;
    QString error;
    const bool ok = DocumentReader::readPdf(path, &text, &error, options);
    fuzz::require(ok || text.isEmpty(), "a failed read left text behind");
    return 0;
}
