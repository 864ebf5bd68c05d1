#pragma once

#include "document_pipeline.h"
#include "glossary_matcher.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QProgressDialog;
class QWidget;

namespace tessaro {

class CompositeOcrEngine;
class LocalHistory;


// One run of the window's batch command: the document pipeline on a thread of its own, a modal
// progress dialog that stays live (file, block or page, elapsed and remaining time, speed) and
// whose Cancel stops the block in progress within a decode step, and a history row per document
// written. `exec` returns when the run is over; the event loop turns all the while.
class BatchRun : public QObject {
    Q_OBJECT
public:
    struct Result {
        int succeeded = 0;
        QStringList failures; // one line per failed file, in file order
        int translatedBlocks = 0; // blocks the model translated in this run
        int reusedBlocks = 0;     // blocks taken from earlier runs
        // "<file>: Glossary: N of M terms applied…" for each written document whose text matched
        // glossary terms, in file order.
        QStringList glossaryChecks;
    };

    // `translator` is held for the whole run, which keeps the engine busy for other requests.
    BatchRun(QWidget *window, std::unique_ptr<BlockTranslator> translator, CompositeOcrEngine *ocr,
             LocalHistory *history);
    ~BatchRun() override;

    // The direction and style of every request, and the glossary terms to match each block with.
    void setRequestShape(int sourceLanguage, int targetLanguage, int style, const QList<GlossaryTerm> &terms);

    Result exec(const QStringList &files);

    // The line the summary lists for a failed document.
    static QString failureLine(const DocumentOutcome &outcome);

private:
    struct Shared;
    void showProgress(const PipelineProgress &progress);
    void showStep(const PipelineProgress &progress);
    void stopRun();
    void recordOutcome(const DocumentOutcome &outcome, const QString &glossaryCheck);
    PdfReadOptions pdfOptionsNow() const;

    QWidget *m_window;
    std::unique_ptr<BlockTranslator> m_translator;
    CompositeOcrEngine *m_ocr;
    LocalHistory *m_history;
    int m_sourceLanguage = 0;
    int m_targetLanguage = 0;
    int m_style = 0;
    QList<GlossaryTerm> m_terms;
    std::shared_ptr<Shared> m_shared;
    QProgressDialog *m_dialog = nullptr;
    Result m_result;
    QList<PipelineProgress> m_waiting; // steps to show once the one being shown is through
    bool m_showing = false;
};

} // namespace tessaro
