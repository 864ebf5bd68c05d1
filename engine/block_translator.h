#pragma once

#include "translation_types.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

namespace tessaro {

// The answer to one block of a document.
struct BlockAnswer {
    bool ok = false;
    QString text;              // trimmed translation; empty unless ok
    QString error;             // user-readable; empty when ok
    bool reachedLimit = false; // generation stopped at the answer limit: the text is cut off
    int generatedTokens = 0;   // tokens the model produced for this block
};

// What the document pipeline translates through: many independent requests, several of them
// decoded together where the engine can. Obtained from an engine for the length of one batch run,
// during which the engine refuses other requests with its busy message. Not a QObject; every call
// is made from the one thread that runs the batch, and blocks it.
class BlockTranslator {
public:
    virtual ~BlockTranslator() = default;

    // Tokens the whole prompt of `request` takes, with the model's own tokenizer and chat
    // template; -1 when it cannot be told.
    virtual int promptTokens(const TranslateRequest &request) = 0;
    // The most tokens one request's prompt and answer may take together.
    virtual int contextTokens() const = 0;
    // The most tokens one answer may take; an answer that reaches it is cut off.
    virtual int answerLimit() const = 0;
    // How many requests `translate` decodes together at most; at least 1.
    virtual int parallelism() const = 0;
    // Decodes at most `count` requests together from now on (at least 1, at most what the engine
    // can); the user's cap on the load put on a shared machine or server.
    virtual void setParallelism(int count) = 0;
    // Names the model, so that stored translations are only reused for the same model.
    virtual QString modelIdentity() const = 0;

    // Translates `requests` and answers each in the same order. Once `stop` is set, every request
    // not yet answered fails with "Translation stopped" within one decode step. On this thread,
    // `onTokens` (when set) is called after each decode step with the tokens that step generated,
    // and `onAnswer` (when set) as soon as a request is answered, with its index in `requests`, so
    // that a caller can keep each answer before the others are done.
    using TokenCallback = std::function<void(int tokens)>;
    using AnswerCallback = std::function<void(int index, const BlockAnswer &answer)>;
    virtual QList<BlockAnswer> translate(const QList<TranslateRequest> &requests, const std::atomic<bool> *stop,
                                         const TokenCallback &onTokens = {}, const AnswerCallback &onAnswer = {}) = 0;
};

} // namespace tessaro
