/*
 * Starts a helper program that stands in for a desktop portal and talks to it over its standard
 * streams: commands go in as lines, and its output is kept and searched for expected lines. The
 * constructor waits for "ready", and the destructor polls until the bus name is free.
 */
#include "fake_portal_process.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QTest>

namespace tessaro::test {

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
}

FakePortal::FakePortal(const QStringList &arguments, Kind kind)
{
    const QString tools = QCoreApplication::applicationDirPath();
    if (kind == Kind::Settings) {
        m_process.setProgram(tools + QStringLiteral("/fake_portal"));
        m_process.setArguments(arguments);
    } else {
        // Debian's python3 with its python3-dbus, whatever python3 comes first on the PATH.
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(QStringList{tools + QStringLiteral("/fake_desktop_portal.py")} + arguments);
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return;
    m_ready = waitForLine(QStringLiteral("ready"), 10000);
}

FakePortal::~FakePortal()
{
    // The program ends when its input closes; a kill is the fallback.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // The program's end and the release of its name are separate events, hence the polling;
    // without a bus interface there is nothing to wait for.
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    const QDeadlineTimer deadline(5000);
    while (bus && bus->isServiceRegistered(kPortalService) && !deadline.hasExpired())
        QTest::qWait(10);
}

void FakePortal::send(const QString &command)
{
    m_process.write(command.toUtf8() + '\n');
    m_process.waitForBytesWritten(5000);
}

bool FakePortal::waitForLine(const QString &line, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!lines().contains(line)) {
        // One last read catches a line printed just before the program ended or the time ran out.
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return lines().contains(line);
        QTest::qWait(10);
    }
    return true;
}

QStringList FakePortal::lines()
{
    // Raw bytes are kept and decoded afresh on each call, so a character split between two reads
    // still decodes correctly.
    m_output += m_process.readAllStandardOutput();
    return QString::fromUtf8(m_output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace tessaro::test
