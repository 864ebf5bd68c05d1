// LocalHistory against real SQLite files: the row cap, the text limits, ids across a clear, the
// per-instance connection, every status text, and what each operation does before a good open.
// The sqlite3 tool reads the files back as any other program would.
#include "data_oracles.h"
#include "local_history.h"
#include "test_environment.h"

#include <QtTest>

#include <QDateTime>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Runs one statement through the sqlite3 tool and returns its output without surrounding white
// space, so the closing newline needs no place in the expected texts. A failure is only logged;
// the caller notices it because the output does not match.
QString sqlite3Output(const QString &database, const QString &sql)
{
    QString output;
    QString error;
    if (!runSqlite3(database, sql, &output, &error))
        qWarning("%s", qPrintable(error));
    return output.trimmed();
}

// A file of another program with a table called "history" of its own.
bool makeForeignTable(const QString &path)
{
    QString output;
    QString error;
    const bool made =
        runSqlite3(path, QStringLiteral("CREATE TABLE history (word TEXT, meaning TEXT);"), &output, &error);
    if (!made)
        qWarning("%s", qPrintable(error));
    return made;
}

// A history with two rows, as the program makes it, that then refuses every write.
bool makeReadOnlyHistory(const QString &path)
{
    {
        // The inner scope destroys the store, and with it its connection, before the file is made
        // to refuse writes. Both rows are therefore in the file by then.
        LocalHistory history;
        if (!history.open(path) || !history.add(HistoryEntry::Translation, QStringLiteral("one"), QString()) ||
            !history.add(HistoryEntry::Translation, QStringLiteral("two"), QString()))
            return false;
    }
    QString error;
    if (!makeSqliteFileRefuseWrites(path, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

// Connection names are shared by the whole process, so the filter picks out the ones with the
// history prefix and leaves other database users aside.
QStringList historyConnections()
{
    return QSqlDatabase::connectionNames().filter(QStringLiteral("tessaro_history_"));
}

// Source and result of the rows of the filter tests, added in this order (ids 1..n).
QList<std::pair<QString, QString>> matchingRows()
{
    // The position in this list is the id each row gets in a new file, and the expected ids in the
    // filter table depend on it: add rows at the end. Several rows are near misses of their
    // neighbour, such as "50% off" and "5000 items", so that a character wrongly read as a
    // wildcard brings in a second id.
    return {
        {QStringLiteral("50% off"), QStringLiteral("moins 50 %")},           // 1
        {QStringLiteral("5000 items"), QStringLiteral("5000 articles")},     // 2
        {QStringLiteral("it's fine"), QStringLiteral("ça va")},              // 3
        {QStringLiteral("its fine"), QStringLiteral("ok")},                  // 4
        {QStringLiteral("snake_case"), QStringLiteral("kebab-case")},        // 5
        {QStringLiteral("snakeXcase"), QStringLiteral("nothing")},           // 6
        {QStringLiteral("C:\\temp"), QStringLiteral("a folder")},            // 7
        {QStringLiteral("C:temp"), QStringLiteral("no backslash")},          // 8
        {QStringLiteral("Hello World"), QStringLiteral("Bonjour le monde")}, // 9
        {QStringLiteral("Ärger"), QStringLiteral("trouble")},                // 10
        {QStringLiteral("say \"hi\""), QStringLiteral("dis \"salut\"")},     // 11
    };
}

} // namespace

// Qt Test calls init() before each test function and before each data row, so every run starts
// with an empty folder and ids that begin at 1. Most tests change or read the file through the
// sqlite3 tool as well, which keeps the store from being checked only against itself.
class TestLocalHistory : public QObject {
    Q_OBJECT
private slots:
    void init();
    void notReadyOperationsDoNothing_data();
    void notReadyOperationsDoNothing();
    void openCreatesFolderAndSchema();
    void openReportsExistingRows();
    void openTwiceKeepsOneConnection();
    void connectionNamedAfterInstance();
    void addStoresTrimmedAndCutTexts_data();
    void addStoresTrimmedAndCutTexts();
    void invisibleSourceIsRefused_data();
    void invisibleSourceIsRefused();
    void keepsNewest2000Rows();
    void recentReturnsHighestIdsFirst();
    void recentMatchingTakesTheTextLiterally_data();
    void recentMatchingTakesTheTextLiterally();
    void recentMatchingKeepsTheLimitAndTheOrder();
    void clearDoesNotReuseIds();
    void directionsAreStoredBesideTheRows();
    void aFileOfTheFiveColumnsKeepsItsRowsAndGainsDirections();
    void directionsLeaveWithTheirRows();
    void refusedInsertIsReportedOnce();
    void fullDiskShowsTheStoredCount();
    void refusedDeletesFailClearOnly();
    void filesAreTheOwnersOnly();
    void existingFileIsTightenedAndItsFolderKept();

private:
    // Builds a path in the current temporary folder and creates nothing. Within one test the same
    // name gives the same path, which is how a test reopens its file or hands it to sqlite3.
    QString freshPath(const QString &name = QStringLiteral("history.db"));
    // Owns the folder of the running test. Replacing it deletes the earlier folder with its
    // contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestLocalHistory::init()
{
    // The new folder is created before the assignment deletes the old one, so two tests in a row
    // cannot get the same path.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestLocalHistory::freshPath(const QString &name)
{
    return m_dir->filePath(name);
}

void TestLocalHistory::notReadyOperationsDoNothing_data()
{
    // This word picks the obstacle that the test puts at the path before calling open(). An empty
    // word means that open() is not called at all.
    QTest::addColumn<QString>("openWhat");
    // A prefix, not the whole text. When it ends in ": " the test also demands that something
    // follows, since the driver's own wording is not fixed here.
    QTest::addColumn<QString>("expectedStatus");
    QTest::newRow("never opened") << QString() << QStringLiteral("History not open");
    // Every failure names the file (%1), which is what the user has to mend.
    // A folder where the file should be: SQLite cannot open it.
    QTest::newRow("folder in the way") << QStringLiteral("folder") << QStringLiteral("History open failed: %1: ");
    // Any file that is not a database opens lazily and then refuses the table.
    QTest::newRow("not a database") << QStringLiteral("garbage")
                                    << QStringLiteral("History table creation failed: %1: ");
    // CREATE TABLE IF NOT EXISTS passes over it; every insert would fail.
    QTest::newRow("another program's history table")
        << QStringLiteral("foreign")
        << QStringLiteral("History table creation failed: %1: the history table there has no column ");
    // Opens and reads, refuses every write, also for root, whom file modes do not stop.
    QTest::newRow("file that refuses writes")
        << QStringLiteral("read-only")
        << QStringLiteral("History open failed: %1: attempt to write a readonly database");
}

void TestLocalHistory::notReadyOperationsDoNothing()
{
    QFETCH(QString, openWhat);
    QFETCH(QString, expectedStatus);
    // Only the texts with a place marker are filled in, because QString::arg() logs a warning when
    // there is none, as in the "never opened" row.
    if (expectedStatus.contains(QLatin1String("%1")))
        expectedStatus = expectedStatus.arg(freshPath());
    LocalHistory history;
    // Both spies are attached before open(), so that a signal sent during the failed open is
    // counted as well.
    QSignalSpy changed(&history, &LocalHistory::changed);
    QSignalSpy failed(&history, &LocalHistory::failed);
    if (openWhat == QLatin1String("foreign")) {
        QVERIFY(makeForeignTable(freshPath()));
        QVERIFY(!history.open(freshPath()));
    } else if (openWhat == QLatin1String("read-only")) {
        QVERIFY(makeReadOnlyHistory(freshPath()));
        QVERIFY(!history.open(freshPath()));
    } else if (openWhat == QLatin1String("folder")) {
        // mkpath() makes a directory with the very name the database file should have.
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("history.db")));
        QVERIFY(!history.open(freshPath()));
    } else if (openWhat == QLatin1String("garbage")) {
        QFile file(freshPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' do not begin with the SQLite header, so the first statement that reads
        // the file is refused.
        file.write(QByteArray(4096, 'x'));
        file.close();
        QVERIFY(!history.open(freshPath()));
    }
    // From here on all rows share the same checks: whatever went wrong, the store must act as an
    // empty one that takes nothing.
    QVERIFY(!history.isReady());
    QVERIFY2(history.statusText().startsWith(expectedStatus), qPrintable(history.statusText()));
    // For the folder row the prefix is "History open failed: <path>: ", so a status that stops
    // right there has lost the reason and fails.
    if (expectedStatus.endsWith(QLatin1String(": ")))
        QVERIFY2(history.statusText().size() > expectedStatus.size(), "the driver's error text is missing");
    // The count is 0 even for the read-only file, which holds two rows: a store that is not ready
    // reports nothing from the file.
    QCOMPARE(history.count(), 0);
    QVERIFY(!history.add(HistoryEntry::Translation, QStringLiteral("hello"), QStringLiteral("hallo")));
    QVERIFY(history.recent(300).isEmpty());
    QVERIFY(!history.clear());
    // The export puts its own message in the error argument and leaves the status text alone. It
    // must also stop before creating the target file.
    QString error;
    QVERIFY(!history.exportTo(freshPath(QStringLiteral("out.json")), QString(), &error));
    QCOMPARE(error, QStringLiteral("History not ready"));
    QVERIFY(!QFile::exists(freshPath(QStringLiteral("out.json"))));
    QCOMPARE(changed.count(), 0);
    QVERIFY2(history.statusText().startsWith(expectedStatus), "a refused operation changed the status text");
    // A failed open is told once, in the status text's words; a store never opened says nothing.
    QCOMPARE(failed.count(), openWhat.isEmpty() ? 0 : 1);
    // The signal carries the same text as the status, so a listener and a status line cannot tell
    // the user different things.
    if (!openWhat.isEmpty())
        QCOMPARE(failed.first().first().toString(), history.statusText());
    // The refused add() and clear() must leave the two rows that makeReadOnlyHistory() wrote.
    if (openWhat == QLatin1String("read-only"))
        QCOMPARE(sqlite3Output(freshPath(), QStringLiteral("SELECT COUNT(*) FROM history;")), QStringLiteral("2"));
}

void TestLocalHistory::openCreatesFolderAndSchema()
{
    // None of the three folders exists yet, so open() has to create the whole chain before SQLite
    // can create the file.
    const QString path = freshPath(QStringLiteral("a/b/c/history.db"));
    LocalHistory history;
    QSignalSpy changed(&history, &LocalHistory::changed);
    QVERIFY(history.open(path));
    QVERIFY(history.isReady());
    QCOMPARE(history.path(), path);
    QCOMPARE(history.statusText(), QStringLiteral("History · 0 entries · local only"));
    // Opening is not a change: the spy was attached before open() and must still be empty, so a
    // view has to load its rows without waiting for this signal.
    QCOMPARE(changed.count(), 0);
    QVERIFY(QFileInfo(path).isFile());
    // SQLite keeps the text of CREATE TABLE as it was written, double spaces included. A mere
    // change of white space in the store's statement makes this comparison fail.
    QCOMPARE(sqlite3Output(path, QStringLiteral(".schema history")),
             QStringLiteral("CREATE TABLE history (  id INTEGER PRIMARY KEY AUTOINCREMENT,  kind INTEGER NOT NULL,  "
                            "source TEXT,  result TEXT,  created_at INTEGER);"));
}

void TestLocalHistory::openReportsExistingRows()
{
    const QString path = freshPath();
    {
        // The first store is gone before the second one opens, so the count of 3 below has to come
        // from the file and not from memory.
        LocalHistory history;
        QVERIFY(history.open(path));
        for (int i = 0; i < 3; ++i)
            QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("row %1").arg(i), QString()));
        QCOMPARE(history.statusText(), QStringLiteral("History · 3 entries · local only"));
    }
    LocalHistory reopened;
    QVERIFY(reopened.open(path));
    QCOMPARE(reopened.count(), 3);
    QCOMPARE(reopened.statusText(), QStringLiteral("History · 3 entries · local only"));
}

void TestLocalHistory::openTwiceKeepsOneConnection()
{
    // Taken as a baseline, so that the test does not assume that the process has no other history
    // connection.
    const QStringList before = historyConnections();
    {
        LocalHistory history;
        QVERIFY(history.open(freshPath(QStringLiteral("first.db"))));
        QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("in the first file"), QString()));
        // Opening again without a close in between must replace the connection under the same
        // name: the total stays at one more than before, not two.
        QVERIFY(history.open(freshPath(QStringLiteral("second.db"))));
        QCOMPARE(historyConnections().size(), before.size() + 1);
        // The second open really works on the second file.
        QCOMPARE(history.count(), 0);
        QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("in the second file"), QString()));
        QCOMPARE(sqlite3Output(freshPath(QStringLiteral("second.db")), QStringLiteral("SELECT source FROM history;")),
                 QStringLiteral("in the second file"));
    }
    // Destroying the store must also take its connection out of Qt's process-wide list.
    QCOMPARE(historyConnections(), before);
}

