// The runtime under the library's defaults against the settings the program ships, side by side in
// one run on the 1.8B-shaped Q4_K_M benchmark model: prompt and generation speed, time to first
// token for 50- and 2,000-token sources with and without a prefix shared with the request before,
// with the instruction kept from an earlier request of the direction or prepared ahead, resident
// memory after load and at the peak of the requests, load time, and generation against the
// bound that the memory's read bandwidth sets, measured in each child right after its requests.
// Then the memory and flash-attention choices one by one. Every configuration runs in a process of
// its own (resident memory is per process), the configurations take turns round by round, and each
// figure is the median of its rounds: the machine is shared and noisy. Each run is also printed on
// its own line with the share of processor time the virtual machine's host took meanwhile;
// generation on every core slows down several times when the host takes even one percent.
//
// Usage: bench_engine_settings [rounds] [--skip-choices]   (default 3 rounds)
//        bench_engine_settings --child[-quick] <configuration>   one configuration's figures only
//        (configurations: defaults, shipped, mapped-repacked, read-repacked, mapped-released,
//        mapped-plain, flash-off, flash-auto, threads-N)
// Needs the model that bench_llama_runtime writes into ~/.cache/tessaro-bench/.
#include "cpu_topology.h"
#include "bench_process_memory.h"
#include "llama_runtime.h"
#include "prompt_builder.h"

#include <gguf.h>
#include <llama-cpp.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>
#include <thread>
#include <vector>

using namespace tessaro;

namespace {

constexpr int kGenerated = 128;

QString modelPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("tessaro-bench/hymt-1.8b-shape-random-q4_k_m-v2.gguf"));
}

// A memory field ("VmRSS:", "VmHWM:") of /proc/self/status in MiB; 0 when it cannot be read.
double statusMiB(const char *field)
{
    return double(std::max(0L, tessaro::bench::processStatusKib(field))) / 1024.0;
}

void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Settings by name: the two sides of the main table, and each single choice on top of the shipped
// settings.
bool settingsNamed(const QString &name, RuntimeSettings *settings)
{
    using Memory = RuntimeSettings::Memory;
    using Flash = RuntimeSettings::FlashAttention;
    const RuntimeSettings shipped = RuntimeSettings::shipped();
    *settings = shipped;
    if (name == QLatin1String("defaults"))
        *settings = RuntimeSettings::libraryDefaults();
    else if (name == QLatin1String("shipped"))
        ;
    else if (name == QLatin1String("mapped-repacked"))
        settings->memory = Memory::MappedRepacked;
    else if (name == QLatin1String("read-repacked"))
        settings->memory = Memory::ReadRepacked;
    else if (name == QLatin1String("mapped-released"))
        settings->memory = Memory::MappedReleased;
    else if (name == QLatin1String("mapped-plain"))
        settings->memory = Memory::MappedPlain;
    else if (name == QLatin1String("flash-off"))
        settings->flashAttention = Flash::Off;
    else if (name == QLatin1String("flash-auto"))
        settings->flashAttention = Flash::Auto;
    else if (name.startsWith(QLatin1String("threads-")) && name.mid(8).toInt() > 0)
        settings->threads = name.mid(8).toInt();
    else
        return false;
    return true;
}

// A source text of about `tokens` tokens under the model's vocabulary.
QString sourceOfTokens(const llama_vocab *vocab, int tokens, char seed)
{
    static const char *words[] = {"the ", "model ", "reads ", "a ", "long ", "paragraph ", "about ", "rivers ",
                                  "and ", "mountains ", "while ", "people ", "translate ", "it ", "slowly ", "into "};
    QByteArray text(1, seed);
    text += ' ';
    for (int i = 0;; ++i) {
        const int count = -llama_tokenize(vocab, text.constData(), int32_t(text.size()), nullptr, 0, false, false);
        if (count >= tokens)
            break;
        text += words[(i * 7 + seed) % 16];
    }
    return QString::fromLatin1(text);
}

struct Request {
    GenerationTimings timings;
    int reused = 0;
};

// A prompt as the engine builds it, with the length of its instruction.
struct Prompt {
    QString text;
    int instructionLength = 0;
};

