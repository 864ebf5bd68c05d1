#pragma once

#include "floating_result.h"
#include "glossary_matcher.h"
#include "local_history.h"
#include "ocr_result.h"
#include "translation_types.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QListWidgetItem;
class QMenu;
class QSystemTrayIcon;

namespace Ui {
class TessaroClass;
}

namespace tessaro {
enum class CommandAction;
class BackgroundModelLoader;
class ModelFolderWatcher;
class HyMtEngine;
class SecretStore;
class ServerEngine;
class StreamingTranslationEngine;
class TermBase;
class CompositeOcrEngine;
class GlobalHotkey;
class PageDocuments;
class ScreenshotCapture;
class SelectionCapture;
}  // namespace tessaro

// Where the window looks for what it needs outside itself. The program uses the defaults; tests
// point the models folder at a temporary tree.
struct TessaroEnvironment {
    QString applicationFolder;  // empty: the executable's folder
};

// The program's only main window and the owner of every long-lived object of the run. Built
// without doing anything slow: the stores open, and the models load, on the first turn of the
// event loop (startDeferredInit).
class Tessaro : public QMainWindow {
    Q_OBJECT
public:
    explicit Tessaro(QWidget *parent = nullptr);
    explicit Tessaro(const TessaroEnvironment &environment, QWidget *parent = nullptr);
    ~Tessaro() override;

    // What the status panel shows, for tests and the settings dialog.
    QString modelStatus() const { return m_modelStatus ? m_modelStatus() : QString(); }
    QString historyStatus() const { return m_historyStatus ? m_historyStatus() : QString(); }
    QString glossaryStatus() const { return m_glossaryStatus ? m_glossaryStatus() : QString(); }
    QString gpuStatus() const { return m_gpuStatus ? m_gpuStatus() : QString(); }
    // The local model's engine, also while the settings choose the server.
    tessaro::HyMtEngine *engine() const { return m_engine.get(); }
    tessaro::ServerEngine *serverEngine() const { return m_serverEngine.get(); }
    // The engine the settings choose, through which every translation of the window, the popup and
    // the batch goes: the local model's, or the inference server's.
    tessaro::StreamingTranslationEngine *activeEngine() const;
    bool serverChosen() const { return m_serverChosen; }
    tessaro::LocalHistory *history() const { return m_history.get(); }
    tessaro::TermBase *glossary() const { return m_glossary.get(); }
    tessaro::CompositeOcrEngine *ocrEngine() const { return m_ocr.get(); }
    tessaro::GlobalHotkey *hotkeys() const { return m_hotkeys.get(); }
    tessaro::ScreenshotCapture *screenshotCapture() const { return m_screenshotCapture.get(); }
    tessaro::FloatingResult *popup() const { return m_popup.get(); }
    tessaro::ModelFolderWatcher *modelWatcher() const { return m_modelWatcher.get(); }
    QSystemTrayIcon *trayIcon() const { return m_tray; }

signals:
    // A background model load has ended and its outcome is on screen.
    void modelLoadFinished(bool ok);

public slots:
    void onPrimaryClicked();
    void onOcrClicked();
    void onHotkey(int id);
    // An action that a later start of the program handed over (a desktop's keyboard shortcut).
    void onCommandAction(tessaro::CommandAction action);
    void onTranslateFinished(tessaro::TranslateResult result);
    void onTranslateProgress(QString textSoFar);
    void onOcrFinished(tessaro::OcrResult result);
    void onEngineStatus(QString status);
    void onModeChanged(int index);
    void onClearHistory();
    void onExportHistory();
    void onOpenSettings();
    void onOpenTermBase();
    void onStyleChanged();
    void onQuitApp();
    void onAbout();
    void onBatchTranslate();
    void maybeShowWelcome();
    void refreshHistoryList();
    void showFromTray();

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void populateCombos();
    void fillNavList();
    void setAccessibleTexts();
    // The Tab chain in screen order, and F10 for the menu bar.
    void setupKeyboardOrder();
    void registerHotkeys();
    // The hint under the quick actions: the combinations and what became of them.
    void updateHotkeyHint();
    void updateModeUi();
    void refreshStatusPanel();
    void openTermBase();
    void startDeferredInit();
    void loadModelInBackground();
    void onModelLoadCompleted(bool ok, const QString &failure);
    // A complete model file appeared in a folder searched while no model is loaded: load it.
    void onModelFileReady(const QString &path);
    // The "Model not ready" box of a request that met no loaded model.
    void showModelNotReady();
    // Creates the folder the user is told to put a model in, and opens it in the file manager.
    void openModelsFolder();