// The name ends in the object's address in hexadecimal: an instance at address 0x5a10 would use
// tessaro_history_5a10. Two live objects cannot share an address, so they cannot take over each
// other's connection. The test on file modes builds the same name to reach the store's connection.
void TestLocalHistory::connectionNamedAfterInstance()
{
    LocalHistory first;
    LocalHistory second;
    QVERIFY(first.open(freshPath(QStringLiteral("first.db"))));
    QVERIFY(second.open(freshPath(QStringLiteral("second.db"))));
    const QStringList names = historyConnections();
    QVERIFY(names.contains(QStringLiteral("tessaro_history_%1").arg(reinterpret_cast<quintptr>(&first), 0, 16)));
    QVERIFY(names.contains(QStringLiteral("tessaro_history_%1").arg(reinterpret_cast<quintptr>(&second), 0, 16)));
    QVERIFY(first.add(HistoryEntry::Translation, QStringLiteral("only in the first"), QString()));
    QCOMPARE(second.count(), 0);
}

void TestLocalHistory::addStoresTrimmedAndCutTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("storedSource");
    QTest::addColumn<QString>("storedResult");

    // Both texts are well over their limits of 2000 and 8000, and each uses a single letter, so a
    // wrong cut shows up as a wrong length.
    const QString longSource = QString(5000, QLatin1Char('s'));
    const QString longResult = QString(10000, QLatin1Char('r'));
    QTest::newRow("short texts") << 0 << QStringLiteral("Hello") << QStringLiteral("Hallo") << QStringLiteral("Hello")
                                 << QStringLiteral("Hallo");
    // Only the source loses its surrounding white space; spaces and line breaks around a result
    // may belong to it and are kept.
    QTest::newRow("source trimmed, result kept as given")
        << 0 << QStringLiteral(" \n\tHello world \r\n") << QStringLiteral("  Hallo Welt\n")
        << QStringLiteral("Hello world") << QStringLiteral("  Hallo Welt\n");
    // The order matters. Trimming first leaves "x" and 5000 letters, cut to "x" and 1999 of them.
    // Cutting first would take three spaces, "x" and 1996 letters, and trimming would then leave
    // 1997 characters.
    QTest::newRow("source cut to 2000 after trimming")
        << 0 << (QStringLiteral("   x") + longSource) << QStringLiteral("r")
        << (QStringLiteral("x") + longSource.left(1999)) << QStringLiteral("r");
    QTest::newRow("result cut to 8000") << 0 << QStringLiteral("s") << longResult << QStringLiteral("s")
                                        << longResult.left(8000);
    // The cuts count UTF-16 code units but never keep half of a surrogate pair.
    const QString emoji = QStringLiteral("\U0001F600");
    // The emoji takes two code units, at positions 1999 and 2000 counted from zero. A plain cut at
    // 2000 would keep its first half, so the stored text has to end at 1999.
    QTest::newRow("source cut before an emoji it would split")
        << 0 << (QString(1999, QLatin1Char('a')) + emoji + QStringLiteral("tail")) << QStringLiteral("r")
        << QString(1999, QLatin1Char('a')) << QStringLiteral("r");
    // The counterpart: 1998 letters and the two units of the emoji make exactly 2000, so nothing
    // is split and only the "b" goes.
    QTest::newRow("emoji ending exactly at the source limit kept")
        << 0 << (QString(1998, QLatin1Char('a')) + emoji + QStringLiteral("b")) << QStringLiteral("r")
        << (QString(1998, QLatin1Char('a')) + emoji) << QStringLiteral("r");
    QTest::newRow("result cut before an emoji it would split")
        << 0 << QStringLiteral("s") << (QString(7999, QLatin1Char('r')) + emoji + emoji) << QStringLiteral("s")
        << QString(7999, QLatin1Char('r'));
    // A zero-width space is not white space to QString::trimmed(), so it stays in the text. One
    // visible character is enough for the source to be accepted.
    QTest::newRow("visible text after a zero-width space recorded with it")
        << 0 << QStringLiteral("\u200Bword") << QStringLiteral("\u2060Wort") << QStringLiteral("\u200Bword")
        << QStringLiteral("\u2060Wort");
    QTest::newRow("non-ASCII text") << 0 << QStringLiteral("机器学习 Übersetzung")
                                    << QStringLiteral("機械学習 🙂") << QStringLiteral("机器学习 Übersetzung")
                                    << QStringLiteral("機械学習 🙂");
    // Quotes, semicolons and comment dashes have to come back unchanged, which fails if a text
    // ever becomes part of the statement.
    QTest::newRow("SQL text stored as text")
        << 0 << QStringLiteral("'); DROP TABLE history; --") << QStringLiteral("\"; DELETE FROM history;")
        << QStringLiteral("'); DROP TABLE history; --") << QStringLiteral("\"; DELETE FROM history;");
    // The kind is a plain number to the store: 7 is written and read back without being checked or
    // replaced.
    QTest::newRow("another kind code kept")
        << 7 << QStringLiteral("s") << QStringLiteral("r") << QStringLiteral("s") << QStringLiteral("r");
}