Prompt translatePrompt(const QString &text, int source, int target, int style)
{
    Prompt prompt;
    prompt.text = buildTranslatePrompt(text, source, target, style, QString(), &prompt.instructionLength);
    return prompt;
}

// One request that stops itself after `tokens` generated tokens.
Request run(LlamaRuntime &runtime, const Prompt &prompt, int tokens)
{
    std::atomic<bool> stop{false};
    int seen = 0;
    GenerationControl control;
    control.stop = &stop;
    control.instructionLength = prompt.instructionLength;
    control.onText = [&](const QString &) {
        if (++seen >= tokens)
            stop = true;
    };
    QString error;
    runtime.generate(prompt.text, &error, control);
    return {runtime.lastTimings(), runtime.lastReusedTokens()};
}

double ttftMs(const Request &r)
{
    return r.timings.tokenSampledNs.empty() ? 0 : double(r.timings.tokenSampledNs.front()) / 1e6;
}

// Read bandwidth of the memory with one thread per physical core: the best of a few passes over a
// buffer far larger than the caches.
double readBandwidthBytesPerSecond()
{
    const size_t bytes = size_t(1) << 30;
    std::vector<uint64_t> buffer(bytes / sizeof(uint64_t), 1);
    const int threads = physicalCoreCount();
    double best = 0;
    for (int pass = 0; pass < 5; ++pass) {
        std::vector<uint64_t> sums(size_t(threads), 0);
        QElapsedTimer timer;
        timer.start();
        std::vector<std::thread> workers;
        const size_t slice = buffer.size() / size_t(threads);
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                uint64_t a = 0, b = 0, c = 0, d = 0;
                const uint64_t *p = buffer.data() + size_t(t) * slice;
                for (size_t i = 0; i + 4 <= slice; i += 4) {
                    a += p[i];
                    b += p[i + 1];
                    c += p[i + 2];
                    d += p[i + 3];
                }
                sums[size_t(t)] = a + b + c + d;
            });
        }
        for (std::thread &w : workers)
            w.join();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        uint64_t total = 0;
        for (uint64_t s : sums)
            total += s;
        if (total != 0)
            best = std::max(best, double(slice * size_t(threads) * sizeof(uint64_t)) / seconds);
    }
    return best;
}

// Bytes of the token embedding table in the model file: generation looks up one row of it per
// token and reads the rest of the weights whole.
double embeddingTableBytes(const QString &path)
{
    gguf_init_params params{true, nullptr};
    gguf_context *file = gguf_init_from_file(QFile::encodeName(path).constData(), params);
    if (!file)
        return 0;
    double bytes = 0;
    const int64_t id = gguf_find_tensor(file, "token_embd.weight");
    if (id >= 0)
        bytes = double(gguf_get_tensor_size(file, id));
    gguf_free(file);
    return bytes;
}

// Time the host took from this virtual machine's processors (the "steal" column of /proc/stat),
// in clock ticks since boot; 0 where the kernel does not count it.
long long stolenTicks()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
    return fields.size() > 8 ? fields[8].toLongLong() : 0;
}

// The source texts of one child, made from a vocabulary-only copy of the model that is freed again
// before the runtime loads: the program holds no second vocabulary, so neither may the figures.
struct Sources {
    QString warmUp;
    QString quick;
    std::vector<int> sizes;
    std::vector<QString> fresh, shared, kept;
};

bool makeSources(bool flash, Sources *sources)
{
    llama_model_params vocabParams = llama_model_default_params();
    vocabParams.vocab_only = true;
    llama_model_ptr vocabModel(llama_model_load_from_file(QFile::encodeName(modelPath()).constData(), vocabParams));
    if (!vocabModel)
        return false;
    const llama_vocab *vocab = llama_model_get_vocab(vocabModel.get());
    sources->warmUp = sourceOfTokens(vocab, 20, 'w');
    sources->quick = sourceOfTokens(vocab, 300, 'a');
    // The flash-attention comparison generates at both lengths; the main table needs generation
    // once, and only the first token elsewhere.
    sources->sizes = flash ? std::vector<int>{300, 2000} : std::vector<int>{50, 2000};
    for (const int size : sources->sizes) {
        sources->fresh.push_back(sourceOfTokens(vocab, size, 'a'));
        sources->shared.push_back(sourceOfTokens(vocab, size, 'b'));
        sources->kept.push_back(sourceOfTokens(vocab, size, 'c'));
    }
    vocabModel.reset();
    malloc_trim(0);
    return true;
}

