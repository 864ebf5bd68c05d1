// The CPU against llama.cpp's Vulkan backend on the same model (the random-weight model with the shape
// and quantization of the shipped 1.8B model), in one run with interleaved rounds.
//
// Usage: bench_gpu_offload [rounds]   (default 2)
//
// Each measurement is a process of its own, since ggml_backend_load_all loads every backend beside
// the executable and a Vulkan device present also takes large batches of a CPU-only model: the CPU
// figures come from this program in the CPU-only bin folder, the Vulkan ones from its twin
// bench_gpu_offload_vulkan in the Vulkan runtime folder, with all layers offloaded. On a machine
// without a GPU the Vulkan device is Mesa's llvmpipe (GGML_VK_VISIBLE_DEVICES=0 is set when unset),
// which runs on the same processors and is slower; its figures are printed all the same.
#include "bench_model_writer.h"
#include "llama_runtime.h"

#include <llama-cpp.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

using namespace tessaro;

namespace {

// An upper limit: promptTokens() cuts the formatted prompt to this many tokens but does not pad a
// shorter one.
constexpr int kPromptTokens = 128;
constexpr int kGenerated = 16;

// Guards the two report lines below, which the log callback writes and runWorker() reads when it
// prints its result.
std::mutex g_logMutex;
// A later matching log line replaces an earlier one, so each string holds the last report seen.
QString g_offloadLine;
QString g_deviceLine;

// Keeps the library's own report of where the layers went; everything else stays quiet.
void reportLog(ggml_log_level, const char *text, void *)
{
    if (!text)
        return;
    // Trimming drops the newline that ends a log message; the REPORT line printed from it has to
    // stay on one line for runChild() to match it.
    const QString line = QString::fromUtf8(text).trimmed();
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (line.contains(QLatin1String("layers to GPU")))
        g_offloadLine = line;
    else if (line.contains(QLatin1String("using device")))
        g_deviceLine = line;
}

QString benchModelPath()
{
    const QString cacheDir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                                 .filePath(QStringLiteral("tessaro-bench"));
    QDir().mkpath(cacheDir);
    return QDir(cacheDir).filePath(QStringLiteral("hymt-1.8b-shape-random-q4_k_m-v2.gguf"));
}

// A prompt of letters whose chat-formatted form has about `tokens` tokens.
std::vector<llama_token> promptTokens(const llama_model *model, int tokens)
{
    const llama_vocab *vocab = llama_model_get_vocab(model);
    QByteArray prompt;
    // One letter per wanted token. Since 7 and 26 share no factor, the run goes a, h, o, v, c and
    // so on through all 26 letters before it repeats.
    for (int i = 0; i < tokens; ++i)
        prompt.append(char('a' + (i * 7) % 26));
    // The message borrows the prompt's bytes, so the prompt must stay unchanged until the template
    // has been applied.
    const llama_chat_message message{"user", prompt.constData()};
    std::vector<char> buffer(size_t(4 * LlamaRuntime::kContextSize));
    const int32_t length = llama_chat_apply_template(llama_model_chat_template(model, nullptr), &message, 1, true,
                                                     buffer.data(), int32_t(buffer.size()));
    // A negative length means the template could not be applied; the bare letters then serve as
    // the prompt.
    const QByteArray text = length < 0 ? prompt + '\n' : QByteArray(buffer.data(), length);
    // Without an output buffer the tokenizer returns the needed count as a negative number, hence
    // the minus sign. The second call must pass the same text and flags for the buffer to fit.
    int32_t count = -llama_tokenize(vocab, text.constData(), int32_t(text.size()), nullptr, 0, true, true);
    std::vector<llama_token> result(size_t(std::max(count, 0)));
    llama_tokenize(vocab, text.constData(), int32_t(text.size()), result.data(), count, true, true);
    // Cut to the wanted count: byte and word tokens of a letter run vary with the vocabulary.
    if (int(result.size()) > tokens)
        result.resize(size_t(tokens));
    // The cut takes tokens from the end, so the closing markers of the chat template may be
    // missing. That is enough for timing, where the content of the answer does not matter.
    return result;
}

// The field order is shared with the FIGURES line that runWorker() prints and with the braced
// initialization in runChild(); change all three together.
struct Figures {
    double loadMs = 0;
    double promptTps = 0;
    double genTps = 0;
    // Below kGenerated when an end-of-generation token or a failed decode stopped the run early.
    int generated = 0;
};

// One measurement: load with `gpuLayers`, create the context as the runtime does, one warm-up
// (which on a Vulkan device also compiles its shaders), then one timed prompt and generation.
int runWorker(int gpuLayers)
{
    // Installed before the backends and the model load, since the lines it keeps are logged during
    // loading.
    llama_log_set(reportLog, nullptr);
    ggml_backend_load_all();
    // Started after the backends are loaded, so loadMs covers creating the model and the context
    // but not the search for backends.
    QElapsedTimer timer;
    timer.start();
    llama_model_params modelParams = llama_model_default_params();
    modelParams.n_gpu_layers = gpuLayers;
    llama_model_ptr model(llama_model_load_from_file(QFile::encodeName(benchModelPath()).constData(), modelParams));
    if (!model)
        return 1;
    llama_context_params params = llama_context_default_params();
    params.n_ctx = LlamaRuntime::kContextSize;
    // A batch as large as the context lets the whole prompt go through a single llama_decode call.
    params.n_batch = LlamaRuntime::kContextSize;
    capThreadsToProcessors(params);
    llama_context_ptr context(llama_init_from_model(model.get(), params));
    if (!context)
        return 1;
    Figures f;
    f.loadMs = double(timer.nsecsElapsed()) / 1e6;

    // Greedy sampling picks the most likely token and needs no seed, so repeated runs do not
    // differ by random choice.
    llama_sampler_ptr sampler(llama_sampler_init_greedy());
    const llama_vocab *vocab = llama_model_get_vocab(model.get());
    std::vector<llama_token> prompt = promptTokens(model.get(), kPromptTokens);
    // Decodes the prompt and then one token at a time, returning how many tokens were made. The
    // time up to the first sampled token counts as prompt time, the rest as generation time.
    const auto generate = [&](int tokens, double *promptSeconds, double *genSeconds) {
        // Empties the context, or the timed run would continue after the warm-up's tokens instead
        // of starting at position 0.
        llama_memory_clear(llama_get_memory(context.get()), true);
        QElapsedTimer clock;
        clock.start();
        llama_batch batch = llama_batch_get_one(prompt.data(), int32_t(prompt.size()));
        // Declared outside the loop because the batch built at the end of one pass points at it
        // and is decoded in the next.
        llama_token current = 0;
        int made = 0;
        qint64 firstNs = 0;
        while (made < tokens) {
            if (llama_decode(context.get(), batch) != 0)
                break;
            // Index -1 reads the logits of the last token in the batch. Reading them waits for a
            // device that is still computing, so the clock read below includes the finished
            // decode.
            current = llama_sampler_sample(sampler.get(), context.get(), -1);
            if (llama_vocab_is_eog(vocab, current))
                break;
            if (made++ == 0)
                firstNs = clock.nsecsElapsed();
            batch = llama_batch_get_one(&current, 1);
        }
        // Stays 0 when no token was made, which the caller turns into a speed of 0 instead of
        // dividing by it.
        if (promptSeconds)
            *promptSeconds = firstNs / 1e9;
        if (genSeconds)
            *genSeconds = (clock.nsecsElapsed() - firstNs) / 1e9;
        return made;
    };
    // Four tokens, so that the warm-up runs both the prompt-sized batch and the single-token
    // batches.
    generate(4, nullptr, nullptr);
    double promptSeconds = 0;
    double genSeconds = 0;
    f.generated = generate(kGenerated, &promptSeconds, &genSeconds);
    f.promptTps = promptSeconds > 0 ? prompt.size() / promptSeconds : 0;
    // The first token belongs to the prompt time, so 16 tokens span 15 timed steps: 16 tokens with
    // 1.5 s after the first give 10 tokens/s.
    f.genTps = genSeconds > 0 && f.generated > 1 ? (f.generated - 1) / genSeconds : 0;
    std::lock_guard<std::mutex> lock(g_logMutex);
    // runChild() finds this line by its exact shape, four fields with an integer last, so the
    // format and the pattern there must change together.
    std::printf("FIGURES %.1f %.3f %.3f %d\n", f.loadMs, f.promptTps, f.genTps, f.generated);
    std::printf("REPORT %s | %s\n", qPrintable(g_deviceLine.isEmpty() ? QStringLiteral("no GPU device") : g_deviceLine),
                qPrintable(g_offloadLine.isEmpty() ? QStringLiteral("no layers offloaded") : g_offloadLine));
    return 0;
}

// The figures and report are filled when ok is true, the failure text when it is false.
struct WorkerResult {
    bool ok = false;
    Figures figures;
    QString report;
    QString failure;
};

// Runs one worker process to its end and reads its figures from standard output. Other output
// lines are ignored, because both patterns are anchored to whole lines.
WorkerResult runChild(const QString &program, int gpuLayers)
{
    WorkerResult result;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A value the user has already set is kept, so another device can be chosen from outside.
    if (!environment.contains(QStringLiteral("GGML_VK_VISIBLE_DEVICES")))
        environment.insert(QStringLiteral("GGML_VK_VISIBLE_DEVICES"), QStringLiteral("0"));
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("--worker"), QString::number(gpuLayers)});
    // Allows 10 seconds to start and 30 minutes to finish; after that the worker is killed and
    // given 5 seconds to end.
    if (!process.waitForStarted(10000) || !process.waitForFinished(30 * 60 * 1000)) {
        process.kill();
        process.waitForFinished(5000);
        result.failure = program + QStringLiteral(": did not finish");
        return result;
    }
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^FIGURES (\\S+) (\\S+) (\\S+) (\\d+)$"), QRegularExpression::MultilineOption)
            .match(output);
    const QRegularExpressionMatch r =
        QRegularExpression(QStringLiteral("^REPORT (.*)$"), QRegularExpression::MultilineOption).match(output);
    // An exit code of 0 is not enough: without a FIGURES line there is nothing to record. A
    // missing REPORT line merely leaves the report empty.
    if (process.exitCode() != 0 || !m.hasMatch()) {
        result.failure = program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError()).right(400);
        return result;
    }
    result.ok = true;
    result.figures = {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toInt()};
    result.report = r.captured(1);
    return result;
}

