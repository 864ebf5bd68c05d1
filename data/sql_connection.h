#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace tessaro {

// The name of a store instance's own SQL connection: the prefix followed by the instance's address
// in lower-case hexadecimal without leading zeros, so that two live instances never share one.
QString sqlConnectionName(const QString &prefix, const QObject *instance);

// Closes and removes the named connection if it exists; a name without a connection is left alone.
void dropSqlConnection(const QString &name);

// How opening a store's file went. `detail` names the file and what went wrong, for the user.
struct SqlStoreOpening {
    enum Outcome {
        Opened,
        FileRefused,  // no file, a file SQLite cannot open, or one that refuses writes
        TableRefused, // the table could not be made, or a table of that name has other columns
    };
    Outcome outcome = FileRefused;
    QString detail;
    bool ok() const { return outcome == Opened; }
};

// Whether the table `table` of the open connection `name` has every one of `columns` (lower-case
// names). When it has not, `why` names the first column missing, or the error of the query.
bool sqlTableHasColumns(const QString &name, const QString &table, const QStringList &columns, QString *why = nullptr);

// Adds the "QSQLITE" connection `name` on the database `path` and opens it as a store: its folder
// is created 0700 when missing, the file 0600 before SQLite opens it (its journal files take the
// file's mode), `createTable` is run, the table `table` must have every one of `columns`, and,
// with `mustTakeWrites`, the file must take writes, so that a store that opens is one that can
// record. The connection is added whatever the outcome; the store's destructor drops it.
SqlStoreOpening openSqlStore(const QString &name, const QString &path, const QString &createTable, const QString &table,
                             const QStringList &columns, bool mustTakeWrites = true);

} // namespace tessaro
