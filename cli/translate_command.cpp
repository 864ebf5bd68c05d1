/*
 * Runs one translation command from checked options to an exit code. It settles the server
 * settings, output folder and standard input first, then gets a block translator from a server or
 * a local model, and hands it to a DocumentPipeline with optional glossary, OCR and block store.
 * Standard input gives one text result; named files are translated as a batch whose failures are
 * counted. A stop object shared with the signal thread reaches both the waits and the running
 * pipeline. Many objects refer to earlier ones, so their order of declaration matters.
 */
#include "translate_command.h"

#include "app_settings.h"
#include "block_store.h"
#include "block_translator.h"
#include "composite_ocr_engine.h"
#include "document_pipeline.h"
#include "glossary_hints.h"
#include "interrupt_signals.h"
#include "model_locator.h"
#include "model_session.h"
#include "outcome_text.h"
#include "private_files.h"
#include "server_session.h"
#include "terminal_progress.h"
#include "text_checks.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace tessaro {

namespace {

constexpr int kInterruptPollMs = 50;
// Standard input is read as a plain-text file would be, under the same cap.
constexpr qint64 kMaxInputBytes = 64LL * 1024 * 1024;
const QString kStandardInputName = QStringLiteral("<stdin>");

// The run's stop: set by a signal on the signal watcher's thread, passed to the pipeline in
// progress, looked at by every wait.
class RunStop {
public:
    // Runs on the signal watcher's thread. The lock is held across stop(), so the main thread
    // cannot unregister and destroy the pipeline in the middle of the call.
    void interrupt()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_interrupted.store(true);
        if (m_pipeline)
            m_pipeline->stop();
    }
    // Also covers a signal that came before the pipeline existed: the flag is already set, so the
    // new pipeline is stopped at once. Null unregisters it.
    void setPipeline(DocumentPipeline *pipeline)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pipeline = pipeline;
        if (m_pipeline && m_interrupted.load())
            m_pipeline->stop();
    }
    // Handed out by reference, so a wait that holds it sees a signal that arrives later.
    const std::atomic<bool> &interrupted() const { return m_interrupted; }

private:
    // Guards m_pipeline. The flag is atomic as well because the waits read it without taking the
    // lock.
    std::mutex m_mutex;
    std::atomic<bool> m_interrupted{false};
    DocumentPipeline *m_pipeline = nullptr;
};

// OCR for scanned PDFs, loaded on the first page that needs it, as the window's OCR engine is:
// PaddleOCR from the models folder of the installation, else Tesseract.
class OnDemandOcr {
public:
    OnDemandOcr(const QString &applicationDirectory, TerminalProgress &progress, const RunStop &stop)
        : m_applicationDirectory(applicationDirectory)
        , m_progress(progress)
        , m_stop(stop)
    {
    }

    // Gives the page's text, or an empty string with the reason in `error`, which may be null.
    // Blocks until the engine has answered.
    QString recognise(const QImage &page, QString *error)
    {
        if (!ensureLoaded()) {
            if (error)
                *error = QStringLiteral("Translation stopped");
            return QString();
        }
        const OcrResult result = m_engine->recognizeBlocking(page);
        if (result.ok)
            return result.text;
        if (error)
            *error = result.error;
        return QString();
    }

private:
    // The engine is created once and kept for later pages. If a wait was cut short, the next call
    // reuses the same engine and starts loading again.
    bool ensureLoaded()
    {
        if (m_engine && m_engine->isReady())
            return true;
        if (!m_engine) {
            m_engine = std::make_unique<CompositeOcrEngine>();
            m_engine->setModelsDirectory(ModelLocator::ocrModelsDirectory(m_applicationDirectory));
        }
        m_progress.showStatus(QStringLiteral("Loading the OCR models…"));
        QEventLoop loop;
        QObject::connect(m_engine.get(), &CompositeOcrEngine::engineReady, &loop, &QEventLoop::quit);
        QTimer poll;
        // The signal thread only sets a flag and does not wake this loop, so the timer checks it
        // every 50 ms.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (m_stop.interrupted().load())
                loop.quit();
        });
        poll.start(kInterruptPollMs);
        m_engine->startLoading();
        // A quit() before exec() has no effect, so if loading finished inside startLoading,
        // entering the loop would miss the ready signal.
        if (!m_engine->isReady())
            loop.exec();
        return m_engine->isReady();
    }

    QString m_applicationDirectory;
    TerminalProgress &m_progress;
    const RunStop &m_stop;
    std::unique_ptr<CompositeOcrEngine> m_engine;
};

// Whole standard input up to the cap; false when it is larger.
bool readStandardInput(QString *text)
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return false;
    // Asks for one byte beyond the cap to tell a full input from an oversized one: 67108864 bytes
    // pass, 67108865 are refused.
    const QByteArray bytes = input.read(kMaxInputBytes + 1);
    if (bytes.size() > kMaxInputBytes)
        return false;
    *text = QString::fromUtf8(bytes);
    return true;
}

