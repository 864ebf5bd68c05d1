#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct llama_context_params;

namespace tessaro {

// Where one `generate` call spent its time, for benchmarks and diagnostics. Offsets are nanoseconds
// since `generate` was entered, taken on the steady clock.
struct GenerationTimings {
    int promptTokens = 0;                // tokens of the formatted prompt (0 when it never tokenised)
    int64_t promptDecodedNs = 0;         // the whole prompt decoded (0 when it never decoded)
    std::vector<int64_t> tokenSampledNs; // one entry per generated token, end-of-generation excluded
    int64_t totalNs = 0;                 // just before `generate` returned
};

// How the runtime drives the library. The program runs with `shipped`; `libraryDefaults` is what
// llama.cpp does unasked, kept for the benchmark that compares the two.
struct RuntimeSettings {
    enum class FlashAttention { Auto, Off, On };
    enum class Memory {
        MappedRepacked,  // the library's default: the file memory-mapped, repacked weights copied beside it
        ReadRepacked,    // the file read into memory, weights repacked: one copy of every weight
        MappedReleased,  // mapped and repacked, then the mapping's pages given back: the repacked
                         // ranges are never touched again, the rest comes back as it is used
        MappedPlain,     // mapped, no repacking: one copy, slower prompt decoding
    };

    enum class KvCache { F16, Q8_0 };

    int threads = 0; // prompt and generation; 0 = the library's default
    FlashAttention flashAttention = FlashAttention::Auto;
    Memory memory = Memory::MappedRepacked;
    // Keeps the context's memory for the longest token prefix the new prompt shares with what was
    // decoded before, or with one of the last few instructions, and decodes only the rest.
    bool reusePrefix = false;
    // Prompts `generateParallel` decodes together at most. More than one enlarges the context's
    // memory (contextCells) and its sequences.
    int parallelSequences = 1;
    // The type of the context's keys and values; the library's default is F16.
    KvCache kvCache = KvCache::F16;
    // The most likely token every time instead of the sampling chain: answers that depend on
    // nothing but the prompt, for tests and benchmarks. The program always samples.
    bool greedy = false;

    static RuntimeSettings libraryDefaults();
    // Physical cores for threads, the library's flash-attention choice (measured as the faster on
    // the CPU too; the same with or without GPU layers), weights read and repacked once, prefix
    // reuse on.
    static RuntimeSettings shipped();

    // The parallel sequences the shipped settings take on a machine of `physicalCores` cores.
    static int parallelSequencesFor(int physicalCores);
    // The memory cells (tokens of every sequence together) of a context for `parallelSequences`:
    // kContextSize for one, more for each further sequence.
    static int contextCells(int parallelSequences);
};

// What a caller may do to a running `generate`: stop it, and watch its answer grow.
struct GenerationControl {
    // Checked between tokens and while the prompt decodes; once true the call ends with "Translation
    // stopped".
    const std::atomic<bool> *stop = nullptr;
    // Called on the generating thread after each token that completes a character, with the answer
    // so far (whole characters only, white space trimmed at both ends, never empty, never the same
    // text twice).
    std::function<void(const QString &textSoFar)> onText;
    // The prompt's first characters that other prompts of its kind start with too: the
    // instruction before the text. With prefix reuse the runtime keeps them decoded beside the
    // working context, so that a prompt of this kind after one of another kind does not decode its
    // instruction again. 0: nothing to keep.
    int instructionLength = 0;
    // The most tokens the answer may take; 0 or more than kMaxGeneratedTokens: kMaxGeneratedTokens.
    // Lower only in tests and benchmarks (see ParallelPrompt).
    int answerLimit = 0;
};

// One prompt of `generateParallel`, with its instruction length as in GenerationControl.
struct ParallelPrompt {
    QString prompt;
    int instructionLength = 0;
    // The most tokens its answer may take; 0 or more than kMaxGeneratedTokens: kMaxGeneratedTokens.
    // Lower only in tests and benchmarks, which stand in answers of realistic length for models whose
    // random weights never end one.
    int answerLimit = 0;
};

// The answer to one ParallelPrompt.
struct ParallelAnswer {
    QString text;             // trimmed, whole characters; empty when the request failed
    QString error;            // user-readable, the texts of `generate`; empty on success
    bool cutOff = false;      // generation stopped at the answer limit or at the request's context limit
    int generatedTokens = 0;  // tokens of `text` as the model produced them
};

// What a caller may do to a running `generateParallel`.
struct ParallelControl {
    // Checked before and during every decode step; once true every answer not done ends with
    // "Translation stopped".
    const std::atomic<bool> *stop = nullptr;
    // Called on the generating thread after each decode step with the tokens that step generated.
    // The tokens of a sequence that had to give its memory up are generated, and counted, again.
    std::function<void(int generatedTokens)> onStep;
    // Called on the generating thread as soon as one prompt is answered (well or not), with its
    // index, so that a caller can keep each answer before the others are done. Not called for
    // the answers a stop or a failure of the whole call ends.
    std::function<void(size_t index, const ParallelAnswer &answer)> onAnswer;
    // At most this many sequences at once; 0: as many as the context has.
    int maxSequences = 0;
};

// The length of the longest prefix of `bytes` that ends on a character boundary of UTF-8: an
// incomplete multi-byte sequence at the end is left out, whatever comes before it is kept.
int completeUtf8Length(const QByteArray &bytes);

// One llama.cpp model with a fixed 4096-token context and a fixed stochastic sampling chain
// (top-k 20, top-p 0.6, temperature 0.7, repetition penalty 1.05 over 64 tokens, random seed).
// Threads, flash attention, weight memory and prefix reuse follow RuntimeSettings.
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
    bool load(const QString &path, int gpuLayers, const RuntimeSettings &settings);

