#include "llama_runtime.h"

#include "cpu_topology.h"
#include "llama_runtime_state.h"
#include "private_folder.h"
#include "regular_file.h"

#include <llama-cpp.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>

#include <dlfcn.h>
#include <sys/mman.h>

namespace tessaro {

namespace {

// The backends (every CPU variant, and a GPU backend when one is installed) lie beside ggml's own
// library: beside the executable in a build tree, in the program's library folder once installed,
// where ggml's default search (the executable's folder) would not find them.
void loadBackends()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ggml_backend_load_all), &info) && info.dli_fname) {
        const QFileInfo library(QFile::decodeName(info.dli_fname));
        if (library.dir().exists(QStringLiteral("libggml-base.so"))) {
            ggml_backend_load_all_from_path(QFile::encodeName(library.absolutePath()).constData());
            return;
        }
    }
    ggml_backend_load_all();
}

// The library's error lines: written to standard error as they come and kept for the load-failure
// message. Bounded so that a chatty failure cannot grow it without end.
QMutex g_errorLogMutex;
QString g_errorLog;
constexpr int kErrorLogLimit = 4000;
constexpr int kErrorLogKeep = 3000;

// A continuation line belongs to the level of the line it continues; the library also continues
// its info-level progress dots, which are no error.
std::atomic<int> g_lastLogLevel{GGML_LOG_LEVEL_NONE};

// Set when the abort callback has stopped a decode, until the next call starts: the library then
// reports the decode it was asked to stop as a failed one, which is no error to show or keep.
std::atomic<bool> g_decodeStopped{false};

void logCallback(ggml_log_level level, const char *text, void * /*userData*/)
{
    if (g_decodeStopped.load())
        return;
    int effective = level;
    if (level == GGML_LOG_LEVEL_CONT)
        effective = g_lastLogLevel.load();
    else
        g_lastLogLevel.store(level);
    if (effective < GGML_LOG_LEVEL_ERROR || !text)
        return;
    std::fprintf(stderr, "%s", text);
    QMutexLocker lock(&g_errorLogMutex);
    g_errorLog += QString::fromUtf8(text);
    if (g_errorLog.size() > kErrorLogLimit)
        g_errorLog = g_errorLog.right(kErrorLogKeep);
}

void clearErrorLog()
{
    QMutexLocker lock(&g_errorLogMutex);
    g_errorLog.clear();
}

std::once_flag g_libraryInit;

int64_t nanosecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

// Gives back the resident pages of every mapping of `file` in this process. The pages stay in the
// page cache; those the model still reads from the mapping come back on their next use, the ones
// whose tensors were repacked into memory of their own are never touched again.
void releaseMappedPages(const QByteArray &file)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // "start-end perms offset dev inode      path"
        const int pathAt = line.indexOf('/');
        if (pathAt < 0 || line.mid(pathAt) != file)
            continue;
        const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
        if (range.size() != 2)
            continue;
        bool okStart = false;
        bool okEnd = false;
        const quintptr start = range[0].toULongLong(&okStart, 16);
        const quintptr end = range[1].toULongLong(&okEnd, 16);
        if (okStart && okEnd && end > start)
            madvise(reinterpret_cast<void *>(start), end - start, MADV_DONTNEED);
    }
}

} // namespace

QString runtimeText(const char *text)
{
    return QCoreApplication::translate("LlamaRuntime", text);
}

void startStoppableCall()
{
    g_decodeStopped = false;
}

int completeUtf8Length(const QByteArray &bytes)
{
    const int size = int(bytes.size());
    // A sequence is at most four bytes: look back over up to three continuation bytes for its lead.
    for (int back = 1; back <= 4 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte
        int needed = 1;
        if ((byte & 0xE0) == 0xC0)
            needed = 2;
        else if ((byte & 0xF0) == 0xE0)
            needed = 3;
        else if ((byte & 0xF8) == 0xF0)
            needed = 4;
        return back < needed ? size - back : size;
    }
    return size; // only stray continuation bytes at the end: nothing to wait for
}

RuntimeSettings RuntimeSettings::libraryDefaults()
{
    return RuntimeSettings();
}

RuntimeSettings RuntimeSettings::shipped()
{
    RuntimeSettings settings;
    settings.threads = physicalCoreCount();
    // The library's own per-device choice, on the CPU as with GPU layers. On the CPU the benchmark
    // (three interleaved rounds, realistic prompts) measured it against flash attention off at 1.22
    // and 1.31 times the prompt speed for 300 and 2,000 tokens, 1.06 and 0.93 times the generation
    // speed, and 84 MiB less at the peak of a 2,000-token request, since no attention-score matrix
    // is built. Off stays in RuntimeSettings for the benchmark.
    settings.flashAttention = FlashAttention::Auto;
    settings.memory = Memory::ReadRepacked;
    settings.reusePrefix = true;
    settings.parallelSequences = parallelSequencesFor(physicalCoreCount());
    // Keys and values stay F16: Q8_0 measured 232 MiB less at the peak of 8 sequences and 4 % fewer
    // tokens/s, and would change the answers of single requests too.
    return settings;
}

