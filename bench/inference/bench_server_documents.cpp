// A long document's blocks through the local engine and through llama-server, in one run on one
// model: the local engine's parallel sequences (LlamaRuntime::generateParallel, the call
// LocalBlockTranslator::translate makes, with its prompts), then ServerBlockTranslator against a
// llama-server of four slots on the same model and threads, with one and with four requests in
// flight. Greedy on both sides, every answer cut at the same length (the random model never ends
// one); the three ways interleaved over rounds. Prints generated tokens per second, wall time and
// the ratios side by side (medians), and how many answers agree with the local engine's.
//
// Usage: bench_server_documents [blocks] [--answer-tokens N] [--rounds N] [--threads N]
// Defaults: 8 blocks, 48 answer tokens, 3 rounds, the shipped threads. The model (about 1.3 GB, shared with
// bench_parallel_documents) is written once into ~/.cache/tessaro-bench/. Needs llama-server
// (scripts/build_llama_server, which scripts/setup.sh runs).
//
// Measured on a 15-core machine shared with other builds (load 8 to 10), 6 threads, the defaults:
// the local engine (8 sequences) 15.6 tokens/s in 24.6 s a document, llama-server with one request
// in flight 11.2 (0.72 times the local rate), with four 29.6 (1.89 times; 2.65 times one in
// flight). No answer was the same as the local engine's: the server decodes prompts and answers
// in other batches, and the random weights' logits lie close. A few answers of the random model
// fail in the server with "The model produced output that does not match the expected peg-native
// format": llama-server parses every answer against the chat template's format, and random text
// can look like a broken tool call.
#include "bench_interleaved.h"
#include "bench_model_writer.h"
#include "llama_runtime.h"
#include "llama_server_process.h"
#include "local_block_translator.h"
#include "server_block_translator.h"

#include <llama-cpp.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <vector>

using namespace tessaro;

namespace {

constexpr int kChinese = 1;
// Paragraph lengths in tokens, as in bench_parallel_documents: headings, short and long paragraphs.
constexpr int kBlockTokens[] = {24, 120, 180, 90, 260, 150, 60, 210, 130, 100, 40, 170, 240, 110, 80, 200};

QString paragraphOfTokens(const llama_vocab *vocab, int tokens, int seed)
{
    static const char *words[] = {"the ",     "report ",  "describes ", "how ",    "rivers ",  "shape ",
                                  "valleys ", "over ",    "centuries ", "while ",  "farmers ", "adapt ",
                                  "their ",   "fields ",  "to ",        "floods ", "and ",     "droughts, ",
                                  "which ",   "changes ", "trade ",     "routes. "};
    constexpr int kWords = int(sizeof words / sizeof *words);
    QByteArray text;
    for (int i = 0;; ++i) {
        const int count = -llama_tokenize(vocab, text.constData(), int32_t(text.size()), nullptr, 0, false, false);
        if (count >= tokens)
            break;
        text += words[(i * 5 + seed * 3) % kWords];
    }
    return QString::fromLatin1(text).trimmed();
}

// The model bench_parallel_documents writes; written here when it is not there yet.
QString benchModelPath()
{
    const QString cacheDir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                                 .filePath(QStringLiteral("tessaro-bench"));
    QDir().mkpath(cacheDir);
    const QString path = QDir(cacheDir).filePath(QStringLiteral("hymt-1.8b-shape-random-q4_k_m-v2.gguf"));
    if (QFileInfo::exists(path))
        return path;
    std::printf("Writing the benchmark model to %s ...\n", qPrintable(path));
    std::fflush(stdout);
    const QString partial = path + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
    QString error;
    if (!bench::writeRandomQ4KMModel(bench::BenchModelShape(), partial, &error) || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        std::fprintf(stderr, "cannot write the model: %s\n", qPrintable(error));
        return QString();
    }
    return path;
}

double loadAverage()
{
    std::ifstream file("/proc/loadavg");
    double load = -1;
    file >> load;
    return load;
}

void quietLog(ggml_log_level, const char *, void *) {}

// One way of translating the document, as printed.
struct Run {
    const char *name;
    int inFlight = 0;
    int tokens = 0;
    double seconds = 0;
    int failed = 0;
    int equalToLocal = 0;
    QStringList firstError;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    RuntimeSettings settings = RuntimeSettings::shipped();
    settings.greedy = true;
    int blocks = 8;
    int answerTokens = 48;
    int rounds = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--answer-tokens") && i + 1 < args.size())
            answerTokens = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--threads") && i + 1 < args.size())
            settings.threads = std::max(1, args[++i].toInt());
        else if (args[i].toInt() > 0)
            blocks = args[i].toInt();
    }
    if (!QFileInfo(test::llamaServerProgram()).isExecutable()) {
        std::fprintf(stderr, "llama-server is missing (%s); scripts/build_llama_server builds it\n",
                     qPrintable(test::llamaServerProgram()));
        return 1;
    }
    const QString modelPath = benchModelPath();
    if (modelPath.isEmpty())
        return 1;

