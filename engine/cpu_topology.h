#pragma once

#include <QString>
#include <QVector>

namespace tessaro {

// The processors this process may run on (its affinity mask), in ascending order. Never empty:
// when the mask cannot be read, every processor Qt counts.
QVector<int> allowedProcessors();

// How many physical cores the `allowed` processors belong to, read from the kernel's topology files
// under `cpuRoot` (normally /sys/devices/system/cpu): processors that list the same thread siblings
// are one core (SMT), a processor without topology files counts as a core of its own. At least 1
// and never more than `allowed` holds.
int physicalCoreCount(const QString &cpuRoot, const QVector<int> &allowed);

// The thread count for prompt and generation: the physical cores this process may use. Decoding is
// bound by memory bandwidth and the matrix units of each core, which SMT siblings share, so
// a second thread per core adds scheduling cost and no speed.
int physicalCoreCount();

} // namespace tessaro
