#include "llama_server_process.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace tessaro::test {

namespace {

// Starts on a port another process took in between are retried this often.
constexpr int kStartAttempts = 4;
constexpr int kProbeIntervalMs = 50;
constexpr int kTerminateWaitMs = 5000;
constexpr int kKillWaitMs = 2000;

QString tail(const QByteArray &log)
{
    return QString::fromUtf8(log.right(1500));
}

bool programMissing(const QString &program, QString *error)
{
    if (program.isEmpty()) {
        *error = QStringLiteral("the build does not know where llama-server and ggml-rpc-server are "
                                "(run scripts/setup.sh)");
        return true;
    }
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        *error = QStringLiteral("%1 is missing: scripts/build_llama_server builds it").arg(program);
        return true;
    }
    return false;
}

// Whether a program that ended on `port` lost it to another process: its own words, or, since
// llama-server's log thread may not write its last lines before the process ends, a port that
// someone else still listens on.
bool lostThePort(const QByteArray &log, quint16 port)
{
    if (log.contains("couldn't bind") || log.contains("Failed to create server socket"))
        return true;
    QTcpServer probe;
    return !probe.listen(QHostAddress::LocalHost, port);
}

// True once something accepts a TCP connection on the port.
bool acceptsConnections(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    const bool connected = socket.waitForConnected(kProbeIntervalMs * 4);
    socket.abort();
    return connected;
}

} // namespace

QString llamaServerProgram()
{
#ifdef TESSARO_LLAMA_SERVER
    return QStringLiteral(TESSARO_LLAMA_SERVER);
#else
    return QString();
#endif
}

QString rpcServerProgram()
{
#ifdef TESSARO_RPC_SERVER
    return QStringLiteral(TESSARO_RPC_SERVER);
#else
    return QString();
#endif
}

bool llamaServerProgramsExpected()
{
#ifdef TESSARO_LLAMA_SERVER
    return true;
#else
    return false;
#endif
}

quint16 freeLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

int loopbackHttpStatus(quint16 port, const QByteArray &path, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return 0;
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                 "\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (!answer.contains("\r\n") && !deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        answer += socket.readAll();
    }
    // "HTTP/1.1 200 OK"
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    return statusLine.size() >= 2 ? statusLine.at(1).toInt() : 0;
}

LoopbackServerProcess::~LoopbackServerProcess()
{
    stop();
}

QString LoopbackServerProcess::log()
{
    collectOutput();
    return QString::fromUtf8(m_log);
}

void LoopbackServerProcess::collectOutput()
{
    m_log += m_process.readAll();
}

void LoopbackServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(kTerminateWaitMs)) {
        m_process.kill();
        m_process.waitForFinished(kKillWaitMs);
    }
    collectOutput();
}

template <typename Arguments, typename Probe>
void LoopbackServerProcess::start(const QString &program, Arguments arguments, Probe probe, const QByteArray &readyMark,
                                  int timeoutMs, quint16 firstPort)
{
    if (programMissing(program, &m_error))
        return;
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    const QDeadlineTimer deadline(timeoutMs);
    for (int attempt = 0; attempt < kStartAttempts && !deadline.hasExpired(); ++attempt) {
        m_port = attempt == 0 && firstPort != 0 ? firstPort : freeLoopbackPort();
        if (m_port == 0) {
            m_error = QStringLiteral("no free loopback port");
            return;
        }
        const qsizetype attemptStart = m_log.size();
        m_log += "$ " + program.toUtf8() + ' ' + arguments(m_port).join(QLatin1Char(' ')).toUtf8() + '\n';
        m_process.start(program, arguments(m_port));
        if (!m_process.waitForStarted(int(deadline.remainingTime()))) {
            m_error = QStringLiteral("%1 did not start: %2").arg(program, m_process.errorString());
            return;
        }
        // The wait for output doubles as the pause between probes, so the log stays current.
        bool answered = false;
        while (running() && !deadline.hasExpired()) {
            answered = answered || probe(m_port);
            collectOutput();
            if (answered && running() && (readyMark.isEmpty() || m_log.indexOf(readyMark, attemptStart) >= 0)) {
                m_ready = true;
                m_error.clear();
                return;
            }
            m_process.waitForReadyRead(kProbeIntervalMs);
            collectOutput();
        }
        if (running())
            break;
        m_process.waitForFinished(kKillWaitMs);
        collectOutput();
        m_error = QStringLiteral("%1 ended (exit code %2) before it answered on port %3:\n%4")
                      .arg(program)
                      .arg(m_process.exitCode())
                      .arg(m_port)
                      .arg(tail(m_log));
        if (!lostThePort(m_log.mid(attemptStart), m_port))
            return;
    }
    if (running()) {
        stop();
        m_error = QStringLiteral("%1 did not answer on port %2 within %3 ms:\n%4")
                      .arg(program)
                      .arg(m_port)
                      .arg(timeoutMs)
                      .arg(tail(m_log));
    }
}

LlamaServerProcess::LlamaServerProcess(const Options &options)
{
    const auto arguments = [options](quint16 port) {
        QStringList list{QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                         QStringLiteral("--port"), QString::number(port),
                         QStringLiteral("-m"),     options.model,
                         QStringLiteral("-np"),    QString::number(options.parallelSlots),
                         QStringLiteral("-c"),     QString::number(options.contextSize),
                         QStringLiteral("-t"),     QString::number(options.threads),
                         QStringLiteral("-tb"),    QString::number(options.threads)};
        if (!options.rpcServers.isEmpty())
            list << QStringLiteral("--rpc") << options.rpcServers.join(QLatin1Char(','));
        return list + options.extraArguments;
    };
    // 503 while the model loads, 200 once requests are served.
    const auto healthy = [](quint16 port) { return loopbackHttpStatus(port, "/health") == 200; };
    start(llamaServerProgram(), arguments, healthy, QByteArray(), options.readyTimeoutMs, options.firstPort);
}

QString LlamaServerProcess::baseUrl() const
{
    return isReady() ? QStringLiteral("http://127.0.0.1:%1/v1").arg(port()) : QString();
}

RpcServerProcess::RpcServerProcess(int threads, int readyTimeoutMs, quint16 firstPort)
{
    const auto arguments = [threads](quint16 port) {
        return QStringList{QStringLiteral("-H"),  QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                           QString::number(port), QStringLiteral("-t"),        QString::number(threads)};
    };
    // The worker says nothing once it listens (its standard output is buffered when it is a pipe),
    // so it counts as ready once it accepts a connection and says so: it flushes that line, drops
    // a client that sends no greeting and waits for the next. Without the line the connection may
    // have reached another process that had the port, while the worker has yet to fail to bind it.
    start(rpcServerProgram(), arguments, acceptsConnections, QByteArrayLiteral("Accepted client connection"),
          readyTimeoutMs, firstPort);
}

QString RpcServerProcess::endpoint() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

} // namespace tessaro::test
