// TermBase against real SQLite files: the store's rules (trimming, first spelling kept, order),
// the glossary hint in one table of matching cases, CSV import and export, and what each operation
// does before a good open. The sqlite3 tool reads and writes the file as another program would.
#include "data_oracles.h"
#include "glossary_csv.h"
#include "term_base.h"
#include "test_environment.h"

#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <sqlite3.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QSqlDatabase>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tessaro;
using namespace tessaro::test;

// Makes GlossaryTerm storable in a QVariant, which the test data column of type GlossaryTerm and
// the columns of QList<GlossaryTerm> need. The macro specialises a template of Qt's global scope,
// so it has to stand outside any namespace.
Q_DECLARE_METATYPE(tessaro::GlossaryTerm)

namespace tessaro {
// Lets QCOMPARE show a differing term.
char *toString(const GlossaryTerm &term)
{
    // QTest::toString returns an array made with new[], which QCOMPARE deletes after printing. The
    // arg() call with three texts fills the places in one pass, so a term that itself contains
    // "%2" is shown as it is. QCOMPARE finds this overload because it lives in the namespace of
    // its argument.
    return QTest::toString(QStringLiteral("{%1 | %2 | %3}").arg(term.source, term.target, term.note));
}
} // namespace tessaro

namespace {

using Terms = QList<GlossaryTerm>;

// A failed run only warns here; the caller's QCOMPARE then fails on the text that came back.
// Trimming removes the newline after the last row, so expected texts are written as rows joined by
// "\n" and columns joined by "|", as in "ok\n1|kept=alt".
QString sqlite3Output(const QString &database, const QString &sql)
{
    QString output;
    QString error;
    if (!runSqlite3(database, sql, &output, &error))
        qWarning("%s", qPrintable(error));
    return output.trimmed();
}

// An existing file is truncated, and a short write counts as failure. The QFile is closed by its
// destructor, so the next reader finds the bytes in place once this returns.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array, so a caller compares against content
// that is not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A field as a spreadsheet must receive it: with an apostrophe in front when, after the apostrophes
// it begins with, it starts with "=", "+", "-", "@", a tab or a carriage return.
QString spreadsheetSafe(const QString &field)
{
    // The part '* passes over leading apostrophes, and the character after them decides: "=x"
    // becomes "'=x", "'=x" becomes "''=x", and "'plain" stays as it is. Guarding texts that
    // already look guarded is what lets an import take off exactly one apostrophe and get the
    // original back.
    static const QRegularExpression formula(QStringLiteral("^'*[=+\\-@\\t\\r]"));
    return formula.match(field).hasMatch() ? QLatin1Char('\'') + field : field;
}

// A string literal's bytes, NUL characters inside it included.
template <size_t N>
QByteArray bytesOf(const char (&text)[N])
{
    // N counts the literal's closing NUL, hence N - 1. Building the array from a plain pointer
    // would stop at the first NUL, so "a,b,n\0te\nc,d\n" would end after "a,b,n".
    return QByteArray(text, qsizetype(N - 1));
}

// A CSV of `count` generated terms with notes of some length, and a row that changes the term
// "kept" to "neu" at the end: count + 1 rows in all.
QString writeLargeCsv(const QString &path, int count)
{
    // The fixed words of each note take 76 bytes, so 20,000 rows bring over 1.5 MB into the
    // glossary. The full-disk test depends on this being far more than the room it leaves.
    QByteArray csv("source,target,note\n");
    for (int i = 0; i < count; ++i)
        csv += "term " + QByteArray::number(i) + ",Begriff " + QByteArray::number(i) + ",a note that makes the row "
               "long enough for the glossary to grow by megabytes " + QByteArray::number(i) + "\n";
    // This row stands last on purpose. A glossary that already holds "kept" shows by its target
    // whether the end of the import arrived, and the kill at row count + 1 falls exactly on this
    // change.
    csv += "kept,neu\n";
    // An empty path reports that the CSV could not be written.
    return writeFile(path, csv) ? path : QString();
}

QStringList termBaseConnections()
{
    // The list of connection names is shared by the whole process, and the store opened by init()
    // is in it too. Tests therefore compare with a list taken beforehand and not with an empty
    // one.
    return QSqlDatabase::connectionNames().filter(QStringLiteral("tessaro_termbase_"));
}

// A file of another program with a table called "terms" of its own.
bool makeForeignTable(const QString &path)
{
    // The columns are called word and meaning, so the table has the name the glossary uses but not
    // the columns source, target and note.
    QString output;
    QString error;
    const bool made =
        runSqlite3(path, QStringLiteral("CREATE TABLE terms (word TEXT, meaning TEXT);"), &output, &error);
    if (!made)
        qWarning("%s", qPrintable(error));
    return made;
}

// A glossary with one term, as the program makes it, that then refuses every write.
bool makeReadOnlyGlossary(const QString &path)
{
    {
        // The inner block closes the store before the file is changed below, so no open connection
        // of this process is at work on it when it starts to refuse writes.
        TermBase store;
        if (!store.open(path) || !store.upsert({QStringLiteral("kept"), QStringLiteral("behalten"), QString()}))
            return false;
    }
    QString error;
    if (!makeSqliteFileRefuseWrites(path, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

} // namespace

// Each test function, and each row of a _data function, starts from a new folder and an empty open
// glossary made by init(). Tests that need a store in another state, or a second one, create their
// own and leave m_store alone. Results are checked twice where it matters: through TermBase, and
// through sqlite3 or Python, which share no code with it.
class TestTermBase : public QObject {
    Q_OBJECT
private slots:
    void init();
    void notReadyOperationsDoNothing_data();
    void notReadyOperationsDoNothing();
    void openCreatesFolderAndSchema();
    void openTwiceKeepsOneConnection();
    void upsertTrimsAndRefusesEmptyTexts();
    void upsertKeepsFirstSpelling();
    void removeIgnoresCase();
    void termsComeLongestFirst();
    void hintFor_data();
    void hintFor();
    void hintFollowsChangesFromAnyConnection();
    void importCsv_data();
    void importCsv();
    void importReportsRowsLeftOut_data();
    void importReportsRowsLeftOut();
    void killedImportLeavesNothingOrEverything_data();
    void killedImportLeavesNothingOrEverything();
    void fullDiskRollsTheWholeImportBack();
    void importReportsUnreadableFile();
    void exportWritesHeaderAndTerms();
    void exportImportRoundTrip();
    void csvRoundTripKeepsEveryText_data();
    void csvRoundTripKeepsEveryText();
    void exportGuardsFormulas_data();
    void exportGuardsFormulas();
    void textsKeepUFeffAndRefuseNul_data();
    void textsKeepUFeffAndRefuseNul();
    void importReadsAnotherProgramsQuotedCsv();
    void generatedGlossariesSurviveTheCsvText();
    void invisibleTextsAreBlank_data();
    void invisibleTextsAreBlank();
    void failedExportKeepsOldFile();

private:
    // The file behind m_store. Tests hand the same path to sqlite3 or to a second TermBase to look
    // at it from outside.
    QString dbPath() const { return m_dir->filePath(QStringLiteral("termbase.db")); }
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir, so it is destroyed first: the database is closed before its folder is
    // deleted.
    std::unique_ptr<TermBase> m_store;
};

// Qt Test calls this before each test function and again before each data row, so no row sees the
// terms of another. A failing QVERIFY here makes the test that was to follow fail instead of
// running on a closed store.
void TestTermBase::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<TermBase>();
    QVERIFY(m_store->open(dbPath()));
}

// openWhat names the obstacle placed at the path before open() is tried, and empty means that
// open() is not called at all. expectedStatus is the start of the status text, with %1 standing
// for the path; the end may be SQLite's own wording and is not compared.
void TestTermBase::notReadyOperationsDoNothing_data()
{
    QTest::addColumn<QString>("openWhat");
    QTest::addColumn<QString>("expectedStatus");
    // There is no file to name yet, so this text has no %1.
    QTest::newRow("never opened") << QString() << QStringLiteral("Glossary not open");
    // Every failure names the file, which is what the user has to mend.
    QTest::newRow("folder in the way") << QStringLiteral("folder") << QStringLiteral("Glossary open failed: %1: ");
    QTest::newRow("not a database") << QStringLiteral("garbage") << QStringLiteral("Glossary open failed: %1: ");
    // CREATE TABLE IF NOT EXISTS passes over it; every upsert would fail.
    QTest::newRow("another program's terms table")
        << QStringLiteral("foreign")
        << QStringLiteral("Glossary open failed: %1: the terms table there has no column ");
    // A write version above 2 in the header: SQLite reads the file and refuses every write, also
    // for root, whom file modes do not stop.
    QTest::newRow("file that refuses writes")
        << QStringLiteral("read-only")
        << QStringLiteral("Glossary open failed: %1: attempt to write a readonly database");
}

void TestTermBase::notReadyOperationsDoNothing()
{
    QFETCH(QString, openWhat);
    QFETCH(QString, expectedStatus);
    const QString path = m_dir->filePath(QStringLiteral("other.db"));
    // A folder under the very name of the database file: it exists, but SQLite cannot open it as a
    // file.
    if (openWhat == QLatin1String("folder"))
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("other.db")));
    else if (openWhat == QLatin1String("garbage"))
        QVERIFY(writeFile(path, QByteArray(4096, 'x')));
    else if (openWhat == QLatin1String("foreign"))
        QVERIFY(makeForeignTable(path));
    else if (openWhat == QLatin1String("read-only"))
        QVERIFY(makeReadOnlyGlossary(path));
    // The file's path is known only now that the temporary folder exists. The check avoids calling
    // arg() on a text without a place for it, which Qt answers with a warning.
    if (expectedStatus.contains(QLatin1String("%1")))
        expectedStatus = expectedStatus.arg(path);
    // m_store is already open from init(), so the refusals need a store of their own.
    TermBase store;
    // The spy is connected before open(), so a notice sent by the failing open would be counted
    // below as well.
    QSignalSpy changed(&store, &TermBase::changed);
    if (!openWhat.isEmpty())
        QVERIFY(!store.open(path));
    QVERIFY(!store.isReady());
    QVERIFY2(store.statusText().startsWith(expectedStatus), qPrintable(store.statusText()));
    // A closed store gives the same answers as an empty one for reading, and false for each
    // change. Callers can show its terms without asking isReady() first.
    QCOMPARE(store.count(), 0);
    QVERIFY(!store.upsert({QStringLiteral("cloud"), QStringLiteral("云"), QString()}));
    QVERIFY(!store.remove(QStringLiteral("cloud")));
    QVERIFY(store.terms().isEmpty());
    QCOMPARE(store.hintFor(QStringLiteral("cloud")), QString());

