#include "interrupt_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tessaro {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// [1] is written by the handler, [0] read by the watcher thread. -1 while no object is installed.
int g_pipe[2] = {-1, -1};
std::atomic<int> g_received{0};

void onSignal(int signalNumber)
{
    // Only async-signal-safe calls here. The next signal of any kind takes its default action.
    const int savedErrno = errno;
    for (const int number : kSignals)
        std::signal(number, SIG_DFL);
    g_received.store(signalNumber);
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

InterruptSignals::InterruptSignals(std::function<void()> onInterrupt)
    : m_onInterrupt(std::move(onInterrupt))
{
    if (g_pipe[0] != -1 || ::pipe2(g_pipe, O_CLOEXEC) != 0)
        return;
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    g_received.store(0);
    // The watcher ends when it reads a zero byte (the destructor's) or the pipe closes.
    m_watcher = std::thread([this] {
        unsigned char byte = 0;
        for (;;) {
            const ssize_t n = ::read(g_pipe[0], &byte, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || byte == 0)
                return;
            if (m_onInterrupt)
                m_onInterrupt();
        }
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_installed = true;
    for (const int number : kSignals)
        m_installed = ::sigaction(number, &action, nullptr) == 0 && m_installed;
}

InterruptSignals::~InterruptSignals()
{
    if (!m_watcher.joinable())
        return;
    for (const int number : kSignals)
        std::signal(number, SIG_DFL);
    const unsigned char stop = 0;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &stop, 1);
    m_watcher.join();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

int InterruptSignals::received() const
{
    return g_received.load();
}

} // namespace tessaro
