#pragma once

#include "translation_types.h"

#include <QMainWindow>
#include <QString>

#include <deque>
#include <memory>

namespace Ui {
class TessaroClass;
}

namespace tessaro {
class BackgroundModelLoader;
class HyMtEngine;
class LocalHistory;
class TermBase;
class CompositeOcrEngine;
struct OcrResult;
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
    QString modelStatus() const { return m_modelStatus; }
    QString historyStatus() const { return m_historyStatus; }
    QString glossaryStatus() const { return m_glossaryStatus; }
    QString gpuStatus() const { return m_gpuStatus; }
    tessaro::HyMtEngine *engine() const { return m_engine.get(); }
    tessaro::LocalHistory *history() const { return m_history.get(); }
    tessaro::TermBase *glossary() const { return m_glossary.get(); }

signals:
    // A background model load has ended and its outcome is on screen.
    void modelLoadFinished(bool ok);

public slots:
    void onPrimaryClicked();
    void onTranslateFinished(tessaro::TranslateResult result);
    void onEngineStatus(QString status);
    void onModeChanged(int index);
    void onStyleChanged();
    void refreshHistoryList();

private:
    void populateCombos();
    void updateModeUi();
    void refreshStatusPanel();
    void openTermBase();
    void startDeferredInit();
    void loadModelInBackground();
    void onModelLoadCompleted(bool ok);

    void requestTranslation(const QString &text, bool toPopup);
    tessaro::TranslateRequest buildRequest(const QString &text) const;

    int currentPage() const;

    // Where a result goes: each accepted request keeps its own source text and display target, so
    // that neither a refusal of a later request nor a later request accepted while an earlier
    // result still waits in the event queue can relabel that result.
    struct PendingRequest {
        QString sourceText;
        bool toPopup = false;
    };

    std::unique_ptr<Ui::TessaroClass> m_ui;
    TessaroEnvironment m_environment;

    std::unique_ptr<tessaro::HyMtEngine> m_engine;
    std::unique_ptr<tessaro::LocalHistory> m_history;
    std::unique_ptr<tessaro::TermBase> m_glossary;
    std::unique_ptr<tessaro::CompositeOcrEngine> m_ocr;
    // Runs each model load on a thread of its own and owns the unscrambled model copies.
    std::unique_ptr<tessaro::BackgroundModelLoader> m_modelLoader;
    // The global hotkeys, selection and screenshot capture and the floating popup join these
    // objects (created in the constructor, deleted in the destructor's order) with their issues.

    QString m_lastSourceText;
    bool m_resultToPopup = false;
    // Accepted requests whose result has not arrived, oldest first. The engine runs one inference
    // at a time and posts each result as soon as it is done, so results arrive in this order; a
    // refusal arrives inside the translate call, for the newest entry.
    std::deque<PendingRequest> m_pending;
    bool m_dispatching = false;  // inside the engine's translate call

    QString m_modelStatus;
    QString m_historyStatus;
    QString m_glossaryStatus;
    QString m_gpuStatus;
};