    // The CSV is valid and readable, so the refusal can come only from the state of the store.
    const QString csv = m_dir->filePath(QStringLiteral("terms.csv"));
    QVERIFY(writeFile(csv, "cloud,云\n"));
    QString error;
    QVERIFY(!store.importCsv(csv, &error));
    QCOMPARE(error, QStringLiteral("Glossary not open"));
    error.clear();
    const QString out = m_dir->filePath(QStringLiteral("out.csv"));
    QVERIFY(!store.exportCsv(out, &error));
    QCOMPARE(error, QStringLiteral("Glossary not open"));
    // The refusal has to come before the target is touched: no empty or header-only file may
    // appear.
    QVERIFY(!QFile::exists(out));
    QCOMPARE(changed.count(), 0);
    QVERIFY2(store.statusText().startsWith(expectedStatus), "a refused operation changed the status text");
    if (openWhat == QLatin1String("read-only")) {
        // Nothing was written to it, and a caller that only reads still gets its terms.
        QCOMPARE(sqlite3Output(path, QStringLiteral("SELECT source FROM terms;")), QStringLiteral("kept"));
        // The same file that open(path) refused is accepted with true as the second argument, and
        // its one term can be read.
        TermBase reader;
        QVERIFY(reader.open(path, true));
        QCOMPARE(reader.terms().size(), 1);
    }
}

void TestTermBase::openCreatesFolderAndSchema()
{
    // Neither x nor x/y exists yet, so open() has to create two levels of folders.
    const QString path = m_dir->filePath(QStringLiteral("x/y/termbase.db"));
    TermBase store;
    QSignalSpy changed(&store, &TermBase::changed);
    QVERIFY(store.open(path));
    QVERIFY(store.isReady());
    QCOMPARE(store.path(), path);
    QCOMPARE(store.statusText(), QStringLiteral("Glossary: 0 terms"));
    // Opening is not a change of terms, so no notice is sent even though the table has just been
    // created.
    QCOMPARE(changed.count(), 0);
    // SQLite keeps the text of CREATE TABLE as it was given, so the double spaces belong to the
    // comparison. NOCASE on the primary key is what makes "API" and "Api" one term; it folds the
    // ASCII letters only.
    QCOMPARE(sqlite3Output(path, QStringLiteral(".schema terms")),
             QStringLiteral("CREATE TABLE terms (  source TEXT NOT NULL COLLATE NOCASE,  target TEXT NOT NULL,  note "
                            "TEXT,  PRIMARY KEY (source));"));
    QVERIFY(store.upsert({QStringLiteral("cloud"), QStringLiteral("云"), QString()}));
    // The first store is still open here. The second one must count the term from the file, since
    // the two objects share nothing else.
    TermBase reopened;
    QVERIFY(reopened.open(path));
    QCOMPARE(reopened.statusText(), QStringLiteral("Glossary: 1 terms"));
}

void TestTermBase::openTwiceKeepsOneConnection()
{
    // Holds the connection of m_store, so the block below must add exactly one and leave the list
    // as it found it.
    const QStringList before = termBaseConnections();
    {
        TermBase store;
        QVERIFY(store.open(m_dir->filePath(QStringLiteral("first.db"))));
        QVERIFY(store.upsert({QStringLiteral("first"), QStringLiteral("erste"), QString()}));
        // Opening a second file must replace the connection and not add one beside it.
        QVERIFY(store.open(m_dir->filePath(QStringLiteral("second.db"))));
        QCOMPARE(termBaseConnections().size(), before.size() + 1);
        // The name is built from the object's address in hexadecimal, so two living stores never
        // share a connection. The child process of the kill test finds its connection by the same
        // name, so a change of the pattern has to be made there too.
        QVERIFY(termBaseConnections().contains(
            QStringLiteral("tessaro_termbase_%1").arg(reinterpret_cast<quintptr>(&store), 0, 16)));
        // Count and hint must both come from the second file. A term list kept from the first
        // would still answer "first".
        QCOMPARE(store.count(), 0);
        QCOMPARE(store.hintFor(QStringLiteral("first")), QString());
    }
    // The destructor must take its connection out of Qt's list, or a later object at the same
    // address would meet an old one of the same name.
    QCOMPARE(termBaseConnections(), before);
}

void TestTermBase::upsertTrimsAndRefusesEmptyTexts()
{
    // The spy counts notices across the whole test: one for the stored term, and still one after
    // the two refused calls.
    QSignalSpy changed(m_store.get(), &TermBase::changed);
    QVERIFY(m_store->upsert({QStringLiteral("  edge\t"), QStringLiteral(" 边缘 "), QStringLiteral("  a note ")}));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_store->statusText(), QStringLiteral("Glossary: 1 terms"));
    // White space is trimmed before the test for emptiness, so spaces alone are as empty as no
    // text at all.
    QVERIFY(!m_store->upsert({QStringLiteral("   "), QStringLiteral("target"), QString()}));
    QVERIFY(!m_store->upsert({QStringLiteral("source"), QStringLiteral(" \n "), QString()}));
    QCOMPARE(changed.count(), 1);
    // Values are data, never SQL.
    QVERIFY(m_store->upsert({QStringLiteral("x'); DROP TABLE terms; --"), QStringLiteral("y\""), QString()}));
    // The longer source comes first. The third field was stored from a null QString and is
    // compared with ""; QString treats the two as equal.
    QCOMPARE(m_store->terms(), (Terms{{"x'); DROP TABLE terms; --", "y\"", ""}, {"edge", "边缘", "a note"}}));
    QCOMPARE(sqlite3Output(dbPath(), QStringLiteral("SELECT source, target, note FROM terms WHERE source = 'edge';")),
             QStringLiteral("edge|边缘|a note"));
}

// The second upsert differs from the first only in case, so it meets the same key. "API" stays as
// the spelling, the target goes from "Y" to "X", and the old note is replaced by the empty one
// instead of being kept.
void TestTermBase::upsertKeepsFirstSpelling()
{
    QVERIFY(m_store->upsert({QStringLiteral("API"), QStringLiteral("Y"), QStringLiteral("old note")}));
    QVERIFY(m_store->upsert({QStringLiteral("Api"), QStringLiteral("X"), QString()}));
    QCOMPARE(m_store->terms(), (Terms{{"API", "X", ""}}));
    QCOMPARE(m_store->statusText(), QStringLiteral("Glossary: 1 terms"));
    QCOMPARE(sqlite3Output(dbPath(), QStringLiteral("SELECT source, target, note FROM terms;")),
             QStringLiteral("API|X|"));
}