    // Runs `prompt` as one user message through the model's chat template (or, when the template
    // step fails, the prompt plus a line feed) and returns the trimmed answer: up to 1024 tokens,
    // or fewer when the context fills up, which still counts as success. Empty on failure, with a
    // user-readable message in `error` when given. No conversation is carried between calls; with
    // prefix reuse the context keeps the decoded tokens the next prompt starts with, which gives
    // the same answers as a cleared context.
    QString generate(const QString &prompt, QString *error = nullptr);
    QString generate(const QString &prompt, QString *error, const GenerationControl &control);

    // Decodes the first `instructionLength` characters of `prompt`, formatted as `generate` would
    // format it, and keeps them as an instruction (see GenerationControl), so that the first prompt
    // that starts with them decodes only the rest. Nothing is generated. False when nothing was
    // kept: nothing loaded, no prefix reuse, `stop` set before the decode was done, a failure.
    bool prepare(const QString &prompt, int instructionLength, const std::atomic<bool> *stop = nullptr);

    // Answers every prompt as `generate` would, each under the same limits (prompt and answer
    // within kContextSize tokens, answers up to kMaxGeneratedTokens), in the same order, several
    // at a time: the prompts are parallel sequences of the one context, decoded together, one
    // token each per step, and a finished sequence's place takes the next prompt in the same step.
    // The instruction prompts share is decoded once and kept, as `prepare` keeps it. When the
    // memory cannot hold every sequence the one started last gives its memory up and starts again
    // once there is room.
    std::vector<ParallelAnswer> generateParallel(const std::vector<ParallelPrompt> &prompts,
                                                 const ParallelControl &control = {});

    // Tokens of `prompt` formatted as `generate` formats it; -1 when nothing is loaded or it does
    // not tokenise.
    int countPromptTokens(const QString &prompt) const;
    // The parallel sequences of the loaded context (RuntimeSettings::parallelSequences); 0 when
    // nothing is loaded.
    int parallelSequences() const;

    // Frees sampler, context and model; waits for an inference in progress. Safe when nothing is
    // loaded.
    void unload();

    // The timings of the last `generate` that got past the loaded-model check.
    GenerationTimings lastTimings() const;
    // Prompt tokens the last `generate` took from the context's memory instead of decoding them;
    // never waits for a running inference.
    int lastReusedTokens() const;
    // The loaded context's generation and prompt thread counts; 0 when nothing is loaded.
    int threadCount() const;
    int batchThreadCount() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
    mutable std::mutex m_mutex;
};

// Lowers the context's generation and batch thread counts to the processors this process may run
// on, leaving them unchanged when there are at least as many. ggml's threads wait for each other by
// spinning, so more threads than processors cost a scheduler time slice per graph node: measured on
// two processors, 4 threads took 240 ms per token of a one-layer model against 0.1 ms with 2.
void capThreadsToProcessors(llama_context_params &params);

// The library's error-level output since the start of the last load, shared by all runtimes; at
// most the last 3000 characters once it grows past 4000. Safe from any thread.
QString llamaErrorLog();

} // namespace tessaro
