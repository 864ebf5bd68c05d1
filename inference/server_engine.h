#pragma once

#include "inference_server_client.h"
#include "streaming_translation_engine.h"

#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <memory>

namespace tessaro {

struct EngineClaim;

// What the engine learned of its server: the model names it offers and what llama-server's /props
// told of one request's room and of the requests it decodes together. Zero where it did not tell.
struct ServerCapacity {
    int contextTokens = 0;
    int parallelSlots = 0;
};

// The translation engine of an OpenAI-compatible inference server: the local engine's prompts
// (PromptBuilder, as LocalBlockTranslator::promptFor builds them) and sampling values, sent through
// InferenceServerClient, one interactive request at a time; its answer grows in translateProgress
// as the server streams it, and its result, errors and busy message are those of the local
// engine. No model is loaded here: loadModel and unloadModel do nothing, and the engine is ready
// while its configuration is one the client accepts. Connects nowhere until it is asked to
// translate or to learn its server's capacity. Main thread.
class ServerEngine : public StreamingTranslationEngine {
    Q_OBJECT
public:
    explicit ServerEngine(QObject *parent = nullptr);
    ~ServerEngine() override;

    // Where requests go from now on; a running request goes on to its end. Emits statusChanged and
    // readyChanged as they change.
    void setConfig(const InferenceServerConfig &config);
    InferenceServerConfig config() const;

    // What the last learnCapacity found; zeros before then.
    ServerCapacity capacity() const;
    // Asks the server its models and its /props (InferenceServerClient::listModels) and keeps
    // what it told; capacityLearned follows, also when the server did not answer.
    void learnCapacity();

    bool isReady() const override;
    bool isBusy() const override;
    // "Server · <host> · <model>" (the host with its port when not the scheme's default; the
    // model left out when none is named), or why the configuration cannot be used.
    QString statusText() const override;
    bool loadModel(const QString &path, const QString &shownName = QString()) override;
    void unloadModel() override;

    // A ServerBlockTranslator over this engine's configuration, keeping up to the server's
    // parallel slots in flight (4 when it did not tell); null, with the local engine's reasons,
    // when the configuration is not usable or a request runs.
    std::unique_ptr<BlockTranslator> acquireBlockTranslator(QString *error = nullptr) override;

public slots:
    void translate(const tessaro::TranslateRequest &request) override;
    // Aborts the running request: its connection is closed, which llama-server takes as a cancel.
    void stopTranslation() override;

signals:
    void capacityLearned(tessaro::ServerCapacity capacity, tessaro::ModelListResult models);

private:
    void onTextDelta(const QString &delta);
    void onChatFinished(const tessaro::ChatResult &result);
    void onModelsListed(const tessaro::ModelListResult &models);

    InferenceServerConfig m_config;
    ServerCapacity m_capacity;
    // Busy while a request runs or a block translator is held; shared with the translator.
    std::shared_ptr<EngineClaim> m_claim;
    InferenceServerClient *m_chat = nullptr;   // the interactive requests
    InferenceServerClient *m_models = nullptr; // learnCapacity's, so that it may run beside a request
    bool m_running = false;                    // m_chat's request is one of translate's
    quint64 m_request = 0;                     // counts translate's requests
    QString m_answer;                          // the deltas of the running request
    QString m_newest;                          // its trimmed answer so far, not yet shown
    QString m_posted;                          // the last translateProgress text
    QElapsedTimer m_sincePosted;
};

} // namespace tessaro

Q_DECLARE_METATYPE(tessaro::ServerCapacity)