// The child: loads under one setting, runs the requests, prints "name value" lines.
int runChild(const QString &name, bool quick)
{
    RuntimeSettings settings;
    if (!settingsNamed(name, &settings))
        return 2;
    const bool flash = name.startsWith(QLatin1String("flash"));
    Sources sources;
    if (!makeSources(flash, &sources)) {
        std::fprintf(stderr, "cannot read the vocabulary of %s\n", qPrintable(modelPath()));
        return 1;
    }
    const long long stolenAtStart = stolenTicks();
    QElapsedTimer timer;
    LlamaRuntime runtime;
    timer.start();
    if (!runtime.load(modelPath(), 0, settings)) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(modelPath()));
        return 1;
    }
    const double loadMs = double(timer.nsecsElapsed()) / 1e6;
    const double rssLoad = statusMiB("VmRSS:");
    resetPeakMemory();

    // English to Chinese, the Chinese instruction, in a style of its own for each source size, so
    // that each size's first request meets an instruction never decoded before. The "other" prompt
    // uses the English instruction, so that only the chat template's opening is shared with it.
    auto prompt = [](const QString &text, size_t size) { return translatePrompt(text, 2, 1, int(size)); };
    auto other = [](const QString &text) { return translatePrompt(text, 5, 6, 0); };
    std::printf("threads %d\nload_ms %.1f\nrss_load_mib %.1f\n", runtime.threadCount(), loadMs, rssLoad);
    std::fflush(stdout);
    auto printStolen = [&] {
        // Percent of all processors' time over the child's run; /proc/stat sums every online one.
        const double ticks = double(stolenTicks() - stolenAtStart);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const double perSecond = double(sysconf(_SC_CLK_TCK)) * double(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
        std::printf("stolen_percent %.1f\n", seconds > 0 ? 100.0 * ticks / (seconds * perSecond) : 0);
    };

    if (quick) {
        // Memory and load time with one short request: what the weight-memory choice changes.
        const Request r = run(runtime, prompt(sources.quick, 0), 16);
        const auto &t = r.timings.tokenSampledNs;
        std::printf("prompt_tps_300 %.1f\ngen_tps_300 %.2f\nrss_peak_mib %.1f\n",
                    r.timings.promptTokens / (double(r.timings.promptDecodedNs) / 1e9),
                    t.size() > 1 ? (t.size() - 1) / (double(t.back() - t.front()) / 1e9) : 0, statusMiB("VmHWM:"));
        printStolen();
        return 0;
    }
    run(runtime, other(sources.warmUp), 2); // warm-up, first touch of every page
    double firstGenerationTps = 0; // after the shorter source
    for (size_t i = 0; i < sources.sizes.size(); ++i) {
        const int size = sources.sizes[i];
        run(runtime, other(sources.shared[i]), 1);
        const bool generate = flash || size == 50;
        const Request fresh = run(runtime, prompt(sources.fresh[i], i), generate ? kGenerated : 1);
        const Request shared = run(runtime, prompt(sources.shared[i], i), 1);
        // Back to this direction after a request of another: its instruction was kept.
        run(runtime, other(sources.fresh[i]), 1);
        const Request kept = run(runtime, prompt(sources.kept[i], i), 1);
        std::printf("prompt_tokens_%d %d\nttft_%d_fresh_ms %.1f\nttft_%d_shared_ms %.1f\nreused_%d %d\n", size,
                    fresh.timings.promptTokens, size, ttftMs(fresh), size, ttftMs(shared), size, shared.reused);
        std::printf("ttft_%d_kept_ms %.1f\nreused_%d_kept %d\n", size, ttftMs(kept), size, kept.reused);
        std::printf("prompt_ms_%d_fresh %.1f\nprompt_ms_%d_shared %.1f\n", size,
                    double(fresh.timings.promptDecodedNs) / 1e6, size, double(shared.timings.promptDecodedNs) / 1e6);
        std::printf("prompt_tps_%d %.1f\n", size,
                    (fresh.timings.promptTokens - fresh.reused) / (double(fresh.timings.promptDecodedNs) / 1e9));
        if (generate) {
            const auto &t = fresh.timings.tokenSampledNs;
            const size_t last = std::min<size_t>(t.size(), kGenerated) - 1;
            const double tps = last > 0 ? last / (double(t[last] - t.front()) / 1e9) : 0;
            if (i == 0)
                firstGenerationTps = tps;
            std::printf("gen_tps_%d %.2f\n", size, tps);
            // The first 16 tokens apart: a slowdown as the answer grows shows against them.
            const size_t early = std::min<size_t>(last, 16);
            std::printf("gen_tps_%d_first16 %.2f\ngenerated_%d %zu\n", size,
                        early > 0 ? early / (double(t[early] - t.front()) / 1e9) : 0, size, t.size());
        }
        std::fflush(stdout);
    }
    if (!flash) {
        // As after start-up: the instruction of the direction the window shows is decoded while no
        // request runs, and the first request of it decodes only its text. English to traditional
        // Chinese here: an instruction no request has used, as long as the fresh request's.
        const Prompt traditional = translatePrompt(sources.fresh[0], 2, 28, 0);
        // Under the library's defaults nothing is prepared and this is one more fresh request.
        const bool prepared =
            runtime.prepare(traditional.text.left(traditional.instructionLength), traditional.instructionLength);
        const Request first = run(runtime, traditional, 1);
        std::printf("ttft_50_prepared_ms %.1f\nprepared_50 %d\nreused_50_prepared %d\nprompt_tokens_50_prepared %d\n",
                    ttftMs(first), prepared ? 1 : 0, first.reused, first.timings.promptTokens);
    }
    std::printf("rss_peak_mib %.1f\n", statusMiB("VmHWM:"));
    printStolen();
    // The bound for this child's generation, measured right after it: the host's memory traffic
    // changes from minute to minute, so a bound taken once at the start would not fit every child.
    const double bandwidth = readBandwidthBytesPerSecond();
    const double modelBytes = double(QFileInfo(modelPath()).size());
    const double perToken = modelBytes - embeddingTableBytes(modelPath());
    std::printf("bandwidth_gbs %.2f\nbound_share %.3f\nbound_share_without_embeddings %.3f\n", bandwidth / 1e9,
                firstGenerationTps * modelBytes / bandwidth, firstGenerationTps * perToken / bandwidth);
    std::fflush(stdout);
    return 0;
}

