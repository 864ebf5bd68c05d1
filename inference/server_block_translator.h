#pragma once

#include "block_translator.h"
#include "inference_server_client.h"

#include <memory>

namespace tessaro {

struct EngineClaim;

// The BlockTranslator of an inference server: every block a chat request with the local engine's
// prompt and sampling values, up to `parallelism()` of them in flight at once so that the server's
// own batching decodes them together. Blocks, turning an event loop of its own, on whichever one
// thread calls it (the batch thread); its clients live on that thread. Stop aborts every request in
// flight within a poll interval. Prompt tokens cannot be told through the OpenAI API, so
// promptTokens answers -1 and the splitter counts characters. Frees `claim` when destroyed.
class ServerBlockTranslator : public BlockTranslator {
public:
    // `contextTokens` 0: the server did not tell; a common server default stands in.
    ServerBlockTranslator(InferenceServerConfig config, int parallelism, int contextTokens,
                          std::shared_ptr<EngineClaim> claim = {});
    ~ServerBlockTranslator() override;
    ServerBlockTranslator(const ServerBlockTranslator &) = delete;
    ServerBlockTranslator &operator=(const ServerBlockTranslator &) = delete;

    // The requests kept in flight when neither the user nor the server says otherwise.
    static constexpr int kDefaultParallelism = 4;

    int promptTokens(const TranslateRequest &request) override;
    int contextTokens() const override;
    int answerLimit() const override;
    int parallelism() const override;
    void setParallelism(int count) override;
    // "server:<base URL>:<model>", so that stored translations are reused only from the same model.
    QString modelIdentity() const override;
    QList<BlockAnswer> translate(const QList<TranslateRequest> &requests, const std::atomic<bool> *stop,
                                 const TokenCallback &onTokens = {}, const AnswerCallback &onAnswer = {}) override;

    // The sampling of every request from now on; by default the local engine's, up to its answer
    // limit. Other values only in tests and benchmarks, whose fixture models need the most likely
    // token every time and shorter answers to compare with the local engine's.
    void setSampling(const ChatSampling &sampling);

private:
    InferenceServerConfig m_config;
    int m_parallelism;
    int m_contextTokens;
    std::shared_ptr<EngineClaim> m_claim;
    ChatSampling m_sampling;
};

} // namespace tessaro
