/*
 * Reports a model file once it has stopped changing. A change in a watched folder or file leads to
 * recheck, which forgets the current candidate and starts a timer; each poll then compares path,
 * size and modification time with the last ones seen. Watching alone looks for nothing, so a model
 * already in place is reported only after a recheck or a change.
 */
#include "model_folder_watcher.h"

#include "regular_file.h"

#include <QFile>
#include <QFileInfo>

namespace tessaro {

namespace {
// Often enough that a finished copy loads promptly, rarely enough to cost nothing while a large
// model is copied.
constexpr int kPollMs = 250;
} // namespace

ModelFolderWatcher::ModelFolderWatcher(Locator locate, int settleMs, QObject *parent)
    : QObject(parent)
    , m_locate(std::move(locate))
    , m_settleMs(settleMs)
{
    m_clock.start();
    m_pollTimer.setInterval(kPollMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &ModelFolderWatcher::poll);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &ModelFolderWatcher::recheck);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &ModelFolderWatcher::recheck);
}

void ModelFolderWatcher::watch(const QStringList &folders)
{
    // Also drops the files watched since they were reported. The emptiness checks avoid Qt's
    // warning about empty path lists.
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    QStringList existing;
    for (const QString &folder : folders) {
        if (QFileInfo(folder).isDir())
            existing.append(folder);
    }
    if (!existing.isEmpty())
        m_watcher.addPaths(existing);
}

void ModelFolderWatcher::recheck()
{
    // With no candidate, the poll below can only record what it finds, so even an unchanged file
    // waits the full settle time again.
    m_candidate.clear();
    m_candidateSize = -1;
    if (!m_pollTimer.isActive())
        m_pollTimer.start();
    poll();
}

void ModelFolderWatcher::poll()
{
    const QString path = m_locate();
    if (path.isEmpty()) {
        m_candidate.clear();
        m_pollTimer.stop();
        return;
    }
    const QFileInfo info(path);
    const qint64 now = m_clock.elapsed();
    // Any difference restarts the wait. With 1500 ms to settle and polls every 250 ms, a file is
    // ready about six ticks after its last change.
    if (path != m_candidate || info.size() != m_candidateSize || info.lastModified() != m_candidateModified) {
        m_candidate = path;
        m_candidateSize = info.size();
        m_candidateModified = info.lastModified();
        m_stableSinceMs = now;
        return;
    }
    if (now - m_stableSinceMs < m_settleMs)
        return;
    // Opened without waiting: this runs on the main thread, and a FIFO would block it.
    QFile file;
    // The timer keeps running, so the open is tried again at the next tick.
    if (!openRegularFile(file, path))
        return;
    file.close();
    m_pollTimer.stop();
    // Qt stops watching a file that is removed or replaced, so the path may have to be added
    // again.
    if (!m_watcher.files().contains(path))
        m_watcher.addPath(path);
    // Emitted after the timer stops, so a slot that calls recheck starts a new wait that nothing
    // here cancels.
    emit modelFileReady(path);
}

} // namespace tessaro
