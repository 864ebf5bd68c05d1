// The plain-text and Markdown block readers on arbitrary text: the first byte picks the reader
// (even plain text, odd Markdown), the rest is the UTF-8 text. Each block's own text as its
// translation must give the text back as it was, and any translation must be set without a crash.
#include "fuzz_support.h"
#include "translatable_document.h"

using namespace tessaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const std::unique_ptr<TranslatableDocument> document =
        (data[0] & 1) ? markdownDocument(text) : plainTextDocument(text);
    fuzz::require(document != nullptr, "no document");

    QStringList own;
    QStringList shaped;
    for (qsizetype i = 0; i < document->blocks().size(); ++i) {
        const DocumentBlock &block = document->blocks().at(i);
        fuzz::require(block.page == -1, "a text block has a page");
        own.append(block.text);
        // Line feeds, pipes and markers (kept, dropped, out of range) in a translation.
        shaped.append(QStringLiteral("x\ny | \u27E6%1\u27E7 \u27E6 999 \u27E7 ").arg(i % 3) + block.text.left(8));
    }
    fuzz::require(document->translatedText(own) == text, "the untranslated text output differs from the source");
    const QString translated = document->translatedText(shaped);
    fuzz::require(document->blocks().isEmpty() || !translated.isEmpty(), "a translated output is empty");
    document->translatedText(QStringList()); // too few translations: the blocks' own texts
    return 0;
}
