#pragma once

#include <QString>

class QObject;

namespace tessaro {

// The name of a store instance's own SQL connection: the prefix followed by the instance's address
// in lower-case hexadecimal without leading zeros, so that two live instances never share one.
QString sqlConnectionName(const QString &prefix, const QObject *instance);

// Closes and removes the named connection if it exists; a name without a connection is left alone.
void dropSqlConnection(const QString &name);

} // namespace tessaro