    // The engine switch (engine_choice.cpp). Follows the settings' engine choice: with the server,
    // the local model is freed and the server configured; with the local model, it is loaded as at
    // start-up.
    void applyEngineChoice();
    // Hands the server engine the settings' server and the secret store's API key, then has it
    // learn its capacity.
    void configureServer();
    void onServerStatus();
    // The side bar's line under the name and the hint above the panes, which name the server
    // while it translates.
    void updateEngineTexts();
    // A server request was refused for want of an API key and no secret store keeps one: asks the
    // user for it once a run; true when a key was given (kept in memory only).
    bool askForApiKey(const QString &refusal);

    // Selection and screenshot flows.
    void onSelectionClicked();
    void onScreenshotCaptured(const QPixmap &pixmap);
    void onScreenshotCancelled();
    void onSelectionCaptureFailed(const QString &reason);
    void onOcrEngineReady(const QString &name);
    void onSpeakRequested(const QString &text);
    // The popup with a translation, which Copy takes, or with a notice, which it does not.
    void showPopup(const tessaro::PopupTitle &title, const QString &source, const QString &result);
    void showPopupNotice(const tessaro::PopupTitle &title, const QString &source, const QString &notice);
    void showWithoutActivating();

    // `popupTitle`: the title a popup result keeps ("Translate Selection" when empty).
    void requestTranslation(const QString &text, bool toPopup, const tessaro::PopupTitle &popupTitle = {});
    // Stops the translation that is running, whichever display it goes to.
    void stopTranslation();
    // The popup was closed: a translation meant for it stops, and its end is not shown there.
    void onPopupClosed();
    // "Stop" while a request of the Translate page runs, "Translate" otherwise; "Refresh" on the
    // History page.
    void updatePrimaryButton();
    bool pageRequestRunning() const;
    tessaro::TranslateRequest buildRequest(const QString &text) const;
    // Has the engine decode the instructions of the direction and style now chosen, so that the
    // next request of the page or the popup decodes only its text.
    void prepareInstructions();

    // Batch document translation: one file read, translated and written; false with its failure line.

    int currentPage() const;

    // History page.
    void setupHistoryFilter();
    void previewHistoryEntry(QListWidgetItem *item);
    void clearHistoryPreview();

    // Menus, tray and the language switch.
    void setupTray();
    void buildMenus();
    void updateLanguageMarks();
    void setUiLanguage(const QString &code);
    void retranslate();
    void openUserGuide();

    // Where a result goes: each accepted request keeps its own source text and display target, so
    // that neither a refusal of a later request nor a later request accepted while an earlier
    // result still waits in the event queue can relabel that result.
    struct PendingRequest {
        QString sourceText;
        bool toPopup = false;
        bool popupClosed = false; // its popup was closed while it ran: nothing more is shown there
        // The glossary terms its text matched when it was sent, to check the result against.
        QList<tessaro::GlossaryTerm> glossaryTerms;
        tessaro::PopupTitle popupTitle; // the popup's title for its result; empty: "Translate Selection"
        bool stopped = false;     // the user stopped it (Stop, Escape, or closing its popup)
        bool streamed = false;    // part of its answer is on screen
        tessaro::HistoryDirection direction; // the languages it was sent with, for its history row
    };

