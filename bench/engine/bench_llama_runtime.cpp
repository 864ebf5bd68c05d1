// LlamaRuntime::generate against a bare llama.cpp loop with the same parameters, on a random-weight
// model with the shape and quantization of the shipped 1.8B model, measured in the same run. Then
// the bare loop under the library's defaults against two other settings (physical cores as thread
// count, flash attention off) whose figures decide how the runtime should be tuned.
//
// Usage: bench_llama_runtime [rounds]   (best of `rounds` per figure, default 2)
// The model (about 1.1 GB) is written once into ~/.cache/tessaro-bench/.
#include "bench_model_writer.h"
#include "llama_runtime.h"

#include <llama-cpp.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace tessaro;

namespace {

// Cap on the tokens a measured bare run samples, and on how many samples figuresFrom() uses from
// either side. generate() is called without this limit, so its extra samples are cut off there.
constexpr int kGenerated = 256;

struct Figures {
    int promptTokens = 0;
    int generated = 0;
    double promptTps = 0; // prompt tokens per second of decoding, from the call's start
    double genTps = 0;    // tokens 2..kGenerated per second
    double ttftMs = 0;    // call start to the first sampled token

    // Each rate or time is the best of its own round, so one Figures can mix values from several
    // runs. The two counts stay those of the first run.
    void keepBest(const Figures &other)
    {
        // A zero prompt count marks an object that holds no run yet. The first run is copied
        // whole, because taking the minimum against the initial ttftMs of 0 would keep 0 for good.
        if (promptTokens == 0) {
            *this = other;
            return;
        }
        promptTps = std::max(promptTps, other.promptTps);
        genTps = std::max(genTps, other.genTps);
        ttftMs = std::min(ttftMs, other.ttftMs);
    }
};

Figures figuresFrom(const GenerationTimings &t)
{
    Figures f;
    f.promptTokens = t.promptTokens;
    f.generated = int(t.tokenSampledNs.size());
    // promptDecodedNs stays 0 when the first decode failed; the rate is then left at 0 instead of
    // dividing by zero.
    if (t.promptDecodedNs > 0)
        f.promptTps = t.promptTokens / (double(t.promptDecodedNs) / 1e9);
    if (!t.tokenSampledNs.empty())
        f.ttftMs = double(t.tokenSampledNs.front()) / 1e6;
    // Index of the last sample used, which is also the number of gaps between samples. With 300
    // samples it is min(256, 300) - 1 = 255, so 255 gaps are divided by the time from sample 0 to
    // sample 255. A single sample gives 0 and no rate.
    const int last = std::min(kGenerated, f.generated) - 1;
    if (last > 0)
        f.genTps = last / (double(t.tokenSampledNs[size_t(last)] - t.tokenSampledNs.front()) / 1e9);
    return f;
}

int64_t nsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

struct BareConfig {
    const char *name;
    int threads; // 0: the library default, capped as the runtime caps it
    llama_flash_attn_type flash;
};

// The runtime's steps without its class: same template, tokenisation, context check, sampler chain
// and byte collection, stopping after `maxTokens` tokens.
class BareLoop {
public:
    // Fixes threads, flash attention and sampler chain for the object's lifetime; another setting
    // needs another BareLoop. The model is borrowed and must outlive the loop.
    BareLoop(llama_model *model, const BareConfig &config)
        : m_model(model)
        , m_vocab(llama_model_get_vocab(model))
    {
        llama_context_params params = llama_context_default_params();
        params.n_ctx = LlamaRuntime::kContextSize;
        // llama_decode() accepts at most n_batch tokens per call. With the batch as large as the
        // context, a prompt that passes the context check in run() goes through in one call.
        params.n_batch = LlamaRuntime::kContextSize;
        if (config.threads > 0) {
            params.n_threads = config.threads;
            params.n_threads_batch = config.threads;
        } else {
            capThreadsToProcessors(params);
        }
        params.flash_attn_type = config.flash;
        m_context.reset(llama_init_from_model(model, params));
        // The samplers run in the order they are added, and dist comes last because it picks the
        // token from the candidates the others leave. The chain owns what is added to it, so only
        // the chain is kept in m_sampler.
        llama_sampler *chain = llama_sampler_chain_init(llama_sampler_chain_default_params());
        llama_sampler_chain_add(chain, llama_sampler_init_top_k(20));
        llama_sampler_chain_add(chain, llama_sampler_init_top_p(0.6f, 1));
        llama_sampler_chain_add(chain, llama_sampler_init_temp(0.7f));
        llama_sampler_chain_add(chain, llama_sampler_init_penalties(llama_vocab_n_tokens(m_vocab), 64, 1.05f, 0, 0));
        llama_sampler_chain_add(chain, llama_sampler_init_dist(LLAMA_DEFAULT_SEED));
        m_sampler.reset(chain);
    }

