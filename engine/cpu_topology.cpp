/*
 * Counts the physical cores open to this process on Linux: allowedProcessors lists the processors
 * in its affinity mask, and physicalCoreCount reduces them to distinct sibling lists read from
 * sysfs. The overload without arguments joins the two.
 */
#include "cpu_topology.h"

#include <QFile>
#include <QSet>
#include <QThread>

#include <sched.h>

namespace tessaro {

QVector<int> allowedProcessors()
{
    QVector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set))
                cpus.append(cpu);
        }
    }
    if (cpus.isEmpty()) {
        for (int cpu = 0; cpu < qMax(1, QThread::idealThreadCount()); ++cpu)
            cpus.append(cpu);
    }
    return cpus;
}

int physicalCoreCount(const QString &cpuRoot, const QVector<int> &allowed)
{
    // With sibling pairs 0,8 and 1,9 and processors 0, 1 and 8 allowed, the keys are "0,8", "1,9"
    // and "0,8" again, so the set ends with 2 cores.
    QSet<QByteArray> cores;
    for (const int cpu : allowed) {
        // The sibling list names the core by its processors ("0,8" or "0-1"), which stays unique
        // across packages and dies where core_id repeats.
        QFile siblings(QStringLiteral("%1/cpu%2/topology/thread_siblings_list").arg(cpuRoot).arg(cpu));
        QByteArray key;
        if (siblings.open(QIODevice::ReadOnly))
            key = siblings.readAll().trimmed();
        if (key.isEmpty())
            key = "cpu" + QByteArray::number(cpu);
        cores.insert(key);
    }
    // An empty `allowed` leaves the set empty; the lower bound still gives 1.
    return qBound(1, int(cores.size()), qMax(1, int(allowed.size())));
}

int physicalCoreCount()
{
    return physicalCoreCount(QStringLiteral("/sys/devices/system/cpu"), allowedProcessors());
}

} // namespace tessaro
