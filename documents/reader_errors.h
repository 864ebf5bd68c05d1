#pragma once

#include <QString>

namespace tessaro::reader {

// What both file readers answer for a path that does not exist.
inline QString fileMissingText() { return QStringLiteral("File does not exist"); }

inline void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

} // namespace tessaro::reader
