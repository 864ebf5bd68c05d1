/*
 * Runs a Python script as a child process and turns its standard output into a growing list of
 * complete lines. start() must succeed first, since host() and url() use the port it reads from
 * that output. The queries go through lines(), which drains the pipe before it answers.
 */
#include "fake_inference_server_process.h"

#include <QDeadlineTimer>

namespace tessaro::test {

namespace {
constexpr int kStartTimeoutMs = 10000;
constexpr int kKillWaitMs = 5000;
} // namespace

FakeInferenceServerProcess::~FakeInferenceServerProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kKillWaitMs);
    }
}

bool FakeInferenceServerProcess::start(const QStringList &arguments)
{
    m_process.setProgram(QStringLiteral("python3"));
    m_process.setArguments(QStringList{QStringLiteral(TESSARO_SOURCE_DIR "/tests/support/fake_inference_server.py")} +
                           arguments);
    // The script's errors go to the test's own standard error, so lines() parses standard output
    // alone.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(kStartTimeoutMs))
        return false;
    // A fresh deadline: launching and reporting the port may take up to ten seconds each.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        for (const QString &line : lines()) {
            if (line.startsWith(QLatin1String("PORT "))) {
                // "PORT 8123" gives 8123; text that is no number gives 0, and start() fails.
                m_port = line.mid(5).toInt();
                return m_port > 0;
            }
        }
        m_process.waitForReadyRead(100);
    }
    return false;
}

QStringList FakeInferenceServerProcess::lines()
{
    // What the script wrote while no event loop ran (a test waiting for another process) is still
    // in the pipe; the script writes each line before it answers the request it names.
    while (m_process.state() == QProcess::Running && m_process.waitForReadyRead(0)) {
    }
    m_buffer += QString::fromUtf8(m_process.readAllStandardOutput());
    // Only text up to the last line feed is split; an unfinished line stays in the buffer until
    // the rest of it arrives.
    const qsizetype end = m_buffer.lastIndexOf(QLatin1Char('\n'));
    if (end >= 0) {
        m_lines += m_buffer.left(end).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        m_buffer.remove(0, end + 1);
    }
    return m_lines;
}

int FakeInferenceServerProcess::count(const QString &prefix)
{
    int found = 0;
    for (const QString &line : lines())
        found += line.startsWith(prefix) ? 1 : 0;
    return found;
}

QString FakeInferenceServerProcess::firstWith(const QString &prefix)
{
    // A line equal to prefix also gives an empty string, just as no match does.
    for (const QString &line : lines())
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return QString();
}

QString FakeInferenceServerProcess::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString FakeInferenceServerProcess::url(const QString &scheme, const QString &path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_port).arg(path);
}

} // namespace tessaro::test