void TestTermBase::removeIgnoresCase()
{
    QVERIFY(m_store->upsert({QStringLiteral("Cloud"), QStringLiteral("云"), QString()}));
    QVERIFY(m_store->upsert({QStringLiteral("edge"), QStringLiteral("边缘"), QString()}));
    QSignalSpy changed(m_store.get(), &TermBase::changed);
    // The argument is trimmed like the texts of upsert(), so " CLOUD " finds "Cloud".
    QVERIFY(m_store->remove(QStringLiteral(" CLOUD ")));
    QCOMPARE(m_store->terms(), (Terms{{"edge", "边缘", ""}}));
    QCOMPARE(m_store->statusText(), QStringLiteral("Glossary: 1 terms"));
    // Nothing to remove is still a success.
    QVERIFY(m_store->remove(QStringLiteral("missing")));
    // One notice for the term removed and one for the call that found nothing: a successful
    // remove() sends changed() in both cases.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_store->count(), 1);
}

void TestTermBase::termsComeLongestFirst()
{
    // The four ideographs take twelve bytes in UTF-8. If length were counted in bytes they would
    // come first, whereas counted in characters they tie with "alfa" and "Beta" and follow them.
    for (const char *source : {"bb", "a", "Beta", "ccc", "alfa", "B", "AAA", "机器学习"})
        QVERIFY(m_store->upsert({QString::fromUtf8(source), QStringLiteral("t"), QString()}));
    QStringList sources;
    for (const GlossaryTerm &term : m_store->terms())
        sources << term.source;
    // Length in characters, ties ignoring case ('alfa' before 'Beta', 'a' before 'B').
    QCOMPARE(sources, (QStringList{"alfa", "Beta", "机器学习", "AAA", "ccc", "bb", "a", "B"}));
}

// The rows show two ways of matching, both ignoring case. A term with a space or a Chinese
// ideograph matches anywhere in the text. Any other term needs a word boundary at each end, a
// place where a word character meets something that is not one. The hint has one "source =>
// target" line per match, longest source first.
void TestTermBase::hintFor_data()
{
    QTest::addColumn<Terms>("terms");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");

    const Terms mlApi{{"machine learning", "ML-Übersetzung", ""}, {"API", "Schnittstelle", ""}};
    // "API" is followed by "s", another word character, so there is no boundary after it and the
    // term gives no line. The term with a space needs no boundary.
    QTest::newRow("space term as substring, 'API' not before 's'")
        << mlApi << QStringLiteral("Machine learning APIs") << QStringLiteral("machine learning => ML-Übersetzung");
    QTest::newRow("whole word ignoring case") << Terms{{"api", "Schnittstelle", ""}} << QStringLiteral("Call the API.")
                                              << QStringLiteral("api => Schnittstelle");
    QTest::newRow("'cat' not inside 'concatenate'")
        << Terms{{"cat", "Katze", ""}} << QStringLiteral("concatenate") << QString();
    QTest::newRow("'cat' before a full stop")
        << Terms{{"cat", "Katze", ""}} << QStringLiteral("cat.") << QStringLiteral("cat => Katze");
    // The match runs from the end of "nice" into "creamy", which a term with a space is allowed to
    // do.
    QTest::newRow("space term inside words")
        << Terms{{"ice cream", "Eis", ""}} << QStringLiteral("a nice creamy one") << QStringLiteral("ice cream => Eis");
    QTest::newRow("substring folds non-ASCII case")
        << Terms{{"über alles", "above all", ""}} << QStringLiteral("ÜBER ALLES")
        << QStringLiteral("über alles => above all");
    QTest::newRow("whole word folds non-ASCII case")
        << Terms{{"naïve", "naiv", ""}} << QStringLiteral("a NAÏVE approach") << QStringLiteral("naïve => naiv");
    // GPT_4 is followed by a comma and matches. In gpt_40 the digit 0 continues the word, so that
    // place alone would give no hint.
    QTest::newRow("word with digits and underscore")
        << Terms{{"gpt_4", "GPT-4", ""}} << QStringLiteral("use GPT_4, not gpt_40") << QStringLiteral("gpt_4 => GPT-4");
    // Only ASCII letters, digits and underscore are word characters, so 'Ü' bounds a word.
    QTest::newRow("'ber' inside 'Über'") << Terms{{"ber", "b", ""}} << QStringLiteral("Über")
                                         << QStringLiteral("ber => b");
    // The long s matches 's' ignoring case, yet is no word character itself.
    QTest::newRow("long s read as 's'") << Terms{{"star", "Stern", ""}, {"tar", "Teer", ""}}
                                        << QStringLiteral("a\u017Ftar") << QStringLiteral("star => Stern\ntar => Teer");
    QTest::newRow("Kelvin sign read as 'k'")
        << Terms{{"kilo", "Kilo", ""}} << QStringLiteral("x\u212Ailo") << QStringLiteral("kilo => Kilo");
    // The boundary before ".NET" lies between the "P" of "ASP" and the full stop.
    QTest::newRow("'.NET' after a word character")
        << Terms{{".NET", "Dotnet", ""}} << QStringLiteral("ASP.NET Core") << QStringLiteral(".NET => Dotnet");
    // Here a space stands before the full stop. Neither is a word character, so there is no
    // boundary between them and no hint, although the term is in the text.
    QTest::newRow("'.NET' after a space")
        << Terms{{".NET", "Dotnet", ""}} << QStringLiteral("I use .NET daily") << QString();
    QTest::newRow("CJK term inside running Chinese")
        << Terms{{"机器学习", "machine learning", ""}} << QStringLiteral("我们喜欢机器学习和翻译")
        << QStringLiteral("机器学习 => machine learning");
    // One ideograph is enough to make the whole term match anywhere, its Latin part still ignoring
    // case.
    QTest::newRow("mixed term with one ideograph")
        << Terms{{"GPU加速", "GPU acceleration", ""}} << QStringLiteral("启用gpu加速了")
        << QStringLiteral("GPU加速 => GPU acceleration");
    // Kana are neither ideographs nor word characters under these rules. Between other kana there
    // is no boundary, so the term is not found.
    QTest::newRow("kana term inside kana text")
        << Terms{{"カタカナ", "katakana", ""}} << QStringLiteral("これはカタカナです") << QString();
    QTest::newRow("Hangul term inside Hangul text")
        << Terms{{"한국어", "Korean", ""}} << QStringLiteral("나는한국어를배운다") << QString();
    // The same kind of term is found once a word character stands on each side, since x and y
    // supply the two boundaries.
    QTest::newRow("kana term between ASCII letters")
        << Terms{{"カナ", "kana", ""}} << QStringLiteral("xカナy") << QStringLiteral("カナ => kana");
    // A shorter term inside a longer one that matched is still listed; matching does not use up
    // the text.
    QTest::newRow("longest first, overlaps kept")
        << Terms{{"learning", "Lernen", ""}, {"machine learning", "maschinelles Lernen", ""}}
        << QStringLiteral("machine learning rocks")
        << QStringLiteral("machine learning => maschinelles Lernen\nlearning => Lernen");
    QTest::newRow("equal lengths ignoring case")
        << Terms{{"Beta", "β", ""}, {"alfa", "α", ""}, {"GAMMA", "γ", ""}} << QStringLiteral("gamma beta ALFA")
        << QStringLiteral("GAMMA => γ\nalfa => α\nBeta => β");
    // Filling "%1 => %2" in two steps would first give "x%2y => %2" and then "xZy => Z". Filling
    // both places at once keeps the term's own %2.
    QTest::newRow("placeholders filled in one pass")
        << Terms{{"x%2y", "Z", ""}, {"q", "%1", ""}} << QStringLiteral("x%2y q")
        << QStringLiteral("x%2y => Z\nq => %1");
    // Read as a pattern, "a.c" would match "abc". "C++" matches because there is a boundary
    // between the last plus sign and the digit 1.
    QTest::newRow("regular-expression characters are literal")
        << Terms{{"a.c", "dot", ""}, {"C++", "cpp", ""}} << QStringLiteral("abc C++11") << QStringLiteral("C++ => cpp");
    QTest::newRow("note never used") << Terms{{"cloud", "云", "cloud computing"}} << QStringLiteral("computing")
                                     << QString();
    QTest::newRow("text matched untrimmed")
        << Terms{{"cat", "Katze", ""}} << QStringLiteral("  cat\n") << QStringLiteral("cat => Katze");
    QTest::newRow("white-space text") << Terms{{"cat", "Katze", ""}} << QStringLiteral(" \n\t ") << QString();
    QTest::newRow("no terms") << Terms{} << QStringLiteral("cat") << QString();
}

