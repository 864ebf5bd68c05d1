#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tessaro::test {

// gnome-keyring's Secret Service on this process's session bus (a PrivateSessionBus made in main),
// with a login keyring created and unlocked by a test password. The keyring files go to the
// temporary HOME's data folder. Started by the constructor, which waits (bounded) until the
// service's name is on the bus; stopped, and waited for, by the destructor.
class SecretServiceDaemon {
public:
    SecretServiceDaemon();
    ~SecretServiceDaemon();
    SecretServiceDaemon(const SecretServiceDaemon &) = delete;
    SecretServiceDaemon &operator=(const SecretServiceDaemon &) = delete;

    bool ready() const { return m_ready; }
    // What went wrong when not ready, with the daemon's own output.
    QString failure() const { return m_failure; }

private:
    QTemporaryDir m_controlFolder;
    QProcess m_daemon;
    bool m_ready = false;
    QString m_failure;
};

// Whether anyone owns the Secret Service's name on the session bus now.
bool secretServiceOnBus();

// `secret-tool lookup` for the attributes QtKeychain gives an entry (user = key, server =
// service): the secret, or an empty string with `found` false.
QString secretToolLookup(const QString &service, const QString &key, bool *found);

} // namespace tessaro::test
