/*
 * Turns translation and example requests into prompts and runs them through a shared LlamaRuntime.
 * The busy flag in the shared claim is the gate: startInference, translateSync and
 * acquireBlockTranslator take it with an atomic exchange and refuse when it was already set.
 * Asynchronous requests run on a QThread of their own and post progress and result back to the
 * engine's thread as queued calls. prepareTranslation feeds likely instructions to the runtime
 * ahead of time, and a real request stops that work first. m_mutex guards the status wording,
 * model path, identity, GPU layer count and preparation flag.
 */
#include "hy_mt_engine.h"

#include "llama_runtime.h"
#include "local_block_translator.h"
#include "prompt_builder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

namespace tessaro {

namespace {

// Codes of kLanguageTable.
constexpr int kChineseCode = 1;
constexpr int kEnglishCode = 2;

} // namespace

HyMtEngine::HyMtEngine(QObject *parent)
    : StreamingTranslationEngine(parent)
    , m_claim(std::make_shared<EngineClaim>())
    , m_runtime(std::make_shared<LlamaRuntime>())
{
    registerTranslationMetaTypes();
    setStatus([] { return tr("Model not loaded"); });
}

HyMtEngine::~HyMtEngine()
{
    stopPreparation();
    m_runtime->unload();
    // A request thread still refers to the engine after its inference (to clear the busy flag and
    // post its result), so the engine outlives it. With the model gone that is at most one short
    // "Model not loaded" inference.
    for (const QPointer<QThread> &thread : qAsConst(m_requestThreads)) {
        if (thread) {
            thread->wait();
            // The deleteLater connected to finished needs an event loop, which may no longer run
            // here. Deleting directly also drops a deferred delete that is still pending.
            delete thread.data();
        }
    }
    QMutexLocker lock(&m_mutex);
    m_modelPath.clear();
    m_modelIdentity.clear();
    m_ready = false;
}

// Takes effect at the next loadModel, which copies the value under the lock; a model already
// loaded is not touched.
void HyMtEngine::setGpuLayers(int layers)
{
    QMutexLocker lock(&m_mutex);
    m_gpuLayers = layers;
}

bool HyMtEngine::isBusy() const
{
    return m_claim->busy;
}

bool HyMtEngine::isReady() const
{
    return m_ready;
}

QString HyMtEngine::statusText() const
{
    QMutexLocker lock(&m_mutex);
    return m_status ? m_status() : QString();
}

// Keeps a function rather than a text, so tr() runs again at each statusText() call and the
// wording follows a change of language. The lock ends before the signal because statusText() takes
// the same mutex.
void HyMtEngine::setStatus(std::function<QString()> wording)
{
    {
        QMutexLocker lock(&m_mutex);
        m_status = std::move(wording);
    }
    emit statusChanged(statusText());
}

// The text is fixed when this is called: unlike the function overload, it is not translated again
// later.
void HyMtEngine::setStatus(const QString &text)
{
    setStatus([text] { return text; });
}

bool HyMtEngine::loadModel(const QString &path, const QString &shownName)
{
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile()) {
        m_ready = false;
        // The message names a folder to copy into: a path that is itself a folder is shown as it
        // is, while a missing /m/models/tessaro.dat gives /m/models.
        const QString folder = QDir::toNativeSeparators(file.isDir() ? file.absoluteFilePath() : file.absolutePath());
        setStatus([folder] {
            return tr("Model not found: place Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB, Linux-ready) in %1 (offline by "
                      "default; copy it manually)")
                .arg(folder);
        });
        emit readyChanged(false);
        return false;
    }
    int layers = 0;
    {
        QMutexLocker lock(&m_mutex);
        layers = m_gpuLayers;
    }
    const QString name = shownName.isEmpty() ? file.fileName() : shownName;
    const QString absolutePath = file.absoluteFilePath();
    setStatus([name, layers] { return tr("Loading model: %1 (GPU layers %2)…").arg(name).arg(layers); });