int RuntimeSettings::parallelSequencesFor(int physicalCores)
{
    // Measured with bench_parallel_documents (a 32-block document, greedy, on a 15-core machine
    // with other work on it): at 12 threads 8 sequences gave 66 generated tokens/s, 12 gave 66 and
    // 16 gave 71, against 33 one request at a time, while 16 took 270 MiB more at the peak; on 4
    // cores 4 sequences gave 1.2 times the tokens/s of one at a time. Below 4 cores batching the
    // model's matrix products gains next to nothing and would only cost memory.
    if (physicalCores >= 8)
        return 8;
    return physicalCores >= 4 ? 4 : 1;
}

int RuntimeSettings::contextCells(int parallelSequences)
{
    return LlamaRuntime::kContextSize + std::max(0, parallelSequences - 1) * kCellsPerExtraSequence;
}

void capThreadsToProcessors(llama_context_params &params)
{
    const int processors = qMax(1, QThread::idealThreadCount());
    params.n_threads = qMin(params.n_threads, processors);
    params.n_threads_batch = qMin(params.n_threads_batch, processors);
}

LlamaRuntime::LlamaRuntime()
    : m_state(std::make_unique<State>())
{
}

LlamaRuntime::~LlamaRuntime()
{
    unload();
}

void LlamaRuntime::unload()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state->release();
}

bool LlamaRuntime::load(const QString &path, int gpuLayers)
{
    return load(path, gpuLayers, RuntimeSettings::shipped());
}

bool LlamaRuntime::load(const QString &path, int gpuLayers, const RuntimeSettings &settings)
{
    unload();
    std::call_once(g_libraryInit, [] {
        llama_log_set(logCallback, nullptr);
        loadBackends();
    });
    clearErrorLog();

    std::lock_guard<std::mutex> lock(m_mutex);
    llama_model_params modelParams = llama_model_default_params();
    modelParams.n_gpu_layers = gpuLayers;
    using Memory = RuntimeSettings::Memory;
    if (settings.memory == Memory::ReadRepacked)
        modelParams.load_mode = LLAMA_LOAD_MODE_NONE;
    else if (settings.memory == Memory::MappedPlain)
        modelParams.use_extra_bufts = false;
    // Opened here without waiting and checked to be a regular file, then handed to the library as
    // /proc/self/fd/N, which opens that same file: a FIFO put in the model's place after the
    // caller looked would otherwise block the library's open, and the load, for good. A path that
    // cannot be opened goes to the library as it is, which says why in its log.
    bool notRegular = false;
    const FileDescriptor model(openRegularFileDescriptor(path, &notRegular));
    if (notRegular) {
        logCallback(
            GGML_LOG_LEVEL_ERROR,
            QStringLiteral("%1: %2\n").arg(QFileInfo(path).fileName(), notARegularFileText()).toUtf8().constData(),
            nullptr);
        m_state->release();
        return false;
    }
    const QByteArray file = model.isValid() ? QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(model.get())
                                            : QFileInfo(path).absoluteFilePath().toUtf8();
    const bool loaded = runGuarded("model load", [&] {
        m_state->model.reset(llama_model_load_from_file(file.constData(), modelParams));
    });
    if (!loaded || !m_state->model) {
        m_state->release();
        return false;
    }
    if (settings.memory == Memory::MappedReleased)
        releaseMappedPages(QFile::encodeName(QFileInfo(path).absoluteFilePath()));
    m_state->vocab = llama_model_get_vocab(m_state->model.get());

    const int parallel = std::max(1, settings.parallelSequences);
    llama_context_params contextParams = llama_context_default_params();
    contextParams.n_ctx = uint32_t(RuntimeSettings::contextCells(parallel));
    // Room for a whole prompt beside the next tokens of every other sequence.
    contextParams.n_batch = uint32_t(parallel == 1 ? kContextSize : kContextSize + parallel);
    if (settings.threads > 0) {
        contextParams.n_threads = settings.threads;
        contextParams.n_threads_batch = settings.threads;
    }
    capThreadsToProcessors(contextParams);
    using Flash = RuntimeSettings::FlashAttention;
    if (settings.flashAttention == Flash::Off)
        contextParams.flash_attn_type = LLAMA_FLASH_ATTN_TYPE_DISABLED;
    else if (settings.flashAttention == Flash::On)
        contextParams.flash_attn_type = LLAMA_FLASH_ATTN_TYPE_ENABLED;
    contextParams.abort_callback = [](void *state) {
        const bool stop = stopRequested(static_cast<State *>(state)->stop.load());
        if (stop)
            g_decodeStopped = true;
        return stop;
    };
    contextParams.abort_callback_data = m_state.get();
    if (settings.kvCache == RuntimeSettings::KvCache::Q8_0) {
        contextParams.type_k = GGML_TYPE_Q8_0;
        contextParams.type_v = GGML_TYPE_Q8_0;
    }
    // The parallel sequences follow sequence 0 and the kept instructions, or are sequence 0 itself
    // when the context has only the one.
    m_state->firstParallelSequence = 0;
    m_state->parallelSequences = parallel;
    if (settings.reusePrefix || parallel > 1) {
        // Kept instructions and parallel sequences live in sequences of their own; in one unified
        // memory they share the entries of the instruction they start with, and the whole context
        // stays open to every sequence.
        contextParams.n_seq_max = uint32_t(PromptMemory::kSequences + parallel);
        contextParams.kv_unified = true;
        m_state->firstParallelSequence = PromptMemory::kSequences;
    }
    const bool created = runGuarded("context creation", [&] {
        m_state->context.reset(llama_init_from_model(m_state->model.get(), contextParams));
    });
    if (!created || !m_state->context) {
        m_state->release();
        return false;
    }
    m_state->contextSize = kContextSize;
    m_state->memory.attach(llama_get_memory(m_state->context.get()), settings.reusePrefix);
    m_state->settings = settings;

    m_state->sampler.reset(m_state->newSampler());
    if (!m_state->sampler) {
        m_state->release();
        return false;
    }
    return true;
}