void TestTermBase::hintFor()
{
    QFETCH(Terms, terms);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    // The terms go in through upsert(), so the order of a row's list has no bearing on the hint.
    // The order seen in the result is the store's own.
    for (const GlossaryTerm &term : terms)
        QVERIFY(m_store->upsert(term));
    QCOMPARE(m_store->hintFor(text), hint);
}

// hintFor() must notice each change to the file, whoever made it. Terms held in memory are of use
// only as long as the store can tell that the file has not changed since.
void TestTermBase::hintFollowsChangesFromAnyConnection()
{
    QVERIFY(m_store->upsert({QStringLiteral("cloud"), QStringLiteral("云"), QString()}));
    const QString text = QStringLiteral("cloud edge fog");
    QCOMPARE(m_store->hintFor(text), QStringLiteral("cloud => 云"));

    // The new target shows at once, while the hint keeps the first spelling "cloud".
    QVERIFY(m_store->upsert({QStringLiteral("Cloud"), QStringLiteral("雲"), QString()}));
    QCOMPARE(m_store->hintFor(text), QStringLiteral("cloud => 雲"));

    // A second store on the same file, as a dialog of its own would hold.
    TermBase other;
    QVERIFY(other.open(dbPath()));
    QVERIFY(other.upsert({QStringLiteral("edge"), QStringLiteral("边缘"), QString()}));
    QCOMPARE(m_store->hintFor(text), QStringLiteral("cloud => 雲\nedge => 边缘"));

    // Another program altogether.
    QString output;
    QString error;
    // Both stores stay open while sqlite3 inserts the row, so the insert works only if neither of
    // them still holds a lock that blocks it.
    QVERIFY2(runSqlite3(dbPath(), QStringLiteral("INSERT INTO terms VALUES('fog', '雾', '');"), &output, &error),
             qPrintable(error));
    QCOMPARE(m_store->hintFor(text), QStringLiteral("cloud => 雲\nedge => 边缘\nfog => 雾"));

    // After the changes from outside, the store's own changes must still act on the current
    // content: edge came from another connection and goes, and fog stays.
    QVERIFY(m_store->remove(QStringLiteral("EDGE")));
    QCOMPARE(m_store->hintFor(text), QStringLiteral("cloud => 雲\nfog => 雾"));
}

// content is the file's raw bytes. stored is what terms() must return afterwards, so it is in the
// store's order, longest source first, and not in the order of the file. An empty error means that
// the import succeeds.
void TestTermBase::importCsv_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Terms>("stored");
    QTest::addColumn<QString>("error");

    QTest::newRow("header, comment, quotes removed, note with commas")
        << QByteArray("source,target,note\n# a comment line\ncloud,云\n\"edge\",\" 边缘 \",\"edge computing, CDN\"\n")
        << Terms{{"cloud", "云", ""}, {"edge", "边缘", "edge computing, CDN"}} << QString();
    QTest::newRow("header in the middle skipped") << QByteArray("Haus,house\nSource,Quelle\nBaum,tree\n")
                                                  << Terms{{"Baum", "tree", ""}, {"Haus", "house", ""}} << QString();
    QTest::newRow("byte-order mark before the header")
        << QByteArray("\xEF\xBB\xBFsource,target\nNebel,fog\n") << Terms{{"Nebel", "fog", ""}} << QString();
    // The text is nine UTF-16 units (five letters, comma, ideograph, CR, LF), hence 18 bytes
    // without the closing zero. The mark FF FE announces little-endian order, which matches the
    // bytes in memory on a little-endian machine.
    QTest::newRow("UTF-16 with byte-order mark")
        << (QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(u"Wolke,云\r\n"), 18))
        << Terms{{"Wolke", "云", ""}} << QString();
    QTest::newRow("CR LF lines, blank lines, padding") << QByteArray("\r\n  rain , 雨 , wet \r\n\r\n   \r\nsnow,雪\r\n")
                                                       << Terms{{"rain", "雨", "wet"}, {"snow", "雪", ""}} << QString();
    // "sun," lacks a target and ",moon" lacks a source. The import still succeeds, because one
    // storable row is enough.
    QTest::newRow("rows without a target not counted")
        << QByteArray("sun,\n,moon\nstar,星\n") << Terms{{"star", "星", ""}} << QString();
    QTest::newRow("quoted fields over commas, doubled quotes and line breaks")
        << QByteArray("source,target,note\n\"New York, NY\",\"纽约\",\"say \"\"hi\"\"\"\n"
                      "\"two\nlines\",zwei,\"a\r\nb\"\n")
        << Terms{{"New York, NY", "纽约", "say \"hi\""}, {"two\nlines", "zwei", "a\r\nb"}} << QString();
    // Quoting tells text from markup: "#tag" and "Source" in quotes are stored, while the same
    // kinds of text without quotes are taken as a comment and a header and skipped.
    QTest::newRow("quoted hash and quoted source are terms, the unquoted header is not")
        << QByteArray("source,target,note\n\"#tag\",标签\n\"Source\",Quelle\n# comment\nsource,x\n")
        << Terms{{"Source", "Quelle", ""}, {"#tag", "标签", ""}} << QString();
    QTest::newRow("quoted header on the first line skipped")
        << QByteArray("\"source\",\"target\",\"note\"\n\"fog\",\"雾\",\"\"\n")
        << Terms{{"fog", "雾", ""}} << QString();
    // Spaces outside the quotes are dropped. A quote opens a field only when it is the first thing
    // in it, so the inch mark after 12 is plain text.
    QTest::newRow("spaces around quoted fields, quote inside an unquoted field")
        << QByteArray("  \"rain\" , \"雨\"  , 12\" pipe\n")
        << Terms{{"rain", "雨", "12\" pipe"}} << QString();
    QTest::newRow("carriage returns outside quotes dropped as ever")
        << QByteArray("a\rb,c\rd\r\n") << Terms{{"ab", "cd", ""}} << QString();
    // Taken as an open quote, the second line would swallow the rest of the file, snow included.
    // Read without quoting, the stray quote is dropped and the later rows keep their meaning.
    QTest::newRow("a quote that never closes reads its line without quoting")
        << QByteArray("cloud,云\n\"edge,边缘\nsnow,雪\n")
        << Terms{{"cloud", "云", ""}, {"edge", "边缘", ""}, {"snow", "雪", ""}} << QString();
    // The fields after the second comma are joined again with their commas. Only the ends of the
    // joined note are trimmed, so the inner spaces stay: " c , d " becomes "c , d".
    QTest::newRow("note of several unquoted fields joined as ever")
        << QByteArray("a,b, c , d \n") << Terms{{"a", "b", "c , d"}} << QString();
    // One apostrophe goes only when a formula character follows the apostrophes: "''-z" becomes
    // "'-z", while "'plain" and "''" stay. In the quoted field the apostrophe goes after the
    // quotes are read, which gives "=a,b".
    QTest::newRow("guarded formulas lose one apostrophe")
        << QByteArray("'=SUM(1),'@x,'+y\n''-z,'plain,''\n\"'=a,b\",''\t=c\n")
        << Terms{{"=SUM(1)", "@x", "+y"}, {"=a,b", "'\t=c", ""}, {"'-z", "'plain", "''"}} << QString();
    // Just one U+FEFF is taken as the file's mark. The second belongs to the source, and those in
    // the target stay, since trimming does not count U+FEFF as white space.
    QTest::newRow("file's byte-order mark, then a field's U+FEFF")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFmark,\xEF\xBB\xBFtarget\xEF\xBB\xBF\n")
        << Terms{{QStringLiteral("\uFEFFmark"), QStringLiteral("\uFEFFtarget\uFEFF"), ""}} << QString();
    // At the very start of a file U+FEFF is its byte-order mark; an export always begins with
    // the header, so none of its fields stands there.
    QTest::newRow("U+FEFF at the start of the file is the byte-order mark")
        << QByteArray("\xEF\xBB\xBFmark,x\n") << Terms{{"mark", "x", ""}} << QString();
    // Nothing was storable, so the import fails, and the count of unusable rows follows on a line
    // of its own.
    QTest::newRow("one column only") << QByteArray("cloud\nedge\nfog\n") << Terms{}
                                     << QStringLiteral("No terms imported (need source,target columns)\n"
                                                       "Rows with only one column: 3");
    QTest::newRow("header only") << QByteArray("source,target,note\n") << Terms{}
                                 << QStringLiteral("No terms imported (need source,target columns)");
    QTest::newRow("empty file") << QByteArray() << Terms{}
                                << QStringLiteral("No terms imported (need source,target columns)");
}