    if (m_runtime->load(absolutePath, layers)) {
        const QString identity = modelContentIdentity(absolutePath);
        {
            QMutexLocker lock(&m_mutex);
            m_modelPath = absolutePath;
            m_modelIdentity = identity;
        }
        // Set only after path and identity are stored, so that acquireBlockTranslator, once it
        // sees the engine ready, reads the identity of this model.
        m_ready = true;
        setStatus([name, layers] {
            return tr("Ready · %1 · GPU layers %2 · local llama.cpp · offline by default").arg(name).arg(layers);
        });
        emit readyChanged(true);
        return true;
    }

    m_ready = false;
    const QString lowerName = name.toLower();
    QString message;
    // Tested on the shown name, so a restored copy is judged by the name of the file it came from.
    // "Model-STQ.gguf" matches through "stq" once lowered; "Hy-MT2-1.8B-Q4_K_M.gguf" matches none
    // of the three and gets the runtime's log instead.
    if (lowerName.contains(QLatin1String("1.25")) || lowerName.contains(QLatin1String("2bit")) ||
        lowerName.contains(QLatin1String("stq"))) {
        message = tr("Model load failed: %1 is AngelSlim STQ quantized; the Linux-x64 bundled llama.cpp cannot load "
                     "it. Use models/Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB) instead, downloadable via "
                     "scripts/download_hymt_q4")
                      .arg(name);
    } else {
        const QString log = llamaErrorLog().trimmed();
        // The log is cut to 180 characters before its line breaks and runs of spaces are
        // collapsed, so the status stays a single short line.
        const QString detail = log.isEmpty() ? tr(" (check that the GGUF is intact)")
                                             : QStringLiteral(" (%1)").arg(log.left(180).simplified());
        message = tr("Model load failed: %1").arg(name) + detail;
    }
    setStatus(message);
    emit readyChanged(false);
    return false;
}

// Unloads first, so a refused file leaves no earlier model in use. BackgroundModelLoader relies on
// this: after a failed load without a failure text it deletes the finished copies, the previous
// model's included.
void HyMtEngine::refuseModel(const QString &path, const QString &detail)
{
    unloadModel();
    setStatus(tr("Model load failed: %1").arg(QFileInfo(path).fileName()) +
              (detail.isEmpty() ? tr(" (check that the GGUF is intact)") : QStringLiteral(" (%1)").arg(detail)));
    emit readyChanged(false);
}

void HyMtEngine::unloadModel()
{
    // Comes before the unload so that a preparation still going through its instructions gives up
    // instead of carrying on against the runtime.
    stopPreparation();
    m_runtime->unload();
    QMutexLocker lock(&m_mutex);
    m_modelPath.clear();
    m_modelIdentity.clear();
    m_ready = false;
}

void HyMtEngine::translate(const TranslateRequest &request)
{
    const QString text = request.text.trimmed();
    if (text.isEmpty()) {
        emit translateFinished(TranslateResult::failure(tr("No text to translate")));
        return;
    }
    const int source = request.sourceLanguage == 0 ? detectLanguage(text) : request.sourceLanguage;
    // Receives how many leading characters of the prompt are the instruction, the part
    // prepareTranslation may already have put through the runtime.
    int instructionLength = 0;
    const QString prompt =
        buildTranslatePrompt(text, source, request.targetLanguage, request.style, request.glossary, &instructionLength);
    startInference(prompt, false, instructionLength);
}

