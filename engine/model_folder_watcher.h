#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace tessaro {

// Watches the folders a model is searched in and reports a model file once it is complete: a file
// being copied (or downloaded) grows for a while, so a file counts as complete only when its size
// and modification time have stayed the same for `settleMs` and it can be opened for reading.
//
// Which file is the model is not decided here: `locate` answers that (ModelLocator::findModelFile)
// each time a watched folder changes. Main thread only.
class ModelFolderWatcher : public QObject {
    Q_OBJECT
public:
    using Locator = std::function<QString()>;
    explicit ModelFolderWatcher(Locator locate, int settleMs = 1500, QObject *parent = nullptr);

    // Watches those of `folders` that exist; folders created later are not seen. A file reported
    // is watched as well, so that a copy over it is seen too.
    void watch(const QStringList &folders);
    QStringList watchedFolders() const { return m_watcher.directories(); }
    // Looks again now, as if a folder had changed (after a failed load, say).
    void recheck();
    // True while a model file has been seen that is not complete yet.
    bool isSettling() const { return m_pollTimer.isActive() && !m_candidate.isEmpty(); }

signals:
    // A model file that has stopped changing; once per change seen in the folders.
    void modelFileReady(const QString &path);

private:
    void poll();

    Locator m_locate;
    int m_settleMs;
    QFileSystemWatcher m_watcher;
    QTimer m_pollTimer;
    QString m_candidate;
    qint64 m_candidateSize = -1;
    QDateTime m_candidateModified;
    qint64 m_stableSinceMs = 0;
    QElapsedTimer m_clock;
};

} // namespace tessaro