void TestTermBase::importCsv()
{
    QFETCH(QByteArray, content);
    QFETCH(Terms, stored);
    QFETCH(QString, error);
    const QString path = m_dir->filePath(QStringLiteral("import.csv"));
    QVERIFY(writeFile(path, content));
    QSignalSpy changed(m_store.get(), &TermBase::changed);
    QString reported;
    QCOMPARE(m_store->importCsv(path, &reported), error.isEmpty());
    // On success the error text must stay empty, even when some rows were left out. Those are told
    // only through the report, which this call does not ask for.
    QCOMPARE(reported, error);
    QCOMPARE(m_store->terms(), stored);
    // One notice for the whole import.
    QCOMPARE(changed.count(), stored.isEmpty() ? 0 : 1);
}

// rows counts data rows: headers, comments and blank lines are no rows. imported counts the
// different terms stored from the file, so the two numbers differ as soon as a row is unusable or
// repeats a source.
void TestTermBase::importReportsRowsLeftOut_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("imported");
    QTest::addColumn<QString>("message"); // the report's problems, or the error on failure
    QTest::addColumn<Terms>("stored");

    QTest::newRow("every row") << QByteArray("source,target,note\n# comment\na,b\nc,d,n\n") << true << 2 << 2
                               << QString() << Terms{{"a", "b", ""}, {"c", "d", "n"}};
    QTest::newRow("a lone header is no row") << QByteArray("Source\na,b\n") << true << 1 << 1 << QString()
                                             << Terms{{"a", "b", ""}};
    // Six rows follow the header: one has a single column, two lack a source or a target, one
    // holds a NUL, and two are stored. 1 + 2 + 1 + 2 makes the 6 of the message.
    QTest::newRow("rows left out, with their reasons")
        << bytesOf("source,target,note\nalone\na,b\n,x\ny,\nn\0ul,z\nc,d\n") << true << 6 << 2
        << QStringLiteral("2 of 6 rows imported.\nRows with only one column: 1\n"
                          "Rows without a source term or a translation: 2\nRows holding a NUL character: 1")
        << Terms{{"a", "b", ""}, {"c", "d", ""}};
    // A NUL in the note alone is enough to leave out the whole row; the term is not stored without
    // its note.
    QTest::newRow("NUL in a note") << bytesOf("a,b,n\0te\nc,d\n") << true << 2 << 1
                                   << QStringLiteral("1 of 2 rows imported.\nRows holding a NUL character: 1")
                                   << Terms{{"c", "d", ""}};
    // Both later rows repeat apple, since case is ignored, so two of the four rows count as
    // replaced. The last translation wins, while the spelling of the first row stays.
    QTest::newRow("a source repeated, in another case: the last row holds")
        << QByteArray("apple,Apfel\nb,c\nAPPLE,Apfelbaum\napple,Äpfel\n") << true << 4 << 2
        << QStringLiteral("2 of 4 rows imported.\nRows repeating the source term of an earlier row, which they "
                          "replaced: 2")
        << Terms{{"apple", "Äpfel", ""}, {"b", "c", ""}};
    QTest::newRow("no row storable") << bytesOf("only\n\0,b\n") << false << 2 << 0
                                     << QStringLiteral("No terms imported (need source,target columns)\n"
                                                       "Rows with only one column: 1\nRows holding a NUL character: 1")
                                     << Terms{};
}

void TestTermBase::importReportsRowsLeftOut()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, ok);
    QFETCH(int, rows);
    QFETCH(int, imported);
    QFETCH(QString, message);
    QFETCH(Terms, stored);
    const QString path = m_dir->filePath(QStringLiteral("import.csv"));
    QVERIFY(writeFile(path, content));
    QSignalSpy changed(m_store.get(), &TermBase::changed);
    QString error;
    GlossaryImportReport report;
    QCOMPARE(m_store->importCsv(path, &error, &report), ok);
    QCOMPARE(report.rows, rows);
    QCOMPARE(report.imported, imported);
    QCOMPARE(ok ? report.problems : error, message);
    // On failure the same text is found in both places, so a caller that looks only at the report
    // misses nothing.
    if (!ok)
        QCOMPARE(report.problems, error);
    QCOMPARE(m_store->terms(), stored);
    // One notice for the whole import, none when nothing changed.
    QCOMPARE(changed.count(), ok ? 1 : 0);
    // The status must follow the import in both outcomes; after a failed one on an empty glossary
    // it reads "Glossary: 0 terms".
    QCOMPARE(m_store->statusText(), QStringLiteral("Glossary: %1 terms").arg(stored.size()));
}

void TestTermBase::killedImportLeavesNothingOrEverything_data()
{
    QTest::addColumn<int>("killAtRow"); // 0: the child is not killed
    QTest::newRow("killed at row 10,000 of 20,001") << 10000;
    // At the last row each change of the import has been made and only the commit is missing, so
    // even then nothing may remain.
    QTest::newRow("killed at the last row") << 20001;
    QTest::newRow("not killed") << 0;
}

void TestTermBase::killedImportLeavesNothingOrEverything()
{
    QFETCH(int, killAtRow);
    // This term makes both outcomes visible in one query: its target is still "alt" when the
    // import was undone and "neu" when it arrived whole.
    QVERIFY(m_store->upsert({QStringLiteral("kept"), QStringLiteral("alt"), QString()}));
    const QString csv = writeLargeCsv(m_dir->filePath(QStringLiteral("large.csv")), 20000);
    // Closes this process's connection, so the child is the only one at work on the file and its
    // death alone decides what is left there.
    m_store.reset();

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The child is this same program. The five arguments, program name included, take it past the
    // tests in main() and into runImportChild().
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--import-child"), dbPath(), csv, QString::number(killAtRow)});
    QVERIFY(child.waitForStarted());
    // The limit is in milliseconds, two minutes in place of Qt's default of 30 seconds, since the
    // child imports 20,001 rows.
    QVERIFY(child.waitForFinished(120000));
    if (killAtRow > 0) {
        // SIGKILL: no destructor, no rollback of its own; whatever the file holds is what a
        // crash or a power cut would leave.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // sqlite3 is the first to open the file after the kill, and opening it is what makes
        // SQLite discard an unfinished transaction. Rows committed in portions would raise the
        // count above 1.
        QCOMPARE(sqlite3Output(dbPath(), QStringLiteral("PRAGMA integrity_check; "
                                                        "SELECT count(*), group_concat(source || '=' || target) "
                                                        "FROM terms;")),
                 QStringLiteral("ok\n1|kept=alt"));
    } else {
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // 20,000 generated terms and "kept" make 20,001: the last row replaced the term already
        // there and added none.
        QCOMPARE(sqlite3Output(dbPath(), QStringLiteral("PRAGMA integrity_check; SELECT count(*) FROM terms; "
                                                        "SELECT target FROM terms WHERE source = 'kept';")),
                 QStringLiteral("ok\n20001\nneu"));
    }
}

void TestTermBase::fullDiskRollsTheWholeImportBack()
{
    QVERIFY(m_store->upsert({QStringLiteral("kept"), QStringLiteral("alt"), QString()}));
    const QString csv = writeLargeCsv(m_dir->filePath(QStringLiteral("large.csv")), 20000);
    QSignalSpy changed(m_store.get(), &TermBase::changed);
    QString error;
    GlossaryImportReport report;
    {
        // The database may grow by a quarter of a megabyte, far less than the import needs: the
        // write fails part-way, as on a disk that fills up.
        FileSizeLimit limit(rlim_t(QFileInfo(dbPath()).size() + 256 * 1024));
        QVERIFY(limit.isActive());
        QVERIFY(!m_store->importCsv(csv, &error, &report));
    }
    const QString expectedStart = QStringLiteral("0 of 20001 rows imported.\n"
                                                 "The glossary could not be written, so nothing was imported: ");
    // The reason given by the database follows the fixed text. Its wording is left open, but it
    // must not be empty.
    QVERIFY2(error.startsWith(expectedStart) && error.size() > expectedStart.size(), qPrintable(error));
    QCOMPARE(report.problems, error);
    // The rows were read and counted before the write failed, so the report still names the size
    // of the file.
    QCOMPARE(report.rows, 20001);
    QCOMPARE(report.imported, 0);
    QCOMPARE(changed.count(), 0);
    // Read by another program, the file must show neither new rows nor damage from the broken
    // write.
    QCOMPARE(sqlite3Output(dbPath(), QStringLiteral("PRAGMA integrity_check; SELECT count(*), "
                                                    "group_concat(source || '=' || target) FROM terms;")),
             QStringLiteral("ok\n1|kept=alt"));
    // The store itself must agree with the file again: count, status and hint all come from before
    // the import, with nothing left over from the rows that were undone.
    QCOMPARE(m_store->count(), 1);
    QCOMPARE(m_store->statusText(), QStringLiteral("Glossary: 1 terms"));
    QCOMPARE(m_store->hintFor(QStringLiteral("kept")), QStringLiteral("kept => alt"));

    // With room again the same file imports whole.
    QVERIFY2(m_store->importCsv(csv, &error, &report), qPrintable(error));
    // The row for "kept" replaces a term that was stored before, and it counts as imported without
    // a remark. Only a repeat within the same file is reported.
    QCOMPARE(report.imported, 20001);
    QVERIFY(report.problems.isEmpty());
    QCOMPARE(sqlite3Output(dbPath(), QStringLiteral("SELECT count(*) FROM terms;")), QStringLiteral("20001"));
    QCOMPARE(m_store->hintFor(QStringLiteral("kept")), QStringLiteral("kept => neu"));
}

