// LocalHistory::add on a full table (2,000 rows, so every add also drops the oldest row) and
// LocalHistory::recent(300), each against the bare SQLite work behind it on a second file of the
// same shape (one prepared INSERT, and one SELECT read row by row), the two runs alternating
// round by round, the same number of rounds each.
#include "bench_interleaved.h"
#include "local_history.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessaro;
using tessaro::bench::interleavedMedians;

namespace {

// Odd, so the median is one measured run: of 201 sorted times, index 201 / 2 = 100 has 100 on each
// side.
const int kRuns = 201;

QString sourceText(int i)
{
    return QStringLiteral("Source sentence number %1, long enough to look like a real request.").arg(i);
}

QString resultText(int i)
{
    return QStringLiteral("Übersetzter Satz Nummer %1, so lang wie eine echte Antwort es wäre.").arg(i);
}

// Expects the history table to exist on the open connection. The handle is passed by value but
// still refers to that same connection, so the rows land in the caller's database.
void fill(QSqlDatabase db, int rows)
{
    // One transaction for all rows; otherwise SQLite would commit each INSERT separately, which
    // makes the setup far slower.
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO history(kind, source, result, created_at) VALUES(?,?,?,?)"));
    for (int i = 0; i < rows; ++i) {
        insert.addBindValue(0);
        insert.addBindValue(sourceText(i));
        insert.addBindValue(resultText(i));
        // Times rise by one second per row, so the order by created_at agrees with the order by
        // id.
        insert.addBindValue(qint64(1700000000 + i));
        insert.exec();
    }
    db.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    LocalHistory history;
    if (!dir.isValid() || !history.open(dir.filePath(QStringLiteral("history.db")))) {
        std::fprintf(stderr, "cannot open a history: %s\n", qPrintable(history.statusText()));
        return 1;
    }
    {
        // Filled in one transaction through a connection of its own.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(history.path());
        db.open();
        fill(db, LocalHistory::kMaxRows);
    }
    // Runs after the block has ended because Qt wants no handle or query left on a connection when
    // it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));

    QSqlDatabase reference = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reference"));
    reference.setDatabaseName(dir.filePath(QStringLiteral("reference.db")));
    reference.open();
    QSqlQuery(reference).exec(QStringLiteral(
        "CREATE TABLE history (  id INTEGER PRIMARY KEY AUTOINCREMENT,  kind INTEGER NOT NULL,  source TEXT,  "
        "result TEXT,  created_at INTEGER)"));
    fill(reference, LocalHistory::kMaxRows);

    // Both calls draw from this counter, which starts just past the filled rows 0 to kMaxRows - 1,
    // so no text repeats. Round 0 gives the first number to add and the second to the bare INSERT;
    // round 1 starts with the INSERT, so the order swaps.
    int next = LocalHistory::kMaxRows;
    QSqlQuery insert(reference);
    insert.prepare(QStringLiteral("INSERT INTO history(kind, source, result, created_at) VALUES(?,?,?,?)"));
    const std::vector<double> adds = interleavedMedians(kRuns, {
        [&] {
            history.add(HistoryEntry::Translation, sourceText(next), resultText(next));
            ++next;
        },
        [&] {
            // exec() restarts positional binding, so the next round binds from the first
            // placeholder again.
            insert.addBindValue(0);
            insert.addBindValue(sourceText(next));
            insert.addBindValue(resultText(next));
            insert.addBindValue(qint64(QDateTime::currentSecsSinceEpoch()));
            insert.exec();
            ++next;
        },
    });
    const double add = adds[0];
    const double bareInsert = adds[1];

    int rows = 0;
    QSqlQuery select(reference);
    // Set before the query runs: rows are only walked forward, so Qt need not cache them for going
    // back.
    select.setForwardOnly(true);
    select.prepare(QStringLiteral("SELECT id, kind, source, result, created_at FROM history ORDER BY id DESC LIMIT ?"));
    int bareRows = 0;
    const std::vector<double> reads = interleavedMedians(kRuns, {
        [&] { rows = int(history.recent(300).size()); },
        [&] {
            select.addBindValue(300);
            select.exec();
            // Reset each round, so the figure printed is one round's row count and can be compared
            // with that of recent.
            bareRows = 0;
            while (select.next())
                bareRows += select.value(0).isValid() ? 1 : 0;
        },
    });
    const double recent = reads[0];
    const double bareSelect = reads[1];

    std::printf("Alternating rounds, %d of each\n", kRuns);
    std::printf("LocalHistory on a full table: %d rows after the run, recent returned %d (bare: %d)\n", history.count(),
                rows, bareRows);
    std::printf("%-40s %12s %14s %8s\n", "operation", "median us", "bare SQL us", "ratio");
    // The ratio is LocalHistory's time over the bare time: 30 us against 20 us prints 1.50x.
    std::printf("%-40s %12.1f %14.1f %7.2fx\n", "add (insert + keep newest 2,000)", add, bareInsert, add / bareInsert);
    std::printf("%-40s %12.1f %14.1f %7.2fx\n", "recent(300)", recent, bareSelect, recent / bareSelect);
    return 0;
}
