// The batch command's run: the document pipeline works on a thread of its own while the progress
// dialog, the window and the hotkeys stay live; results come back to the main thread by queued
// calls, where the history rows are written.
#include "batch_run.h"

#include "block_store.h"
#include "composite_ocr_engine.h"
#include "glossary_check.h"
#include "history_direction.h"
#include "local_history.h"
#include "message_box.h"
#include "paddle_ocr_engine.h"
#include "tessaro_window.h"
#include "tesseract_ocr_engine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>

namespace tessaro {

namespace {

constexpr int kBatchHistoryKind = 0;
// The bar moves within a file too: each file is this many steps, reading its first tenth.
constexpr int kStepsPerFile = 100;
constexpr int kHistoryResultLength = 2000;

// The history keeps the start of a long translation; the cut never splits a surrogate pair.
QString historyResult(const QString &translation)
{
    int length = qMin(int(translation.size()), kHistoryResultLength);
    if (length < translation.size() && length > 0 && translation.at(length - 1).isHighSurrogate())
        --length;
    return translation.left(length);
}

QString clockText(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    const qint64 hours = seconds / 3600;
    const QString minutesSeconds =
        QStringLiteral("%1:%2").arg((seconds / 60) % 60, hours > 0 ? 2 : 1, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(minutesSeconds) : minutesSeconds;
}

} // namespace

// What the run's thread and the main thread share.
struct BatchRun::Shared {
    QMutex mutex;
    DocumentPipeline *pipeline = nullptr; // while the thread has one
    bool cancelled = false;
};

BatchRun::BatchRun(QWidget *window, std::unique_ptr<BlockTranslator> translator, CompositeOcrEngine *ocr,
                   LocalHistory *history)
    : m_window(window)
    , m_translator(std::move(translator))
    , m_ocr(ocr)
    , m_history(history)
    , m_shared(std::make_shared<Shared>())
{
}

BatchRun::~BatchRun() = default;

void BatchRun::setRequestShape(int sourceLanguage, int targetLanguage, int style, const QList<GlossaryTerm> &terms)
{
    m_sourceLanguage = sourceLanguage;
    m_targetLanguage = targetLanguage;
    m_style = style;
    m_terms = terms;
}

PdfReadOptions BatchRun::pdfOptionsNow() const
{
    // Taken as each PDF is reached, on the run's thread: the OCR models may finish loading while
    // the batch runs. Both recognisers may be called from any thread; the composite engine that
    // picks between them may not, so the pick is made here the way it makes it.
    PdfReadOptions options;
    PaddleOcrEngine *paddle = m_ocr ? m_ocr->paddleEngine() : nullptr;
    TesseractOcrEngine *system = m_ocr ? m_ocr->systemEngine() : nullptr;
    auto recognise = [](const auto *engine) {
        return [engine](const QImage &page, QString *error) {
            const OcrResult result = engine->recognizeSync(page);
            if (result.ok)
                return result.text;
            if (error)
                *error = result.error;
            return QString();
        };
    };
    if (paddle && paddle->isReady()) {
        options.ocrFallback = true;
        options.ocr = recognise(paddle);
    } else if (system && system->isReady()) {
        options.ocrFallback = true;
        options.ocr = recognise(system);
    }
    return options;
}

BatchRun::Result BatchRun::exec(const QStringList &files)
{
    QProgressDialog dialog(Tessaro::tr("Batch translating…"), Tessaro::tr("Cancel"), 0,
                           int(files.size()) * kStepsPerFile, m_window);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoReset(false);
    m_dialog = &dialog;
    MessageBox::setProgress(dialog, 0);

    const std::shared_ptr<Shared> shared = m_shared;
    connect(&dialog, &QProgressDialog::canceled, this, &BatchRun::stopRun);

    PipelineOptions options;
    options.sourceLanguage = m_sourceLanguage;
    options.targetLanguage = m_targetLanguage;
    options.style = m_style;
    options.pdfForFile = [this] { return pdfOptionsNow(); };
    BlockTranslator *translator = m_translator.get();
    const QList<GlossaryTerm> terms = m_terms;
    QPointer<BatchRun> self(this);

    QThread *thread = QThread::create([=]() mutable {
        // The store's connection, the matcher's compiled patterns and the pipeline all belong to
        // this thread.
        BlockStore store;
        if (store.open(BlockStore::defaultPath()))
            options.store = &store;
        const GlossaryMatcher matcher(terms);
        // The terms the current document's blocks matched, checked against its translation once
        // it is done and started afresh for the next one.
        QList<GlossaryTerm> documentTerms;
        if (!matcher.isEmpty()) {
            options.glossaryHint = [&matcher, &documentTerms](const QString &text) {
                addDistinctTerms(&documentTerms, matcher.termsIn(text));
                return matcher.hintFor(text);
            };
        }
        DocumentPipeline pipeline(*translator, options);
        // Every step is shown (the pipeline reports the token count at most ten times a second),
        // so that the dialog passes through each file, block and page in order.
        pipeline.setProgressCallback([self](const PipelineProgress &progress) {
            QMetaObject::invokeMethod(
                self, [self, progress] { if (self) self->showProgress(progress); }, Qt::QueuedConnection);
        });
        {
            QMutexLocker lock(&shared->mutex);
            shared->pipeline = &pipeline;
            if (shared->cancelled)
                pipeline.stop();
        }
        pipeline.translateFiles(files, [self, &documentTerms](const DocumentOutcome &outcome) {
            const QString glossaryCheck =
                outcome.ok() ? glossaryCheckText(checkGlossaryTerms(documentTerms, outcome.translatedText)) : QString();
            documentTerms.clear();
            QMetaObject::invokeMethod(
                self, [self, outcome, glossaryCheck] { if (self) self->recordOutcome(outcome, glossaryCheck); },
                Qt::QueuedConnection);
        });
        QMutexLocker lock(&shared->mutex);
        shared->pipeline = nullptr;
    });

    QEventLoop loop;
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    // The loop also ends when the program quits in the middle of a run: the block in progress
    // stops, and the thread is waited for before anything it uses goes away.
    if (!thread->isFinished())
        stopRun();
    thread->wait();
    delete thread;
    // Outcomes and progress posted before the thread ended are still in the queue.
    QCoreApplication::sendPostedEvents(this);
    m_translator.reset();
    MessageBox::setProgress(dialog, int(files.size()) * kStepsPerFile);
    m_dialog = nullptr;
    return m_result;
}

void BatchRun::stopRun()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->cancelled = true;
    if (m_shared->pipeline)
        m_shared->pipeline->stop();
}

void BatchRun::showProgress(const PipelineProgress &progress)
{
    // A modal dialog's setValue turns the event loop, which may bring the next step in here
    // before this one is through: it waits its turn, so that every step is shown in order.
    m_waiting.append(progress);
    if (m_showing)
        return;
    m_showing = true;
    while (!m_waiting.isEmpty())
        showStep(m_waiting.takeFirst());
    m_showing = false;
}

void BatchRun::showStep(const PipelineProgress &progress)
{
    if (!m_dialog)
        return;
    // The dialog's cancel() (Escape, or a caller) sets wasCanceled without the canceled signal.
    if (m_dialog->wasCanceled()) {
        stopRun();
        return;
    }
    QStringList lines;
    if (progress.pages > 0) {
        const QString stage = progress.recognising ? Tessaro::tr("OCR") : Tessaro::tr("extracting text");
        // One multi-argument call, so that a "%3" inside a file name stays as it is.
        lines.append(Tessaro::tr("%1 · %2 %3/%4")
                         .arg(progress.fileName, stage, QString::number(progress.page), QString::number(progress.pages)));
    } else {
        lines.append(Tessaro::tr("Translating: %1").arg(progress.fileName));
    }
    if (progress.blocks > 0) {
        lines.append(Tessaro::tr("File %1 of %2 · block %3 of %4")
                         .arg(QString::number(progress.file + 1), QString::number(progress.files),
                              QString::number(progress.block), QString::number(progress.blocks)));
    } else {
        lines.append(Tessaro::tr("File %1 of %2").arg(progress.file + 1).arg(progress.files));
    }
    QString timing = Tessaro::tr("Elapsed %1").arg(clockText(progress.elapsedMs));
    if (progress.remainingMs >= 0)
        timing += QStringLiteral(" · ") + Tessaro::tr("about %1 left").arg(clockText(progress.remainingMs));
    if (progress.tokensPerSecond > 0)
        timing += QStringLiteral(" · ") + Tessaro::tr("%1 tokens/s").arg(progress.tokensPerSecond, 0, 'f', 1);
    lines.append(timing);
    m_dialog->setLabelText(lines.join(QLatin1Char('\n')));
    double fraction = 0;
    if (progress.blocks > 0)
        fraction = 0.1 + 0.9 * double(progress.block) / double(progress.blocks);
    else if (progress.pages > 0)
        fraction = 0.1 * double(progress.page - 1) / double(progress.pages);
    MessageBox::setProgress(*m_dialog, progress.file * kStepsPerFile + int(fraction * kStepsPerFile));
    if (m_dialog->wasCanceled())
        stopRun();
}

void BatchRun::recordOutcome(const DocumentOutcome &outcome, const QString &glossaryCheck)
{
    m_result.translatedBlocks += outcome.translatedBlocks;
    m_result.reusedBlocks += outcome.reusedBlocks;
    if (!outcome.ok()) {
        m_result.failures.append(failureLine(outcome));
        return;
    }
    ++m_result.succeeded;
    if (!glossaryCheck.isEmpty())
        m_result.glossaryChecks.append(Tessaro::tr("%1: %2").arg(QFileInfo(outcome.path).fileName(), glossaryCheck));
    // A closed history costs the document its row, not its success.
    if (m_history) {
        m_history->add(kBatchHistoryKind, QStringLiteral("[batch] %1").arg(QFileInfo(outcome.path).fileName()),
                       historyResult(outcome.translatedText), historyDirection(m_sourceLanguage, m_targetLanguage));
    }
}

QString BatchRun::failureLine(const DocumentOutcome &outcome)
{
    const QString name = QFileInfo(outcome.path).fileName();
    using Failure = DocumentOutcome::Failure;
    switch (outcome.failure) {
    case Failure::None:
        break;
    case Failure::CannotRead:
        return Tessaro::tr("%1: cannot read").arg(name);
    case Failure::TooLarge:
        return Tessaro::tr("%1: file too large to translate as text (over 64 MiB)").arg(name);
    case Failure::Empty:
        return Tessaro::tr("%1: empty text").arg(name);
    case Failure::Reader:
    case Failure::Stopped:
        return Tessaro::tr("%1: %2").arg(name, outcome.detail);
    case Failure::Block:
        if (outcome.reachedLimit) {
            return Tessaro::tr("%1: block %2 of %3: the translation reached the answer limit and was cut off")
                .arg(name, QString::number(outcome.block), QString::number(outcome.blocks));
        }
        return Tessaro::tr("%1: block %2 of %3: %4")
            .arg(name, QString::number(outcome.block), QString::number(outcome.blocks),
                 outcome.detail.isEmpty() ? Tessaro::tr("Translation failed") : outcome.detail);
    case Failure::CannotWrite:
        return Tessaro::tr("%1: cannot write translation").arg(name);
    }
    return QString();
}

} // namespace tessaro
