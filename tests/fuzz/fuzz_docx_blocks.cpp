// The Word block reader and rewriter on arbitrary bytes. The first byte picks the layer: even, the
// rest is the whole file (the archive layer); odd, the rest is word/document.xml, packed into a
// sound archive (the XML layer). A read either fails with a message or gives blocks whose
// translation makes a package (or a message, when members are damaged) that reads back with the
// same blocks, each holding its translation.
#include "fuzz_support.h"
#include "translatable_document.h"

using namespace tessaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    const QString path = fuzz::writeDocxInput(QStringLiteral("blocks.docx"), data, size);
    if (path.isEmpty())
        return 0;
    DocumentReadFailure failure = DocumentReadFailure::None;
    QString error;
    const std::unique_ptr<TranslatableDocument> document = readTranslatableDocument(path, {}, &failure, &error);
    if (!document) {
        fuzz::require(failure == DocumentReadFailure::Reader && !error.isEmpty(), "a failed read gave no message");
        return 0;
    }

    QStringList translations;
    for (qsizetype i = 0; i < document->blocks().size(); ++i)
        translations.append(QStringLiteral("T%1 <&>").arg(i));
    document->translatedText(translations);
    error.clear();
    const QByteArray package = document->translatedNative(translations, &error);
    // A member whose data is damaged cannot be copied: the Word output then fails with a message.
    if (package.isEmpty()) {
        fuzz::require(!error.isEmpty(), "a failed Word output gave no message");
        return 0;
    }

    const QString output =
        fuzz::writeInput(QStringLiteral("blocks.translated.docx"),
                         reinterpret_cast<const uint8_t *>(package.constData()), size_t(package.size()));
    const std::unique_ptr<TranslatableDocument> again = readTranslatableDocument(output, {}, &failure, &error);
    fuzz::require(again != nullptr, "the translated package does not read back");
    fuzz::require(again->blocks().size() == document->blocks().size(), "the translated package has other blocks");
    for (qsizetype i = 0; i < document->blocks().size(); ++i) {
        const QString expected =
            document->blocks().at(i).translate ? translations.at(i) : document->blocks().at(i).text;
        fuzz::require(again->blocks().at(i).text == expected, "a block does not hold its translation");
    }
    return 0;
}
