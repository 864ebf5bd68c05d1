#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tessaro::test {

// The desktop_peer program (tests/tools) running as another X client for the length of a test.
class DesktopPeer {
public:
    // Starts it with `arguments`; ready() tells whether its window came up and took the focus.
    explicit DesktopPeer(const QStringList &arguments);
    ~DesktopPeer();

    bool ready() const { return m_window != 0; }
    unsigned long window() const { return m_window; }

private:
    QProcess m_process;
    unsigned long m_window = 0;
};

// Runs an X tool (xdotool, xclip, xrandr, ...) to its end while the calling thread's event loop keeps
// turning, so that a tool that talks to this process (a clipboard request) is answered. Returns the
// tool's success (exit code 0 within `timeoutMs`) and puts its standard output into `output`.
bool runXTool(const QString &program, const QStringList &arguments, QString *output = nullptr,
              int timeoutMs = 10000);

}  // namespace tessaro::test
