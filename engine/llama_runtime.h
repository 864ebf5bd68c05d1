#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tessaro {

// Where one `generate` call spent its time, for benchmarks and diagnostics. Offsets are nanoseconds
// since `generate` was entered, taken on the steady clock.
struct GenerationTimings {
    int promptTokens = 0;                  // tokens of the formatted prompt (0 when it never tokenised)
    int64_t promptDecodedNs = 0;           // the whole prompt decoded (0 when it never decoded)
    std::vector<int64_t> tokenSampledNs;   // one entry per generated token, end-of-generation excluded
    int64_t totalNs = 0;                   // just before `generate` returned
};

// One llama.cpp model with a fixed 4096-token context and a fixed stochastic sampling chain
// (top-k 20, top-p 0.6, temperature 0.7, repetition penalty 1.05 over 64 tokens, random seed).
// `load`, `unload` and `generate` may be called from any thread; one mutex makes them mutually
// exclusive, and `generate` holds it for the whole inference. Not a QObject; texts are translated
// in the context "LlamaRuntime".
class LlamaRuntime {
public:
    static constexpr int kContextSize = 4096;
    static constexpr int kMaxGeneratedTokens = 1024;

    LlamaRuntime();
    ~LlamaRuntime();
    LlamaRuntime(const LlamaRuntime &) = delete;
    LlamaRuntime &operator=(const LlamaRuntime &) = delete;

    // Frees any model, then loads `path` with `gpuLayers` layers offloaded. False when the model or
    // its context cannot be created; the library's error lines are then in llamaErrorLog(). A failed
    // load leaves nothing loaded.
    bool load(const QString &path, int gpuLayers);

    // Runs `prompt` as one user message through the model's chat template (or, when the template
    // step fails, the prompt plus a line feed) and returns the trimmed answer: up to 1024 tokens,
    // or fewer when the context fills up, which still counts as success. Empty on failure, with a
    // user-readable message in `error` when given. No state is carried between calls.
    QString generate(const QString &prompt, QString *error = nullptr);

    // Frees sampler, context and model; waits for an inference in progress. Safe when nothing is
    // loaded.
    void unload();

    // The timings of the last `generate` that got past the loaded-model check.
    GenerationTimings lastTimings() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
    mutable std::mutex m_mutex;
};

// The library's error-level output since the start of the last load, shared by all runtimes; at
// most the last 3000 characters once it grows past 4000. Safe from any thread.
QString llamaErrorLog();

}  // namespace tessaro