QString LlamaRuntime::generate(const QString &prompt, QString *error)
{
    return generate(prompt, error, GenerationControl());
}

QString LlamaRuntime::generate(const QString &prompt, QString *error, const GenerationControl &control)
{
    const auto started = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    State &s = *m_state;
    auto fail = [error](const char *message) {
        if (error)
            *error = runtimeText(message);
        return QString();
    };
    if (!s.model || !s.context || !s.sampler || !s.vocab)
        return fail(QT_TRANSLATE_NOOP("LlamaRuntime", "Model not loaded"));

    s.timings = GenerationTimings();
    s.reusedTokens = 0;
    struct CallEnd {
        State &state;
        std::chrono::steady_clock::time_point started;
        ~CallEnd()
        {
            state.timings.totalNs = nanosecondsSince(started);
            state.stop = nullptr;
        }
    } callEnd{s, started};
    s.stop = control.stop;
    startStoppableCall();
    llama_memory_t memory = llama_get_memory(s.context.get());
    llama_sampler_reset(s.sampler.get());

    const FormattedPrompt formatted = s.format(prompt);
    std::vector<llama_token> tokens;
    if (!s.tokenize(formatted.text, &tokens)) {
        s.memory.forgetAll();
        return fail(QT_TRANSLATE_NOOP("LlamaRuntime", "Tokenization failed"));
    }
    s.timings.promptTokens = int(tokens.size());
    const size_t instruction = s.instructionTokens(formatted, prompt, control.instructionLength, tokens);

    // Keep the entries of the prefix this prompt shares with what was decoded before. At least the
    // last prompt token is decoded again: its logits give the first answer token.
    const size_t keep = s.memory.startFrom(tokens, tokens.size() - 1);
    s.reusedTokens = int(keep);

    llama_batch batch = llama_batch_get_one(tokens.data() + keep, int32_t(tokens.size() - keep));
    llama_token current = 0;
    QByteArray answer;
    int reportedLength = 0;
    QString reported;
    bool contextFull = false;
    int appended = 0;
    const int answerLimit = answerLimitOf(control.answerLimit);
    char piece[256];
    for (;;) {
        if (stopRequested(control.stop))
            return fail(QT_TRANSLATE_NOOP("LlamaRuntime", "Translation stopped"));
        // The kept prefix counts: the check is on the whole prompt, as with a cleared context. Kept
        // instructions give way before the context would have to.
        const int used = llama_memory_seq_pos_max(memory, 0) + 1;
        if (size_t(used + batch.n_tokens) + s.memory.keptEntries() >= size_t(s.contextSize))
            s.memory.dropKept();
        if (used + batch.n_tokens >= s.contextSize) {
            contextFull = true;
            break;
        }
        const int32_t decodeResult = s.decode(batch);
        if (decodeResult != 0) {
            if (decodeResult == 2 && stopRequested(control.stop)) {
                s.memory.forgetWorking();
                return fail(QT_TRANSLATE_NOOP("LlamaRuntime", "Translation stopped"));
            }
            s.memory.forgetAll();
            return fail(QT_TRANSLATE_NOOP("LlamaRuntime", "Inference decoding failed"));
        }
        if (!runGuarded("sampling", [&] { current = llama_sampler_sample(s.sampler.get(), s.context.get(), -1); })) {
            s.memory.forgetAll();
            return fail(QT_TRANSLATE_NOOP("LlamaRuntime", "Inference decoding failed"));
        }
        s.memory.appended(batch.token, batch.n_tokens);
        if (s.timings.promptDecodedNs == 0) {
            s.timings.promptDecodedNs = nanosecondsSince(started);
            s.memory.keepInstruction(tokens, instruction);
        }
        bool endOfGeneration = false;
        int32_t pieceLength = -1;
        if (!runGuarded("token rendering", [&] {
                endOfGeneration = llama_vocab_is_eog(s.vocab, current);
                if (!endOfGeneration)
                    pieceLength = llama_token_to_piece(s.vocab, current, piece, int32_t(sizeof piece), 0, true);
            }))
            return fail(QT_TRANSLATE_NOOP("LlamaRuntime", "Token decode failed"));
        if (endOfGeneration)
            break;
        if (pieceLength < 0)
            return fail(QT_TRANSLATE_NOOP("LlamaRuntime", "Token decode failed"));
        answer.append(piece, pieceLength);
        s.timings.tokenSampledNs.push_back(nanosecondsSince(started));
        if (control.onText) {
            const int whole = completeUtf8Length(answer);
            if (whole > reportedLength) {
                reportedLength = whole;
                QString soFar = QString::fromUtf8(answer.constData(), whole).trimmed();
                // A white-space token changes nothing a reader sees.
                if (!soFar.isEmpty() && soFar != reported) {
                    reported = soFar;
                    control.onText(reported);
                }
            }
        }
        batch = llama_batch_get_one(&current, 1);
        if (++appended >= answerLimit)
            break;
    }

    // Converted once, so that characters whose bytes arrived in separate tokens come out whole.
    const QString result = QString::fromUtf8(answer).trimmed();
    if (result.isEmpty())
        return fail(contextFull ? QT_TRANSLATE_NOOP("LlamaRuntime",
                                                    "Context length insufficient; please shorten the source text")
                                : QT_TRANSLATE_NOOP("LlamaRuntime", "Model produced no output"));
    return result;
}

