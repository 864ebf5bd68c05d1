#pragma once

#include "translation_engine.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

namespace tessaro {

class LlamaRuntime;

// The translation engine: one llama.cpp model (LlamaRuntime) and at most one inference at a time,
// across the asynchronous and the synchronous path alike. A request that meets a running one is
// refused with an error result, never queued. Lives on the main thread; texts are translated in the
// context "tessaro::HyMtEngine".
class HyMtEngine : public ITranslationEngine {
    Q_OBJECT
public:
    explicit HyMtEngine(QObject *parent = nullptr);
    // Waits for an inference in progress and for its request thread, then frees the model. A result
    // still on its way is dropped with the engine.
    ~HyMtEngine() override;

    // Layers to offload at the next loadModel; the caller clamps it to 0..999. Any thread.
    void setGpuLayers(int layers);

    bool isReady() const override;
    QString statusText() const override;
    // Loads `path` on the calling thread (a background thread: this takes seconds) and reports
    // progress through statusChanged and readyChanged. False with a not-found or load-failure status
    // when it cannot (the not-found status names the folder of `path` to put a model in); during a reload the engine stays ready until the new load fails.
    bool loadModel(const QString &path, const QString &shownName = QString()) override;
    void unloadModel() override;
    void refuseModel(const QString &path, const QString &detail) override;

public slots:
    void translate(const tessaro::TranslateRequest &request) override;
    // Three example sentences for `word`, answered through examplesFinished.
    void generateExamples(const QString &word, const QString &gloss);
    // Translates on the calling thread and returns when done, emitting nothing. Refuses with "Engine
    // busy" while another inference runs.
    tessaro::TranslateResult translateSync(const tessaro::TranslateRequest &request);

signals:
    void examplesFinished(tessaro::TranslateResult result);

private:
    void setStatus(const QString &text);
    void startInference(const QString &prompt, bool examples);
    TranslateResult runInference(const QString &prompt);
    void emitFinished(bool examples, const TranslateResult &result);

    mutable QMutex m_mutex; // guards m_modelPath, m_status, m_gpuLayers
    QString m_modelPath;
    QString m_status;
    int m_gpuLayers = 0;
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_busy{false};
    std::unique_ptr<LlamaRuntime> m_runtime;
    QList<QPointer<QThread>> m_requestThreads; // main thread only
};

} // namespace tessaro