void TestLocalHistory::addStoresTrimmedAndCutTexts()
{
    QFETCH(int, kind);
    QFETCH(QString, source);
    QFETCH(QString, result);
    QFETCH(QString, storedSource);
    QFETCH(QString, storedResult);

    LocalHistory history;
    QVERIFY(history.open(freshPath()));
    QSignalSpy changed(&history, &LocalHistory::changed);
    // Times are whole seconds and the clock may tick during add(), so the stored time is checked
    // against a range instead of one value.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QVERIFY(history.add(kind, source, result));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    // One add() sends one signal, although recording a row also involves trimming the table.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(history.statusText(), QStringLiteral("History · 1 entries · local only"));

    // Asking for 300 entries from a table of one is allowed: the number is an upper limit.
    const QList<HistoryEntry> entries = history.recent(300);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).id, 1);
    QCOMPARE(entries.at(0).kind, kind);
    QCOMPARE(entries.at(0).source, storedSource);
    QCOMPARE(entries.at(0).result, storedResult);
    QVERIFY(entries.at(0).createdAt >= before && entries.at(0).createdAt <= after);

    // Another reader sees the same row: the texts as UTF-8, kind and time as integers.
    QCOMPARE(sqlite3Output(freshPath(), QStringLiteral("SELECT typeof(kind), kind, hex(source), hex(result), "
                                                       "typeof(created_at), created_at FROM history;")),
             QStringLiteral("integer|%1|%2|%3|integer|%4")
                 .arg(kind)
                 .arg(QString::fromLatin1(storedSource.toUtf8().toHex().toUpper()),
                      QString::fromLatin1(storedResult.toUtf8().toHex().toUpper()))
                 .arg(entries.at(0).createdAt));
}

