// The path from a text to a translation on screen: the Translate page's button, the readiness
// check, the request built from the combo boxes and the glossary, and the result's display and
// history record.
#include "tessaro_window.h"

#include "floating_result.h"
#include "glossary_check.h"
#include "history_direction.h"
#include "hy_mt_engine.h"
#include "local_history.h"
#include "message_box.h"
#include "page_documents.h"
#include "popup_titles.h"
#include "term_base.h"
#include "server_connection.h"
#include "server_engine.h"
#include "text_checks.h"
#include "ui_tessaro.h"

#include <QGuiApplication>
#include <QStatusBar>
#include <QStyleHints>
#include <QTextDocument>
#include <QTimer>

using namespace tessaro;

namespace {
constexpr int kHistoryPage = 1;
constexpr int kTranslationKind = 0;
}  // namespace

void Tessaro::onPrimaryClicked()
{
    if (currentPage() == kHistoryPage) {
        refreshHistoryList();
        return;
    }
    // A result that is done but still on its way is no longer running: the press is a new request.
    if (pageRequestRunning() && activeEngine()->isBusy()) {
        // The second click of a double click on Translate would stop what the first one started.
        if (m_pageRequestSent.isValid() &&
            m_pageRequestSent.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval())
            return;
        stopTranslation();
        return;
    }
    requestTranslation(m_ui->sourceEdit->toPlainText(), false);
}

bool Tessaro::pageRequestRunning() const
{
    // The newest accepted request is the one the engine runs; refusals never stay in the queue.
    return !m_pending.empty() && !m_pending.back().toPopup;
}

void Tessaro::updatePrimaryButton()
{
    if (currentPage() == kHistoryPage)
        m_ui->primaryButton->setText(tr("Refresh"));
    else
        m_ui->primaryButton->setText(pageRequestRunning() ? tr("Stop") : tr("Translate"));
}

void Tessaro::stopTranslation()
{
    if (m_pending.empty())
        return;
    // A result already on its way is not stopped: an error it brings is shown as any other.
    StreamingTranslationEngine *engine = activeEngine();
    if (engine->isBusy())
        m_pending.back().stopped = true;
    engine->stopTranslation();
}

void Tessaro::onPopupClosed()
{
    if (m_pending.empty() || !m_pending.back().toPopup)
        return;
    m_pending.back().popupClosed = true;
    stopTranslation();
}

void Tessaro::onTranslateProgress(QString textSoFar)
{
    if (m_pending.empty())
        return;
    PendingRequest &request = m_pending.back();
    request.streamed = true;
    if (request.popupClosed)
        return;
    if (request.toPopup)
        m_popup->setResultText(textSoFar);
    else
        m_pageDocuments->draftResult()->setPlainText(textSoFar);
}

TranslateRequest Tessaro::buildRequest(const QString &text) const
{
    TranslateRequest request;
    request.text = text;
    request.sourceLanguage = m_ui->sourceLangCombo->currentData().toInt();
    request.targetLanguage = m_ui->targetLangCombo->currentData().toInt();
    request.style = m_ui->styleCombo->currentData().toInt();
    if (m_glossary->isReady())
        request.glossary = m_glossary->hintFor(text);
    return request;
}

void Tessaro::prepareInstructions()
{
    if (activeEngine()->isReady()) {
        activeEngine()->prepareTranslation(
            m_ui->sourceLangCombo->currentData().toInt(), m_ui->targetLangCombo->currentData().toInt(),
            m_ui->styleCombo->currentData().toInt(), m_glossary->isReady() && m_glossary->count() > 0);
    }
}

void Tessaro::requestTranslation(const QString &text, bool toPopup, const PopupTitle &popupTitle)
{
    if (isBlankText(text))
        return;
    if (!activeEngine()->isReady()) {
        if (m_serverChosen)
            MessageBox::information(this, tr("Model not ready"), m_serverEngine->statusText());
        else
            showModelNotReady();
        return;
    }
    m_lastSourceText = text;
    m_resultToPopup = toPopup;
    if (!toPopup)
        m_pageDocuments->draftResult()->setPlainText(tr("Translating…"));

    PendingRequest pending;
    pending.sourceText = text;
    pending.toPopup = toPopup;
    pending.popupTitle = popupTitle;
    pending.glossaryTerms = m_glossary->termsIn(text);
    const TranslateRequest request = buildRequest(text);
    pending.direction = historyDirection(request.sourceLanguage, request.targetLanguage);
    m_pending.push_back(pending);
    if (!toPopup)
        m_pageRequestSent.start();
    m_dispatching = true;
    activeEngine()->translate(request);
    m_dispatching = false;
    updatePrimaryButton();
}

void Tessaro::onTranslateFinished(TranslateResult result)
{
    if (m_pending.empty())
        return;  // not a request of ours
    PendingRequest request;
    if (m_dispatching) {
        request = m_pending.back();
        m_pending.pop_back();
    } else {
        request = m_pending.front();
        m_pending.pop_front();
    }
    updatePrimaryButton();

    if (result.ok) {
        if (request.popupClosed) {
            // Done just as its popup was closed: recorded, not shown again.
        } else if (request.toPopup) {
            // A flow with a title of its own (the screenshot's) keeps it to the end.
            showPopup(request.popupTitle.isEmpty() ? popup_titles::kTranslateSelectionResult : request.popupTitle,
                      request.sourceText, result.text);
        } else {
            m_pageDocuments->draftResult()->setPlainText(result.text);
        }
        // A result that left out a matched term's translation says which, for the page and the
        // popup alike; it stays longer than the plain notice so that it can be read.
        const QString glossaryCheck = glossaryCheckText(checkGlossaryTerms(request.glossaryTerms, result.text));
        if (glossaryCheck.isEmpty())
            statusBar()->showMessage(
                m_serverChosen ? tr("Translation complete (server)") : tr("Translation complete (local)"), 3000);
        else
            statusBar()->showMessage(glossaryCheck, 10000);
        // After the message above, so that a history that refuses the row is what the status bar
        // shows (LocalHistory::failed).
        m_history->add(kTranslationKind, request.sourceText, result.text, request.direction);
    } else {
        // A server that wants a key no store keeps: once the user has given it, the same text goes
        // again, to where its answer was to be shown. Asked after this signal's handling is over.
        if (!request.stopped && !request.popupClosed && m_serverChosen && isAuthenticationRefusal(result.error) &&
            !m_apiKeyAsked) {
            QTimer::singleShot(0, this, [this, request, error = result.error] {
                if (askForApiKey(error))
                    requestTranslation(request.sourceText, request.toPopup, request.popupTitle);
            });
        }
        if (request.popupClosed) {
            // Closed by the user, who has seen enough: the popup does not come back to say so.
        } else if (request.stopped && request.streamed) {
            // What was translated before the stop stays where it grew; the status bar says why
            // it ends there.
        } else if (request.toPopup) {
            showPopupNotice(popup_titles::kNotice, QString(), result.error);
        } else {
            m_pageDocuments->draftResult()->setPlainText(result.error);
        }
        // A stop the user asked for is no failure: the status bar names it ("Translation stopped").
        statusBar()->showMessage(request.stopped ? result.error : tr("Translation not completed"), 5000);
    }
}

void Tessaro::onEngineStatus(QString status)
{
    // The engine words its status anew in each language.
    Q_UNUSED(status);
    // The local model's load may still report while the server translates: the panel names the server.
    if (m_serverChosen)
        return;
    m_modelStatus = [this] { return m_engine->statusText(); };
    refreshStatusPanel();
}
