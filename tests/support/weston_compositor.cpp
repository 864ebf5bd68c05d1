/*
 * Runs weston as a child process and blocks in the constructor until a client could connect. After
 * the launch, trial connections alternate with short waits until one succeeds, weston exits or the
 * deadline passes; only the first outcome sets m_ready. The destructor body ends the process
 * before the members, and with them the runtime folder, are destroyed.
 */
#include "weston_compositor.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace tessaro::test {

namespace {

const QString kSocketName = QStringLiteral("wayland-tessaro");

// A connection to the socket succeeds once weston listens on it.
bool accepts(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // The struct starts zeroed and its last byte is never written, so the path stays
    // null-terminated.
    std::strncpy(address.sun_path, bytes.constData(), sizeof address.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

WestonCompositor::WestonCompositor()
{
    // weston insists on a private runtime folder.
    QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // --debug lets weston-screenshooter photograph the output for a look at what users see.
    m_process.start(QStringLiteral("weston"),
                    {QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--socket=") + kSocketName,
                     QStringLiteral("--width=1280"), QStringLiteral("--height=800"), QStringLiteral("--use-pixman"),
                     QStringLiteral("--idle-time=0"), QStringLiteral("--debug")});
    if (!m_process.waitForStarted(10000))
        return;
    // This limit starts after the launch, which has 10 seconds of its own, so construction can
    // take about 25 seconds.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (accepts(socketPath())) {
            m_ready = true;
            return;
        }
        // Paces the attempts: it waits up to 20 ms, less if weston prints something, and leaves
        // that output buffered for log().
        m_process.waitForReadyRead(20);
    }
}

WestonCompositor::~WestonCompositor()
{
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString WestonCompositor::socketPath() const
{
    return m_runtime.path() + QLatin1Char('/') + kSocketName;
}

QString WestonCompositor::log()
{
    // Reading empties the buffer, so a second call returns only what was printed since the first.
    return QString::fromLocal8Bit(m_process.readAll());
}

}  // namespace tessaro::test
