/*
 * Each wait runs a nested event loop that a single-shot timer ends at the latest.
 */
#include "event_loop_wait.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

namespace tessaro {

void turnEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Qt's default coarse timers may be off by about 5 percent.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void turnEventLoopUntilReadable(int fd, int ms)
{
    QEventLoop loop;
    QSocketNotifier readable(fd, QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Data and timeout quit the loop alike, so the caller must check the descriptor to tell which
    // happened.
    timer.start(ms);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace tessaro
