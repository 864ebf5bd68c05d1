/*
 * Turns a batch of translate requests into chat requests and keeps several of them running at once
 * from a single blocking call. A queue of block indexes feeds a fixed set of clients, and each
 * finished answer makes its client take the next index. A local event loop drives the clients
 * together with a timer that reports tokens and watches the stop flag. Answers are stored by
 * request index, so their order does not depend on which block finishes first. The engine's claim
 * stays taken until the translator is destroyed.
 */
#include "server_block_translator.h"

#include "llama_runtime.h"
#include "local_block_translator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace tessaro {

namespace {

// How often the stop flag is looked at and the tokens are reported while requests run.
constexpr int kPollIntervalMs = 50;
// What most servers give one request when they do not say.
constexpr int kDefaultContextTokens = 4096;

QString stoppedText()
{
    return QCoreApplication::translate("LlamaRuntime", "Translation stopped");
}

BlockAnswer failedAnswer(const QString &error)
{
    BlockAnswer answer;
    answer.error = error;
    return answer;
}

} // namespace

ServerBlockTranslator::ServerBlockTranslator(InferenceServerConfig config, int parallelism, int contextTokens,
                                             std::shared_ptr<EngineClaim> claim)
    : m_config(std::move(config))
    , m_parallelism(std::max(1, parallelism))
    , m_contextTokens(contextTokens)
    , m_claim(std::move(claim))
{
    // Replaces ChatSampling's default of 1024; translate() lowers it further when the server's
    // context is small.
    m_sampling.maxTokens = LlamaRuntime::kMaxGeneratedTokens;
}

ServerBlockTranslator::~ServerBlockTranslator()
{
    if (m_claim) {
        // Cleared before `busy`: once `busy` is false, ServerEngine::acquireBlockTranslator may
        // succeed and set `translatorHeld` for a new translator, which a later write here would
        // undo.
        m_claim->translatorHeld = false;
        m_claim->busy = false;
    }
}

int ServerBlockTranslator::promptTokens(const TranslateRequest &request)
{
    Q_UNUSED(request);
    return -1;
}

int ServerBlockTranslator::contextTokens() const
{
    return m_contextTokens > 0 ? m_contextTokens : kDefaultContextTokens;
}

// With no context size told, 4096 / 2 caps the answer at 2048 tokens, or at the local engine's
// limit if that is lower. The inner max keeps the limit at 1 where halving would give 0.
int ServerBlockTranslator::answerLimit() const
{
    // A server may give each slot less room than the local engine has (llama-server shares its
    // context among its slots); the answer then takes at most half of it, so that a block's text
    // still has room and is not cut into single characters.
    return std::min(LlamaRuntime::kMaxGeneratedTokens, std::max(1, contextTokens() / 2));
}

int ServerBlockTranslator::parallelism() const
{
    return m_parallelism;
}

void ServerBlockTranslator::setParallelism(int count)
{
    // At least 1, since with no client translate() would send nothing and report every queued
    // block as stopped. A running translate() keeps the client count it began with.
    m_parallelism = std::max(1, count);
}

void ServerBlockTranslator::setSampling(const ChatSampling &sampling)
{
    m_sampling = sampling;
}

QString ServerBlockTranslator::modelIdentity() const
{
    return QStringLiteral("server:%1:%2").arg(m_config.baseUrl.trimmed(), m_config.model.trimmed());
}