using Figures = QMap<QString, double>;

Figures runConfiguration(const QString &name)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), name});
    child.waitForFinished(-1);
    Figures figures;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            figures.insert(QString::fromLatin1(parts[0]), parts[1].toDouble());
    }
    if (child.exitCode() != 0)
        std::fprintf(stderr, "configuration %s failed\n", qPrintable(name));
    return figures;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Every configuration `rounds` times, taking turns, the order reversed every other round.
QMap<QString, Figures> interleaved(const QStringList &names, int rounds)
{
    QMap<QString, QMap<QString, std::vector<double>>> all;
    for (int r = 0; r < rounds; ++r) {
        QStringList order = names;
        if (r % 2)
            std::reverse(order.begin(), order.end());
        for (const QString &name : order) {
            const Figures f = runConfiguration(name);
            // Each run on its own line as well: a run that fell into one of the host's slow periods
            // shows here, beside the share of time the host took.
            std::printf("  round %d %-16s first token %7.0f ms (prepared %5.0f ms), generation %6.2f tokens/s, "
                        "host took %4.1f %%\n",
                        r + 1, qPrintable(name), f.value(QStringLiteral("ttft_50_fresh_ms")),
                        f.value(QStringLiteral("ttft_50_prepared_ms")),
                        f.value(QStringLiteral("gen_tps_50"), f.value(QStringLiteral("gen_tps_300"))),
                        f.value(QStringLiteral("stolen_percent")));
            std::fflush(stdout);
            for (auto it = f.begin(); it != f.end(); ++it)
                all[name][it.key()].push_back(it.value());
        }
    }
    QMap<QString, Figures> medians;
    for (auto it = all.begin(); it != all.end(); ++it) {
        for (auto field = it->begin(); field != it->end(); ++field)
            medians[it.key()][field.key()] = median(field.value());
    }
    return medians;
}