bool writeStandardOutput(const QByteArray &bytes)
{
    // fwrite may only fill the buffer; a full disk or closed pipe can first show at the flush, so
    // both results count.
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

// As the window writes a translation: complete or not at all, and readable by its owner only.
bool writeFileWhole(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target in commit(). Each early return
    // leaves an existing target untouched. The permissions are narrowed before any content is
    // written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !restrictToOwner(file))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

QString displayName(const QString &path)
{
    // "docs/a.txt" shows as "a.txt"; "docs/" has no file name part, so the whole path is shown.
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// The local model, found and loaded as the window does it, and its block translator; null with
// the reason in `error`.
std::unique_ptr<BlockTranslator> loadLocalModel(ModelSession &session, const TranslateCommandOptions &options,
                                                TerminalProgress &progress, const RunStop &stop, QString *error)
{
    const QString modelFile = options.modelFile.isEmpty() ? session.findModelFile() : options.modelFile;
    if (modelFile.isEmpty()) {
        *error = session.noModelMessage();
        return nullptr;
    }
    int gpuLayers = 0;
    // An optional, so an explicit 0 differs from no option at all. Only the stored setting is
    // clamped here: -1 becomes 0 and 1200 becomes 999.
    if (options.gpuLayers) {
        gpuLayers = *options.gpuLayers;
    } else {
        AppSettings::instance().load();
        gpuLayers = std::clamp(AppSettings::instance().gpuLayers, 0, 999);
    }
    progress.showStatus(QStringLiteral("Loading the model %1…").arg(displayName(modelFile)));
    if (!session.load(modelFile, gpuLayers, stop.interrupted(), error))
        return nullptr;
    std::unique_ptr<BlockTranslator> translator = session.acquireTranslator(error);
    if (!translator) {
        if (error->isEmpty())
            *error = QStringLiteral("Translation failed");
        return nullptr;
    }
    // With 0 the translator keeps the parallelism it came with.
    if (options.parallel > 0)
        translator->setParallelism(options.parallel);
    return translator;
}

} // namespace

int runTranslateCommand(const TranslateCommandOptions &options, const QString &applicationDirectory)
{
    TerminalProgress progress(STDERR_FILENO, !options.quiet);
    RunStop stop;
    // Declared after `stop`, which its callback refers to, so it is destroyed first.
    InterruptSignals interruptSignals([&stop] { stop.interrupt(); });
    const bool fromStandardInput = options.files.isEmpty();

    // The server's address and key are settled before anything is read or written; nothing
    // connects yet.
    std::unique_ptr<ServerSession> server;
    if (!options.serverUrl.isEmpty()) {
        server = std::make_unique<ServerSession>();
        QString error;
        QString note;
        if (!server->configure(options, stop.interrupted(), &error, &note)) {
            progress.printLine(error);
            // configure also fails when a signal ends its wait; that is an ordinary failure, not a
            // usage error.
            return stop.interrupted().load() ? kExitFailure : kExitUsage;
        }
        if (!note.isEmpty())
            progress.printLine(note);
    }

    // Where the outputs go, settled before the model costs its seconds.
    QString outputFolder;
    // Only with named files is --output a folder; for standard input it names the file to write.
    if (!fromStandardInput && !options.output.isEmpty()) {
        const QFileInfo folder(options.output);
        if (folder.exists() && !folder.isDir()) {
            progress.printLine(
                QStringLiteral("%1: --output names a file; with files it takes a folder").arg(options.output));
            return kExitUsage;
        }
        // mkpath also succeeds when the folder already exists, and creates missing parents.
        if (!QDir().mkpath(options.output)) {
            progress.printLine(QStringLiteral("%1: cannot create the output folder").arg(options.output));
            return kExitFailure;
        }
        outputFolder = QFileInfo(options.output).absoluteFilePath();
    }
    QString input;
    if (fromStandardInput) {
        if (!readStandardInput(&input)) {
            progress.printLine(
                QStringLiteral("%1: file too large to translate as text (over 64 MiB)").arg(kStandardInputName));
            return kExitFailure;
        }
        // Checked here so that blank input ends the run before a model is loaded or a server is
        // asked.
        if (isBlankText(input)) {
            progress.printLine(QStringLiteral("%1: empty text").arg(kStandardInputName));
            return kExitFailure;
        }
    }

    // Declared before the translator, which must go first.
    std::unique_ptr<ModelSession> session;
    std::unique_ptr<BlockTranslator> translator;
    QString error;
    if (server) {
        progress.showStatus(QStringLiteral("Asking the server at %1 for its models…").arg(server->hostLabel()));
        if (!server->learnCapacity(stop.interrupted(), &error)) {
            progress.printLine(error);
            return kExitFailure;
        }
        // Must follow learnCapacity: the slots and context size it learned shape the translator.
        translator = server->makeTranslator(options.parallel);
    } else {
        session = std::make_unique<ModelSession>(applicationDirectory);
        translator = loadLocalModel(*session, options, progress, stop, &error);
        if (!translator) {
            progress.printLine(error);
            return kExitFailure;
        }
    }

    GlossaryHints glossary;
    // A glossary that fails to load costs only a message, and the run continues.
    if (options.useGlossary && !glossary.load(QDir(dataDirectory()).filePath(QStringLiteral("termbase.db")), &error))
        progress.printLine(QStringLiteral("%1; translating without the glossary").arg(error));

    OnDemandOcr ocr(applicationDirectory, progress, stop);
    PipelineOptions pipelineOptions;
    pipelineOptions.sourceLanguage = options.sourceLanguage;
    pipelineOptions.targetLanguage = options.targetLanguage;
    pipelineOptions.style = options.style;
    // With no terms the hint callback stays unset. It holds a reference to `glossary`, which is
    // declared before the pipeline and so outlives it.
    if (glossary.termCount() > 0)
        pipelineOptions.glossaryHint = [&glossary](const QString &text) { return glossary.hintFor(text); };
    pipelineOptions.outputFolder = outputFolder;
    pipelineOptions.pdf.ocrFallback = true;
    pipelineOptions.pdf.ocr = [&ocr](const QImage &page, QString *pageError) { return ocr.recognise(page, pageError); };
    // The window's store of translated blocks: a document the window (or an earlier run) has
    // translated is not translated again. Without it every block goes to the model.
    BlockStore store;
    // The pipeline gets a plain pointer, so `store` has to be declared before it.
    if (store.open(BlockStore::defaultPath()))
        pipelineOptions.store = &store;

    DocumentPipeline pipeline(*translator, pipelineOptions);
    pipeline.setProgressCallback([&progress](const PipelineProgress &state) { progress.show(state); });
    stop.setPipeline(&pipeline);
    // Declared after the pipeline, so on every return it clears the pointer in `stop` before the
    // pipeline is destroyed. Otherwise a late signal could call stop() on a dead object.
    struct Unregister {
        RunStop &stop;
        ~Unregister() { stop.setPipeline(nullptr); }
    } unregister{stop};

    if (fromStandardInput) {
        const DocumentOutcome outcome = pipeline.translateText(input);
        // Takes the progress line away before the translation is written, as both streams may
        // share one terminal.
        progress.clear();
        if (!outcome.ok()) {
            progress.printLine(QStringLiteral("%1: %2").arg(kStandardInputName, failureReason(outcome)));
            return kExitFailure;
        }
        QByteArray bytes = outcome.translatedText.toUtf8();
        // Ends the output with a line feed, without doubling one that is already there.
        if (!bytes.endsWith('\n'))
            bytes.append('\n');
        const bool written =
            options.output.isEmpty() ? writeStandardOutput(bytes) : writeFileWhole(options.output, bytes);
        if (!written) {
            progress.printLine(QStringLiteral("%1: cannot write translation")
                                   .arg(options.output.isEmpty() ? QStringLiteral("<stdout>") : options.output));
            return kExitFailure;
        }
        return kExitSuccess;
    }

    // Adds up name clashes, failed outcomes and files never reached. With five files, one clash
    // and a stop after two successes, it ends at 1 + 0 + 2 = 3.
    int failed = 0;
    // Two sources of one name would write the same outputs into the output folder: the first is
    // translated, the others fail.
    QStringList files;
    QHash<QString, QString> firstOfName;
    for (const QString &path : options.files) {
        const QString name = displayName(path);
        // Only the file name counts: "a/x.txt" and "b/x.txt" clash in a common output folder.
        // Without such a folder the check is skipped.
        if (!outputFolder.isEmpty() && firstOfName.contains(name)) {
            progress.printLine(QStringLiteral("%1: its translation would replace that of %2 in %3")
                                   .arg(path, firstOfName.value(name), options.output));
            ++failed;
            continue;
        }
        firstOfName.insert(name, path);
        files.append(path);
    }
    // The callback prints a failure when the pipeline reports it; the counting waits for the
    // returned list.
    const QList<DocumentOutcome> outcomes = pipeline.translateFiles(files, [&](const DocumentOutcome &outcome) {
        if (!outcome.ok())
            progress.printLine(QStringLiteral("%1: %2").arg(displayName(outcome.path), failureReason(outcome)));
    });
    for (const DocumentOutcome &outcome : outcomes)
        failed += outcome.ok() ? 0 : 1;
    // Files after a stop have no outcome.
    failed += int(files.size() - outcomes.size());
    progress.clear();
    return failed == 0 ? kExitSuccess : kExitFailure;
}

} // namespace tessaro
