#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace tessaro {

class BackgroundModelLoader;
class BlockTranslator;
class HyMtEngine;

// The translation model of one run, found and loaded as the window loads it: the file from
// ModelLocator (or the one named on the command line), through the window's BackgroundModelLoader,
// so that a packaged model is unscrambled into a temporary copy and a file not seen before is tried
// by the model probe first. The copy is removed with this object. Main thread only.
class ModelSession {
public:
    // `applicationDirectory` is where the models folder is looked for (the executable's folder).
    explicit ModelSession(const QString &applicationDirectory);
    ~ModelSession();
    ModelSession(const ModelSession &) = delete;
    ModelSession &operator=(const ModelSession &) = delete;

    // The model file a run without --model loads; empty when there is none.
    QString findModelFile() const;
    // "No translation model was found. …" with every folder searched, one per line.
    QString noModelMessage() const;

    // Loads `modelFile` with `gpuLayers` offloaded and waits for the outcome, turning the event
    // loop meanwhile. False with the reason in `error`: the file is missing, the probe refused it,
    // its copy could not be written, llama.cpp could not load it, or `interrupted` was set (which
    // ends the wait, not the load: the destructor waits for that).
    bool load(const QString &modelFile, int gpuLayers, const std::atomic<bool> &interrupted, QString *error);

    // The engine's block translator for the loaded model; null with the engine's reason otherwise.
    // Destroy it before this object.
    std::unique_ptr<BlockTranslator> acquireTranslator(QString *error);

private:
    QString m_applicationDirectory;
    std::unique_ptr<HyMtEngine> m_engine;
    std::unique_ptr<BackgroundModelLoader> m_loader;
};

} // namespace tessaro
