#include "sql_connection.h"

#include <QObject>
#include <QSqlDatabase>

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

} // namespace tessaro