double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

void row(const char *label, const Figures &d, const Figures &s, const char *key, const char *format)
{
    char left[32];
    char right[32];
    std::snprintf(left, sizeof left, format, d.value(QString::fromLatin1(key)));
    std::snprintf(right, sizeof right, format, s.value(QString::fromLatin1(key)));
    std::printf("%-40s %12s %12s %8.2f\n", label, left, right,
                ratio(s.value(QString::fromLatin1(key)), d.value(QString::fromLatin1(key))));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--child"))
        return runChild(args[2], false);
    if (args.size() == 3 && args[1] == QLatin1String("--child-quick"))
        return runChild(args[2], true);
    int rounds = 3;
    bool choices = true;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--skip-choices"))
            choices = false;
        else
            rounds = std::max(1, args[i].toInt());
    }
    if (!QFileInfo::exists(modelPath())) {
        std::fprintf(stderr, "no model at %s: run bench_llama_runtime once to write it\n", qPrintable(modelPath()));
        return 1;
    }
    const double modelMiB = double(QFileInfo(modelPath()).size()) / (1024.0 * 1024.0);
    std::printf("Model: %s (%.0f MiB); processors allowed: %d, physical cores: %d; median of %d rounds\n",
                qPrintable(modelPath()), modelMiB, int(allowedProcessors().size()), physicalCoreCount(), rounds);
    std::printf("\n");
    std::fflush(stdout);

    const QMap<QString, Figures> main = interleaved({QStringLiteral("defaults"), QStringLiteral("shipped")}, rounds);
    const Figures d = main.value(QStringLiteral("defaults"));
    const Figures s = main.value(QStringLiteral("shipped"));
    std::printf("%-40s %12s %12s %8s\n", "", "defaults", "shipped", "ratio");
    row("threads", d, s, "threads", "%.0f");
    row("prompt tokens, 50-token source", d, s, "prompt_tokens_50", "%.0f");
    row("prompt tokens/s (50-token source)", d, s, "prompt_tps_50", "%.1f");
    row("prompt tokens/s (2,000-token source)", d, s, "prompt_tps_2000", "%.1f");
    row("generation tokens/s", d, s, "gen_tps_50", "%.2f");
    row("generation tokens/s, first 16 tokens", d, s, "gen_tps_50_first16", "%.2f");
    row("generation / memory-bandwidth bound", d, s, "bound_share", "%.2f");
    row("first token, 50-token source (ms)", d, s, "ttft_50_fresh_ms", "%.0f");
    row("first token, 50, shared prefix (ms)", d, s, "ttft_50_shared_ms", "%.0f");
    row("first token, 50, instruction kept (ms)", d, s, "ttft_50_kept_ms", "%.0f");
    row("first token, 50, instruction prepared (ms)", d, s, "ttft_50_prepared_ms", "%.0f");
    row("first token, 2,000-token source (ms)", d, s, "ttft_2000_fresh_ms", "%.0f");
    row("first token, 2,000, shared prefix (ms)", d, s, "ttft_2000_shared_ms", "%.0f");
    row("first token, 2,000, instruction kept (ms)", d, s, "ttft_2000_kept_ms", "%.0f");
    row("prompt tokens kept from the request before", d, s, "reused_2000", "%.0f");
    row("prompt tokens of a kept instruction", d, s, "reused_2000_kept", "%.0f");
    row("resident memory after load (MiB)", d, s, "rss_load_mib", "%.0f");
    row("resident memory, peak of the requests (MiB)", d, s, "rss_peak_mib", "%.0f");
    row("load time (ms)", d, s, "load_ms", "%.0f");
    row("processor time the host took (%)", d, s, "stolen_percent", "%.1f");
    std::printf("Ratios are shipped / defaults.\n\nGoals for the shipped settings:\n");
    const bool manyCores = physicalCoreCount() >= 8;
    const double ttft = s.value(QStringLiteral("ttft_50_fresh_ms")) / 1000.0;
    const double prepared =
        s.value(QStringLiteral("prepared_50")) > 0 ? s.value(QStringLiteral("ttft_50_prepared_ms")) / 1000.0 : 0;
    auto firstTokenGoal = [manyCores](double seconds) {
        return !manyCores ? "not applicable (fewer cores)" : seconds > 0 && seconds < 0.35 ? "met" : "NOT met";
    };
    std::printf("  first token for a 50-token source, goal < 0.35 s on >= 8 cores:\n"
                "    %.3f s with its instruction never decoded before (a direction's first use): %s\n"
                "    %.3f s with its instruction prepared (the direction chosen in the window): %s\n",
                ttft, firstTokenGoal(ttft), prepared, firstTokenGoal(prepared));
    const double bandwidth = s.value(QStringLiteral("bandwidth_gbs")) * 1e9;
    const double genShare = s.value(QStringLiteral("bound_share"));
    std::printf("  generation at %.2f of the bandwidth bound, goal >= 0.8: %s\n", genShare,
                genShare >= 0.8 ? "met" : "NOT met");
    std::printf("    (read bandwidth measured after each run, median %.1f GB/s: at most %.1f tokens/s for the "
                "%.0f MiB file; counting only the %.0f MiB read per token, without the token embedding table, "
                "generation is at %.2f of its bound)\n",
                bandwidth / 1e9, ratio(bandwidth, modelMiB * 1024 * 1024), modelMiB,
                modelMiB - embeddingTableBytes(modelPath()) / (1024 * 1024),
                s.value(QStringLiteral("bound_share_without_embeddings")));
    const double rssShare = ratio(std::max(s.value(QStringLiteral("rss_peak_mib")),
                                           s.value(QStringLiteral("rss_load_mib"))), modelMiB);
    std::printf("  resident memory %.2f x the model file, goal <= 1.3: %s\n\n", rssShare,
                rssShare <= 1.3 ? "met" : "NOT met");
    std::fflush(stdout);
    if (!choices)
        return 0;

    std::printf("Weight memory (shipped settings otherwise)\n");
    std::printf("%-18s %10s %10s %10s %10s %10s\n", "", "load ms", "RSS MiB", "peak MiB", "prompt/s", "gen/s");
    const QStringList memories{QStringLiteral("mapped-repacked"), QStringLiteral("read-repacked"),
                               QStringLiteral("mapped-released"), QStringLiteral("mapped-plain")};
    const QMap<QString, Figures> memory = interleaved(memories, rounds);
    for (const QString &name : memories) {
        const Figures f = memory.value(name);
        std::printf("%-18s %10.0f %10.0f %10.0f %10.1f %10.2f\n", qPrintable(name), f.value("load_ms"),
                    f.value("rss_load_mib"), f.value("rss_peak_mib"), f.value("prompt_tps_2000"), f.value("gen_tps_50"));
    }
    std::printf("\nFlash attention on the CPU (shipped settings otherwise)\n");
    const QMap<QString, Figures> flash =
        interleaved({QStringLiteral("flash-off"), QStringLiteral("flash-auto")}, std::max(rounds, 5));
    const Figures off = flash.value(QStringLiteral("flash-off"));
    const Figures on = flash.value(QStringLiteral("flash-auto"));
    std::printf("%-40s %12s %12s %8s\n", "", "off", "auto", "ratio");
    row("prompt tokens/s, 300-token source", off, on, "prompt_tps_300", "%.1f");
    row("prompt tokens/s, 2,000-token source", off, on, "prompt_tps_2000", "%.1f");
    row("generation tokens/s after 300", off, on, "gen_tps_300", "%.2f");
    row("generation tokens/s after 2,000", off, on, "gen_tps_2000", "%.2f");
    std::printf("Ratios are auto / off.\n");
    return 0;
}
