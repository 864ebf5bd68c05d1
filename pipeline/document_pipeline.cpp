/*
 * Takes files, or one plain text, through reading, translating and writing, all on the calling
 * thread. A path goes from translateFiles to run, which reads it into a document, and on to
 * translate, which cuts the blocks into pieces, answers each from the store or the translator, and
 * joins them again in block order. translateText enters at translate with an empty path. These
 * steps share the stop flag, the progress record and the estimate; the estimate must be started
 * before a document is translated, and the flag is never cleared, so a stopped pipeline stays
 * stopped.
 */
#include "document_pipeline.h"

#include "block_splitter.h"
#include "block_store.h"
#include "document_outputs.h"
#include "document_probe.h"
#include "run_estimate.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <climits>

namespace tessaro {

namespace {

// Progress is reported at most this often while tokens come in; block, page and file changes
// are reported at once.
constexpr qint64 kProgressIntervalMs = 100;
// A piece's source may take at most this share of the answer limit, so that its translation
// (longer than the source in many directions) still fits in one answer.
constexpr double kSourceShareOfAnswer = 0.5;

const QString kCancelled = QStringLiteral("Cancelled");

// One request of a document: a whole block, or a piece of one too long for a request.
struct Piece {
    // Index into the document's blocks, from 0; an outcome counts them from 1.
    int block = 0;
    TranslateRequest request;
    BlockKey key;
    // Set once the store or the translator has answered, even with an error; still false after the
    // run means that no answer came.
    bool done = false;
    BlockAnswer answer;
};

// Called only when no document came back, so even None has to become a failure. With no default
// label, the compiler can warn when a new enumerator is not handled.
DocumentOutcome::Failure outcomeFailure(DocumentReadFailure failure)
{
    switch (failure) {
    case DocumentReadFailure::CannotRead:
        return DocumentOutcome::Failure::CannotRead;
    case DocumentReadFailure::TooLarge:
        return DocumentOutcome::Failure::TooLarge;
    case DocumentReadFailure::Empty:
        return DocumentOutcome::Failure::Empty;
    case DocumentReadFailure::Reader:
    case DocumentReadFailure::None:
        break;
    }
    return DocumentOutcome::Failure::Reader;
}

} // namespace

struct DocumentPipeline::Private {
    Private(BlockTranslator &t, const PipelineOptions &o)
        : translator(t)
        , options(o)
    {
        // A document that hangs its reader ends with a stop too, not only at the time limit.
        probe.setStopCheck([this] { return stopFlag.load(); });
    }

    // Held by reference: the translator must outlive the pipeline.
    BlockTranslator &translator;
    PipelineOptions options;
    ProgressCallback progressCallback;
    std::atomic<bool> stopFlag{false};
    RunEstimate estimate;
    // Word and PDF files come from outside: each is read in the probe's process first.
    DocumentProbe probe;
    // run and translateText reset this for each document; translate sets only the block counts.
    PipelineProgress progress;
    QElapsedTimer sinceReport;

    // A forced report also restarts the interval, so token reports stay quiet for the next 100 ms.
    // The clock is invalid until the first report, which therefore always passes.
    void report(bool force)
    {
        if (!progressCallback)
            return;
        if (!force && sinceReport.isValid() && sinceReport.elapsed() < kProgressIntervalMs)
            return;
        sinceReport.start();
        progress.elapsedMs = estimate.elapsedMs();
        progress.remainingMs = estimate.remainingMs();
        progress.tokensPerSecond = estimate.tokensPerSecond();
        progressCallback(progress);
    }

    // Also used to measure candidate pieces, so the glossary hint is asked for every text the
    // splitter measures and its tokens count towards the prompt.
    TranslateRequest requestFor(const QString &text) const
    {
        TranslateRequest request;
        request.text = text;
        request.sourceLanguage = options.sourceLanguage;
        request.targetLanguage = options.targetLanguage;
        request.style = options.style;
        if (options.glossaryHint)
            request.glossary = options.glossaryHint(text);
        return request;
    }

    // Holds every field requestFor fills and the model's identity, so another style, glossary hint
    // or model gives another key and not an old translation.
    BlockKey keyFor(const TranslateRequest &request) const
    {
        return {request.text, request.sourceLanguage, request.targetLanguage, request.style, request.glossary,
                translator.modelIdentity()};
    }

    // The most a request may take: its answer must still fit in the context, and its text must
    // leave its translation room within the answer limit.
    BlockSplitter splitter() const
    {
        auto measure = [this](const QString &piece) { return translator.promptTokens(requestFor(piece)); };
        const int answer = translator.answerLimit();
        // With a context of 4096 tokens and an answer limit of 1024, a prompt may take 3072 tokens
        // and its source text 512.
        return BlockSplitter(measure, translator.contextTokens() - answer, int(answer * kSourceShareOfAnswer));
    }

