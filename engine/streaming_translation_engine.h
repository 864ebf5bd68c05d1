#pragma once

#include "translation_engine.h"

#include <QString>

#include <memory>

namespace tessaro {

class BlockTranslator;

// An engine the window, the popup and the document pipeline can all use: its answer grows in
// `translateProgress` while it is made, a running request can be stopped, and a batch of document
// blocks goes through a BlockTranslator that holds the engine meanwhile. The local model
// (HyMtEngine) and an inference server (ServerEngine) are the two. Lives on the main thread.
class StreamingTranslationEngine : public ITranslationEngine {
    Q_OBJECT
public:
    using ITranslationEngine::ITranslationEngine;

    // An inference runs or a block translator is held. Any thread.
    virtual bool isBusy() const = 0;
    // The engine for a batch of document blocks; while it lives the engine refuses other requests
    // with its busy message. Null, with the reason in `error`, when the engine cannot take a batch.
    // Main thread.
    virtual std::unique_ptr<BlockTranslator> acquireBlockTranslator(QString *error = nullptr) = 0;

public slots:
    // Ends the running request soon: it finishes with the error result "Translation stopped".
    // Nothing when none runs.
    virtual void stopTranslation() = 0;
    // A hint that requests of this direction and style are coming; an engine that can get ready
    // for them ahead of time does. Nothing by default.
    virtual void prepareTranslation(int sourceLanguage, int targetLanguage, int style, bool withGlossary = false)
    {
        Q_UNUSED(sourceLanguage);
        Q_UNUSED(targetLanguage);
        Q_UNUSED(style);
        Q_UNUSED(withGlossary);
    }

signals:
    // The answer of the running `translate` request as it grows: trimmed, whole characters; the
    // last one of a successful request equals its result's text.
    void translateProgress(QString textSoFar);
};

} // namespace tessaro
