#include "terminal_progress.h"

#include "document_pipeline.h"
#include "progress_line.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tessaro {

namespace {

constexpr int kRedrawIntervalMs = 100;
constexpr int kDefaultColumns = 80;
// Back to the start of the line and erase it.
const QByteArray kEraseLine = QByteArrayLiteral("\r\x1b[K");

} // namespace

TerminalProgress::TerminalProgress(int fd, bool enabled)
    : m_fd(fd)
    , m_shown(enabled && ::isatty(fd) == 1)
{
}

TerminalProgress::~TerminalProgress()
{
    clear();
}

void TerminalProgress::show(const PipelineProgress &progress)
{
    if (!m_shown)
        return;
    // What makes a drawing due at once: a new file, page or phase, or the last block done.
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(progress.file)
                            .arg(progress.page)
                            .arg(progress.blocks > 0)
                            .arg(progress.blocks > 0 && progress.block == progress.blocks);
    if (key == m_lastKey && m_lineDrawn && m_sinceDrawn.isValid() && m_sinceDrawn.elapsed() < kRedrawIntervalMs)
        return;
    m_lastKey = key;
    draw(formatProgressLine(progress, width()));
}

void TerminalProgress::showStatus(const QString &text)
{
    if (m_shown)
        draw(text.left(width()));
}

void TerminalProgress::clear()
{
    if (m_lineDrawn)
        write(kEraseLine);
    m_lineDrawn = false;
}

void TerminalProgress::printLine(const QString &line)
{
    clear();
    write(line.toUtf8() + '\n');
    m_lastKey.clear();
}

void TerminalProgress::draw(const QString &line)
{
    write(kEraseLine + line.toUtf8());
    m_lineDrawn = true;
    m_sinceDrawn.start();
}

void TerminalProgress::write(const QByteArray &bytes) const
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += n;
    }
}

int TerminalProgress::width() const
{
    winsize size = {};
    const int columns = ::ioctl(m_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : kDefaultColumns;
    // A line that fills the last column would leave the cursor on the next line on some terminals.
    return columns - 1;
}

} // namespace tessaro
