// Glossary CSV exchange on arbitrary bytes. The first byte picks where the terms come from: even,
// the rest is a CSV file to import; odd, the rest is a list of terms as a user types them (records
// split by 0x1E, fields by 0x1F), stored directly. Either way the round trip must hold: the stored
// terms, exported and imported into an empty glossary, come back term for term.
#include "fuzz_support.h"
#include "term_base.h"

#include <QDir>
#include <QFile>

using namespace tessaro;

namespace {

bool sameTerms(const QList<GlossaryTerm> &a, const QList<GlossaryTerm> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].source != b[i].source || a[i].target != b[i].target || a[i].note != b[i].note)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    const QDir scratch(fuzz::scratchFolder());
    if (size == 0)
        return 0;
    const bool typedTerms = (data[0] & 1) != 0;
    const QString input = fuzz::writeInput(QStringLiteral("input.csv"), data + 1, size - 1);
    const QString exported = scratch.filePath(QStringLiteral("exported.csv"));
    for (const QString &name : {QStringLiteral("first.db"), QStringLiteral("second.db")})
        QFile::remove(scratch.filePath(name));

    QList<GlossaryTerm> imported;
    {
        TermBase first;
        fuzz::require(first.open(scratch.filePath(QStringLiteral("first.db"))), "glossary cannot be opened");
        QString error;
        if (typedTerms) {
            const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
            for (const QString &record : text.split(QChar(0x1E))) {
                const QStringList fields = record.split(QChar(0x1F));
                first.upsert({fields.value(0), fields.value(1), fields.value(2)});
            }
        } else {
            const bool ok = first.importCsv(input, &error);
            fuzz::require(ok == (first.count() > 0), "import result disagrees with the terms stored");
        }
        imported = first.terms();
        if (imported.isEmpty())
            return 0;
        fuzz::require(first.exportCsv(exported, &error), "export failed");
    }
    TermBase second;
    fuzz::require(second.open(scratch.filePath(QStringLiteral("second.db"))), "glossary cannot be opened");
    QString error;
    fuzz::require(second.importCsv(exported, &error), "an exported glossary does not import");
    fuzz::require(sameTerms(second.terms(), imported), "terms changed on export and import");
    return 0;
}