void TestLocalHistory::invisibleSourceIsRefused_data()
{
    // Most of these sources hold characters that trimming does not remove, such as U+FEFF or
    // U+200B. Testing for an empty text after the trim would let them through and record rows that
    // look blank.
    QTest::addColumn<QString>("source");
    QTest::newRow("spaces and line breaks") << QStringLiteral("  \n \t\r\n  ");
    QTest::newRow("empty") << QString();
    QTest::newRow("byte-order mark") << QStringLiteral("\uFEFF");
    QTest::newRow("zero-width space, joiners and direction marks")
        << QStringLiteral(" \u200B\u200C\u200D\u200E\u200F ");
    QTest::newRow("word joiner, soft hyphen and bidi embedding") << QStringLiteral("\u2060\u00AD\u202A\u202C");
    QTest::newRow("byte-order marks among spaces") << QStringLiteral("\uFEFF \n\uFEFF\u3000");
    // These characters lie above U+FFFF and take two code units each in a QString, so a check that
    // looks at single units sees surrogates instead of invisible characters.
    QTest::newRow("tag characters outside the basic plane") << QStringLiteral("\U000E0067\U000E007F");
}

void TestLocalHistory::invisibleSourceIsRefused()
{
    QFETCH(QString, source);
    LocalHistory history;
    QVERIFY(history.open(freshPath()));
    // One good row comes first, so that "nothing changed" is checked against a count of 1 and not
    // against an empty table.
    QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("kept"), QStringLiteral("behalten")));
    const QString status = history.statusText();
    // The spy starts after the good row, so the expected count of 0 speaks of the refused one
    // alone.
    QSignalSpy changed(&history, &LocalHistory::changed);
    QVERIFY(!history.add(HistoryEntry::Translation, source, QStringLiteral("result")));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(history.count(), 1);
    QCOMPARE(history.statusText(), status);
    QCOMPARE(sqlite3Output(freshPath(), QStringLiteral("SELECT count(*) FROM history;")), QStringLiteral("1"));
}

void TestLocalHistory::keepsNewest2000Rows()
{
    LocalHistory history;
    QVERIFY(history.open(freshPath()));
    QSignalSpy changed(&history, &LocalHistory::changed);
    // One row more than the cap. Ids start at 1, so the 2001st add must push out id 1 and leave
    // ids 2 to 2001.
    for (int i = 1; i <= 2001; ++i)
        QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("row %1").arg(i), QString()));
    // Removing the oldest row sends no signal of its own: 2001 adds give 2001 signals, the last
    // one included.
    QCOMPARE(changed.count(), 2001);
    QCOMPARE(history.count(), 2000);
    QCOMPARE(history.statusText(), QStringLiteral("History · 2000 entries · local only"));
    // The smallest and largest id are read along with the count, since a count of 2000 alone would
    // also fit a store that dropped the newest row.
    QCOMPARE(sqlite3Output(freshPath(), QStringLiteral("SELECT COUNT(*), MIN(id), MAX(id) FROM history;")),
             QStringLiteral("2000|2|2001"));
    QCOMPARE(sqlite3Output(freshPath(), QStringLiteral("SELECT source FROM history WHERE id = 2;")),
             QStringLiteral("row 2"));
}