void TestTermBase::importReportsUnreadableFile()
{
    QVERIFY(m_store->upsert({QStringLiteral("kept"), QStringLiteral("behalten"), QString()}));
    QString error;
    QVERIFY(!m_store->importCsv(m_dir->filePath(QStringLiteral("missing.csv")), &error));
    QCOMPARE(error, QStringLiteral("Cannot open CSV"));
    // Rows already stored stay; an import adds to them.
    const QString path = m_dir->filePath(QStringLiteral("more.csv"));
    // "KEPT" meets the stored "kept": the translation changes, the first spelling stays, and
    // "extra" is added beside it.
    QVERIFY(writeFile(path, "KEPT,neu\nextra,mehr\n"));
    QVERIFY(m_store->importCsv(path, &error));
    QCOMPARE(m_store->terms(), (Terms{{"extra", "mehr", ""}, {"kept", "neu", ""}}));
}

void TestTermBase::exportWritesHeaderAndTerms()
{
    const QString path = m_dir->filePath(QStringLiteral("export.csv"));
    QString error;
    QVERIFY2(m_store->exportCsv(path, &error), qPrintable(error));
    // An empty glossary exports successfully as the header alone. The comparison is by bytes, so a
    // byte-order mark or CR LF line ends would fail it.
    QCOMPARE(readAll(path), QByteArray("source,target,note\n"));

    QVERIFY(m_store->upsert({QStringLiteral("cloud"), QStringLiteral("云"), QString()}));
    QVERIFY(m_store->upsert({QStringLiteral("machine learning"), QStringLiteral("机器学习"), QStringLiteral("ML")}));
    QVERIFY(m_store->exportCsv(path, &error));
    // Rows come in the order of terms(), longest source first, and an empty note still leaves its
    // comma, so each row has three fields.
    QCOMPARE(readAll(path), QStringLiteral("source,target,note\nmachine learning,机器学习,ML\ncloud,云,\n").toUtf8());
}

void TestTermBase::exportImportRoundTrip()
{
    const Terms terms{{"machine learning", "机器学习", "a note: with colon"},
                      {"Übersetzung", "translation", ""},
                      {"API", "接口", "programming"},
                      {"云", "cloud", ""}};
    for (const GlossaryTerm &term : terms)
        QVERIFY(m_store->upsert(term));
    const QString path = m_dir->filePath(QStringLiteral("round.csv"));
    QString error;
    QVERIFY2(m_store->exportCsv(path, &error), qPrintable(error));

    // A second file, so the terms found in it can come only from the CSV.
    TermBase other;
    QVERIFY(other.open(m_dir->filePath(QStringLiteral("other.db"))));
    QVERIFY2(other.importCsv(path, &error), qPrintable(error));
    // Both lists come from terms(), so they have the same order and can be compared directly.
    QCOMPARE(other.terms(), m_store->terms());
}

void TestTermBase::csvRoundTripKeepsEveryText_data()
{
    QTest::addColumn<Terms>("terms");
    QTest::newRow("comma") << Terms{{"New York, NY", "纽约, 纽约州", "city, state"}};
    QTest::newRow("quote") << Terms{{"12\" pipe", "\"Rohr\"", "say \"\"twice\"\""}, {"\"", "quote", "\""}};
    QTest::newRow("line breaks") << Terms{{"two\nlines", "zwei\nZeilen", "first\r\nsecond\rthird"}};
    QTest::newRow("leading hash") << Terms{{"#hashtag", "#标签", "#note"}, {"#", "hash", ""}};
    // Without quotes, a row starting with "source" would be taken as a header on import and lost.
    // Only quoting in the export keeps such a term.
    QTest::newRow("the header's words") << Terms{{"source", "Quelle", "source"}, {"Target", "source", "note"}};
    QTest::newRow("separators alone") << Terms{{",", "comma", ","}, {"\",\"", "pair", "\n"}};
    QTest::newRow("formulas")
        << Terms{{"=HYPERLINK(\"http://example.com\",\"click\")", "@SUM(1)", "+cmd|' /C calc'!A0"},
                 {"-5 °C", "=1+1", "-"},
                 {"@", "+", "=,\"quoted\""}};
    // A text that already looks guarded must get one more apostrophe, or the import would take off
    // one that belongs to the text.
    QTest::newRow("leading apostrophes") << Terms{{"'=already guarded", "''@twice", "'plain"},
                                                  {"'", "'-", "''"},
                                                  {"'\t=tab", "'\r\n-", "x"}};
    QTest::newRow("formula characters after the start")
        << Terms{{"a=b", "x\n=y", "1+1"}, {"e-mail", "E-Mail", "@ home"}};
    // A U+FEFF before "=" means that the field does not start with a formula character, so it gets
    // no apostrophe. The last field of the second term is U+FEFF alone, which a note may be
    // although a source or target may not.
    QTest::newRow("U+FEFF at the start, the end and inside")
        << Terms{{QStringLiteral("\uFEFFstart"), "end\uFEFF", "in\uFEFFside"},
                 {QStringLiteral("\uFEFF=formula"), QStringLiteral("\uFEFF'"), QStringLiteral("\uFEFF")},
                 {QStringLiteral("\uFEFF\uFEFF,"), QStringLiteral("\uFEFF\"q\""), QStringLiteral("\uFEFF a")}};
    QTest::newRow("U+FFFE at the start") << Terms{{QStringLiteral("\uFFFEswapped"), "t", QStringLiteral("\uFFFE")}};
    QTest::newRow("every kind at once")
        << Terms{{"New York, NY", "纽约", "state \"NY\"\nline"},
                 {"SOURCE", "# not a comment", ", leading comma"},
                 {"#1 \"best\"", "Nr. 1", ""},
                 {"plain", "schlicht", ""}};
}

void TestTermBase::csvRoundTripKeepsEveryText()
{
    QFETCH(Terms, terms);
    for (const GlossaryTerm &term : terms)
        QVERIFY(m_store->upsert(term));
    const QString path = m_dir->filePath(QStringLiteral("round.csv"));
    QString error;
    QVERIFY2(m_store->exportCsv(path, &error), qPrintable(error));

    TermBase other;
    QVERIFY(other.open(m_dir->filePath(QStringLiteral("other.db"))));
    QVERIFY2(other.importCsv(path, &error), qPrintable(error));
    // The comparison is with what the first store holds and not with the row's list, whose order
    // may differ from the store's.
    QCOMPARE(other.terms(), m_store->terms());

    // Python's csv module reads the file as a spreadsheet or a script would: the same three fields
    // per term, each guarded where a spreadsheet would run it, and no field that starts a formula.
    QList<QStringList> rows;
    QVERIFY2(pythonReadCsv(path, &rows, &error), qPrintable(error));
    // The header comes first; its three words need no guard.
    QList<QStringList> expected{{"source", "target", "note"}};
    for (const GlossaryTerm &term : m_store->terms())
        expected.append({spreadsheetSafe(term.source), spreadsheetSafe(term.target), spreadsheetSafe(term.note)});
    QCOMPARE(rows, expected);
    // Tests the first character alone, without passing over apostrophes. It does not rely on
    // spreadsheetSafe(), so a mistake in that helper cannot hide a field that starts a formula.
    static const QRegularExpression formulaStart(QStringLiteral("^[=+\\-@\\t\\r]"));
    for (const QStringList &row : rows) {
        for (const QString &field : row)
            QVERIFY2(!formulaStart.match(field).hasMatch(), qPrintable(field));
    }
}

