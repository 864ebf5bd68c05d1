// The two ways to translate text that is not typed into the window: the selection of any
// application (hotkey 1, or the "Translate Selection" quick action) and the text inside a screen
// rectangle (hotkey 2, or the "Screenshot OCR" quick action), recognised and then translated. Both
// show their progress and result in the floating popup, also while the window is in the tray.
#include "tessaro_window.h"

#include "command_action.h"
#include "composite_ocr_engine.h"
#include "floating_result.h"
#include "page_documents.h"
#include "popup_titles.h"
#include "screenshot_capture.h"
#include "selection_capture.h"
#include "speech_output.h"
#include "ui_tessaro.h"

#include <QStatusBar>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

using namespace tessaro;

namespace {
constexpr int kTranslateSelectionHotkey = 1;
constexpr int kScreenshotHotkey = 2;
// The quick actions minimise the window first and act once the window is out of the way: the
// application below it gets the focus back (and with it the copy command), and the screen grab
// does not show Tessaro.
constexpr int kMinimiseDelayMs = 200;

}  // namespace

void Tessaro::onHotkey(int id)
{
    if (id == kTranslateSelectionHotkey) {
        const QString text = m_selectionCapture->captureSelection();
        if (text.isEmpty())
            return;  // the capture-failure notice is already on screen
        // The source shows from the start, while its translation grows below it.
        showPopupNotice(popup_titles::kTranslateSelection, text, tr("Translating…"));
        requestTranslation(text, true);
    } else if (id == kScreenshotHotkey) {
        m_screenshotCapture->startCapture();
    }
}

void Tessaro::onCommandAction(CommandAction action)
{
    switch (action) {
    case CommandAction::Show:
        showFromTray();
        break;
    case CommandAction::TranslateSelection:
        onHotkey(kTranslateSelectionHotkey);
        break;
    case CommandAction::ScreenshotOcr:
        onHotkey(kScreenshotHotkey);
        break;
    }
}

void Tessaro::onSelectionClicked()
{
    showMinimized();
    QTimer::singleShot(kMinimiseDelayMs, this, [this] { onHotkey(kTranslateSelectionHotkey); });
}

void Tessaro::onOcrClicked()
{
    showMinimized();
    QTimer::singleShot(kMinimiseDelayMs, m_screenshotCapture.get(), &ScreenshotCapture::startCapture);
}

void Tessaro::onScreenshotCaptured(const QPixmap &pixmap)
{
    statusBar()->showMessage(tr("Running local OCR…"), 0);
    m_screenshotTranslatePending = true;
    m_ocr->recognize(pixmap.toImage());
}

void Tessaro::onScreenshotCancelled()
{
    // A desktop that refuses the picture is not the user's cancel: the status says why.
    switch (m_screenshotCapture->cancelReason()) {
    case ScreenshotCapture::CancelReason::User:
        statusBar()->showMessage(tr("Screenshot cancelled"), 3000);
        break;
    case ScreenshotCapture::CancelReason::Refused:
        statusBar()->showMessage(tr("Screenshot cancelled: the desktop refused the screen capture"), 5000);
        break;
    case ScreenshotCapture::CancelReason::Unavailable:
        statusBar()->showMessage(tr("Screenshot cancelled: this desktop offers no screenshot service"), 5000);
        break;
    case ScreenshotCapture::CancelReason::Unreadable:
        statusBar()->showMessage(tr("Screenshot cancelled: the desktop's screenshot could not be read"), 5000);
        break;
    }
}

void Tessaro::onOcrFinished(OcrResult result)
{
    if (!result.ok) {
        showPopupNotice(popup_titles::kScreenshotOcr, QString(), result.error);
        statusBar()->showMessage(tr("OCR not completed"), 5000);
        // Back in its normal state and active, as from the tray.
        showFromTray();
        return;
    }
    m_pageDocuments->draftSource()->setPlainText(result.text);
    // "Running local OCR…" has no time-out: it must not outlive the recognition it announced.
    statusBar()->clearMessage();
    if (m_screenshotTranslatePending) {
        m_screenshotTranslatePending = false;
        showPopupNotice(popup_titles::kScreenshotTranslate, result.text, tr("Translating…"));
        requestTranslation(result.text, true, popup_titles::kScreenshotTranslate);
    }
    showWithoutActivating();
}

void Tessaro::onSelectionCaptureFailed(const QString &reason)
{
    showPopupNotice(popup_titles::kCaptureFailure, QString(), reason);
}

void Tessaro::onOcrEngineReady(const QString &name)
{
    statusBar()->showMessage(tr("Offline mode · %1").arg(name), 5000);
}

void Tessaro::onSpeakRequested(const QString &text)
{
    QString error;
    if (!speakText(text, &error))
        statusBar()->showMessage(error, 4000);
}

void Tessaro::showPopup(const PopupTitle &title, const QString &source, const QString &result)
{
    m_popup->setTitle(title);
    m_popup->setSourceText(source);
    m_popup->setResultText(result);
    m_popup->showNearCursor();
}

void Tessaro::showPopupNotice(const PopupTitle &title, const QString &source, const QString &notice)
{
    m_popup->setTitle(title);
    m_popup->setSourceText(source);
    m_popup->setNoticeText(notice);
    m_popup->showNearCursor();
}

void Tessaro::showWithoutActivating()
{
    // Back in its normal state, from minimised or from the tray, without taking the focus. Qt reads
    // the widget attribute only when it creates the native window; on a window that exists the
    // native window's own flag is what makes the platform map it with a user time of 0.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (QWindow *native = windowHandle())
        native->setProperty("_q_showWithoutActivating", true);
    showNormal();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (QWindow *native = windowHandle())
        native->setProperty("_q_showWithoutActivating", false);
}
