#pragma once

#include <QByteArray>
#include <QFile>

namespace tessaro::bench {

// A memory field of this process's /proc/self/status ("VmRSS:", "VmHWM:"), in KiB; -1 when the
// file or the field cannot be read.
inline long processStatusKib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name(field);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace tessaro::bench
