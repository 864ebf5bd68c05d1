/*
 * Runs helper programs beside the test while its event loop keeps turning, so that they can
 * exchange X events with this process. One part keeps a peer process alive for an object's
 * lifetime and learns its window number from a line on standard output. The other runs a tool to
 * its end within a time limit.
 */
#include "desktop_peer_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

namespace tessaro::test {

DesktopPeer::DesktopPeer(const QStringList &arguments)
{
    m_process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/desktop_peer"));
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return;
    const QDeadlineTimer deadline(15000);
    QByteArray out;
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTest::qWait(20);
        out += m_process.readAllStandardOutput();
        const int at = out.indexOf("ready ");
        const int end = out.indexOf('\n', at);
        // Waits for the line's end, so a number that arrives in pieces is not cut short. For
        // "ready 41943046\n", `at` is 0 and `end` is 14, which leaves the 8 digits from position
        // 6.
        if (at >= 0 && end > at) {
            m_window = out.mid(at + 6, end - at - 6).toULong();
            return;
        }
    }
}

DesktopPeer::~DesktopPeer()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool runXTool(const QString &program, const QStringList &arguments, QString *output, int timeoutMs)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    while (tool.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    if (tool.state() != QProcess::NotRunning) {
        tool.kill();
        tool.waitForFinished(2000);
        return false;
    }
    if (output)
        *output = QString::fromUtf8(tool.readAllStandardOutput());
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

}  // namespace tessaro::test