// The round trip would also pass if export and import agreed on some other form. These rows fix
// the exact bytes, and their terms are listed in the store's order because the lines are compared
// as written.
void TestTermBase::exportGuardsFormulas_data()
{
    QTest::addColumn<Terms>("terms");
    QTest::addColumn<QByteArray>("lines"); // after the header
    QTest::newRow("each formula character")
        << Terms{{"=SUM(1)", "@SUM(1)", "+1"}, {"-1", "x", "=A1"}} << QByteArray("'=SUM(1),'@SUM(1),'+1\n'-1,x,'=A1\n");
    // "'=x" gets a second apostrophe and "''@y" a third, but "'z" none, since no formula character
    // follows its apostrophe.
    QTest::newRow("one more apostrophe before a guarded text")
        << Terms{{"'=x", "''@y", "'z"}} << QByteArray("''=x,'''@y,'z\n");
    // The guard belongs to the field's value and is added before quoting, so it stands inside the
    // quotes. In front of them it would keep the field from being read as quoted.
    QTest::newRow("apostrophe inside quotes")
        << Terms{{"=HYPERLINK(\"u\",\"t\")", "ok", "=a,b"}}
        << QByteArray("\"'=HYPERLINK(\"\"u\"\",\"\"t\"\")\",ok,\"'=a,b\"\n");
    // Both fields are guarded, but only the one with the carriage return needs quotes as well; a
    // tab does not split a field.
    QTest::newRow("tab and carriage return after an apostrophe")
        << Terms{{"'\tx", "'\ry", ""}} << QByteArray("''\tx,\"''\ry\",\n");
}

void TestTermBase::exportGuardsFormulas()
{
    QFETCH(Terms, terms);
    QFETCH(QByteArray, lines);
    for (const GlossaryTerm &term : terms)
        QVERIFY(m_store->upsert(term));
    // Makes sure that no two sources of a row fell together into one term, which would make the
    // expected lines wrong from the start.
    QCOMPARE(m_store->terms().size(), terms.size());
    const QString path = m_dir->filePath(QStringLiteral("guarded.csv"));
    QString error;
    QVERIFY2(m_store->exportCsv(path, &error), qPrintable(error));
    QCOMPARE(readAll(path), QByteArray("source,target,note\n") + lines);
}

void TestTermBase::importReadsAnotherProgramsQuotedCsv()
{
    // sqlite3 writes RFC 4180 CSV with CR LF line ends and quotes where a field needs them (it
    // does not quote a leading "#" or the word "source": for this format those stay a comment and
    // a header).
    const Terms terms{{"New York, NY", "纽约", "say \"hi\""},
                      {"two\nlines", "zwei", "a,b"},
                      {"\"", "quote", ""},
                      {"plain", "schlicht", "\"quoted\" note"}};
    const QString oracle = m_dir->filePath(QStringLiteral("writer.db"));
    QString sql = QStringLiteral("CREATE TABLE t(source, target, note);\n");
    // The texts travel as hexadecimal, so quotes and line breaks in them need no escaping for the
    // shell's script. CAST turns the bytes back into text without changing them.
    for (const GlossaryTerm &term : terms)
        sql += QStringLiteral("INSERT INTO t VALUES(CAST(x'%1' AS TEXT), CAST(x'%2' AS TEXT), CAST(x'%3' AS TEXT));\n")
                   .arg(QString::fromLatin1(term.source.toUtf8().toHex()), QString::fromLatin1(term.target.toUtf8().toHex()),
                        QString::fromLatin1(term.note.toUtf8().toHex()));
    const QString path = m_dir->filePath(QStringLiteral("written.csv"));
    // .once sends the output of the next statement to the file, and .headers on puts the column
    // names first, which the import has to skip as its header.
    sql += QStringLiteral(".headers on\n.mode csv\n.once '%1'\nSELECT source, target, note FROM t;\n").arg(path);
    QString output;
    QString error;
    QVERIFY2(runSqlite3(oracle, sql, &output, &error), qPrintable(error));
    // Confirms that the tool really wrote CR LF line ends; otherwise the test would pass without
    // trying them.
    QVERIFY(readAll(path).contains("\r\n"));

    QVERIFY2(m_store->importCsv(path, &error), qPrintable(error));
    Terms expected = terms;
    // Repeats the order of terms(): longer sources first, then ignoring case. The four lengths
    // here are 12, 9, 1 and 5, so the second rule does not come into play.
    std::sort(expected.begin(), expected.end(), [](const GlossaryTerm &a, const GlossaryTerm &b) {
        return a.source.size() != b.source.size() ? a.source.size() > b.source.size()
                                                  : a.source.compare(b.source, Qt::CaseInsensitive) < 0;
    });
    QCOMPARE(m_store->terms(), expected);
}

void TestTermBase::generatedGlossariesSurviveTheCsvText()
{
    // Texts built from the characters the format gives a meaning to, stored as the store stores
    // them (trimmed, never blank): written and read back they must come out the same.
    const QStringList pieces{",", "\"", "\"\"", "\n", "\r", "\r\n", "#", " ", "source", "SOURCE", "a", "Wort", "云",
                             "\t", "\u200B", "x,y", "\"q\"", "=", "+", "-", "@", "'", QStringLiteral("\uFEFF")};
    // The fixed seed gives the same 2,000 glossaries on each run, so a failure can be repeated.
    QRandomGenerator random(4180);
    // Joins 0 to maxPieces random pieces. Pieces may combine into new sequences, such as a lone
    // quote beside another or "\r" before "\n", which is where quoting rules are easiest to get
    // wrong.
    const auto text = [&](int maxPieces) {
        QString result;
        const int count = random.bounded(maxPieces + 1);
        for (int i = 0; i < count; ++i)
            result += pieces.at(random.bounded(int(pieces.size())));
        return result.trimmed();
    };
    for (int round = 0; round < 2000; ++round) {
        Terms terms;
        const int count = 1 + random.bounded(4);
        // An empty source or target is thrown away and drawn again, since the reader would rightly
        // leave such a row out. An empty note is allowed.
        while (terms.size() < count) {
            const GlossaryTerm term{text(4), text(4), text(3)};
            if (!term.source.isEmpty() && !term.target.isEmpty())
                terms.append(term);
        }
        // Writer and reader are called directly, without a store between them, so order and
        // repeated sources must survive as well.
        const QString csv = writeGlossaryCsv(terms);
        const Terms read = readGlossaryCsv(csv);
        // Printed before QCOMPARE, which leaves the function when it fails. Percent encoding makes
        // control and invisible characters readable, while space, comma and hash stay plain.
        if (read != terms)
            qWarning().noquote() << "CSV:" << csv.toUtf8().toPercentEncoding(" ,#");
        QCOMPARE(read, terms);
    }
}

void TestTermBase::textsKeepUFeffAndRefuseNul_data()
{
    QTest::addColumn<GlossaryTerm>("term");
    QTest::addColumn<bool>("stored");
    QTest::newRow("U+FEFF starts the source") << GlossaryTerm{QStringLiteral("\uFEFFx"), "y", ""} << true;
    // Because of the U+FEFF the space is not at the start of the text, so trimming must leave it.
    // The source "x" is already stored by the test, so this row replaces a term.
    QTest::newRow("U+FEFF starts the target") << GlossaryTerm{"x", QStringLiteral("\uFEFF y"), "n"} << true;
    QTest::newRow("U+FEFF starts the note") << GlossaryTerm{"x", "y", QStringLiteral("\uFEFF\uFEFFnote")} << true;
    QTest::newRow("U+FFFE starts the source") << GlossaryTerm{QStringLiteral("\uFFFEab"), "y", ""} << true;
    // QStringLiteral takes its length from the array and so keeps the NUL. A plain "a\0b"
    // converted from a C string would end at "a" and test nothing.
    QTest::newRow("NUL in the source") << GlossaryTerm{QStringLiteral("a\0b"), "y", ""} << false;
    QTest::newRow("NUL ends the target") << GlossaryTerm{"x", QStringLiteral("y\0"), ""} << false;
    QTest::newRow("NUL alone in the note") << GlossaryTerm{"x", "y", QStringLiteral("\0")} << false;
}

