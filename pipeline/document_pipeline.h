#pragma once

#include "block_translator.h"
#include "document_reader.h"
#include "translatable_document.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace tessaro {

class BlockStore;
class GlossaryMatcher;

// Where a batch run stands, reported after every block, page and file.
struct PipelineProgress {
    int file = 0;        // the file being worked on, from 0
    int files = 0;       // files in the run
    QString fileName;    // without its folder
    int block = 0;       // blocks of this file done (translated, reused or passed through)
    int blocks = 0;      // blocks of this file; 0 while it is still being read
    int page = 0;        // while a PDF is read: its page, from 1; 0 otherwise
    int pages = 0;       // while a PDF is read: its page count; 0 otherwise
    bool recognising = false; // the page is being recognised (OCR), not read from its text layer
    qint64 elapsedMs = 0;     // since the run started
    qint64 remainingMs = -1;  // estimate for the whole run; -1 while there is nothing to go by
    double tokensPerSecond = 0; // generated tokens per second over the run so far
};

// What happened to one file.
struct DocumentOutcome {
    enum class Failure {
        None,
        CannotRead,  // plain text that cannot be opened
        TooLarge,    // plain text over the size limit
        Empty,       // nothing but white space
        Reader,      // the Word or PDF reader failed: `detail` has its message
        Block,       // a block failed: `block` (from 1), `blocks` and `detail` (the engine's error, or
                     // empty when the answer reached the limit)
        CannotWrite, // an output could not be written
        Stopped,     // the run was stopped while this file was in progress: nothing was written
    };
    QString path;
    Failure failure = Failure::None;
    QString detail;
    int block = 0;
    int blocks = 0;
    bool reachedLimit = false; // Failure::Block: the answer reached the answer limit
    QString translatedText;    // the text output, when written
    QStringList outputs;       // the files written
    int translatedBlocks = 0;  // blocks sent to the model
    int reusedBlocks = 0;      // blocks taken from the store of earlier translations

    bool ok() const { return failure == Failure::None; }
};

// How a run translates: the direction and style of every request, the glossary and the places.
struct PipelineOptions {
    int sourceLanguage = 0;
    int targetLanguage = 0;
    int style = 0;
    // The glossary hint for one block's text; unset or empty answers: no glossary. Called on the
    // run's thread.
    std::function<QString(const QString &blockText)> glossaryHint;
    // Empty: outputs go beside each source. Otherwise this folder, which must exist.
    QString outputFolder;
    // PDF reading: the OCR callback and whether it may be used. The page limit and the progress
    // callback are the pipeline's own (every page is read).
    PdfReadOptions pdf;
    // When set, called as each file is reached, on the run's thread, instead of using `pdf`: an
    // OCR engine may finish loading while a run goes on.
    std::function<PdfReadOptions()> pdfForFile;
    // Earlier translations to reuse and to add to; null: none. Used on the run's thread.
    BlockStore *store = nullptr;
};

// Translates documents block by block through a BlockTranslator and writes their outputs:
// "<name>.translated.txt" always, and for a Word source also "<name>.translated.docx". A block too
// long for one request is split at sentence ends, then at a token limit, and its pieces'
// translations are joined. A Word or PDF file is read in the document probe's process first
// (DocumentProbe): one its reader does not get through in time fails as Failure::Reader with
// "cannot read (the document did not open within 15 s)", and the run goes on with the next file.
// Every call runs on the calling thread and blocks it; the object is
// made, used and destroyed on that one thread. `stop` may be set from any thread.
class DocumentPipeline {
public:
    using ProgressCallback = std::function<void(const PipelineProgress &progress)>;

    DocumentPipeline(BlockTranslator &translator, const PipelineOptions &options);
    ~DocumentPipeline();

    void setProgressCallback(ProgressCallback callback);
    // Once set, the block in progress ends within one decode step and no more are started.
    void stop();
    bool stopped() const;

    // Translates the files one after the other and answers their outcomes in the same order;
    // `onOutcome` (when set) gets each as soon as that file is done. Files after a stop are left
    // out (no outcome); the one in progress ends as Failure::Stopped, or with the reader's
    // "Cancelled" when it was still being read.
    QList<DocumentOutcome> translateFiles(const QStringList &paths,
                                          const std::function<void(const DocumentOutcome &)> &onOutcome = {});
    // One file, as the only one of its run.
    DocumentOutcome translateFile(const QString &path);
    // Translates a text as a plain-text file would be; the text output is the outcome's
    // translatedText, and nothing is written.
    DocumentOutcome translateText(const QString &text);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tessaro