bool LlamaRuntime::prepare(const QString &prompt, int instructionLength, const std::atomic<bool> *stop)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    State &s = *m_state;
    if (!s.model || !s.context || !s.vocab || !s.settings.reusePrefix)
        return false;
    struct CallEnd {
        State &state;
        ~CallEnd() { state.stop = nullptr; }
    } callEnd{s};
    s.stop = stop;
    startStoppableCall();
    std::vector<llama_token> instruction;
    if (!s.tokenizeInstruction(s.format(prompt), prompt, instructionLength, &instruction))
        return false;
    if (s.memory.holdsInstruction(instruction, instruction.size()))
        return true;
    // Stopped while waiting for the lock: the request that stopped it may still use what is here.
    if (stopRequested(stop))
        return false;
    const size_t keep = s.memory.startFrom(instruction, instruction.size());
    if (keep < instruction.size()) {
        const int32_t result =
            s.decode(llama_batch_get_one(instruction.data() + keep, int32_t(instruction.size() - keep)));
        if (result == 2 && stopRequested(stop)) {
            s.memory.forgetWorking();
            return false;
        }
        if (result != 0) {
            s.memory.forgetAll();
            return false;
        }
        s.memory.appended(instruction.data() + keep, int(instruction.size() - keep));
    }
    s.memory.keepInstruction(instruction, instruction.size());
    return true;
}

GenerationTimings LlamaRuntime::lastTimings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state->timings;
}

int LlamaRuntime::lastReusedTokens() const
{
    return m_state->reusedTokens.load();
}

int LlamaRuntime::threadCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state->context ? int(llama_n_threads(m_state->context.get())) : 0;
}

int LlamaRuntime::batchThreadCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state->context ? int(llama_n_threads_batch(m_state->context.get())) : 0;
}

QString llamaErrorLog()
{
    QMutexLocker lock(&g_errorLogMutex);
    return g_errorLog;
}

} // namespace tessaro