    DocumentOutcome translate(const QString &path, const TranslatableDocument &document);
    DocumentOutcome run(const QString &path, int file, int files);
};

DocumentPipeline::DocumentPipeline(BlockTranslator &translator, const PipelineOptions &options)
    : d(std::make_unique<Private>(translator, options))
{
}

DocumentPipeline::~DocumentPipeline() = default;

void DocumentPipeline::setProgressCallback(ProgressCallback callback)
{
    d->progressCallback = std::move(callback);
}

void DocumentPipeline::stop()
{
    d->stopFlag = true;
}

bool DocumentPipeline::stopped() const
{
    return d->stopFlag;
}

QList<DocumentOutcome> DocumentPipeline::translateFiles(const QStringList &paths,
                                                        const std::function<void(const DocumentOutcome &)> &onOutcome)
{
    QList<qint64> sizes;
    // A missing file has size 0 here; the estimate raises that to 1, so it still has a share.
    for (const QString &path : paths)
        sizes.append(QFileInfo(path).size());
    d->estimate.start(sizes);
    QList<DocumentOutcome> outcomes;
    for (int i = 0; i < paths.size() && !d->stopFlag; ++i) {
        outcomes.append(d->run(paths.at(i), i, int(paths.size())));
        // Failed files are closed too: the estimate must stand on the next file before run reports
        // again.
        d->estimate.fileDone(i);
        if (onOutcome)
            onOutcome(outcomes.last());
    }
    return outcomes;
}

DocumentOutcome DocumentPipeline::translateFile(const QString &path)
{
    const QList<DocumentOutcome> outcomes = translateFiles({path});
    // The list is empty only when the stop was set before the file was begun, so that outcome is
    // made here.
    if (!outcomes.isEmpty())
        return outcomes.first();
    DocumentOutcome outcome;
    outcome.path = path;
    outcome.failure = DocumentOutcome::Failure::Stopped;
    return outcome;
}

DocumentOutcome DocumentPipeline::translateText(const QString &text)
{
    // Characters instead of bytes do no harm here: with a single entry, its share is the whole run
    // whatever the unit.
    d->estimate.start({text.size()});
    DocumentOutcome outcome;
    if (text.trimmed().isEmpty()) {
        outcome.failure = DocumentOutcome::Failure::Empty;
        return outcome;
    }
    const std::unique_ptr<TranslatableDocument> document = plainTextDocument(text);
    // run, which resets the progress for files, is bypassed here.
    d->progress = PipelineProgress();
    d->progress.files = 1;
    return d->translate(QString(), *document);
}

DocumentOutcome DocumentPipeline::Private::run(const QString &path, int file, int files)
{
    DocumentOutcome outcome;
    outcome.path = path;
    progress = PipelineProgress();
    progress.file = file;
    progress.files = files;
    progress.fileName = QFileInfo(path).fileName();
    // Shows the file's name before the reading starts, which can take long.
    report(true);

    PdfReadOptions pdf = options.pdfForFile ? options.pdfForFile() : options.pdf;
    pdf.maxOcrPages = INT_MAX;
    pdf.progress = [this](int index, int total, const QString &stage) {
        // Tested before the report and again after it, since the progress callback may itself call
        // stop().
        if (stopFlag)
            return false;
        progress.page = index + 1;
        progress.pages = total;
        progress.recognising = stage == kPdfStageOcr;
        // The page being reported counts as not yet done: index 4 of 10 pages gives 0.4 of the
        // reading share, 0.04 of the file.
        estimate.fileFraction(double(index) / double(qMax(1, total)) * RunEstimate::kReadingShare);
        report(true);
        return !stopFlag;
    };
    DocumentReadFailure failure = DocumentReadFailure::None;
    QString error;
    const std::unique_ptr<TranslatableDocument> document =
        readTranslatableDocument(path, pdf, &failure, &error, &probe);
    // Cleared on failure as well, so that no later report still shows a page.
    progress.page = 0;
    progress.pages = 0;
    progress.recognising = false;
    if (!document) {
        outcome.failure = outcomeFailure(failure);
        outcome.detail = error;
        return outcome;
    }
    return translate(path, *document);
}

// An empty path means that the text is only returned. Pieces live in one flat list; the index
// lists below tie them to their blocks and to the translator's requests.
DocumentOutcome DocumentPipeline::Private::translate(const QString &path, const TranslatableDocument &document)
{
    DocumentOutcome outcome;
    outcome.path = path;
    const QList<DocumentBlock> &blocks = document.blocks();
    outcome.blocks = int(blocks.size());
    progress.blocks = int(blocks.size());
    progress.block = 0;

    // Every block becomes its pieces' requests; those answered in an earlier run come from the
    // store, and blocks with nothing to translate are done at once.
    QStringList translations;
    // For each block, the indexes of its pieces in reading order, which the joining at the end
    // relies on.
    QList<QList<int>> piecesOf(blocks.size());
    QList<Piece> pieces;
    // Indexes of the pieces without an answer. If pieces 0 and 2 of four came from the store, this
    // holds 1 and 3, and the translator's answer 1 belongs to piece 3.
    QList<int> pending;
    QList<int> piecesLeft(blocks.size(), 0);
    qint64 totalCharacters = 0;
    const BlockSplitter cutter = splitter();
    for (int i = 0; i < blocks.size(); ++i) {
        const DocumentBlock &block = blocks.at(i);
        // The source text is the default, so a block that is passed through keeps its place and
        // its wording.
        translations.append(block.text);
        if (!block.translate || !carriesTranslatableText(block.text)) {
            ++progress.block;
            continue;
        }
        totalCharacters += block.text.size();
        for (const QString &text : cutter.split(block.text)) {
            Piece piece;
            piece.block = i;
            piece.request = requestFor(text);
            piece.key = keyFor(piece.request);
            QString kept;
            // All look-ups come before any translating, so two equal blocks that are not yet
            // stored both become requests.
            if (options.store && options.store->find(piece.key, &kept)) {
                piece.done = true;
                piece.answer.ok = true;
                piece.answer.text = kept;
                ++outcome.reusedBlocks;
            } else {
                pending.append(int(pieces.size()));
                ++piecesLeft[i];
            }
            piecesOf[i].append(int(pieces.size()));
            pieces.append(piece);
        }
        // A block answered wholly from the store gets no callback later, so it is counted now.
        if (piecesLeft.at(i) == 0)
            ++progress.block;
    }
    report(true);

    qint64 doneCharacters = 0;
    auto blockFinished = [&](int block) {
        ++progress.block;
        doneCharacters += blocks.at(block).text.size();
        // With 2000 of 8000 characters done, the file stands at 0.1 + 0.9 × 0.25 = 0.325.
        estimate.fileFraction(RunEstimate::kReadingShare +
                              (1.0 - RunEstimate::kReadingShare) * double(doneCharacters) / double(qMax<qint64>(1, totalCharacters)));
        report(true);
    };
    if (!pending.isEmpty()) {
        QList<TranslateRequest> requests;
        // The requests keep the order of pending; the answer callback depends on it.
        for (const int index : qAsConst(pending))
            requests.append(pieces.at(index).request);
        estimate.translating(true);
        // The callbacks use this function's locals by reference, so the translator must be through
        // with them when it returns.
        translator.translate(
            requests, &stopFlag,
            [this](int tokens) {
                estimate.addTokens(tokens);
                report(false);
            },
            [&](int index, const BlockAnswer &answer) {
                Piece &piece = pieces[pending.at(index)];
                piece.done = true;
                piece.answer = answer;
                // An answer cut off at the limit is kept out of the store, or the next run would
                // reuse half a translation.
                if (answer.ok && !answer.reachedLimit) {
                    ++outcome.translatedBlocks;
                    if (options.store)
                        options.store->insert(piece.key, answer.text);
                }
                // Failed answers count down as well, so the progress goes on past a block that
                // failed.
                if (--piecesLeft[piece.block] == 0)
                    blockFinished(piece.block);
            });
        estimate.translating(false);
    }
    // Must come before the check for failed pieces: those left unanswered by a stop would
    // otherwise be reported as a failed block. A stop after the last answer also ends here, with
    // nothing written.
    if (stopFlag) {
        outcome.failure = DocumentOutcome::Failure::Stopped;
        outcome.detail = kCancelled;
        return outcome;
    }

    // The first block that failed names the document's failure; all the others were still tried
    // and those that succeeded are kept for the next run.
    for (int i = 0; i < blocks.size(); ++i) {
        if (piecesOf.at(i).isEmpty())
            continue;
        QStringList parts;
        for (const int index : piecesOf.at(i)) {
            const Piece &piece = pieces.at(index);
            // A cut-off answer fails the block even when it is marked ok. Returning here leaves
            // the text empty and writes no output, since a document is written whole or not at
            // all.
            if (!piece.done || !piece.answer.ok || piece.answer.reachedLimit) {
                outcome.failure = DocumentOutcome::Failure::Block;
                outcome.block = i + 1;
                outcome.reachedLimit = piece.done && piece.answer.reachedLimit;
                outcome.detail = outcome.reachedLimit ? QString() : piece.answer.error;
                return outcome;
            }
            parts.append(piece.answer.text);
        }
        translations[i] = joinPieceTranslations(parts);
    }

    // Set before the writing, so the text stays in the outcome even when an output cannot be
    // written.
    outcome.translatedText = document.translatedText(translations);
    if (path.isEmpty())
        return outcome;
    QString nativeError;
    if (!writeDocumentOutputs(path, options.outputFolder, document, translations, outcome.translatedText,
                              &outcome.outputs, &nativeError)) {
        outcome.failure = DocumentOutcome::Failure::CannotWrite;
        outcome.detail = nativeError;
        // A failed outcome lists no files, whatever the writer had added.
        outcome.outputs.clear();
    }
    return outcome;
}

} // namespace tessaro
