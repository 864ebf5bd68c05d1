#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace tessaro::test {

// A second account on this machine, made for one test (useradd) and removed with it (userdel), to
// play the other local user: the one who plants links in shared folders, listens on sockets first
// and tries to read our files. Making accounts needs root, which the suite has; elsewhere
// isReady() is false and error() says why, for a QSKIP.
class OtherLocalUser {
public:
    OtherLocalUser();
    ~OtherLocalUser();
    OtherLocalUser(const OtherLocalUser &) = delete;
    OtherLocalUser &operator=(const OtherLocalUser &) = delete;

    bool isReady() const { return m_uid != 0; }
    QString error() const { return m_error; }
    QString name() const { return m_name; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

    // Sets `process` up to run `program` as this user (setpriv: real and effective ids, no
    // supplementary groups), with HOME pointing at a folder that does not exist; start it yourself.
    void prepare(QProcess &process, const QString &program, const QStringList &arguments = {}) const;

    struct Run {
        bool finished = false;
        int exitCode = -1;
        QByteArray standardOutput;
        QByteArray standardError;
    };
    // Runs `program` as this user to its end (or the bound, after which it is killed).
    Run run(const QString &program, const QStringList &arguments = {}, int timeoutMs = 30000) const;

private:
    QString m_name;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    QString m_error;
};

}  // namespace tessaro::test
