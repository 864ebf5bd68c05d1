#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tessaro::test {

// A stand-in portal owning org.freedesktop.portal.Desktop on this process's session bus for the
// length of a test: the Settings portal (fake_portal.cpp in tests/tools), or the GlobalShortcuts
// and Screenshot portals (fake_desktop_portal.py there). See those for options and commands.
class FakePortal {
public:
    enum class Kind { Settings, ShortcutsAndScreenshot };
    explicit FakePortal(const QStringList &arguments, Kind kind = Kind::Settings);
    // Ends the program and waits, bounded, until the bus has let go of the portal's name, so that
    // the next test can own it again.
    ~FakePortal();
    FakePortal(const FakePortal &) = delete;
    FakePortal &operator=(const FakePortal &) = delete;

    // Whether the program runs and owns the name.
    bool ready() const { return m_ready; }
    // Sends one command line ("set 1", "emit NS KEY N").
    void send(const QString &command);
    // Waits, with the event loop turning, until the program has printed `line`.
    bool waitForLine(const QString &line, int timeoutMs = 5000);
    // What the program printed so far, one entry a line.
    QStringList lines();

private:
    QProcess m_process;
    QByteArray m_output;
    bool m_ready = false;
};

} // namespace tessaro::test
