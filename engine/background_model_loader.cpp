#include "background_model_loader.h"

#include "model_locator.h"
#include "translation_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

#include <exception>

namespace tessaro {

BackgroundModelLoader::BackgroundModelLoader(ITranslationEngine *engine, const QString &applicationDirectory,
                                             QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_applicationDirectory(applicationDirectory)
{
}

BackgroundModelLoader::~BackgroundModelLoader()
{
    for (const QPointer<QThread> &thread : qAsConst(m_threads)) {
        if (thread) {
            thread->wait();
            delete thread.data();
        }
    }
    // Outcomes still queued are dropped with this object; their loads are over, so all copies go.
    QMutexLocker lock(&m_copiesMutex);
    for (auto it = m_copies.cbegin(); it != m_copies.cend(); ++it)
        QFile::remove(it.key());
    m_copies.clear();
}

QString BackgroundModelLoader::start()
{
    const QString appDir =
        m_applicationDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : m_applicationDirectory;
    const QString userFolder = ModelLocator::userModelsDirectory(appDir);
    QDir().mkpath(userFolder);
    QString modelFile = ModelLocator::findModelFile(appDir);
    if (modelFile.isEmpty())
        modelFile = QDir(userFolder).filePath(QStringLiteral("tessaro.dat"));
    startLoading(modelFile);
    return modelFile;
}

void BackgroundModelLoader::startLoading(const QString &modelFile)
{
    ++m_running;
    m_threads.removeAll(QPointer<QThread>());
    QThread *thread = QThread::create([this, modelFile] {
        QString copyFailure;
        const QString copy = unscrambleModelHeader(modelFile, &copyFailure);
        if (!copy.isEmpty()) {
            QMutexLocker lock(&m_copiesMutex);
            m_copies.insert(copy, false);
        }
        const QString chosen = copy.isEmpty() ? modelFile : copy;
        bool ok = false;
        QString failure;
        if (!copyFailure.isEmpty()) {
            failure = tr("Model load failed: %1").arg(copyFailure);
        } else {
            try {
                ok = m_engine->loadModel(chosen, QFileInfo(modelFile).fileName());
            } catch (...) {
                ok = false;
            }
        }
        QMetaObject::invokeMethod(
            this, [this, ok, copy, chosen, failure] { finishLoad(ok, copy, chosen, failure); },
            Qt::QueuedConnection);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_threads.append(thread);
    thread->start(QThread::InheritPriority);
}

void BackgroundModelLoader::finishLoad(bool ok, const QString &copyPath, const QString &loadedPath,
                                       const QString &failure)
{
    --m_running;
    {
        QMutexLocker lock(&m_copiesMutex);
        if (!copyPath.isEmpty())
            m_copies.insert(copyPath, true);
    }
    if (!failure.isEmpty()) {
        // The engine was not asked and still holds what it had, with its copy.
        emit loadFinished(false, loadedPath, failure);
        return;
    }
    // The engine now holds this load's model, or none when it failed (a load frees the previous
    // model first): every other finished copy is unused, and so is this one after a failure.
    const QString inUse = ok ? copyPath : QString();
    m_currentCopy = inUse;
    removeFinishedCopiesExcept(inUse);
    emit loadFinished(ok, loadedPath, QString());
}

void BackgroundModelLoader::removeFinishedCopiesExcept(const QString &keep)
{
    QMutexLocker lock(&m_copiesMutex);
    for (auto it = m_copies.begin(); it != m_copies.end();) {
        if (it.value() && it.key() != keep) {
            QFile::remove(it.key());
            it = m_copies.erase(it);
        } else {
            ++it;
        }
    }
}

void BackgroundModelLoader::removeTemporaryCopies()
{
    removeFinishedCopiesExcept(QString());
    m_currentCopy.clear();
}

} // namespace tessaro