void TestLocalHistory::recentReturnsHighestIdsFirst()
{
    // 1,000 rows written by another program in one go; the store only reads them.
    const QString path = freshPath();
    {
        // This store is opened just to create the tables, so that the sqlite3 tool below has
        // something to insert into.
        LocalHistory creator;
        QVERIFY(creator.open(path));
    }
    QString output;
    QString error;
    // The recursive query counts i from 1 to 1000, and each column is worked out from i. With ids
    // starting at 1, id and i are equal, so the loop below can compute each expected field from
    // the id.
    QVERIFY2(runSqlite3(path,
                        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                                       "INSERT INTO history(kind, source, result, created_at) "
                                       "SELECT i % 3, 'source ' || i, 'result ' || i, 1700000000 + i FROM n;"),
                        &output, &error),
             qPrintable(error));
    LocalHistory history;
    QVERIFY(history.open(path));
    const QList<HistoryEntry> entries = history.recent(300);
    QCOMPARE(entries.size(), 300);
    for (int i = 0; i < entries.size(); ++i) {
        // Entry 0 must be id 1000, with kind 1000 % 3 = 1, and entry 299 must be id 701, with kind
        // 2.
        const int id = 1000 - i;
        QCOMPARE(entries.at(i).id, id);
        QCOMPARE(entries.at(i).kind, id % 3);
        QCOMPARE(entries.at(i).source, QStringLiteral("source %1").arg(id));
        QCOMPARE(entries.at(i).result, QStringLiteral("result %1").arg(id));
        QCOMPARE(entries.at(i).createdAt, 1700000000 + id);
    }
    // A limit above the row count returns all rows, and a limit of 0 returns none instead of
    // meaning "no limit".
    QCOMPARE(history.recent(5000).size(), 1000);
    QVERIFY(history.recent(0).isEmpty());
}

void TestLocalHistory::recentMatchingTakesTheTextLiterally_data()
{
    // The rows of matchingRows(); the expected ids highest first.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("expectedIds");
    // As a wildcard pattern, "50%" would also find "5000 items", id 2.
    QTest::newRow("percent is a plain character") << QStringLiteral("50%") << QList<qint64>{1};
    // An underscore read as "any one character" would also match the "eXc" in "snakeXcase", id 6.
    QTest::newRow("underscore matches only an underscore") << QStringLiteral("e_c") << QList<qint64>{5};
    QTest::newRow("lone underscore") << QStringLiteral("_") << QList<qint64>{5};
    // Row 1 has a percent sign in both its source and its result and must still be listed once.
    QTest::newRow("lone percent") << QStringLiteral("%") << QList<qint64>{1};
    QTest::newRow("single quote") << QStringLiteral("'") << QList<qint64>{3};
    QTest::newRow("quote inside a word") << QStringLiteral("it's") << QList<qint64>{3};
    QTest::newRow("double quotes") << QStringLiteral("\"hi\"") << QList<qint64>{11};
    // The text ends in a backslash, which must neither swallow the character after it in the
    // pattern nor vanish: "C:temp", id 8, is not a match.
    QTest::newRow("backslash is the escape character, escaped") << QStringLiteral("C:\\") << QList<qint64>{7};
    // No row holds a backslash followed by a percent sign. If the typed backslash reached the
    // pattern as the escape character, the search would become one for "%" and find row 1.
    QTest::newRow("backslash before a wildcard") << QStringLiteral("\\%") << QList<qint64>{};
    QTest::newRow("ASCII case is ignored") << QStringLiteral("hello world") << QList<qint64>{9};
    QTest::newRow("upper-case typing") << QStringLiteral("BONJOUR") << QList<qint64>{9};
    QTest::newRow("matches in the result") << QStringLiteral("articles") << QList<qint64>{2};
    // Both rows match in the source, and the higher id comes first.
    QTest::newRow("source or result") << QStringLiteral("fine") << QList<qint64>{4, 3};
    QTest::newRow("non-ASCII, same case") << QStringLiteral("Ärg") << QList<qint64>{10};
    // SQLite's LIKE folds ASCII letters only; the store does not pretend otherwise.
    QTest::newRow("non-ASCII, other case") << QStringLiteral("ärg") << QList<qint64>{};
    QTest::newRow("no match") << QStringLiteral("zebra") << QList<qint64>{};
    // An empty filter is no filter: all eleven rows come back, so a search field that has been
    // cleared shows the full list again.
    QTest::newRow("empty text matches all") << QString() << QList<qint64>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
}

void TestLocalHistory::recentMatchingTakesTheTextLiterally()
{
    const QList<std::pair<QString, QString>> rows = matchingRows();
    QFETCH(QString, text);
    QFETCH(QList<qint64>, expectedIds);
    // A new file for each row of the table gives the texts the ids 1 to 11 in the order of
    // matchingRows().
    LocalHistory history;
    QVERIFY(history.open(freshPath()));
    for (const auto &[source, result] : rows)
        QVERIFY(history.add(HistoryEntry::Translation, source, result));
    QList<qint64> ids;
    for (const HistoryEntry &entry : history.recentMatching(text, 300))
        ids.append(entry.id);
    // Comparing the lists as a whole checks the order together with the set of matches.
    QCOMPARE(ids, expectedIds);
    // The table is still whole: a quote did not end the statement.
    QCOMPARE(sqlite3Output(freshPath(), QStringLiteral("SELECT COUNT(*) FROM history;")), QString::number(rows.size()));
}