// Takes a copy, so sorting leaves the caller's round order alone. For an even count it returns the
// upper of the two middle values: 10 and 14 give 14.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Checked before the rounds argument is read, because the parent starts this same program, or
    // its twin, with --worker and a layer count.
    if (argc > 2 && QByteArray(argv[1]) == "--worker")
        return runWorker(atoi(argv[2]));

    // Text that is not a number reads as 0 and is raised to one round.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 2;
    const QString modelPath = benchModelPath();
    // The model is written here, before any worker starts, since a worker just exits with 1 when
    // it cannot load the file.
    if (!QFileInfo::exists(modelPath)) {
        std::printf("Writing the benchmark model to %s ...\n", qPrintable(modelPath));
        std::fflush(stdout);
        QString error;
        if (!bench::writeRandomQ4KMModel(bench::BenchModelShape(), modelPath, &error)) {
            std::fprintf(stderr, "cannot write the model: %s\n", qPrintable(error));
            return 1;
        }
    }
    const QString cpuWorker = QCoreApplication::applicationFilePath();
    const QString vulkanWorker =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../vulkan/bench_gpu_offload_vulkan"));
    if (!QFileInfo::exists(vulkanWorker)) {
        std::fprintf(stderr, "%s is missing: scripts/setup.sh places the Vulkan backend and the build puts its "
                             "twin beside it\n", qPrintable(vulkanWorker));
        return 1;
    }
    std::printf("Model: %s (%.2f GB); prompt %d tokens, %d generated (greedy), %d rounds, CPU and Vulkan "
                "alternating\n", qPrintable(modelPath), QFileInfo(modelPath).size() / 1e9, kPromptTokens, kGenerated,
                rounds);
    std::fflush(stdout);

    struct Side {
        const char *name;
        QString program;
        int layers;
        std::vector<double> load, prompt, gen;
        QString report;
    };
    // The number is the layer count passed to the worker: 0 keeps the layers on the CPU, 99 asks
    // for more than the model has and so offloads them all.
    Side sides[2] = {{"CPU", cpuWorker, 0, {}, {}, {}, {}}, {"Vulkan", vulkanWorker, 99, {}, {}, {}, {}}};
    for (int r = 0; r < rounds; ++r) {
        for (int turn = 0; turn < 2; ++turn) {
            // Swaps the order each round: CPU then Vulkan in the first, Vulkan then CPU in the
            // second, so a steady drift in machine load does not favor one side.
            Side &side = sides[(r + turn) % 2];
            const WorkerResult w = runChild(side.program, side.layers);
            // One failed worker ends the whole comparison, as medians over unequal numbers of
            // rounds would not compare.
            if (!w.ok) {
                std::fprintf(stderr, "%s\n", qPrintable(w.failure));
                return 1;
            }
            side.load.push_back(w.figures.loadMs);
            side.prompt.push_back(w.figures.promptTps);
            side.gen.push_back(w.figures.genTps);
            side.report = w.report;
            std::printf("  round %d %-6s load %8.0f ms, prompt %8.2f tokens/s, generation %7.2f tokens/s\n", r + 1,
                        side.name, w.figures.loadMs, w.figures.promptTps, w.figures.genTps);
            std::fflush(stdout);
        }
    }
    std::printf("\n%-7s | %10s | %16s | %20s\n", "", "load (ms)", "prompt tokens/s", "generation tokens/s");
    for (const Side &side : sides)
        std::printf("%-7s | %10.0f | %16.2f | %20.2f\n", side.name, median(side.load), median(side.prompt),
                    median(side.gen));
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    // The load column is a time, not a speed, so there a ratio above 1 means that Vulkan took
    // longer.
    std::printf("%-7s | %10.3f | %16.3f | %20.3f\n", "ratio", ratio(median(sides[1].load), median(sides[0].load)),
                ratio(median(sides[1].prompt), median(sides[0].prompt)), ratio(median(sides[1].gen), median(sides[0].gen)));
    std::printf("Medians of the rounds; ratio = Vulkan / CPU (tokens/s: above 1 means Vulkan is faster).\n");
    for (const Side &side : sides)
        std::printf("%s: %s\n", side.name, qPrintable(side.report));
    return 0;
}
