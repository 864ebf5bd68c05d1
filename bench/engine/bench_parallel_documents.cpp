// A long document translated block by block: one request at a time through LlamaRuntime::generate
// against all blocks at once through generateParallel, on one runtime (the same threads and
// context), greedy, on a random-weight model with the shape and quantization of the shipped 1.8B
// model. Prints generated tokens per second of both, their ratio, the sequences used, whether every
// block got the same answer both ways, and the peak resident memory against the model file.
//
// Usage: bench_parallel_documents [blocks] [--sequences N] [--kv f16|q8_0] [--threads N] [--parallel-only]
// Defaults: 32 blocks and the shipped settings. The model (about 1.3 GB) is written once into
// ~/.cache/tessaro-bench/. Goals: >= 2.5 times the tokens per second on 8 or more cores, a peak of
// at most 1.8 times the model file.
//
// Measured on a 15-core machine shared with other builds, 32 blocks, 8 sequences: at 12 threads
// 35.7 against 63.9 tokens/s (1.79 times), a peak of 1,820 MiB for the 1,209 MiB file (1.51); at
// the shipped 15 threads 9.8 against 82.5, since one request at a time, spinning on every core,
// loses the most to another process. No block's answer was the same both ways: the library
// rounds several tokens' products differently from one token's, and the random weights' logits lie
// close enough for that to change a token, mostly within the first hundred characters.
#include "bench_document.h"
#include "bench_model_writer.h"
#include "bench_process_memory.h"
#include "llama_runtime.h"
#include "prompt_builder.h"

#include <llama-cpp.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace tessaro;
using tessaro::bench::benchModelPath;
using tessaro::bench::kBlockTokens;
using tessaro::bench::loadAverage;
using tessaro::bench::paragraphOfTokens;