void TestTermBase::textsKeepUFeffAndRefuseNul()
{
    QFETCH(GlossaryTerm, term);
    QFETCH(bool, stored);
    // Gives the rows with the source "x" a term to replace, and gives the refused rows one that
    // must come through unchanged.
    QVERIFY(m_store->upsert({QStringLiteral("x"), QStringLiteral("plain"), QString()}));
    QSignalSpy changed(m_store.get(), &TermBase::changed);
    QCOMPARE(m_store->upsert(term), stored);
    QCOMPARE(changed.count(), stored ? 1 : 0);
    if (!stored) {
        QCOMPARE(m_store->terms(), (Terms{{"x", "plain", ""}}));
        return;
    }
    // The file holds the characters as given: sqlite3 shows their UTF-8 bytes.
    QVERIFY(m_store->terms().contains(term));
    // hex() writes capital letters and toHex() small ones, hence toUpper(). Looking at the bytes
    // shows a U+FEFF that a printed text would hide or lose.
    QCOMPARE(sqlite3Output(dbPath(), QStringLiteral("SELECT hex(target) || '|' || hex(note) FROM terms WHERE source = "
                                                    "CAST(x'%1' AS TEXT);")
                                         .arg(QString::fromLatin1(term.source.toUtf8().toHex()))),
             QString::fromLatin1(term.target.toUtf8().toHex().toUpper() + '|' + term.note.toUtf8().toHex().toUpper()));
    // A source with a leading U+FEFF is a term of its own, removed on its own.
    if (term.source != QLatin1String("x")) {
        QVERIFY(m_store->remove(term.source));
        QCOMPARE(m_store->terms(), (Terms{{"x", "plain", ""}}));
    }
}

// None of these characters can be seen, and trimming white space does not remove them. A source or
// target made of nothing else must still be refused as blank.
void TestTermBase::invisibleTextsAreBlank_data()
{
    QTest::addColumn<QString>("invisible");
    QTest::newRow("byte-order mark") << QStringLiteral("\uFEFF");
    QTest::newRow("zero-width space and joiners") << QStringLiteral("\u200B\u200C\u200D");
    QTest::newRow("direction marks and word joiner among spaces") << QStringLiteral(" \u200E\u200F \u2060 ");
    // Each of these is two QChars in UTF-16, so the test for blankness has to look at whole code
    // points and not at single units.
    QTest::newRow("tag characters outside the basic plane") << QStringLiteral("\U000E0067\U000E007F");
}

void TestTermBase::invisibleTextsAreBlank()
{
    QFETCH(QString, invisible);
    QSignalSpy changed(m_store.get(), &TermBase::changed);
    QVERIFY(!m_store->upsert({QStringLiteral("word"), invisible, QString()}));
    QVERIFY(!m_store->upsert({invisible, QStringLiteral("Wort"), QString()}));

    const QString path = m_dir->filePath(QStringLiteral("invisible.csv"));
    // arg() fills both places marked %1, giving one row with a blank target and one with a blank
    // source. These are the 2 rows of the message below. The file begins with "word", so a U+FEFF
    // in it is not taken as the file's mark.
    QVERIFY(writeFile(path, (QStringLiteral("word,%1,note\n%1,Wort\n").arg(invisible)).toUtf8()));
    QString error;
    QVERIFY(!m_store->importCsv(path, &error));
    QCOMPARE(error, QStringLiteral("No terms imported (need source,target columns)\n"
                                   "Rows without a source term or a translation: 2"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_store->count(), 0);

    QVERIFY(m_store->upsert({QStringLiteral("word"), QStringLiteral("Wort"), QString()}));
    // Blank text gives no hint even though the glossary now has a term.
    QCOMPARE(m_store->hintFor(invisible), QString());
    // The invisible character before "word" is not a word character, so it leaves the boundary in
    // place and the term is found.
    QCOMPARE(m_store->hintFor(invisible + QStringLiteral("word")), QStringLiteral("word => Wort"));
    // Visible text keeps its invisible characters: they may carry meaning beside it.
    QVERIFY(m_store->upsert({QStringLiteral("x\u200Dy"), QStringLiteral("z"), QString()}));
    QVERIFY(m_store->terms().contains(GlossaryTerm{QStringLiteral("x\u200Dy"), QStringLiteral("z"), QString()}));
}

void TestTermBase::failedExportKeepsOldFile()
{
    // Each row of the export takes at least 18 bytes ("term 0,Begriff 0," and the line end), so
    // 200 rows need 3,600 bytes or more and cannot fit under the limit of 1,000 below.
    for (int i = 0; i < 200; ++i)
        QVERIFY(m_store->upsert({QStringLiteral("term %1").arg(i), QStringLiteral("Begriff %1").arg(i), QString()}));
    const QString path = m_dir->filePath(QStringLiteral("export.csv"));
    const QByteArray old("source,target,note\nold,alt,\n");
    QVERIFY(writeFile(path, old));
    QString error;
    {
        // Any file this process writes may reach 1,000 bytes, so the export starts normally and
        // breaks off part-way.
        FileSizeLimit limit(1000);
        QVERIFY(limit.isActive());
        QVERIFY(!m_store->exportCsv(path, &error));
    }
    QCOMPARE(error, QStringLiteral("Cannot write CSV"));
    // The old bytes can survive a write that breaks off only if the new content goes elsewhere
    // first and takes the file's place once it is complete.
    QCOMPARE(readAll(path), old);
    // A failed export must not leave a half-written file beside the old one either.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).filter(QStringLiteral("export")), QStringList{"export.csv"});

    error.clear();
    // Unlike open(), which creates the folders of a glossary, an export into a missing folder
    // fails.
    QVERIFY(!m_store->exportCsv(m_dir->filePath(QStringLiteral("missing/export.csv")), &error));
    QCOMPARE(error, QStringLiteral("Cannot write CSV"));

    // Terms that cannot be read (another program dropped the table) fail the export too, instead
    // of a header-only file replacing the previous export.
    QString output;
    QVERIFY2(runSqlite3(dbPath(), QStringLiteral("DROP TABLE terms;"), &output, &error), qPrintable(error));
    error.clear();
    // An empty list would be exported as a header alone and would overwrite the old file. The
    // export has to tell terms that cannot be read from terms that are not there.
    QVERIFY(!m_store->exportCsv(path, &error));
    QCOMPARE(error, QStringLiteral("Cannot write CSV"));
    QCOMPARE(readAll(path), old);
}

// The child of the kill test: imports the CSV of argv[3] into the glossary at argv[2] and, when
// argv[4] is not 0, kills itself with SIGKILL (what `kill -9` sends) the moment SQLite changes that
// row of the import, before any later row is read.
int runImportChild(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TermBase store;
    // The exit codes show where the child stopped: 3 for a failed open, 4 for no usable SQLite
    // handle, 5 for a failed import, 0 for success.
    if (!store.open(QString::fromLocal8Bit(argv[2])))
        return 3;
    // Static, so the hook below can reach it: SQLite takes a plain function pointer, and a lambda
    // converts to one only when it captures nothing.
    static int rowsBeforeKill = 0;
    rowsBeforeKill = std::atoi(argv[4]);
    if (rowsBeforeKill > 0) {
        // The store's own connection, by the name it is documented to have.
        const QSqlDatabase db = QSqlDatabase::database(
            QStringLiteral("tessaro_termbase_%1").arg(reinterpret_cast<quintptr>(&store), 0, 16), false);
        // The driver hands out its native handle in a QVariant. The type name is checked before
        // the cast because constData() returns an untyped pointer; it points at the stored
        // sqlite3*, hence the extra level of indirection.
        const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            return 4;
        sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
        // SQLite calls the hook during each insert, update or delete of a row, before the
        // transaction is committed. With 10000 in the counter, the 10,000th changed row brings it
        // to 0 and the process ends there.
        sqlite3_update_hook(
            connection,
            [](void *, int, const char *, const char *, sqlite3_int64) {
                if (--rowsBeforeKill == 0)
                    ::kill(::getpid(), SIGKILL);
            },
            nullptr);
    }
    QString error;
    return store.importCsv(QString::fromLocal8Bit(argv[3]), &error) ? 0 : 5;
}

int main(int argc, char *argv[])
{
    // Has to come before anything the tests set up. The child makes its own QCoreApplication, of
    // which a process may have only one, and its arguments must not reach Qt Test, which would
    // take them for options of its own.
    if (argc == 5 && qstrcmp(argv[1], "--import-child") == 0)
        return runImportChild(argc, argv);
    // Created before the application object and so destroyed after it.
    tessaro::test::TemporaryHome home;
    QCoreApplication app(argc, argv);
    TestTermBase test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_term_base.moc"
