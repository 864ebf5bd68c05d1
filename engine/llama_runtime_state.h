#pragma once

// The runtime's state, shared by its single-request path (llama_runtime.cpp) and its parallel path
// (llama_runtime_parallel.cpp). Private to the engine.

#include "llama_runtime.h"
#include "prompt_memory.h"

#include <llama-cpp.h>

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdio>
#include <exception>
#include <vector>

namespace tessaro {

// A text of the context "LlamaRuntime", translated.
QString runtimeText(const char *text);

// llama.cpp is C++ inside and lets some exceptions out of its C functions (a vocabulary whose byte
// tokens are misnamed makes the tokenizer throw std::out_of_range). None may leave our calls: each
// step runs through this and turns an exception into that step's failure, with the reason logged.
template <typename Step>
bool runGuarded(const char *what, Step &&step)
{
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "llama.cpp: %s: %s\n", what, e.what());
    } catch (...) {
        std::fprintf(stderr, "llama.cpp: %s: unknown exception\n", what);
    }
    return false;
}

// `requested` when it lies in 1..kMaxGeneratedTokens, else kMaxGeneratedTokens.
inline int answerLimitOf(int requested)
{
    return requested > 0 && requested < LlamaRuntime::kMaxGeneratedTokens ? requested
                                                                           : LlamaRuntime::kMaxGeneratedTokens;
}

struct FormattedPrompt {
    QByteArray text;
    int contentAt = -1; // -1 when the template does not carry the prompt verbatim
};

// Memory cells a context gets for each parallel sequence beyond the first (see contextCells). A
// paragraph's prompt and answer take a few hundred cells beside the instruction they share; when
// longer blocks meet, the sequence started last gives its cells up and starts again later. With 8
// sequences (7,680 cells of F16 keys and values) the benchmark's peak was 1,820 MiB against the
// 1,209 MiB model file.
constexpr int kCellsPerExtraSequence = 512;

// A generate, prepare or generateParallel starts: the library's error lines count again, also
// after a decode that an earlier call stopped.
void startStoppableCall();

