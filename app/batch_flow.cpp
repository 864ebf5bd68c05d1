// Batch document translation: the user picks text, Markdown, Word and PDF files, and each one is
// translated block by block and written beside its source as "<name>.translated.txt" (a Word file
// also as "<name>.translated.docx"), with a history row per document and a summary at the end.
// The work runs on a thread of its own (BatchRun); this file only asks for the files and shows
// the summary.
#include "tessaro_window.h"

#include "batch_run.h"
#include "hy_mt_engine.h"
#include "local_history.h"
#include "message_box.h"
#include "server_engine.h"
#include "term_base.h"
#include "ui_tessaro.h"

#include <QFileInfo>
#include <QStatusBar>
#include <QStringList>

using namespace tessaro;

namespace {
constexpr int kListedFailures = 8;
} // namespace

void Tessaro::onBatchTranslate()
{
    if (!activeEngine()->isReady()) {
        MessageBox::information(this, tr("Batch Translate"),
                                m_serverChosen ? m_serverEngine->statusText()
                                               : tr("Please wait for the translation model to finish loading."));
        return;
    }
    // Every block would be refused for want of the key that the server asked for when it was set up.
    if (m_serverChosen && askForApiKey(m_serverKeyRefusal))
        m_serverKeyRefusal.clear();
    const QStringList files =
        MessageBox::openFileNames(this, tr("Select TXT / Markdown / Word / PDF (local translation)"), QString(),
                                  tr("Documents (*.txt *.md *.markdown *.docx *.pdf);;Text (*.txt *.md *.markdown);;"
                                     "Word (*.docx);;PDF (*.pdf);;All files (*.*)"));
    if (files.isEmpty())
        return;

    BatchRun::Result result;
    QString refusal;
    std::unique_ptr<BlockTranslator> translator = activeEngine()->acquireBlockTranslator(&refusal);
    if (translator) {
        BatchRun run(this, std::move(translator), m_ocr.get(), m_history.get());
        run.setRequestShape(m_ui->sourceLangCombo->currentData().toInt(), m_ui->targetLangCombo->currentData().toInt(),
                            m_ui->styleCombo->currentData().toInt(),
                            m_glossary->isReady() ? m_glossary->terms() : QList<GlossaryTerm>());
        // A history that refuses the documents' rows says so during the run, behind the progress
        // dialog; the line that stays afterwards repeats it beside the counts.
        QString historyFailure;
        const QMetaObject::Connection failures =
            connect(m_history.get(), &LocalHistory::failed, this,
                    [&historyFailure](const QString &message) { historyFailure = message; });
        result = run.exec(files);
        disconnect(failures);
        // What a second run after a cancel or a crash saved is worth knowing.
        QString counts = tr("Batch: %1 blocks translated, %2 taken from earlier runs")
                             .arg(result.translatedBlocks)
                             .arg(result.reusedBlocks);
        if (!historyFailure.isEmpty())
            counts += QStringLiteral(" · ") + historyFailure;
        statusBar()->showMessage(counts, 0);
    } else {
        // Another request holds the engine (a hotkey translation): every document is refused.
        for (const QString &file : files)
            result.failures.append(tr("%1: %2").arg(QFileInfo(file).fileName(), refusal));
    }

    QString summary = tr("Succeeded %1 / %2 files.\nTranslations written to *.translated.txt next to each source")
                          .arg(result.succeeded)
                          .arg(files.size());
    if (!result.glossaryChecks.isEmpty())
        summary += QStringLiteral("\n\n") + result.glossaryChecks.mid(0, kListedFailures).join(QLatin1Char('\n'));
    if (!result.failures.isEmpty()) {
        summary += QStringLiteral("\n\n") + tr("Failed:") + QLatin1Char(' ') +
                   result.failures.mid(0, kListedFailures).join(QLatin1Char('\n'));
    }
    MessageBox::information(this, tr("Batch translation complete"), summary);
}
