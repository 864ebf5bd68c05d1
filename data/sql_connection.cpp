#include "sql_connection.h"

#include "private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tessaro {

QString sqlConnectionName(const QString &prefix, const QObject *instance)
{
    return prefix + QString::number(reinterpret_cast<quintptr>(instance), 16);
}

void dropSqlConnection(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        // The handle must be gone before the connection is removed, or Qt warns that it is in use.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool sqlTableHasColumns(const QString &name, const QString &table, const QStringList &columns, QString *why)
{
    QSqlQuery query(QSqlDatabase::database(name, false));
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        if (why)
            *why = query.lastError().text();
        return false;
    }
    QSet<QString> present;
    while (query.next())
        present.insert(query.value(1).toString().toLower());
    for (const QString &column : columns) {
        if (!present.contains(column)) {
            if (why)
                *why = QStringLiteral("the %1 table there has no column %2").arg(table, column);
            return false;
        }
    }
    return true;
}

namespace {

SqlStoreOpening refused(SqlStoreOpening::Outcome outcome, const QString &path, const QString &why)
{
    return {outcome, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why)};
}

} // namespace

SqlStoreOpening openSqlStore(const QString &name, const QString &path, const QString &createTable, const QString &table,
                             const QStringList &columns, bool mustTakeWrites)
{
    // A folder made here is the store's own; one that exists (the user's choice) keeps its mode.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder))
        makePrivateFolder(folder);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    QString why;
    if (!makePrivateFile(path, &why))
        return refused(SqlStoreOpening::FileRefused, path, why);
    if (!db.open())
        return refused(SqlStoreOpening::FileRefused, path, db.lastError().text());

    QSqlQuery query(db);
    if (!query.exec(createTable))
        return refused(SqlStoreOpening::TableRefused, path, query.lastError().text());
    // CREATE TABLE IF NOT EXISTS passes over a table of that name made by something else; every
    // insert into it would then fail.
    if (QString why; !sqlTableHasColumns(name, table, columns, &why))
        return refused(SqlStoreOpening::TableRefused, path, why);
    // A read-only file (by its mode, its folder or its format) opens and reads; only a write shows
    // that it will refuse every row. This one starts a write transaction and changes nothing.
    if (mustTakeWrites && !query.exec(QStringLiteral("DELETE FROM %1 WHERE 0").arg(table)))
        return refused(SqlStoreOpening::FileRefused, path, query.lastError().text());
    return {SqlStoreOpening::Opened, QString()};
}

} // namespace tessaro