inline bool stopRequested(const std::atomic<bool> *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

struct LlamaRuntime::State {
    // Declared so that destruction runs sampler, context, model: the reverse of creation.
    llama_model_ptr model;
    llama_context_ptr context;
    llama_sampler_ptr sampler;
    const llama_vocab *vocab = nullptr;
    int contextSize = 0;
    GenerationTimings timings;
    RuntimeSettings settings;
    PromptMemory memory;
    // The sequences generateParallel decodes in: `parallelSequences` of them from this id on.
    llama_seq_id firstParallelSequence = 0;
    int parallelSequences = 0;
    // Read without the lock, so that asking never waits for a running inference.
    std::atomic<int> reusedTokens{0};
    // Read by the context's abort callback while a decode runs; set for the length of a generate.
    std::atomic<const std::atomic<bool> *> stop{nullptr};

    // The prompt as one user message of the model's chat template (or the prompt and a line feed
    // when the template step fails), and where the prompt's own bytes begin in it.
    FormattedPrompt format(const QString &prompt) const
    {
        const QByteArray content = prompt.toUtf8();
        const llama_chat_message message{"user", content.constData()};
        // Sized for the common case and grown once when the template needs more.
        std::vector<char> formatted(size_t(4) * size_t(contextSize));
        int32_t length = -1;
        // A template step that throws counts as one that failed.
        if (!runGuarded("chat template", [&] {
                const char *chatTemplate = llama_model_chat_template(model.get(), nullptr);
                length = llama_chat_apply_template(chatTemplate, &message, 1, true, formatted.data(),
                                                   int32_t(formatted.size()));
                if (length > int32_t(formatted.size())) {
                    formatted.resize(size_t(length) + 1);
                    length = llama_chat_apply_template(chatTemplate, &message, 1, true, formatted.data(),
                                                       int32_t(formatted.size()));
                }
            }))
            length = -1;
        if (length < 0)
            return {content + '\n', 0};
        const QByteArray text(formatted.data(), length);
        return {text, int(text.indexOf(content))};
    }

    bool tokenize(const QByteArray &text, std::vector<llama_token> *tokens) const
    {
        bool tokenized = false;
        return runGuarded("tokenize", [&] {
            const int32_t counted =
                llama_tokenize(vocab, text.constData(), int32_t(text.size()), nullptr, 0, true, true);
            if (counted >= 0 || counted == INT32_MIN)
                return;
            tokens->resize(size_t(-counted));
            tokenized = llama_tokenize(vocab, text.constData(), int32_t(text.size()), tokens->data(),
                                       int32_t(tokens->size()), true, true) >= 0;
        }) && tokenized;
    }

    // How many of `tokens` (the formatted prompt's) belong to the instruction, the first
    // `instructionLength` characters of the prompt, counted with the template's opening.
    // The tokens of the formatted prompt up to the end of its instruction, the first
    // `instructionLength` characters of the prompt; false when there are none.
    bool tokenizeInstruction(const FormattedPrompt &formatted, const QString &prompt, int instructionLength,
                             std::vector<llama_token> *instruction) const
    {
        if (instructionLength <= 0 || formatted.contentAt < 0)
            return false;
        const int bytes = formatted.contentAt + int(prompt.left(instructionLength).toUtf8().size());
        return tokenize(formatted.text.left(bytes), instruction) && !instruction->empty();
    }

    // How many of `tokens` (the formatted prompt's) belong to its instruction.
    size_t instructionTokens(const FormattedPrompt &formatted, const QString &prompt, int instructionLength,
                             const std::vector<llama_token> &tokens) const
    {
        std::vector<llama_token> instruction;
        if (tokens.empty() || !tokenizeInstruction(formatted, prompt, instructionLength, &instruction))
            return 0;
        // A token that spans the instruction's end and the text after it is not the instruction's.
        return commonPrefixLength(instruction, tokens, tokens.size() - 1);
    }

    // 0 when decoded; 2 when stopped; 1 when the memory has no room; anything else a failure. Kept
    // instructions give their entries up when the memory would otherwise have no room.
    int32_t decode(llama_batch batch)
    {
        int32_t result = -1;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!runGuarded("decode", [&] { result = llama_decode(context.get(), batch); }))
                return -1;
            if (result != 1 || memory.keptEntries() == 0)
                break;
            memory.dropKept();
        }
        return result;
    }

    // The runtime's sampling chain (see LlamaRuntime), or the greedy choice the settings may ask
    // for; null when the library fails to build it.
    llama_sampler *newSampler() const
    {
        llama_sampler *chain = nullptr;
        const bool built = runGuarded("sampler chain", [&] {
            chain = llama_sampler_chain_init(llama_sampler_chain_default_params());
            if (settings.greedy) {
                llama_sampler_chain_add(chain, llama_sampler_init_greedy());
                return;
            }
            llama_sampler_chain_add(chain, llama_sampler_init_top_k(20));
            llama_sampler_chain_add(chain, llama_sampler_init_top_p(0.6f, 1));
            llama_sampler_chain_add(chain, llama_sampler_init_temp(0.7f));
            llama_sampler_chain_add(chain,
                                    llama_sampler_init_penalties(llama_vocab_n_tokens(vocab), 64, 1.05f, 0.0f, 0.0f));
            llama_sampler_chain_add(chain, llama_sampler_init_dist(LLAMA_DEFAULT_SEED));
        });
        if (!built && chain) {
            llama_sampler_free(chain);
            return nullptr;
        }
        return chain;
    }

    void release()
    {
        memory.detach();
        sampler.reset();
        context.reset();
        model.reset();
        vocab = nullptr;
        contextSize = 0;
        parallelSequences = 0;
    }
};

} // namespace tessaro
