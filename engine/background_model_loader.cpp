#include "background_model_loader.h"

#include "model_locator.h"
#include "model_probe.h"
#include "translation_engine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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
    , m_check([probe = ModelProbe()](const QString &modelFile, const QString &fileToLoad, QString *reason) {
        return probe.check(modelFile, fileToLoad, reason);
    })
    , m_shared(std::make_shared<Shared>())
{
}

BackgroundModelLoader::~BackgroundModelLoader()
{
    finishLoads();
    // Outcomes still queued are dropped with this object, so every copy goes now. A load given up
    // on may still read its copy: it keeps what it has open, only the name goes, so that a program
    // that ends now leaves no copy behind.
    QMutexLocker lock(&m_shared->mutex);
    for (auto it = m_shared->copies.cbegin(); it != m_shared->copies.cend(); ++it)
        QFile::remove(it.key());
    m_shared->copies.clear();
    m_shared->abandoned = true;
}

bool BackgroundModelLoader::finishLoads()
{
    bool gaveUpBefore = false;
    {
        QMutexLocker lock(&m_shared->mutex);
        gaveUpBefore = m_shared->abandoned;
    }
    // Once given up on, a hanging load is not waited for a second time (the destructor after an
    // owner's own finishLoads()).
    QDeadlineTimer deadline(gaveUpBefore ? 0 : m_exitWaitMs);
    bool allEnded = true;
    for (const QPointer<QThread> &thread : qAsConst(m_threads)) {
        if (!thread)
            continue;
        if (thread->wait(deadline)) {
            delete thread.data();
        } else {
            allEnded = false;
            // Left as it is: a QThread must not be destroyed while it runs. Its finished signal
            // still deletes it, should the event loop be running then.
        }
    }
    m_threads.removeAll(QPointer<QThread>());
    if (!allEnded) {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->abandoned = true;
    }
    return allEnded;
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
    QThread *thread = QThread::create([this, shared = m_shared, engine = m_engine, modelFile, check = m_check] {
        // `this` is used only under the shared lock and while not abandoned: a load that outlives
        // the loader's wait at exit finds the loader gone.
        const auto abandoned = [&shared] {
            QMutexLocker lock(&shared->mutex);
            return shared->abandoned;
        };
        QString copyFailure;
        const QString copy = unscrambleModelHeader(modelFile, &copyFailure);
        if (!copy.isEmpty()) {
            QMutexLocker lock(&shared->mutex);
            shared->copies.insert(copy, false);
        }
        const QString chosen = copy.isEmpty() ? modelFile : copy;
        bool ok = false;
        QString failure;
        if (!copyFailure.isEmpty()) {
            failure = tr("Model load failed: %1").arg(copyFailure);
        } else if (!abandoned()) {
            try {
                QString reason;
                if (check && !check(modelFile, chosen, &reason))
                    engine->refuseModel(modelFile, reason);
                else if (!abandoned())
                    ok = engine->loadModel(chosen, QFileInfo(modelFile).fileName());
            } catch (...) {
                ok = false;
            }
        }
        QMutexLocker lock(&shared->mutex);
        if (shared->abandoned) {
            if (!copy.isEmpty()) {
                QFile::remove(copy);
                shared->copies.remove(copy);
            }
            return;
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
        QMutexLocker lock(&m_shared->mutex);
        if (!copyPath.isEmpty())
            m_shared->copies.insert(copyPath, true);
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
    QMutexLocker lock(&m_shared->mutex);
    for (auto it = m_shared->copies.begin(); it != m_shared->copies.end();) {
        if (it.value() && it.key() != keep) {
            QFile::remove(it.key());
            it = m_shared->copies.erase(it);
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