namespace {

constexpr int kChinese = 1;

void quietLog(ggml_log_level, const char *, void *) {}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    RuntimeSettings settings = RuntimeSettings::shipped();
    settings.greedy = true;
    int blocks = 32;
    bool parallelOnly = false; // for sweeps of the settings: the reference is measured once
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--sequences") && i + 1 < args.size())
            settings.parallelSequences = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--threads") && i + 1 < args.size())
            settings.threads = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--kv") && i + 1 < args.size())
            settings.kvCache = args[++i] == QLatin1String("q8_0") ? RuntimeSettings::KvCache::Q8_0
                                                                 : RuntimeSettings::KvCache::F16;
        else if (args[i] == QLatin1String("--parallel-only"))
            parallelOnly = true;
        else if (args[i].toInt() > 0)
            blocks = args[i].toInt();
    }
    const QString modelPath = benchModelPath();
    if (modelPath.isEmpty())
        return 1;
    const qint64 modelBytes = QFileInfo(modelPath).size();

    LlamaRuntime runtime;
    if (!runtime.load(modelPath, 0, settings)) {
        std::fprintf(stderr, "LlamaRuntime cannot load the model: %s\n", qPrintable(llamaErrorLog()));
        return 1;
    }
    llama_log_set(quietLog, nullptr);
    const long loadedKib = bench::processStatusKib("VmHWM:");

    // The document: blocks of realistic length, each answered with about as many tokens as its text
    // has (the random model never ends an answer of its own).
    llama_model_params vocabParams = llama_model_default_params();
    vocabParams.vocab_only = true;
    llama_model_ptr vocabModel(llama_model_load_from_file(QFile::encodeName(modelPath).constData(), vocabParams));
    if (!vocabModel)
        return 1;
    const llama_vocab *vocab = llama_model_get_vocab(vocabModel.get());
    std::vector<ParallelPrompt> prompts;
    int promptTokens = 0;
    for (int b = 0; b < blocks; ++b) {
        const int tokens = kBlockTokens[b % int(std::size(kBlockTokens))];
        ParallelPrompt prompt;
        prompt.prompt = buildTranslatePrompt(paragraphOfTokens(vocab, tokens, b), 0, kChinese, 0, QString(),
                                             &prompt.instructionLength);
        prompt.answerLimit = tokens;
        promptTokens += runtime.countPromptTokens(prompt.prompt);
        prompts.push_back(prompt);
    }

    std::printf("Model: %s (%.2f GB)\n", qPrintable(modelPath), modelBytes / 1e9);
    std::printf("Processors: %d, threads: %d, parallel sequences: %d, context cells: %d, KV cache: %s\n",
                QThread::idealThreadCount(), runtime.threadCount(), runtime.parallelSequences(),
                RuntimeSettings::contextCells(runtime.parallelSequences()),
                settings.kvCache == RuntimeSettings::KvCache::Q8_0 ? "q8_0" : "f16");
    std::printf("Document: %d blocks, %d prompt tokens; load average before: %.2f\n", blocks, promptTokens,
                loadAverage());
    std::fflush(stdout);

    // One warm-up request: pages and caches, for neither side to pay.
    {
        GenerationControl warm;
        warm.answerLimit = 8;
        QString error;
        runtime.generate(prompts.front().prompt, &error, warm);
    }

    QStringList single;
    int singleTokens = 0;
    QElapsedTimer timer;
    timer.start();
    for (const ParallelPrompt &prompt : prompts) {
        if (parallelOnly)
            break;
        GenerationControl control;
        control.instructionLength = prompt.instructionLength;
        control.answerLimit = prompt.answerLimit;
        QString error;
        single.append(runtime.generate(prompt.prompt, &error, control) + error);
        singleTokens += int(runtime.lastTimings().tokenSampledNs.size());
    }
    const double singleSeconds = timer.nsecsElapsed() / 1e9;
    const long singleKib = bench::processStatusKib("VmHWM:");
    std::printf("one at a time: %6d tokens in %7.1f s = %7.2f tokens/s (load average %.2f)\n", singleTokens,
                singleSeconds, singleTokens / singleSeconds, loadAverage());
    std::fflush(stdout);

    int steps = 0;
    ParallelControl control;
    control.onStep = [&steps](int) { ++steps; };
    timer.start();
    const std::vector<ParallelAnswer> parallel = runtime.generateParallel(prompts, control);
    const double parallelSeconds = timer.nsecsElapsed() / 1e9;
    int parallelTokens = 0;
    int equal = 0;
    QStringList differences; // where a differing answer leaves the other, in characters
    for (size_t b = 0; b < parallel.size(); ++b) {
        parallelTokens += parallel[b].generatedTokens;
        if (parallelOnly)
            continue;
        const QString answer = parallel[b].text + parallel[b].error;
        if (answer == single[int(b)]) {
            ++equal;
            continue;
        }
        int common = 0;
        while (common < std::min(answer.size(), single[int(b)].size()) && answer[common] == single[int(b)][common])
            ++common;
        differences.append(QStringLiteral("%1/%2").arg(common).arg(answer.size()));
    }
    const long parallelKib = bench::processStatusKib("VmHWM:");
    std::printf("parallel:      %6d tokens in %7.1f s = %7.2f tokens/s in %d steps (load average %.2f)\n",
                parallelTokens, parallelSeconds, parallelTokens / parallelSeconds, steps, loadAverage());
    if (!parallelOnly) {
        std::printf("ratio parallel / one at a time: %.2f (goal >= 2.5 on >= 8 cores)\n",
                    (parallelTokens / parallelSeconds) / (singleTokens / singleSeconds));
        std::printf("answers equal both ways: %d of %d blocks\n", equal, int(parallel.size()));
    }
    if (!parallelOnly && !differences.isEmpty())
        std::printf("  the others agree for their first characters of all (the library's kernels round batches "
                    "differently, and random logits lie close): %s\n",
                    qPrintable(differences.join(QLatin1Char(' '))));
    std::printf("peak resident memory: %.0f MiB after load, %.0f MiB after one at a time, %.0f MiB after parallel;"
                " model file %.0f MiB; peak / file %.2f (goal <= 1.8)\n",
                loadedKib / 1024.0, singleKib / 1024.0, parallelKib / 1024.0, modelBytes / 1048576.0,
                parallelKib * 1024.0 / double(modelBytes));
    return 0;
}
