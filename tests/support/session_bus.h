#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace tessaro::test {

// A dbus-daemon of the test's own, made the session bus of this process (DBUS_SESSION_BUS_ADDRESS).
// Create it in main() before the application object: Qt opens its session-bus connection once and
// keeps it. The bus sees no other test and no service of the machine, and starts nothing on
// demand (its configuration names no service folders), so a name nobody owns stays unowned.
// If the daemon cannot be started, the process is left without any session bus. The daemon is
// stopped when the object goes.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // Empty when the daemon could not be started.
    QString address() const { return m_address; }

private:
    bool start();

    QTemporaryDir m_dir;
    pid_t m_pid = -1;
    int m_output = -1;
    QString m_address;
};

// Points DBUS_SESSION_BUS_ADDRESS at a socket that does not exist: this process has no session
// bus at all. Call it in main() before the application object.
void leaveWithoutSessionBus();

} // namespace tessaro::test