    auto runtime = std::make_shared<LlamaRuntime>();
    if (!runtime->load(modelPath, 0, settings)) {
        std::fprintf(stderr, "LlamaRuntime cannot load the model: %s\n", qPrintable(llamaErrorLog()));
        return 1;
    }
    llama_log_set(quietLog, nullptr);
    const int threads = runtime->threadCount();

    llama_model_params vocabParams = llama_model_default_params();
    vocabParams.vocab_only = true;
    llama_model_ptr vocabModel(llama_model_load_from_file(QFile::encodeName(modelPath).constData(), vocabParams));
    if (!vocabModel)
        return 1;
    const llama_vocab *vocab = llama_model_get_vocab(vocabModel.get());
    // A document of its own for every round, for every way the same: llama-server keeps the prompts
    // it decoded (in its slots and in memory) and would otherwise decode nothing but the answers
    // from the second round on.
    std::vector<QList<TranslateRequest>> documents(static_cast<size_t>(rounds));
    std::vector<std::vector<ParallelPrompt>> documentPrompts(static_cast<size_t>(rounds));
    int promptTokens = 0;
    int longestPrompt = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int b = 0; b < blocks; ++b) {
            TranslateRequest request;
            request.text =
                paragraphOfTokens(vocab, kBlockTokens[(b + round) % int(std::size(kBlockTokens))], round * blocks + b);
            request.targetLanguage = kChinese;
            documents[size_t(round)].append(request);
            ParallelPrompt prompt;
            prompt.prompt = LocalBlockTranslator::promptFor(request, &prompt.instructionLength);
            prompt.answerLimit = answerTokens;
            const int tokens = runtime->countPromptTokens(prompt.prompt);
            promptTokens += tokens;
            longestPrompt = std::max(longestPrompt, tokens);
            documentPrompts[size_t(round)].push_back(prompt);
        }
    }
    promptTokens /= rounds;
    std::printf("Model: %s (%.2f GB)\n", qPrintable(modelPath), QFileInfo(modelPath).size() / 1e9);
    std::printf("Processors: %d, threads: %d, local parallel sequences: %d\n", QThread::idealThreadCount(), threads,
                runtime->parallelSequences());
    std::printf("Documents: %d blocks, %d prompt tokens, %d answer tokens each; load average before: %.2f\n", blocks,
                promptTokens, answerTokens, loadAverage());
    std::fflush(stdout);

    // Both loaded at once, so that the rounds can interleave: a burst of load on the shared machine
    // then hits every way alike. An idle model costs memory, not processor time.
    test::LlamaServerProcess::Options options;
    options.model = modelPath;
    options.parallelSlots = 4;
    options.contextSize = 4 * (longestPrompt + answerTokens + 64);
    options.threads = threads;
    options.readyTimeoutMs = 600000;
    test::LlamaServerProcess server(options);
    if (!server.isReady()) {
        std::fprintf(stderr, "llama-server did not start: %s\n", qPrintable(server.error()));
        return 1;
    }
    InferenceServerConfig config;
    config.baseUrl = server.baseUrl();
    config.firstTokenTimeoutMs = 600000;
    ServerBlockTranslator translator(config, 4, 0);
    // The most likely token, as the local engine's greedy setting, with no repetition penalty, which
    // the greedy local engine does not apply either.
    ChatSampling greedy;
    greedy.temperature = 0.0;
    greedy.repeatPenalty = 1.0;
    greedy.maxTokens = answerTokens;
    translator.setSampling(greedy);
    const std::atomic<bool> stop{false};

    // One warm-up request each: pages and caches, for no way to pay.
    {
        GenerationControl warm;
        warm.answerLimit = 8;
        QString error;
        runtime->generate(QStringLiteral("Warm up."), &error, warm);
        translator.setParallelism(1);
        translator.translate(documents.front().mid(0, 1), &stop);
    }

    Run local{"local engine"};
    local.inFlight = runtime->parallelSequences();
    Run serverOne{"llama-server"};
    serverOne.inFlight = 1;
    Run serverFour{"llama-server"};
    serverFour.inFlight = 4;
    // The answers of each way to each round's document, and the documents each way has done.
    std::map<const Run *, std::vector<QStringList>> answersOf;
    std::map<const Run *, int> done;
    const auto finishRound = [&](Run &run, const QStringList &texts, const QStringList &errors, int tokens) {
        run.tokens += tokens;
        for (const QString &error : errors) {
            if (error.isEmpty())
                continue;
            ++run.failed;
            if (run.firstError.isEmpty())
                run.firstError.append(error);
        }
        answersOf[&run].push_back(texts);
        ++done[&run];
        std::printf("  %s, %d in flight: round done (load average %.2f)\n", run.name, run.inFlight, loadAverage());
        std::fflush(stdout);
    };
    const auto runLocal = [&] {
        const std::vector<ParallelAnswer> parallel =
            runtime->generateParallel(documentPrompts[size_t(done[&local])], ParallelControl());
        QStringList texts;
        QStringList errors;
        int tokens = 0;
        for (const ParallelAnswer &answer : parallel) {
            tokens += answer.generatedTokens;
            texts.append(answer.text);
            errors.append(answer.error);
        }
        finishRound(local, texts, errors, tokens);
    };
    const auto runServer = [&](Run &run) {
        translator.setParallelism(run.inFlight);
        const QList<BlockAnswer> answers = translator.translate(documents[size_t(done[&run])], &stop);
        QStringList texts;
        QStringList errors;
        int tokens = 0;
        for (const BlockAnswer &answer : answers) {
            // Deltas are whole characters; an answer cut at the limit took exactly the limit's tokens.
            tokens += answer.reachedLimit ? answerTokens : answer.generatedTokens;
            texts.append(answer.text);
            errors.append(answer.error);
        }
        finishRound(run, texts, errors, tokens);
    };
    const std::vector<double> medians =
        bench::interleavedMedians(rounds, {runLocal, [&] { runServer(serverOne); }, [&] { runServer(serverFour); }});
    local.seconds = medians[0] / 1e6;
    serverOne.seconds = medians[1] / 1e6;
    serverFour.seconds = medians[2] / 1e6;
    for (Run *run : {&local, &serverOne, &serverFour}) {
        run->tokens /= rounds; // a round's document
        for (int round = 0; round < rounds; ++round) {
            const QStringList &texts = answersOf[run][size_t(round)];
            const QStringList &localTexts = answersOf[&local][size_t(round)];
            for (int b = 0; b < blocks; ++b)
                run->equalToLocal += !texts[b].isEmpty() && texts[b] == localTexts[b] ? 1 : 0;
        }
    }

    std::printf("\nmedian of %d interleaved rounds, one document of %d blocks each\n", rounds, blocks);
    std::printf("%-14s %9s %7s %9s %10s %12s %12s %s\n", "", "in flight", "tokens", "wall s", "tokens/s",
                "rate / local", "wall / local", "blocks failed, equal to local (all rounds)");
    for (const Run *run : {&local, &serverOne, &serverFour}) {
        const double rate = run->tokens / run->seconds;
        std::printf("%-14s %9d %7d %9.1f %10.2f %12.2f %12.2f %d, %d of %d\n", run->name, run->inFlight, run->tokens,
                    run->seconds, rate, rate / (local.tokens / local.seconds), run->seconds / local.seconds,
                    run->failed, run->equalToLocal, blocks * rounds);
        if (!run->firstError.isEmpty())
            std::printf("  first error: %s\n", qPrintable(run->firstError.first()));
    }
    std::printf("ratio llama-server 4 in flight / 1 in flight: %.2f times the tokens/s\n",
                (serverFour.tokens / serverFour.seconds) / (serverOne.tokens / serverOne.seconds));
    std::printf("Answers may differ: the library rounds a batch of tokens' products differently from one "
                "token's, and the random weights' logits lie close.\n");
    return 0;
}