    // False when llama.cpp could not create the context, since the constructor reports nothing
    // itself.
    bool valid() const { return m_context && m_sampler; }
    int threads() const { return llama_n_threads(m_context.get()); }

    // Each call is an independent conversation. The clock starts before templating and
    // tokenisation, so both are part of the prompt rate and of the time to first token. An early
    // break still returns the timings gathered so far.
    GenerationTimings run(const QByteArray &prompt, int maxTokens)
    {
        GenerationTimings t;
        const auto started = std::chrono::steady_clock::now();
        llama_memory_t memory = llama_get_memory(m_context.get());
        // Without this the previous run's tokens would stay in the context: positions would
        // continue after them and the context check would stop the loop sooner. The sampler reset
        // that follows drops the token history used by the penalties.
        llama_memory_clear(memory, true);
        llama_sampler_reset(m_sampler.get());
        const llama_chat_message message{"user", prompt.constData()};
        const char *tmpl = llama_model_chat_template(m_model, nullptr);
        std::vector<char> buffer(size_t(4 * LlamaRuntime::kContextSize));
        int32_t length = llama_chat_apply_template(tmpl, &message, 1, true, buffer.data(), int32_t(buffer.size()));
        // The call returns the length the text needs even when the buffer is too small, so one
        // resize and a second call are enough.
        if (length > int32_t(buffer.size())) {
            buffer.resize(size_t(length) + 1);
            length = llama_chat_apply_template(tmpl, &message, 1, true, buffer.data(), int32_t(buffer.size()));
        }
        // A negative length means the template could not be applied; the bare prompt and a newline
        // are used then. The buffer is not relied on to be null-terminated, hence the explicit
        // length.
        const QByteArray text = length < 0 ? prompt + '\n' : QByteArray(buffer.data(), length);
        // With no room for output llama_tokenize() returns the needed count negated, so the sign
        // is flipped. The last argument makes markers such as <|im_start|> parse as single control
        // tokens.
        const int32_t count = -llama_tokenize(m_vocab, text.constData(), int32_t(text.size()), nullptr, 0, true, true);
        std::vector<llama_token> tokens(size_t(std::max(count, 0)));
        llama_tokenize(m_vocab, text.constData(), int32_t(text.size()), tokens.data(), count, true, true);
        t.promptTokens = count;

        // The batch only points at the tokens. The vector, and later `current`, must therefore
        // outlive the decode call, which is why `current` is declared outside the loop.
        llama_batch batch = llama_batch_get_one(tokens.data(), count);
        llama_token current = 0;
        QByteArray answer;
        char piece[256];
        while (int(t.tokenSampledNs.size()) < maxTokens) {
            // The highest position is -1 when the memory is empty, so a 300-token prompt gives -1
            // + 1 + 300 = 300. The next pass, with one new token, gives 299 + 1 + 1 = 301. The
            // loop ends before the sum would reach the context size.
            if (llama_memory_seq_pos_max(memory, 0) + 1 + batch.n_tokens >= LlamaRuntime::kContextSize)
                break;
            if (llama_decode(m_context.get(), batch) != 0)
                break;
            // Set after the first decode only, the one that holds the whole prompt.
            if (t.promptDecodedNs == 0)
                t.promptDecodedNs = nsSince(started);
            // Index -1 reads the logits of the last token in the batch. The call also records the
            // chosen token in the chain, which feeds the penalties.
            current = llama_sampler_sample(m_sampler.get(), m_context.get(), -1);
            // An end token is not counted as a sample, so such a run returns fewer than maxTokens
            // times.
            if (llama_vocab_is_eog(m_vocab, current))
                break;
            const int32_t n = llama_token_to_piece(m_vocab, current, piece, int32_t(sizeof piece), 0, true);
            if (n < 0)
                break;
            // Bytes are collected and decoded once at the end, because a byte token can hold just
            // part of a UTF-8 character.
            answer.append(piece, n);
            t.tokenSampledNs.push_back(nsSince(started));
            batch = llama_batch_get_one(&current, 1);
        }
        (void)QString::fromUtf8(answer).trimmed();
        t.totalNs = nsSince(started);
        return t;
    }

private:
    // Not owned, and neither is the vocabulary, which belongs to the model; the context and the
    // sampler are owned.
    llama_model *m_model;
    const llama_vocab *m_vocab;
    llama_context_ptr m_context;
    llama_sampler_ptr m_sampler;
};

// Counts the distinct cores among the processors this process may run on, not all those in the
// machine. If the mask or the topology files cannot be read, the result falls back to a count of
// logical processors.
int physicalCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return QThread::idealThreadCount();
    QSet<QString> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set))
            continue;
        const QString base = QStringLiteral("/sys/devices/system/cpu/cpu%1/topology/").arg(cpu);
        QFile core(base + QStringLiteral("core_id"));
        QFile package(base + QStringLiteral("physical_package_id"));
        if (!core.open(QIODevice::ReadOnly) || !package.open(QIODevice::ReadOnly))
            return CPU_COUNT(&set);
        // Core ids can repeat between packages, so the key holds both. Two hardware threads of
        // core 3 in package 0 both give "0:3" and count once.
        cores.insert(QString::fromLatin1(package.readAll().trimmed() + ':' + core.readAll().trimmed()));
    }
    return cores.isEmpty() ? CPU_COUNT(&set) : int(cores.size());
}

