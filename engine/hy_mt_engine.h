#pragma once

#include "streaming_translation_engine.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace tessaro {

class BlockTranslator;
class LlamaRuntime;
struct EngineClaim;
struct GenerationControl;

// The translation engine: one llama.cpp model (LlamaRuntime) and at most one inference at a time,
// across the asynchronous and the synchronous path alike. A request that meets a running one is
// refused with an error result, never queued. Lives on the main thread; texts are translated in the
// context "tessaro::HyMtEngine".
class HyMtEngine : public StreamingTranslationEngine {
    Q_OBJECT
public:
    explicit HyMtEngine(QObject *parent = nullptr);
    // Waits for an inference in progress and for its request thread, then frees the model. A result
    // still on its way is dropped with the engine.
    ~HyMtEngine() override;

    // Layers to offload at the next loadModel; the caller clamps it to 0..999. Any thread.
    void setGpuLayers(int layers);

    bool isReady() const override;
    // An inference runs, asynchronous or synchronous. Any thread.
    bool isBusy() const override;
    QString statusText() const override;
    // Prompt tokens the last request took from the model's memory instead of decoding them.
    int lastReusedTokens() const;
    // Loads `path` on the calling thread (a background thread: this takes seconds) and reports
    // progress through statusChanged and readyChanged. False with a not-found or load-failure status
    // when it cannot (the not-found status names the folder of `path` to put a model in); during a reload the engine stays ready until the new load fails.
    bool loadModel(const QString &path, const QString &shownName = QString()) override;
    void unloadModel() override;
    void refuseModel(const QString &path, const QString &detail) override;

    // The engine for a batch of document blocks, translated with the model's parallel sequences.
    // While the returned translator lives the engine is busy: `translate` and `translateSync`
    // refuse with their busy messages and no instruction is prepared. Destroying it, on any
    // thread, frees the engine; it may outlive the engine, whose model is then gone. Null, with
    // the reason in `error`, when no model is ready (the status text) or an inference runs ("Engine
    // busy", as translateSync refuses).
    // Main thread.
    std::unique_ptr<BlockTranslator> acquireBlockTranslator(QString *error = nullptr) override;

    // The time between two translateProgress signals of one request, at least. Its text is one token
    // behind the model; the last one of a successful request is emitted in the same call as
    // translateFinished, just before it.
    static constexpr int kProgressIntervalMs = 50;

public slots:
    void translate(const tessaro::TranslateRequest &request) override;
    // Stops the running asynchronous request within a token: it ends with the error result
    // "Translation stopped" and the engine takes the next request at once. Nothing when none runs.
    void stopTranslation() override;
    // Decodes, on a thread of its own and while no request runs, the instruction that requests of
    // this direction and style start with (for source 0, those of English and of Chinese texts;
    // `withGlossary`, also that of requests with glossary terms), so that the first of them decodes
    // only its text. A request that starts meanwhile goes first and the preparation ends; so does
    // an earlier preparation. Nothing when no model is ready or a block translator is held.
    void prepareTranslation(int sourceLanguage, int targetLanguage, int style, bool withGlossary = false) override;
    // Three example sentences for `word`, answered through examplesFinished.
    void generateExamples(const QString &word, const QString &gloss);
    // Translates on the calling thread and returns when done, emitting nothing. Refuses with "Engine
    // busy" while another inference runs.
    tessaro::TranslateResult translateSync(const tessaro::TranslateRequest &request);

signals:
    void examplesFinished(tessaro::TranslateResult result);
    // A prepareTranslation has ended, with `kept` of its instructions now decoded.
    void preparationFinished(int kept);

private:
    // The status is kept as the way to word it, so that it follows a change of the interface
    // language; a text that came from elsewhere stays as it came.
    void setStatus(std::function<QString()> wording);
    void setStatus(const QString &text);
    void startInference(const QString &prompt, bool examples, int instructionLength);
    void stopPreparation();
    TranslateResult runInference(const QString &prompt, const GenerationControl &control);
    void emitFinished(bool examples, const TranslateResult &result);

    mutable QMutex m_mutex; // guards m_modelPath, m_modelIdentity, m_status, m_gpuLayers, m_preparationStop
    QString m_modelPath;
    QString m_modelIdentity; // of the loaded model's content (modelContentIdentity)
    std::function<QString()> m_status;
    int m_gpuLayers = 0;
    std::atomic<bool> m_ready{false};
    // Busy while an inference runs or a block translator is held; shared with the translator.
    std::shared_ptr<EngineClaim> m_claim;
    // Set by stopTranslation, read by the runtime between tokens; cleared when a request starts.
    std::atomic<bool> m_stopRequested{false};
    // The stop flag of the newest preparation; set by any request and by the next preparation.
    std::shared_ptr<std::atomic<bool>> m_preparationStop;
    // The asynchronous request whose progress is shown; 0 when none. Main thread only.
    quint64 m_runningRequest = 0;
    quint64 m_lastRequest = 0;
    std::shared_ptr<LlamaRuntime> m_runtime; // shared with a block translator
    QList<QPointer<QThread>> m_requestThreads; // main thread only
};

} // namespace tessaro
