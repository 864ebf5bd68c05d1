#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tessaro::test {

// Debian's weston as the test's Wayland compositor, for the object's lifetime: its X11 backend
// (pixman rendering) in a window on the test's X display, which gives it a seat with the display's
// keyboard and pointer (its headless backend has no seat, and so no selections at all). The socket
// lies in a folder of its own; socketPath() is what WAYLAND_DISPLAY takes. Start it in main(),
// before the application object, when the test itself is to be a Wayland client.
class WestonCompositor {
public:
    WestonCompositor();
    ~WestonCompositor();
    WestonCompositor(const WestonCompositor &) = delete;
    WestonCompositor &operator=(const WestonCompositor &) = delete;

    // Whether weston runs and its socket accepts clients.
    bool ready() const { return m_ready; }
    QString socketPath() const;
    // What weston printed, for a failure message.
    QString log();

private:
    QTemporaryDir m_runtime;
    QProcess m_process;
    bool m_ready = false;
};

}  // namespace tessaro::test
