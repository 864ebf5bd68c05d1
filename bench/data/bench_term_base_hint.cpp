// TermBase::hintFor on a glossary of 10,000 terms and a source text of 2,000 characters, against
// the plain form of the same rules that reads the terms and compiles every pattern on every call.
// Both must give exactly the same hint. The reference and the store's forms run in alternating
// rounds, the same number of rounds each.
#include "bench_interleaved.h"
#include "term_base.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessaro;
using tessaro::bench::interleavedMedians;

namespace {

const int kTermCount = 10000;
const int kTextLength = 2000;
const int kRounds = 15;

// The matching rules written out directly, with nothing prepared ahead.
QString referenceHint(const QList<GlossaryTerm> &terms, const QString &text)
{
    static const QRegularExpression ideograph(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    QStringList lines;
    for (const GlossaryTerm &term : terms) {
        if (term.source.isEmpty())
            continue;
        bool matches = false;
        if (ideograph.match(term.source).hasMatch() || term.source.contains(QLatin1Char(' '))) {
            matches = text.contains(term.source, Qt::CaseInsensitive);
        } else {
            const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(term.source)),
                                          QRegularExpression::CaseInsensitiveOption);
            matches = word.match(text).hasMatch();
        }
        if (matches)
            lines.append(QStringLiteral("%1 => %2").arg(term.source, term.target));
    }
    return lines.join(QLatin1Char('\n'));
}

QString randomWord(QRandomGenerator &random)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    QString word;
    const int length = random.bounded(3, 11);
    for (int i = 0; i < length; ++i)
        word += letters.at(random.bounded(letters.size()));
    return word;
}

QString randomIdeographs(QRandomGenerator &random, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(char16_t(0x4e00 + random.bounded(0x5000)));
    return text;
}

// A glossary shaped like a real one: mostly single words, some phrases, some Chinese terms and a
// few with punctuation.
QList<GlossaryTerm> makeTerms(QRandomGenerator &random)
{
    QList<GlossaryTerm> terms;
    for (int i = 0; i < kTermCount; ++i) {
        QString source;
        switch (i % 20) {
        case 0:
        case 1:
            source = randomWord(random) + QLatin1Char(' ') + randomWord(random);
            break;
        case 2:
            source = randomIdeographs(random, random.bounded(2, 5));
            break;
        case 3:
            source = randomWord(random).toUpper() + QStringLiteral(".") + randomWord(random);
            break;
        default:
            source = randomWord(random) + QString::number(i);
            break;
        }
        terms.append({source, QStringLiteral("target %1").arg(i), QString()});
    }
    return terms;
}

// Running text of random words and ideographs with about 40 glossary terms mixed in.
QString makeText(QRandomGenerator &random, const QList<GlossaryTerm> &terms)
{
    QString text;
    while (text.size() < kTextLength) {
        const int pick = random.bounded(100);
        if (pick < 6)
            text += terms.at(random.bounded(terms.size())).source;
        else if (pick < 15)
            text += randomIdeographs(random, 6);
        else
            text += randomWord(random);
        text += random.bounded(10) == 0 ? QStringLiteral(". ") : QStringLiteral(" ");
    }
    return text.left(kTextLength);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    TermBase store;
    if (!dir.isValid() || !store.open(dir.filePath(QStringLiteral("termbase.db")))) {
        std::fprintf(stderr, "cannot open a glossary: %s\n", qPrintable(store.statusText()));
        return 1;
    }
    QRandomGenerator random(20261220);
    const QList<GlossaryTerm> terms = makeTerms(random);
    for (const GlossaryTerm &term : terms)
        store.upsert(term);
    const QString text = makeText(random, terms);

    const QString expected = referenceHint(store.terms(), text);
    const QString hint = store.hintFor(text);
    if (hint != expected) {
        std::fprintf(stderr, "hints differ:\n--- reference\n%s\n--- TermBase\n%s\n", qPrintable(expected),
                     qPrintable(hint));
        return 1;
    }
    // One long s anywhere sends the ASCII-word terms through their patterns (compiled on first need).
    const QString lookalikeText = text.left(kTextLength - 1) + QChar(char16_t(0x017F));
    if (store.hintFor(lookalikeText) != referenceHint(store.terms(), lookalikeText)) {
        std::fprintf(stderr, "hints differ for the text with a long s\n");
        return 1;
    }
    const int termCount = store.count();
    QString sink;
    const std::vector<double> medians = interleavedMedians(kRounds, {
        [&] { sink = referenceHint(store.terms(), text); },
        [&] { sink = store.hintFor(text); },
        [&] { sink = store.hintFor(lookalikeText); },
    });
    const double reference = medians[0];
    const double ours = medians[1];
    const double lookalike = medians[2];
    // The first hint after a change reads the glossary again and prepares it: its own pairing with
    // the reference, so that the change does not also reset the prepared forms measured above.
    int edits = 0;
    const std::vector<double> changed = interleavedMedians(kRounds, {
        [&] { sink = referenceHint(store.terms(), text); },
        [&] {
            store.upsert({QStringLiteral("edited"), QStringLiteral("edit %1").arg(++edits), QString()});
            sink = store.hintFor(text);
        },
    });
    const double afterChange = changed[1];

    std::printf("Alternating rounds, %d of each form\n", kRounds);
    std::printf("hintFor: %d terms, %d-character text, %lld hint lines (identical)\n", termCount, int(text.size()),
                qlonglong(hint.isEmpty() ? 0 : hint.count(QLatin1Char('\n')) + 1));
    std::printf("%-44s %12s\n", "form", "median us");
    std::printf("%-44s %12.0f\n", "reference: read terms, compile every pattern", reference);
    std::printf("%-44s %12.0f\n", "TermBase::hintFor", ours);
    std::printf("%-44s %11.1fx\n", "speed-up", reference / ours);
    std::printf("%-44s %12.0f (%.1fx)\n", "TermBase::hintFor, text with a long s", lookalike, reference / lookalike);
    std::printf("%-44s %12.0f (%.1fx against %.0f)\n", "upsert, then the first TermBase::hintFor", afterChange,
                changed[0] / afterChange, changed[0]);
    return 0;
}
