/*
 * Creates a system account in the constructor, runs programs under its ids and deletes it in the
 * destructor. The ids looked up after useradd feed the setpriv command line that prepare() builds,
 * and run() adds starting, a time limit and collecting the output. Check isReady() first, since
 * without an account the ids stay 0, which is root.
 */
#include "other_local_user.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <pwd.h>
#include <unistd.h>

namespace tessaro::test {

namespace {

bool runAdminTool(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    // Also false when the tool could not be started at all; the error string tells the cases
    // apart.
    if (!tool.waitForFinished(30000)) {
        tool.kill();
        tool.waitForFinished(5000);
        *error = program + QStringLiteral(" did not finish: ") + tool.errorString();
        return false;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        *error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(tool.readAll()).trimmed();
        return false;
    }
    return true;
}

}  // namespace

OtherLocalUser::OtherLocalUser()
{
    if (geteuid() != 0) {
        m_error = QStringLiteral("making a second local user needs root");
        return;
    }
    // Short and unique per process: user names are limited to 32 characters.
    m_name = QStringLiteral("tsr%1").arg(QCoreApplication::applicationPid());
    runAdminTool(QStringLiteral("userdel"), {m_name}, &m_error);  // a leftover of a killed run
    // The removal normally fails because no such account exists. Its message must go, since the
    // destructor takes a non-empty error to mean there is nothing to delete.
    m_error.clear();
    if (!runAdminTool(QStringLiteral("useradd"),
                      {QStringLiteral("--no-create-home"), QStringLiteral("--home-dir"),
                       QStringLiteral("/nonexistent"), QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                       QStringLiteral("--user-group"), m_name},
                      &m_error))
        return;
    const passwd *entry = getpwnam(m_name.toLocal8Bit().constData());
    // Id 0 doubles as the mark for not ready, so an entry with it is refused.
    if (!entry || entry->pw_uid == 0) {
        m_error = QStringLiteral("useradd made no usable account ") + m_name;
        return;
    }
    m_uid = entry->pw_uid;
    m_gid = entry->pw_gid;
}

OtherLocalUser::~OtherLocalUser()
{
    if (m_name.isEmpty() || !m_error.isEmpty())
        return;
    QString ignored;
    runAdminTool(QStringLiteral("userdel"), {m_name}, &ignored);
}

void OtherLocalUser::prepare(QProcess &process, const QString &program, const QStringList &arguments) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
    env.insert(QStringLiteral("USER"), m_name);
    env.insert(QStringLiteral("LOGNAME"), m_name);
    // The runtime folder belongs to the calling user, not to this account.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    process.setProcessEnvironment(env);
    process.setProgram(QStringLiteral("setpriv"));
    // The double dash ends setpriv's own options, so dashes in the program's arguments reach the
    // program. setpriv then turns into the program, so killing the process hits the program
    // itself.
    process.setArguments(QStringList{QStringLiteral("--reuid=%1").arg(m_uid), QStringLiteral("--regid=%1").arg(m_gid),
                                     QStringLiteral("--clear-groups"), QStringLiteral("--")}
                         << program << arguments);
}

OtherLocalUser::Run OtherLocalUser::run(const QString &program, const QStringList &arguments, int timeoutMs) const
{
    Run result;
    QProcess process;
    prepare(process, program, arguments);
    process.start();
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    // A program ended by a signal reports -1, as does one killed at the time limit, where finished
    // is false as well.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

}  // namespace tessaro::test
