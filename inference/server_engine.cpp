#include "server_engine.h"

#include "hy_mt_engine.h"
#include "inference_server_address.h"
#include "llama_runtime.h"
#include "local_block_translator.h"
#include "server_block_translator.h"

#include <QCoreApplication>
#include <QUrl>

namespace tessaro {

namespace {

// The local engine's own texts, so that both engines say the same and no new translations are needed.
QString engineText(const char *text)
{
    return QCoreApplication::translate("tessaro::HyMtEngine", text);
}

// The sampling of the local engine's chain (LlamaRuntime's shipped sampler), up to its answer limit.
ChatSampling localSampling()
{
    ChatSampling sampling;
    sampling.maxTokens = LlamaRuntime::kMaxGeneratedTokens;
    return sampling;
}

} // namespace

ServerEngine::ServerEngine(QObject *parent)
    : StreamingTranslationEngine(parent)
    , m_claim(std::make_shared<EngineClaim>())
    , m_chat(new InferenceServerClient(this))
    , m_models(new InferenceServerClient(this))
{
    registerTranslationMetaTypes();
    static const int registered = [] {
        qRegisterMetaType<tessaro::ServerCapacity>("tessaro::ServerCapacity");
        return 0;
    }();
    Q_UNUSED(registered);
    connect(m_chat, &InferenceServerClient::textDelta, this, &ServerEngine::onTextDelta);
    connect(m_chat, &InferenceServerClient::chatFinished, this, &ServerEngine::onChatFinished);
    connect(m_models, &InferenceServerClient::modelsListed, this, &ServerEngine::onModelsListed);
}

ServerEngine::~ServerEngine()
{
    // The clients close their connections as they go; nothing is reported any more.
    m_chat->disconnect(this);
    m_models->disconnect(this);
}

void ServerEngine::setConfig(const InferenceServerConfig &config)
{
    const bool wasReady = isReady();
    const QString oldStatus = statusText();
    m_config = config;
    const QString status = statusText();
    if (status != oldStatus)
        emit statusChanged(status);
    if (isReady() != wasReady)
        emit readyChanged(isReady());
}

InferenceServerConfig ServerEngine::config() const
{
    return m_config;
}

ServerCapacity ServerEngine::capacity() const
{
    return m_capacity;
}

void ServerEngine::learnCapacity()
{
    // Only the newest question counts; the one before ends with its own capacityLearned.
    if (m_models->isBusy())
        m_models->abort();
    m_models->listModels(m_config);
}

void ServerEngine::onModelsListed(const ModelListResult &models)
{
    m_capacity = ServerCapacity();
    if (models.ok) {
        m_capacity.contextTokens = models.contextSize;
        m_capacity.parallelSlots = models.parallelSlots;
    }
    emit capacityLearned(m_capacity, models);
}

bool ServerEngine::isReady() const
{
    return InferenceServerClient::validate(m_config, nullptr);
}

bool ServerEngine::isBusy() const
{
    return m_claim->busy;
}

QString ServerEngine::statusText() const
{
    QString error;
    if (!InferenceServerClient::validate(m_config, &error))
        return error;
    return serverSummaryText(m_config);
}

bool ServerEngine::loadModel(const QString &path, const QString &shownName)
{
    Q_UNUSED(path);
    Q_UNUSED(shownName);
    return isReady();
}

void ServerEngine::unloadModel() {}

std::unique_ptr<BlockTranslator> ServerEngine::acquireBlockTranslator(QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return std::unique_ptr<BlockTranslator>();
    };
    if (!isReady())
        return refuse(statusText());
    if (m_claim->busy.exchange(true))
        return refuse(engineText("Engine busy"));
    m_claim->translatorHeld = true;
    const int parallelism =
        m_capacity.parallelSlots > 0 ? m_capacity.parallelSlots : ServerBlockTranslator::kDefaultParallelism;
    return std::make_unique<ServerBlockTranslator>(m_config, parallelism, m_capacity.contextTokens, m_claim);
}

void ServerEngine::translate(const TranslateRequest &request)
{
    const QString prompt = LocalBlockTranslator::promptFor(request);
    if (prompt.isEmpty()) {
        emit translateFinished(TranslateResult::failure(engineText("No text to translate")));
        return;
    }
    if (m_claim->busy.exchange(true)) {
        emit translateFinished(
            TranslateResult::failure(engineText("Previous inference not finished yet, please wait")));
        return;
    }
    if (!isReady()) {
        m_claim->busy = false;
        emit translateFinished(TranslateResult::failure(statusText()));
        return;
    }
    m_answer.clear();
    m_newest.clear();
    m_posted.clear();
    m_sincePosted.invalidate();
    m_running = true;
    ++m_request;
    m_chat->startChat(m_config, prompt, localSampling());
}

void ServerEngine::stopTranslation()
{
    if (m_running)
        m_chat->abort();
}

void ServerEngine::onTextDelta(const QString &delta)
{
    if (!m_running)
        return;
    m_answer += delta;
    const QString soFar = m_answer.trimmed();
    if (soFar.isEmpty() || soFar == m_newest)
        return;
    // As the local engine does: each text goes out once a longer one exists, so that the whole
    // answer only ever comes together with the result.
    const QString ready = m_newest;
    m_newest = soFar;
    if (ready.isEmpty() || (m_sincePosted.isValid() && m_sincePosted.elapsed() < HyMtEngine::kProgressIntervalMs))
        return;
    m_sincePosted.start();
    m_posted = ready;
    emit translateProgress(ready);
}

void ServerEngine::onChatFinished(const ChatResult &chat)
{
    if (!m_running)
        return;
    m_running = false;
    // A cut-off answer is kept as the local engine keeps one that reached its token limit: as the
    // translation, whatever it lacks.
    const TranslateResult result = chat.ok ? TranslateResult::success(chat.text) : TranslateResult::failure(chat.error);
    const bool lastPiece = result.ok && result.text != m_posted;
    // Free before the result is delivered, so that a receiver of translateFinished may send the next
    // request. The result goes through the event loop, as the local engine's does, also when
    // stopTranslation ended the request: its caller never sees the result inside its own call.
    m_claim->busy = false;
    QMetaObject::invokeMethod(
        this,
        [this, result, lastPiece, request = m_request] {
            // Never the text of an earlier request once a newer one has started.
            if (lastPiece && request == m_request)
                emit translateProgress(result.text);
            emit translateFinished(result);
        },
        Qt::QueuedConnection);
}

} // namespace tessaro