// A prompt of letters whose chat-formatted form has about `tokens` tokens (one byte token each).
QByteArray promptOfTokens(const llama_vocab *vocab, int tokens)
{
    // Must equal what the model's chat template yields for an empty user message. The writer's
    // vocabulary turns it into 19 tokens, 3 markers and 16 bytes, so a target of 300 leaves 281
    // letters.
    const QByteArray empty = "<|im_start|>user\n<|im_end|>\n<|im_start|>assistant\n";
    const int overhead = -llama_tokenize(vocab, empty.constData(), int32_t(empty.size()), nullptr, 0, true, true);
    QByteArray prompt;
    // A step of 7 visits all 26 letters before repeating: a, h, o, v, c and so on. A target at or
    // below the overhead gives an empty prompt.
    for (int i = 0; i < tokens - overhead; ++i)
        prompt.append(char('a' + (i * 7) % 26));
    return prompt;
}

// A printed ratio of 0 means the reference figure is missing.
double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

void quietLog(ggml_log_level, const char *, void *) {}

} // namespace

// Prepares the model file, loads it once for the runtime and once for the bare loop, then prints
// two tables. The second table reuses the prompts built for the first.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // atoi() gives 0 for text that is not a number, which becomes one round.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 2;
    const QString cacheDir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                                 .filePath(QStringLiteral("tessaro-bench"));
    QDir().mkpath(cacheDir);
    // An existing file is reused on its name alone, so a change in what the writer produces needs
    // a new name here.
    const QString modelPath = QDir(cacheDir).filePath(QStringLiteral("hymt-1.8b-shape-random-q4_k_m-v2.gguf"));
    if (!QFileInfo::exists(modelPath)) {
        std::printf("Writing the benchmark model to %s ...\n", qPrintable(modelPath));
        std::fflush(stdout);
        QElapsedTimer timer;
        timer.start();
        // Written under a name of its own and renamed when whole: another benchmark started
        // meanwhile never reads a half-written model.
        const QString partial = modelPath + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
        QString error;
        if (!bench::writeRandomQ4KMModel(bench::BenchModelShape(), partial, &error) ||
            !QFile::rename(partial, modelPath)) {
            QFile::remove(partial);
            std::fprintf(stderr, "cannot write the model: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("  done in %.1f s\n", timer.elapsed() / 1000.0);
    }
    std::printf("Model: %s (%.2f GB)\n", qPrintable(modelPath), QFileInfo(modelPath).size() / 1e9);

    LlamaRuntime runtime;
    if (!runtime.load(modelPath, 0)) {
        std::fprintf(stderr, "LlamaRuntime cannot load the model: %s\n", qPrintable(llamaErrorLog()));
        return 1;
    }
    llama_log_set(quietLog, nullptr); // the runtime's set-up is done; keep the figures readable
    llama_model_params modelParams = llama_model_default_params();
    modelParams.n_gpu_layers = 0;
    // The bare loop has its own model object, with all layers on the CPU. Every BareLoop below
    // borrows it.
    llama_model_ptr model(llama_model_load_from_file(QFile::encodeName(modelPath).constData(), modelParams));
    if (!model) {
        std::fprintf(stderr, "llama.cpp cannot load the model\n");
        return 1;
    }
    const llama_vocab *vocab = llama_model_get_vocab(model.get());

    const BareConfig defaults{"library defaults", 0, LLAMA_FLASH_ATTN_TYPE_AUTO};
    const int cores = physicalCores();
    const BareConfig physical{"threads = physical cores", cores, LLAMA_FLASH_ATTN_TYPE_AUTO};
    const BareConfig noFlash{"flash attention off", 0, LLAMA_FLASH_ATTN_TYPE_DISABLED};
    BareLoop bare(model.get(), defaults);
    if (!bare.valid())
        return 1;
    std::printf("Processors available: %d, physical cores: %d, library default threads (capped): %d\n",
                QThread::idealThreadCount(), cores, bare.threads());
    std::printf("Best of %d rounds per figure; %d generated tokens for the generation figures.\n\n", rounds,
                kGenerated);

    struct Case {
        const char *name;
        int tokens;
    };
    const Case cases[] = {{"prompt ~300", 300}, {"prompt ~2000", 2000}};
    std::printf("%-13s %6s | %-28s | %-28s | %-28s\n", "", "prompt", "prompt tokens/s", "generation tokens/s",
                "time to first token (ms)");
    std::printf("%-13s %6s | %8s %8s %8s   | %8s %8s %8s   | %8s %8s %8s\n", "case", "tokens", "runtime", "bare",
                "ratio", "runtime", "bare", "ratio", "runtime", "bare", "ratio");
    std::vector<QByteArray> prompts;
    for (const Case &c : cases) {
        const QByteArray prompt = promptOfTokens(vocab, c.tokens);
        prompts.push_back(prompt);
        bare.run(prompt, 8); // warm-up: pages of the mapped model, caches
        Figures rt;
        Figures br;
        // Alternating which goes first, so that a drift of the machine's load favours neither.
        for (int r = 0; r < rounds; ++r) {
            for (int turn = 0; turn < 2; ++turn) {
                // Round 0 runs bare then runtime, round 1 runtime then bare.
                if ((r + turn) % 2 == 0) {
                    br.keepBest(figuresFrom(bare.run(prompt, kGenerated)));
                } else {
                    QString error;
                    runtime.generate(QString::fromLatin1(prompt), &error);
                    rt.keepBest(figuresFrom(runtime.lastTimings()));
                }
            }
        }
        std::printf("%-13s %6d | %8.1f %8.1f %8.3f   | %8.2f %8.2f %8.3f   | %8.1f %8.1f %8.3f\n", c.name,
                    rt.promptTokens, rt.promptTps, br.promptTps, ratio(rt.promptTps, br.promptTps), rt.genTps,
                    br.genTps, ratio(rt.genTps, br.genTps), rt.ttftMs, br.ttftMs, ratio(rt.ttftMs, br.ttftMs));
        // With fewer samples the generation rate covers a shorter stretch, so the row is flagged.
        if (rt.generated < kGenerated || br.generated < kGenerated)
            std::printf("  (generated only %d / %d tokens)\n", rt.generated, br.generated);
        std::fflush(stdout);
    }
    std::printf("Ratios are runtime / bare (goal: >= 0.98 for tokens/s; time to first token: lower is better).\n\n");

    std::printf("Bare loop: library defaults against other settings\n");
    std::printf("%-13s %-26s %7s | %8s %7s | %8s %7s\n", "case", "setting", "threads", "prompt", "ratio", "gen",
                "ratio");
    for (size_t i = 0; i < std::size(cases); ++i) {
        Figures base;
        std::vector<std::pair<const BareConfig *, Figures>> rows;
        // The defaults must come first: `base` is filled from their row, and the ratios of the
        // later rows divide by it.
        for (const BareConfig *config : {&defaults, &physical, &noFlash}) {
            BareLoop loop(model.get(), *config);
            loop.run(prompts[i], 8);
            Figures f;
            for (int r = 0; r < rounds; ++r)
                f.keepBest(figuresFrom(loop.run(prompts[i], kGenerated)));
            // The baseline is recognised by address, so the list must hold pointers to the
            // configurations themselves, not to copies.
            if (config == &defaults)
                base = f;
            std::printf("%-13s %-26s %7d | %8.1f %7.3f | %8.2f %7.3f\n", cases[i].name, config->name, loop.threads(),
                        f.promptTps, ratio(f.promptTps, base.promptTps), f.genTps, ratio(f.genTps, base.genTps));
            std::fflush(stdout);
        }
    }
    std::printf("Ratios are setting / library defaults (tokens/s, higher is better).\n");
    return 0;
}
