// The check of a translation against the glossary terms its source matched: which targets the
// result holds, by the same rules that found the sources, and the line the status bar shows.
#include "glossary_check.h"
#include "glossary_matcher.h"
#include "test_environment.h"

#include <QtTest>

using namespace tessaro;

namespace {

// "source=>target" entries, in the order the matcher gives them.
QList<GlossaryTerm> terms(const QStringList &pairs)
{
    // The split is at the first "=>": section 0 becomes the source and everything after it the
    // target, so "cloud=>Wolke" gives "cloud" and "Wolke", and a second "=>" would stay in the
    // target. The third field is left empty.
    QList<GlossaryTerm> list;
    for (const QString &pair : pairs)
        list.append({pair.section(QStringLiteral("=>"), 0, 0), pair.section(QStringLiteral("=>"), 1), QString()});
    return list;
}

} // namespace

class TestGlossaryCheck : public QObject {
    Q_OBJECT
private slots:
    void checksEachTargetInTheTranslation_data();
    void checksEachTargetInTheTranslation();
    void matchedTermsAreWhatTheHintNames();
    void documentTermsAreCollectedOnce();
};

void TestGlossaryCheck::checksEachTargetInTheTranslation_data()
{
    // The columns are the terms as terms() reads them, the translated text, and the whole status
    // line; an empty line stands for nothing to show.
    QTest::addColumn<QStringList>("matched");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QString>("shown");

    QTest::newRow("no term matched: nothing to say") << QStringList() << QStringLiteral("Hallo") << QString();
    QTest::newRow("every target present, any case")
        << QStringList{QStringLiteral("cloud=>Wolke"), QStringLiteral("edge=>Rand")}
        << QStringLiteral("Die WOLKE am rand.") << QStringLiteral("Glossary: 2 of 2 terms applied");
    // "API" stands in the translation, but its target "Schnittstelle" does not, so the term counts
    // as missing. The line names missing terms by source, not by target.
    QTest::newRow("one of three missing")
        << QStringList{QStringLiteral("machine learning=>maschinelles Lernen"), QStringLiteral("cloud=>Wolke"),
                       QStringLiteral("API=>Schnittstelle")}
        << QStringLiteral("Maschinelles Lernen in der Wolke über eine API.")
        << QStringLiteral("Glossary: 2 of 3 terms applied; missing: 'API'");
    // "Wolke" is the start of "Wolkenkratzer", so a plain substring search would wrongly count it
    // as applied.
    QTest::newRow("a target inside a longer word is not applied")
        << QStringList{QStringLiteral("cloud=>Wolke")} << QStringLiteral("Ein Wolkenkratzer.")
        << QStringLiteral("Glossary: 0 of 1 terms applied; missing: 'cloud'");
    QTest::newRow("ideographs found inside running text")
        << QStringList{QStringLiteral("world=>世界"), QStringLiteral("cloud=>云")} << QStringLiteral("Hé, 世界!")
        << QStringLiteral("Glossary: 1 of 2 terms applied; missing: 'cloud'");
    // If the line were built with chained arg() calls, a "%3" brought in by a term could be taken
    // for a placeholder and replaced by a later argument.
    QTest::newRow("several missing, in the order given; a %3 in a term stays")
        << QStringList{QStringLiteral("edge%3=>Rand"), QStringLiteral("cloud=>Wolke")} << QStringLiteral("nichts")
        << QStringLiteral("Glossary: 0 of 2 terms applied; missing: 'edge%3', 'cloud'");
}

void TestGlossaryCheck::checksEachTargetInTheTranslation()
{
    QFETCH(QStringList, matched);
    QFETCH(QString, translation);
    QFETCH(QString, shown);
    const GlossaryCheck check = checkGlossaryTerms(terms(matched), translation);
    // This is the number of terms handed in, found or not: the "3" in "2 of 3".
    QCOMPARE(check.matched, matched.size());
    QCOMPARE(glossaryCheckText(check), shown);
}

void TestGlossaryCheck::matchedTermsAreWhatTheHintNames()
{
    const GlossaryMatcher matcher(
        terms({QStringLiteral("machine learning=>maschinelles Lernen"), QStringLiteral("learning=>Lernen"),
               QStringLiteral("API=>Schnittstelle"), QStringLiteral("cat=>Katze")}));
    // "cat" must not be found inside "concatenate", "API" must be found despite the lower-case
    // "api", and "learning" must be found although the longer "machine learning" covers the same
    // word.
    const QString text = QStringLiteral("Machine learning APIs concatenate; the api.");
    const QList<GlossaryTerm> found = matcher.termsIn(text);
    QStringList lines;
    for (const GlossaryTerm &term : found)
        lines.append(QStringLiteral("%1 => %2").arg(term.source, term.target));
    // Joined by newlines, the terms from termsIn() must equal the text of hintFor(), so the check
    // and the hint cannot drift apart.
    QCOMPARE(lines.join(QLatin1Char('\n')), matcher.hintFor(text));
    QCOMPARE(lines, (QStringList{QStringLiteral("machine learning => maschinelles Lernen"),
                                 QStringLiteral("learning => Lernen"), QStringLiteral("API => Schnittstelle")}));
}

void TestGlossaryCheck::documentTermsAreCollectedOnce()
{
    QList<GlossaryTerm> document;
    addDistinctTerms(&document, terms({QStringLiteral("cloud=>Wolke"), QStringLiteral("API=>Schnittstelle")}));
    // "api" repeats "API" in another case with the same target, so it is dropped and the first
    // spelling keeps its place; "edge" is new and goes to the end.
    addDistinctTerms(&document, terms({QStringLiteral("api=>Schnittstelle"), QStringLiteral("edge=>Rand")}));
    QCOMPARE(document, terms({QStringLiteral("cloud=>Wolke"), QStringLiteral("API=>Schnittstelle"),
                              QStringLiteral("edge=>Rand")}));
    // The total is 3, not 4, because the repeated term was merged before the check.
    QCOMPARE(glossaryCheckText(checkGlossaryTerms(document, QStringLiteral("Wolke, Schnittstelle"))),
             QStringLiteral("Glossary: 2 of 3 terms applied; missing: 'edge'"));
}

TESSARO_TEST_GUILESS_MAIN(TestGlossaryCheck)

#include "tst_glossary_check.moc"