    std::unique_ptr<Ui::TessaroClass> m_ui;
    TessaroEnvironment m_environment;

    std::unique_ptr<tessaro::HyMtEngine> m_engine;
    std::unique_ptr<tessaro::ServerEngine> m_serverEngine;
    // Set from the settings when the deferred start-up runs and after the settings dialog; until
    // then, and while false, nothing is sent to any server.
    bool m_serverChosen = false;
    tessaro::SecretStore *m_secrets = nullptr;
    // The server's API key as the secret store (or the user, when there is none) gave it; memory only.
    QString m_apiKey;
    bool m_apiKeyAsked = false; // the user was asked for the key this run
    // Why the server last refused to list its models (empty once it did): a batch that would meet
    // the same refusal with every block asks for the key first.
    QString m_serverKeyRefusal;
    quint64 m_keyReads = 0; // counts the reads of the key, so that only the newest one is used
    std::unique_ptr<tessaro::LocalHistory> m_history;
    std::unique_ptr<tessaro::TermBase> m_glossary;
    std::unique_ptr<tessaro::GlobalHotkey> m_hotkeys;
    std::unique_ptr<tessaro::SelectionCapture> m_selectionCapture;
    std::unique_ptr<tessaro::ScreenshotCapture> m_screenshotCapture;
    std::unique_ptr<tessaro::CompositeOcrEngine> m_ocr;
    std::unique_ptr<tessaro::FloatingResult> m_popup;
    // Runs each model load on a thread of its own and owns the unscrambled model copies.
    std::unique_ptr<tessaro::BackgroundModelLoader> m_modelLoader;
    // Notices a model file placed in a searched folder after start-up.
    std::unique_ptr<tessaro::ModelFolderWatcher> m_modelWatcher;
    // The model file (path, size, time) the last load took, so that one file is not tried twice.
    QString m_lastModelAttempt;
    bool m_modelLoadEnded = false;  // at least one load has delivered its outcome
    // Gathers the combo changes of one event-loop pass (a refill changes them one by one) into one
    // prepareInstructions.
    QTimer m_prepareTimer;

    // Absent while the desktop offers no tray.
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_trayMenu = nullptr;
    QAction *m_showAction = nullptr;
    QAction *m_quitAction = nullptr;
    QPointer<QMenu> m_fileMenu;
    QPointer<QMenu> m_toolsMenu;
    QPointer<QMenu> m_helpMenu;
    QPointer<QMenu> m_languageMenu;
    // Narrows the history list; shown on the History page only.
    QLineEdit *m_historyFilter = nullptr;
    std::unique_ptr<tessaro::PageDocuments> m_pageDocuments;
    qint64 m_previewedId = 0;  // the entry the preview shows; 0 for none
    bool m_quitting = false;
    bool m_retranslatePending = false;

    QString m_lastSourceText;
    bool m_resultToPopup = false;
    // A captured screenshot is in OCR and its text is to be translated.
    bool m_screenshotTranslatePending = false;
    bool m_translateHotkeyRegistered = false;
    bool m_ocrHotkeyRegistered = false;
    // Accepted requests whose result has not arrived, oldest first. The engine runs one inference
    // at a time and posts each result as soon as it is done, so results arrive in this order; a
    // refusal arrives inside the translate call, for the newest entry.
    std::deque<PendingRequest> m_pending;
    bool m_dispatching = false;  // inside the engine's translate call
    // Since the newest request of the Translate page was sent: a second click of a double click
    // on Translate is not a Stop.
    QElapsedTimer m_pageRequestSent;

    // The status panel's lines, each worded when the panel is drawn, so that a switch of the
    // interface language rewords them.
    using StatusLine = std::function<QString()>;
    StatusLine m_modelStatus;
    StatusLine m_historyStatus;
    StatusLine m_glossaryStatus;
    StatusLine m_gpuStatus;
};