QList<BlockAnswer> ServerBlockTranslator::translate(const QList<TranslateRequest> &requests,
                                                    const std::atomic<bool> *stop, const TokenCallback &onTokens,
                                                    const AnswerCallback &onAnswer)
{
    QList<BlockAnswer> answers(requests.size());
    std::vector<bool> answered(size_t(requests.size()), false);
    std::vector<QString> prompts(size_t(requests.size()));
    std::deque<int> queued;
    auto answer = [&](int index, const BlockAnswer &blockAnswer) {
        answers[index] = blockAnswer;
        answered[size_t(index)] = true;
        if (onAnswer)
            onAnswer(index, blockAnswer);
    };
    QString configError;
    const bool usable = InferenceServerClient::validate(m_config, &configError);
    for (int i = 0; i < requests.size(); ++i) {
        prompts[size_t(i)] = LocalBlockTranslator::promptFor(requests[i]);
        if (prompts[size_t(i)].isEmpty())
            answer(i, failedAnswer(QCoreApplication::translate("tessaro::HyMtEngine", "No text to translate")));
        else if (!usable)
            answer(i, failedAnswer(configError));
        else
            queued.push_back(i);
    }
    // A null `stop` means the run cannot be stopped.
    auto stopped = [stop] { return stop && stop->load(); };
    auto failUnanswered = [&] {
        // As the local translator: the answers a stop ends are not reported one by one.
        for (int i = 0; i < requests.size(); ++i) {
            if (!answered[size_t(i)]) {
                answers[i] = failedAnswer(stoppedText());
                answered[size_t(i)] = true;
            }
        }
    };
    if (queued.empty())
        return answers;
    if (stopped()) {
        failUnanswered();
        return answers;
    }

    ChatSampling sampling = m_sampling;
    sampling.maxTokens = std::min(sampling.maxTokens, answerLimit());
    QEventLoop loop;
    int newTokens = 0;
    int inFlight = 0;
    bool stopping = false;
    // Passes on the deltas counted since the last report, not a running total: 7 deltas and then 3
    // more give onTokens(7) and onTokens(3).
    auto reportTokens = [&] {
        if (onTokens && newTokens > 0)
            onTokens(newTokens);
        newTokens = 0;
    };
    // No more clients than blocks to send: 3 queued blocks at a parallelism of 4 make 3 clients.
    const int clientCount = std::min<int>(m_parallelism, int(queued.size()));
    // Each client answers one request at a time; the one it answers now, -1 when idle.
    std::vector<std::unique_ptr<InferenceServerClient>> clients;
    std::vector<int> current(size_t(clientCount), -1);
    std::function<void(int)> startNext = [&](int slot) {
        if (stopping || queued.empty())
            return;
        const int index = queued.front();
        queued.pop_front();
        // Recorded and counted before startChat, which may emit chatFinished before it returns;
        // the handler needs both values by then.
        current[size_t(slot)] = index;
        ++inFlight;
        clients[size_t(slot)]->startChat(m_config, prompts[size_t(index)], sampling);
    };
    for (int slot = 0; slot < clientCount; ++slot) {
        auto client = std::make_unique<InferenceServerClient>();
        QObject::connect(client.get(), &InferenceServerClient::textDelta,
                         [&newTokens](const QString &) { ++newTokens; });
        QObject::connect(client.get(), &InferenceServerClient::chatFinished, [&, slot](const ChatResult &result) {
            const int index = current[size_t(slot)];
            if (index < 0)
                return;
            current[size_t(slot)] = -1;
            --inFlight;
            // A request the stop ended fails with the others, after the loop.
            if (!stopping) {
                BlockAnswer blockAnswer;
                blockAnswer.ok = result.ok;
                blockAnswer.text = result.text;
                blockAnswer.error = result.error;
                blockAnswer.reachedLimit = result.reachedLimit;
                blockAnswer.generatedTokens = result.deltas;
                // Comes first so that the block's last deltas are reported before its answer.
                reportTokens();
                answer(index, blockAnswer);
                startNext(slot);
            }
            if (inFlight == 0 && (queued.empty() || stopping))
                loop.quit();
        });
        clients.push_back(std::move(client));
    }
    QTimer poll;
    poll.setInterval(kPollIntervalMs);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        reportTokens();
        if (!stopped() || stopping)
            return;
        // Set before the aborts because abort() emits chatFinished synchronously; otherwise the
        // handler would report the aborted block and start the next queued one.
        stopping = true;
        for (const std::unique_ptr<InferenceServerClient> &client : clients)
            client->abort();
        loop.quit();
    });
    poll.start();
    for (int slot = 0; slot < clientCount; ++slot)
        startNext(slot);
    // Requests that all ended inside startChat have already called quit(), which has no effect on
    // a loop not yet running, so exec() would then wait with nothing left to end it.
    if (inFlight > 0)
        loop.exec();
    poll.stop();
    reportTokens();
    // Changes nothing after a full run; after a stop it fails the aborted and still queued blocks,
    // while finished answers stay.
    failUnanswered();
    return answers;
}

} // namespace tessaro