void HyMtEngine::prepareTranslation(int sourceLanguage, int targetLanguage, int style, bool withGlossary)
{
    if (!m_ready || m_claim->translatorHeld)
        return;
    // Auto-detection gives English or Chinese for most texts: both are prepared.
    const QList<int> sources = sourceLanguage == 0 ? QList<int>{kEnglishCode, kChineseCode} : QList<int>{sourceLanguage};
    // Any glossary gives the same instruction; the terms come after it.
    const QStringList glossaries =
        withGlossary ? QStringList{QString(), QStringLiteral("-")} : QStringList{QString()};
    // Automatic detection with a glossary builds 2 × 2 = 4 prompts; instructions that come out
    // identical are kept once, so none is prepared twice.
    QStringList instructions;
    for (const int source : sources) {
        for (const QString &glossary : glossaries) {
            int length = 0;
            const QString prompt = buildTranslatePrompt(QString(), source, targetLanguage, style, glossary, &length);
            if (!instructions.contains(prompt.left(length)))
                instructions.append(prompt.left(length));
        }
    }
    // Each preparation has a flag of its own that only ever goes to true. With one flag reused,
    // clearing it for the new run could revive an older one that had not yet noticed its stop. The
    // thread shares ownership, so the flag outlives its replacement in m_preparationStop.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    {
        QMutexLocker lock(&m_mutex);
        if (m_preparationStop)
            *m_preparationStop = true; // only the newest preparation matters
        m_preparationStop = stop;
    }
    m_requestThreads.removeAll(QPointer<QThread>());
    QThread *thread = QThread::create([this, instructions, stop] {
        int kept = 0;
        for (const QString &instruction : instructions) {
            if (*stop)
                break;
            kept += m_runtime->prepare(instruction, int(instruction.size()), stop.get()) ? 1 : 0;
        }
        QMetaObject::invokeMethod(this, [this, kept] { emit preparationFinished(kept); }, Qt::QueuedConnection);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_requestThreads.append(thread);
    thread->start(QThread::InheritPriority);
}

// On success the busy flag stays set when this returns: the translator receives the claim and the
// runtime, and other requests are refused while the claim is held. Failure returns null with the
// reason in `error`, when given.
std::unique_ptr<BlockTranslator> HyMtEngine::acquireBlockTranslator(QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return std::unique_ptr<BlockTranslator>();
    };
    if (!m_ready)
        return refuse(statusText());
    // The batch's own refusal, as translateSync gives it.
    if (m_claim->busy.exchange(true))
        return refuse(tr("Engine busy"));
    // Checked again because the model may have been unloaded between the first check and the
    // claim; this path has to give the claim back or the engine would stay busy.
    if (!m_ready) {
        m_claim->busy = false;
        return refuse(statusText());
    }
    m_claim->translatorHeld = true;
    stopPreparation();
    QString identity;
    {
        QMutexLocker lock(&m_mutex);
        identity = m_modelIdentity;
    }
    return std::make_unique<LocalBlockTranslator>(m_runtime, m_claim, identity);
}

void HyMtEngine::stopPreparation()
{
    QMutexLocker lock(&m_mutex);
    if (m_preparationStop)
        *m_preparationStop = true;
}

void HyMtEngine::generateExamples(const QString &word, const QString &gloss)
{
    const QString trimmed = word.trimmed();
    if (trimmed.isEmpty()) {
        emit examplesFinished(TranslateResult::failure(tr("No word to generate examples for")));
        return;
    }
    // Length 0: no part of an examples prompt is marked as an instruction.
    startInference(buildExamplesPrompt(trimmed, gloss), true, 0);
}

void HyMtEngine::emitFinished(bool examples, const TranslateResult &result)
{
    if (examples)
        emit examplesFinished(result);
    else
        emit translateFinished(result);
}