void TestLocalHistory::recentMatchingKeepsTheLimitAndTheOrder()
{
    // A store that was never opened answers a search with an empty list, just as recent() does.
    LocalHistory notOpen;
    QVERIFY(notOpen.recentMatching(QStringLiteral("a"), 10).isEmpty());

    const QString path = freshPath();
    {
        LocalHistory creator;
        QVERIFY(creator.open(path));
    }
    // 1,000 rows, every tenth with "needle" in its result.
    QString output;
    QString error;
    // Ids 10, 20 and so on up to 1000 hold "a Needle", which makes 100 matches and 900 rows of
    // "hay".
    QVERIFY2(runSqlite3(path,
                        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                                       "INSERT INTO history(kind, source, result, created_at) "
                                       "SELECT 0, 'source ' || i, CASE WHEN i % 10 = 0 THEN 'a Needle' ELSE 'hay' END, "
                                       "1700000000 + i FROM n;"),
                        &output, &error),
             qPrintable(error));
    LocalHistory history;
    QVERIFY(history.open(path));
    const QList<HistoryEntry> entries = history.recentMatching(QStringLiteral("needle"), 30);
    // The limit counts matches, not rows looked at. Taking the newest 30 rows first and filtering
    // them afterwards would leave three: 1000, 990 and 980.
    QCOMPARE(entries.size(), 30);
    for (int i = 0; i < entries.size(); ++i) {
        // The 30 matches run from id 1000 down to 710 in steps of ten.
        QCOMPARE(entries.at(i).id, 1000 - 10 * i);
        QCOMPARE(entries.at(i).source, QStringLiteral("source %1").arg(1000 - 10 * i));
        QCOMPARE(entries.at(i).result, QStringLiteral("a Needle"));
    }
    // With the limit above the number of matches, the whole set comes back: 100 here and 900 for
    // "hay".
    QCOMPARE(history.recentMatching(QStringLiteral("NEEDLE"), 500).size(), 100);
    QCOMPARE(history.recentMatching(QStringLiteral("hay"), 2000).size(), 900);
}

void TestLocalHistory::clearDoesNotReuseIds()
{
    LocalHistory history;
    QVERIFY(history.open(freshPath()));
    // These rows take ids 1 to 3, so the first row after the clear has to be 4.
    for (int i = 0; i < 3; ++i)
        QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("row"), QString()));
    QSignalSpy changed(&history, &LocalHistory::changed);
    // AUTOINCREMENT remembers the highest id used in a table of its own. Without it SQLite would
    // start again at 1 once the table is empty, so clear() must leave that memory alone.
    QVERIFY(history.clear());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(history.count(), 0);
    QCOMPARE(history.statusText(), QStringLiteral("History · 0 entries · local only"));
    QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("after the clear"), QString()));
    QCOMPARE(history.recent(1).value(0).id, 4);
    // Also across a reopen: the sequence lives in the file.
    QVERIFY(history.clear());
    // This opens the same file again on the same object while the table is empty, so the next id
    // can come from nothing but the stored sequence.
    QVERIFY(history.open(freshPath()));
    QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("after the reopen"), QString()));
    QCOMPARE(history.recent(1).value(0).id, 5);
}

void TestLocalHistory::directionsAreStoredBesideTheRows()
{
    const QString path = freshPath();
    LocalHistory history;
    QVERIFY(history.open(path));
    // The direction is an optional last argument, source language first. The third add below
    // leaves it out.
    QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("Hello"), QStringLiteral("Hallo"),
                        {QStringLiteral("en"), QStringLiteral("de")}));
    QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("你好"), QStringLiteral("hi"),
                        {QStringLiteral("auto"), QStringLiteral("zh-Hant")}));
    QVERIFY(history.add(HistoryEntry::Lookup, QStringLiteral("word"), QStringLiteral("Wort")));

    const QList<HistoryEntry> entries = history.recent(10);
    QCOMPARE(entries.size(), 3);
    // Entries come newest first, so index 0 is the lookup without a direction and index 2 is the
    // first row added.
    QVERIFY(entries[0].direction.isEmpty());
    // "auto" is stored as given and is not replaced by a detected language.
    QCOMPARE(entries[1].direction.sourceLanguage, QStringLiteral("auto"));
    QCOMPARE(entries[1].direction.targetLanguage, QStringLiteral("zh-Hant"));
    QCOMPARE(entries[2].direction.sourceLanguage, QStringLiteral("en"));
    QCOMPARE(entries[2].direction.targetLanguage, QStringLiteral("de"));
    // The filter's rows carry theirs too.
    const QList<HistoryEntry> matching = history.recentMatching(QStringLiteral("hallo"), 10);
    QCOMPARE(matching.size(), 1);
    QCOMPARE(matching[0].direction.targetLanguage, QStringLiteral("de"));

    // The history table is the one every reader knows; the languages sit in a table of their own.
    QCOMPARE(sqlite3Output(path, QStringLiteral(".schema history")),
             QStringLiteral("CREATE TABLE history (  id INTEGER PRIMARY KEY AUTOINCREMENT,  kind INTEGER NOT NULL,  "
                            "source TEXT,  result TEXT,  created_at INTEGER);"));
    // The join returns two lines for three history rows, which shows that an add without a
    // direction writes no line into history_direction.
    QCOMPARE(sqlite3Output(path, QStringLiteral("SELECT h.source, d.source_language, d.target_language FROM history h "
                                                "JOIN history_direction d ON d.id = h.id ORDER BY h.id;")),
             QStringLiteral("Hello|en|de\n你好|auto|zh-Hant"));
}

