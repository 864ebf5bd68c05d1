#pragma once

#include "inference_server_client.h"

#include <QString>

#include <atomic>
#include <memory>

namespace tessaro {

class BlockTranslator;
struct TranslateCommandOptions;

// The inference server of one run with --server, in place of ModelSession's local model: its
// configuration from the command line, the API key, what the server tells of its capacity and the
// block translator over it. Main thread only; nothing connects until learnCapacity.
class ServerSession {
public:
    ServerSession() = default;
    ServerSession(const ServerSession &) = delete;
    ServerSession &operator=(const ServerSession &) = delete;

    // Takes the address and its options from `options` and checks them as the client will, then
    // the API key: from the environment variable --api-key-env names, else from the desktop's
    // secret store when there is one, else none. False with the reason in `error` when the address
    // is refused or the named variable is unset or empty; the command line is at fault then. A
    // store that cannot be read is no failure: `note` says so and the run goes on without a key.
    // The wait for the store ends when `interrupted` is set, with "Translation stopped".
    bool configure(const TranslateCommandOptions &options, const std::atomic<bool> &interrupted, QString *error,
                   QString *note);

    // "host:port" of the server, as the messages name it.
    QString hostLabel() const;

    // Lists the server's models, and llama-server's slots and context, within the client's time
    // limits, turning the event loop meanwhile. False with the client's reason (which names the
    // server and never holds the key) or "Translation stopped" once `interrupted` is set.
    bool learnCapacity(const std::atomic<bool> &interrupted, QString *error);

    // Blocks kept in flight: `requested` when above 0, else the server's parallel slots, else
    // ServerBlockTranslator::kDefaultParallelism.
    int parallelism(int requested) const;

    // A block translator over the configured server, with parallelism(requested) in flight.
    std::unique_ptr<BlockTranslator> makeTranslator(int requested) const;

    const InferenceServerConfig &config() const { return m_config; }
    const ModelListResult &models() const { return m_models; }

private:
    // False only when `interrupted` ended the wait.
    bool readStoredApiKey(const std::atomic<bool> &interrupted, QString *note);

    InferenceServerConfig m_config;
    ModelListResult m_models;
};

} // namespace tessaro
