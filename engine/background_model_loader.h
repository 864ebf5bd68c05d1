#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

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
// load still running (which would otherwise call into the engine after it is gone), but only for a
// while (exitWaitMs): a load that hangs (a model file on a network mount that stopped answering, a
// probe that never ends) must not keep the program from quitting. Such a load is left to run on;
// it no longer reaches the loader, and finishLoads() tells the owner not to destroy the engine it
// may still be in.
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

    // Decides on the load thread, before the engine sees it, whether a model file may be loaded:
    // (file found, file to load: the unscrambled copy or the file itself, reason out). A refused
    // file fails the load with the reason in the engine's status (ITranslationEngine::refuseModel).
    // The default runs ModelProbe::check; an empty function loads every file unchecked. Set it
    // before start().
    using ModelCheck = std::function<bool(const QString &modelFile, const QString &fileToLoad, QString *reason)>;
    void setModelCheck(ModelCheck check) { m_check = std::move(check); }

    // How long finishLoads() and the destructor wait for loads still running; 5 s by default.
    static constexpr int kDefaultExitWaitMs = 5000;
    void setExitWaitMs(int milliseconds) { m_exitWaitMs = milliseconds; }
    // Waits, at most exitWaitMs in all, for every load thread to end. False when one is still
    // running after that: it is then left to run on, and whatever it uses (the engine) must be left
    // alive, since the loader can no longer stop it. Later outcomes of such a load are dropped; its
    // copy goes with the loader (a file still open is read on), or when it ends.
    bool finishLoads();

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
    // What a load thread shares with the loader; a thread left running at exit keeps it alive
    // after the loader is gone.
    struct Shared {
        QMutex mutex;
        // Every copy written and not yet removed, with whether its load has finished. Written by
        // load threads as soon as a copy exists, so that no copy escapes removal.
        QMap<QString, bool> copies;
        // Set when the loader gave up waiting for its threads: they must not reach it any more.
        bool abandoned = false;
    };

    void finishLoad(bool ok, const QString &copyPath, const QString &loadedPath, const QString &failure);
    void removeFinishedCopiesExcept(const QString &keep);

    ITranslationEngine *m_engine;
    ModelCheck m_check;
    QString m_applicationDirectory;
    int m_running = 0;
    QString m_currentCopy;
    QList<QPointer<QThread>> m_threads;
    int m_exitWaitMs = kDefaultExitWaitMs;
    std::shared_ptr<Shared> m_shared;
};

} // namespace tessaro