void TestLocalHistory::aFileOfTheFiveColumnsKeepsItsRowsAndGainsDirections()
{
    // A history written before directions were kept, by the statements every version runs.
    const QString path = freshPath();
    QString output;
    QString error;
    // The statement is spelled exactly like the store's own, so the file has the five known
    // columns and no direction table when open() meets it.
    QVERIFY2(runSqlite3(path,
                        QStringLiteral("CREATE TABLE history (  id INTEGER PRIMARY KEY AUTOINCREMENT,  kind INTEGER NOT "
                                       "NULL,  source TEXT,  result TEXT,  created_at INTEGER);"
                                       "INSERT INTO history(kind, source, result, created_at) "
                                       "VALUES(0, 'old row', 'alte Zeile', 1600000000);"),
                        &output, &error),
             qPrintable(error));
    LocalHistory history;
    QVERIFY(history.open(path));
    // The old row is counted at once: open() adds what is missing and does not recreate the
    // history table.
    QCOMPARE(history.count(), 1);
    QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("new row"), QStringLiteral("neue Zeile"),
                        {QStringLiteral("en"), QStringLiteral("de")}));
    const QList<HistoryEntry> entries = history.recent(10);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[1].source, QStringLiteral("old row"));
    QCOMPARE(entries[1].createdAt, 1600000000);
    // A row with no partner in the direction table reads as an empty direction, not as an error
    // and not as a row to leave out.
    QVERIFY(entries[1].direction.isEmpty());
    QCOMPARE(entries[0].direction.targetLanguage, QStringLiteral("de"));

    // A version that knows only the five columns still reads and writes the file as before.
    QVERIFY2(runSqlite3(path,
                        QStringLiteral("INSERT INTO history(kind, source, result, created_at) "
                                       "VALUES(0, 'from an older version', 'x', 1700000000);"),
                        &output, &error),
             qPrintable(error));
    // The row was inserted by another process while this store stayed open, so recent() has to
    // read the file and not a list kept in memory.
    QCOMPARE(history.recent(1).value(0).source, QStringLiteral("from an older version"));
    QVERIFY(history.recent(1).value(0).direction.isEmpty());
}

void TestLocalHistory::directionsLeaveWithTheirRows()
{
    const QString path = freshPath();
    LocalHistory history;
    QVERIFY(history.open(path));
    const HistoryDirection direction{QStringLiteral("en"), QStringLiteral("fr")};
    // Two rows over the cap, each with a direction, so trimming has to remove the partners of ids
    // 1 and 2 as well.
    for (int i = 1; i <= 2002; ++i)
        QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("row %1").arg(i), QString(), direction));
    // The direction table must show the same range as the history table: 2000 lines, ids 3 to
    // 2002.
    QCOMPARE(sqlite3Output(path, QStringLiteral("SELECT COUNT(*), MIN(id), MAX(id) FROM history_direction;")),
             QStringLiteral("2000|3|2002"));
    // One clear() empties both tables. Lines left behind in the direction table would belong to no
    // row.
    QVERIFY(history.clear());
    QCOMPARE(sqlite3Output(path, QStringLiteral("SELECT COUNT(*) FROM history_direction;")), QStringLiteral("0"));
    // A row recorded after the clear gets its own direction, never one left from an earlier row.
    QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("after"), QString()));
    QVERIFY(history.recent(1).value(0).direction.isEmpty());
}

void TestLocalHistory::refusedInsertIsReportedOnce()
{
    LocalHistory history;
    QVERIFY(history.open(freshPath()));
    QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("before"), QString()));
    QString output;
    QString error;
    // The trigger makes SQLite refuse each insert with the message "refused", while reading and
    // deleting still work. Kept in a variable because the test installs it twice.
    const QString refuse = QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON history "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // It is installed from outside while the store is open, so the store meets the refusal without
    // having been reopened.
    QVERIFY2(runSqlite3(freshPath(), refuse, &output, &error), qPrintable(error));
    // The spies start after the row that succeeded, so both counts below cover the refusals alone.
    QSignalSpy changed(&history, &LocalHistory::changed);
    QSignalSpy failed(&history, &LocalHistory::failed);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!history.add(HistoryEntry::Translation, QStringLiteral("refused %1").arg(i), QString()));
    QCOMPARE(changed.count(), 0);
    // Said once for the three refusals, naming the file and SQLite's reason; no count is claimed.
    QCOMPARE(failed.count(), 1);
    // Compared as a prefix, because the driver may add words of its own after SQLite's message.
    const QString expected = QStringLiteral("History not saved: %1: refused").arg(freshPath());
    QVERIFY2(history.statusText().startsWith(expected), qPrintable(history.statusText()));
    QCOMPARE(failed.first().first().toString(), history.statusText());
    QCOMPARE(sqlite3Output(freshPath(), QStringLiteral("SELECT COUNT(*) FROM history;")), QStringLiteral("1"));

    // Once the file takes rows again the count comes back, read from the file; a later refusal is
    // a new failure and is told again.
    QVERIFY2(runSqlite3(freshPath(), QStringLiteral("DROP TRIGGER refuse;"), &output, &error), qPrintable(error));
    // A successful add() ends the failure: the status goes back to the count, and the next refusal
    // is reported again.
    QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("after"), QString()));
    QCOMPARE(sqlite3Output(freshPath(), QStringLiteral("SELECT COUNT(*) FROM history;")), QStringLiteral("2"));
    QCOMPARE(history.statusText(), QStringLiteral("History · 2 entries · local only"));
    QVERIFY2(runSqlite3(freshPath(), refuse, &output, &error), qPrintable(error));
    QVERIFY(!history.add(HistoryEntry::Translation, QStringLiteral("refused again"), QString()));
    // The count rises from 1 to 2, not to 4: one report for the first run of three refusals and
    // one for this new failure.
    QCOMPARE(failed.count(), 2);
}

