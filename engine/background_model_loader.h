#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

class QThread;

namespace tessaro {

class ITranslationEngine;

// The main window's background model load. Each start runs, on a new thread of its own, the
// unscrambling of a header-scrambled model file (unscrambleModelHeader) and the engine's loadModel,
// and reports the outcome back on the thread that owns the loader (the main thread) through
// loadFinished. While a load runs the engine reports its progress through its own statusChanged.
//
// The loader owns the unscrambled copies it writes; each is as large as the model:
// - once a load has finished, every copy of earlier finished loads is removed, so at most the copy
//   of the model now in the engine remains (a copy of a load still running is left alone);
// - removeTemporaryCopies() removes whatever remains; the destructor calls it.
//
// Use from the main thread only. Destroy the loader before the engine: its destructor waits for a
// load still running (which would otherwise call into the engine after it is gone).
class BackgroundModelLoader : public QObject {
    Q_OBJECT
public:
    // `engine` must outlive the loader. `applicationDirectory` is where the models folder is looked
    // for (ModelLocator); empty means the executable's folder.
    explicit BackgroundModelLoader(ITranslationEngine *engine, const QString &applicationDirectory = QString(),
                                   QObject *parent = nullptr);
    ~BackgroundModelLoader() override;

    // Creates the user's models folder (ModelLocator::userModelsDirectory) if it is missing, looks
    // for a model file in every folder searched (ModelLocator::findModelFile) and starts loading it.
    // Returns the path of the file found; with none, the path of "tessaro.dat" in the user's models
    // folder, which does not exist: the load then ends in loadFinished(false) with the engine's
    // not-found status, which names that folder. The folder and file search run on the calling
    // thread; everything else on the new thread.
    QString start();
    // Starts loading `modelFile` (unscrambled first if needed) on a new thread. The engine's status
    // texts name `modelFile`'s own file name, also when it loads a restored copy.
    void startLoading(const QString &modelFile);

    // True while at least one load has not delivered its outcome yet.
    bool isLoading() const { return m_running > 0; }
    // The unscrambled copy the last finished load gave to the engine; empty when it loaded the file
    // found directly.
    QString temporaryModelPath() const { return m_currentCopy; }
    // Deletes every unscrambled copy this loader wrote whose load has finished. Call it at a normal
    // exit; copies of loads still running are left to the destructor.
    void removeTemporaryCopies();

signals:
    // Once per started load, on the loader's thread. `ok` is loadModel's result (an exception
    // escaping it counts as a failure); `loadedPath` is the path handed to the engine (the copy's,
    // when one was made). `failure` is set when the load failed before the engine was asked (the
    // restored copy could not be written whole): the engine then keeps what it had, and `failure`
    // is the text to show in its place.
    void loadFinished(bool ok, const QString &loadedPath, const QString &failure);

private:
    void finishLoad(bool ok, const QString &copyPath, const QString &loadedPath, const QString &failure);
    void removeFinishedCopiesExcept(const QString &keep);

    ITranslationEngine *m_engine;
    QString m_applicationDirectory;
    int m_running = 0;
    QString m_currentCopy;
    QList<QPointer<QThread>> m_threads;
    // Every copy written and not yet removed, with whether its load has finished. Written by load
    // threads as soon as a copy exists, so that no copy escapes removal.
    QMutex m_copiesMutex;
    QMap<QString, bool> m_copies;
};

} // namespace tessaro