// Refusals are emitted directly, before this call returns, whereas the outcome of a started
// request arrives later through the event loop. Callers must be ready for both.
void HyMtEngine::startInference(const QString &prompt, bool examples, int instructionLength)
{
    if (m_claim->busy.exchange(true)) {
        emitFinished(examples, TranslateResult::failure(tr("Previous inference not finished yet, please wait")));
        return;
    }
    if (!m_ready) {
        m_claim->busy = false;
        emitFinished(examples, TranslateResult::failure(statusText()));
        return;
    }

    // A request goes before an instruction that is still being prepared.
    stopPreparation();
    m_requestThreads.removeAll(QPointer<QThread>());
    // Cleared only once the claim is held. Earlier, a refused request would wipe out a stop meant
    // for the one still running.
    m_stopRequested = false;
    // Ids only grow, and 0 in m_runningRequest means that no request is running. Queued calls
    // compare their id with it to find out whether they are still current.
    const quint64 id = ++m_lastRequest;
    m_runningRequest = id;
    QThread *thread = QThread::create([this, prompt, examples, id, instructionLength] {
        // Progress of this request only, and never after a newer one has started.
        auto postProgress = [this, id](const QString &text) {
            QMetaObject::invokeMethod(
                this,
                [this, id, text] {
                    if (m_runningRequest == id)
                        emit translateProgress(text);
                },
                Qt::QueuedConnection);
        };
        GenerationControl control;
        control.stop = &m_stopRequested;
        control.instructionLength = instructionLength;
        QString posted;
        QString newest;
        QElapsedTimer sincePosted;
        if (!examples) {
            // Each piece goes out once the next one exists, a token later: the whole answer then
            // only ever arrives together with the result, so a display that shows it also shows
            // everything that comes with a finished request.
            control.onText = [&](const QString &text) {
                const QString ready = newest;
                newest = text;
                // For the texts "A", "A b", "A b c" in quick succession, the first call sends
                // nothing, the second sends "A" at once as no timer runs yet, and the third falls
                // within the interval and is skipped. The result "A b c" then differs from
                // `posted` and goes out as the last piece.
                if (ready.isEmpty() || (sincePosted.isValid() && sincePosted.elapsed() < kProgressIntervalMs))
                    return;
                sincePosted.start();
                posted = ready;
                postProgress(ready);
            };
        }
        const TranslateResult result = runInference(prompt, control);
        // The stream ends on the whole answer, delivered in the same call as the result so that
        // nothing comes between them.
        const bool lastPiece = !examples && result.ok && result.text != posted;
        // Cleared before the result is delivered: the next request may start while this result
        // still waits in the main thread's queue.
        m_claim->busy = false;
        QMetaObject::invokeMethod(
            this,
            [this, examples, result, id, lastPiece] {
                // When a newer request has started meanwhile, this one's last piece is dropped so
                // that it cannot overwrite the newer progress; its finished signal is still sent,
                // so each started request gets its answer.
                if (m_runningRequest == id) {
                    m_runningRequest = 0;
                    if (lastPiece)
                        emit translateProgress(result.text);
                }
                emitFinished(examples, result);
            },
            Qt::QueuedConnection);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_requestThreads.append(thread);
    thread->start(QThread::InheritPriority);
}

void HyMtEngine::stopTranslation()
{
    // The flag is only raised here; the running generation ends when it next looks at it.
    if (m_claim->busy)
        m_stopRequested = true;
}

int HyMtEngine::lastReusedTokens() const
{
    return m_runtime->lastReusedTokens();
}

TranslateResult HyMtEngine::runInference(const QString &prompt, const GenerationControl &control)
{
    QString error;
    const QString answer = m_runtime->generate(prompt, &error, control);
    // Success is judged by the answer alone: an empty one is a failure, with a general message
    // when the runtime gave no reason.
    if (!answer.isEmpty())
        return TranslateResult::success(answer);
    return TranslateResult::failure(error.isEmpty() ? tr("Translation failed") : error);
}

// Runs on the calling thread and blocks it until the answer is there; the result is returned and
// no finished signal is sent. The claim is taken before the other checks, so each early return
// below must release it.
TranslateResult HyMtEngine::translateSync(const TranslateRequest &request)
{
    if (m_claim->busy.exchange(true))
        return TranslateResult::failure(tr("Engine busy"));
    if (!m_ready) {
        m_claim->busy = false;
        return TranslateResult::failure(tr("The translation model is still loading. Please try again in a moment."));
    }
    const QString text = request.text.trimmed();
    if (text.isEmpty()) {
        m_claim->busy = false;
        return TranslateResult::failure(tr("No text to translate"));
    }
    const int source = request.sourceLanguage == 0 ? detectLanguage(text) : request.sourceLanguage;
    stopPreparation();
    GenerationControl control;
    const QString prompt = buildTranslatePrompt(text, source, request.targetLanguage, request.style, request.glossary,
                                                &control.instructionLength);
    const TranslateResult result = runInference(prompt, control);
    m_claim->busy = false;
    return result;
}

} // namespace tessaro