void TestLocalHistory::fullDiskShowsTheStoredCount()
{
    LocalHistory history;
    QVERIFY(history.open(freshPath()));
    // Short rows fit in the pages the file already has, so the size read below is that of a small
    // file that still works.
    for (int i = 0; i < 3; ++i)
        QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("row %1").arg(i), QStringLiteral("short")));
    QSignalSpy failed(&history, &LocalHistory::failed);
    {
        // No byte past the file's present size: a row that needs a new page finds the disk full.
        FileSizeLimit limit(rlim_t(QFileInfo(freshPath()).size()));
        // Without a limit in force the large rows would be stored, and the test would fail for the
        // wrong reason.
        QVERIFY(limit.isActive());
        // The longest result the store takes without cutting it is too big for the space left in
        // the existing pages, so the insert has to make the file grow.
        const QString large(LocalHistory::kMaxResultLength, QLatin1Char('x'));
        QVERIFY(!history.add(HistoryEntry::Translation, QStringLiteral("does not fit"), large));
        // A second refusal in the same state, so that the single report expected below means "once
        // per failure" and not "once per row".
        QVERIFY(!history.add(HistoryEntry::Translation, QStringLiteral("nor this"), large));
    }
    QCOMPARE(failed.count(), 1);
    QVERIFY2(history.statusText().startsWith(QStringLiteral("History not saved: %1: ").arg(freshPath())),
             qPrintable(history.statusText()));
    // While rows are being lost, a number of entries in the status would suggest that all is well,
    // so the word itself must be absent.
    QVERIFY2(!history.statusText().contains(QLatin1String("entries")), qPrintable(history.statusText()));
    // Neither refused row left a trace: the three short rows are still readable and are all there
    // is.
    QCOMPARE(sqlite3Output(freshPath(), QStringLiteral("SELECT COUNT(*) FROM history;")), QStringLiteral("3"));

    // The limit ended with its scope. The same store must record again without being reopened, and
    // its status counts the three old rows and this one.
    QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("room again"), QString()));
    QCOMPARE(sqlite3Output(freshPath(), QStringLiteral("SELECT COUNT(*) FROM history;")), QStringLiteral("4"));
    QCOMPARE(history.statusText(), QStringLiteral("History · 4 entries · local only"));
}

void TestLocalHistory::refusedDeletesFailClearOnly()
{
    LocalHistory history;
    QVERIFY(history.open(freshPath()));
    QString output;
    QString error;
    // This trigger refuses deletes and leaves inserts alone, which separates the two statements
    // that may fail inside the store.
    QVERIFY2(runSqlite3(freshPath(),
                        QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON history "
                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
                        &output, &error),
             qPrintable(error));
    QSignalSpy changed(&history, &LocalHistory::changed);
    // The trimming delete fails too, but that is housekeeping: the row is recorded.
    QVERIFY(history.add(HistoryEntry::Translation, QStringLiteral("kept"), QString()));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(history.statusText(), QStringLiteral("History · 1 entries · local only"));
    // A SQLite trigger of this kind runs for each row to be deleted, so the row added above is
    // what makes the clear fail.
    QVERIFY(!history.clear());
    // A failed clear sends no signal and leaves count and status as they were, so a view does not
    // empty itself while the row is still stored.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(history.count(), 1);
    QCOMPARE(history.statusText(), QStringLiteral("History · 1 entries · local only"));
}

void TestLocalHistory::filesAreTheOwnersOnly()
{
    // The most open umask a desktop session has: the modes below must not come from it.
    const mode_t previous = ::umask(0);
    // Two levels that do not exist yet, so both the folder and the file are created by open()
    // while the umask is 0.
    const QString folder = freshPath(QStringLiteral("made/here"));
    const QString path = QDir(folder).filePath(QStringLiteral("history.db"));
    LocalHistory history;
    // The result is kept and checked after the umask is back. A failing QVERIFY leaves the
    // function at once, and the rest of the process would go on with a umask of 0.
    const bool opened = history.open(path);
    ::umask(previous);
    QVERIFY(opened);
    // With a umask of 0, a folder created without an explicit mode would be 0777, so 0700 shows
    // that the store sets the mode itself.
    QCOMPARE(test::fileModeOf(folder), 0700);
    QCOMPARE(test::fileModeOf(path), 0600);

    // SQLite makes its journal with the database file's mode: held open by a transaction, it is
    // as private as the file.
    QSqlDatabase db =
        QSqlDatabase::database(QStringLiteral("tessaro_history_%1").arg(reinterpret_cast<quintptr>(&history), 0, 16));
    // This is the store's own connection, found by its name, so the journal below is the one the
    // store's writes would create.
    QVERIFY(db.transaction());
    // The query and the handle are declared after the store and so are destroyed before it. Its
    // connection is then no longer in use when the store removes it.
    QSqlQuery insert(db);
    // SQLite creates the journal at the first write of a transaction, not when the transaction
    // begins, so the insert has to come before the mode is read.
    QVERIFY(insert.exec(QStringLiteral("INSERT INTO history(kind, source) VALUES(0, 'in a transaction')")));
    QCOMPARE(test::fileModeOf(path + QStringLiteral("-journal")), 0600);
    // Rolling back drops the row and ends the transaction before the store is destroyed.
    QVERIFY(db.rollback());
}

void TestLocalHistory::existingFileIsTightenedAndItsFolderKept()
{
    // A folder the user made (here 0755) keeps its mode; the database file in it is ours.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                     QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                     QFileDevice::ExeOther));
    QString output;
    QString error;
    // Setting a version number is a small write that makes sqlite3 create a real database file
    // with no tables in it.
    QVERIFY2(runSqlite3(freshPath(), QStringLiteral("PRAGMA user_version = 1;"), &output, &error), qPrintable(error));
    // The mode is set explicitly, since the one sqlite3 gave the file depends on the umask of
    // whoever runs the tests.
    QVERIFY(::chmod(QFile::encodeName(freshPath()).constData(), 0644) == 0);
    LocalHistory history;
    QVERIFY(history.open(freshPath()));
    // open() narrows the existing file from 0644 to 0600, so a file created by another tool ends
    // up as private as a new one.
    QCOMPARE(test::fileModeOf(freshPath()), 0600);
    // The folder was there before open() and stays at 0755, unlike a folder that open() creates,
    // which gets 0700.
    QCOMPARE(test::fileModeOf(m_dir->path()), 0755);
}

TESSARO_TEST_GUILESS_MAIN(TestLocalHistory)
#include "tst_local_history.moc"
