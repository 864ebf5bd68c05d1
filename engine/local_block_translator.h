#pragma once

#include "block_translator.h"

#include <QString>

#include <atomic>
#include <memory>

namespace tessaro {

class LlamaRuntime;

// The one-inference-at-a-time state of an engine, shared with the block translator it hands out,
// which may outlive it.
struct EngineClaim {
    std::atomic<bool> busy{false};           // an inference runs, or a block translator is held
    std::atomic<bool> translatorHeld{false}; // a block translator is held
};

// The local BlockTranslator: the engine's LlamaRuntime, its prompts built as HyMtEngine's
// translateSync builds them, its requests decoded as parallel sequences (generateParallel). Holds
// the engine's claim while it lives; destroying it, on any thread, frees the engine. Touches no
// QObject, so any one thread may use it.
class LocalBlockTranslator : public BlockTranslator {
public:
    // `claim` is already taken (busy and translatorHeld set).
    LocalBlockTranslator(std::shared_ptr<LlamaRuntime> runtime, std::shared_ptr<EngineClaim> claim,
                         QString modelIdentity);
    ~LocalBlockTranslator() override;
    LocalBlockTranslator(const LocalBlockTranslator &) = delete;
    LocalBlockTranslator &operator=(const LocalBlockTranslator &) = delete;

    int promptTokens(const TranslateRequest &request) override;
    int contextTokens() const override;
    int answerLimit() const override;
    int parallelism() const override;
    QString modelIdentity() const override;
    void setParallelism(int count) override;
    QList<BlockAnswer> translate(const QList<TranslateRequest> &requests, const std::atomic<bool> *stop,
                                 const TokenCallback &onTokens = {}, const AnswerCallback &onAnswer = {}) override;

    // The prompt translateSync sends for `request` (its text trimmed, source 0 detected) and its
    // instruction length; empty when the text is only white space.
    static QString promptFor(const TranslateRequest &request, int *instructionLength = nullptr);

private:
    std::shared_ptr<LlamaRuntime> m_runtime;
    std::shared_ptr<EngineClaim> m_claim;
    QString m_modelIdentity;
    int m_parallelism = 1; // at most what the runtime has, lowered by setParallelism

};

// Names a model file by its content, whatever its name: its size and the SHA-256 of its first and
// last MiB ("gguf-<bytes>-<hex>"). Empty when the file cannot be read.
QString modelContentIdentity(const QString &path);

} // namespace tessaro
