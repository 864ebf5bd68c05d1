#pragma once

#include <functional>
#include <thread>

namespace tessaro {

// Ctrl+C (SIGINT), SIGTERM and SIGHUP would end the process on the spot: the unscrambled model
// copy would stay in the temporary folder and an output could be left half written. While an object
// of this class lives, the first of those signals instead calls `onInterrupt` on a thread of its own
// (the translation runs on the main thread and blocks it, so no event loop could take the signal);
// a second one ends the process as usual. One object per process; a second one installs nothing.
class InterruptSignals {
public:
    explicit InterruptSignals(std::function<void()> onInterrupt);
    // Restores the default actions.
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals &) = delete;
    InterruptSignals &operator=(const InterruptSignals &) = delete;

    bool isInstalled() const { return m_installed; }
    // The signal that arrived, 0 while none has.
    int received() const;

private:
    std::function<void()> m_onInterrupt;
    std::thread m_watcher;
    bool m_installed = false;
};

} // namespace tessaro
