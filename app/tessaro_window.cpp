#include "tessaro_window.h"

#include "accessible_widgets.h"
#include "combo_text_fit.h"
#include "status_panel_text.h"

#include "app_settings.h"
#include "background_model_loader.h"
#include "composite_ocr_engine.h"
#include "floating_result.h"
#include "global_hotkey.h"
#include "gpu_backend_probe.h"
#include "hy_mt_engine.h"
#include "language_table.h"
#include "local_history.h"
#include "model_folder_watcher.h"
#include "model_locator.h"
#include "page_documents.h"
#include "popup_titles.h"
#include "screenshot_capture.h"
#include "secret_store.h"
#include "selection_capture.h"
#include "server_connection.h"
#include "server_engine.h"
#include "speech_output.h"
#include "status_panel_text.h"
#include "term_base.h"
#include "theme.h"
#include "ui_tessaro.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QScreen>
#include <QListWidget>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

using namespace tessaro;

namespace {
constexpr int kTranslatePage = 0;
constexpr int kHistoryPage = 1;
}  // namespace

Tessaro::Tessaro(QWidget *parent)
    : Tessaro(TessaroEnvironment{}, parent)
{
}

Tessaro::Tessaro(const TessaroEnvironment &environment, QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::TessaroClass>())
    , m_environment(environment)
{
    if (m_environment.applicationFolder.isEmpty())
        m_environment.applicationFolder = QCoreApplication::applicationDirPath();
    // Before any widget is asked for its accessible interface.
    installAccessibleInterfaces();
    m_ui->setupUi(this);
    applyTheme();
    m_pageDocuments = std::make_unique<PageDocuments>(m_ui->sourceEdit, m_ui->resultEdit, this);

    // A 2 : 3 split between the source card and the result pane.
    m_ui->mainSplitter->setStretchFactor(0, 0);
    m_ui->mainSplitter->setStretchFactor(1, 1);
    const int h = std::max(m_ui->mainSplitter->height(), 480);
    m_ui->mainSplitter->setSizes({2 * h / 5, h - 2 * h / 5});

    AppSettings &settings = AppSettings::instance();
    settings.load();

    m_engine = std::make_unique<HyMtEngine>();
    m_engine->setGpuLayers(std::clamp(settings.gpuLayers, 0, 999));
    // Connects nowhere until the settings choose the server.
    m_serverEngine = std::make_unique<ServerEngine>();
    m_secrets = new SecretStore(this);
    installServerConnectionHooks();
    m_history = std::make_unique<LocalHistory>();
    m_glossary = std::make_unique<TermBase>();
    m_hotkeys = std::make_unique<GlobalHotkey>();
    m_selectionCapture = std::make_unique<SelectionCapture>();
    m_screenshotCapture = std::make_unique<ScreenshotCapture>();
    m_ocr = std::make_unique<CompositeOcrEngine>();
    m_popup = std::make_unique<FloatingResult>();
    m_modelLoader = std::make_unique<BackgroundModelLoader>(m_engine.get(), m_environment.applicationFolder);
    m_modelWatcher = std::make_unique<ModelFolderWatcher>(
        [folder = m_environment.applicationFolder] { return ModelLocator::findModelFile(folder); });

    m_ui->modeCombo->addItem(tr("Translate (sentence)"), kTranslatePage);
    m_ui->modeCombo->addItem(tr("History"), kHistoryPage);
    m_ui->modeCombo->hide();
    fillNavList();
    m_ui->navList->setCurrentRow(0);
    m_ui->modeCombo->setCurrentIndex(0);

    populateCombos();
    // The combos are as wide as their longest entry while there is room, but may narrow to fit
    // the window on a small screen, down to what their current choice needs.
    for (QComboBox *combo : {m_ui->sourceLangCombo, m_ui->targetLangCombo, m_ui->styleCombo})
        ComboTextFit::install(combo);

    connect(m_ui->primaryButton, &QPushButton::clicked, this, &Tessaro::onPrimaryClicked);
    connect(m_ui->ocrButton, &QPushButton::clicked, this, &Tessaro::onOcrClicked);
    connect(m_ui->clearHistoryButton, &QPushButton::clicked, this, &Tessaro::onClearHistory);
    connect(m_ui->selectionHintButton, &QPushButton::clicked, this, &Tessaro::onSelectionClicked);
    connect(m_ui->modeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &Tessaro::onModeChanged);
    connect(m_ui->styleCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &Tessaro::onStyleChanged);
    connect(m_ui->targetLangCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        AppSettings &settings = AppSettings::instance();
        settings.targetLanguage = m_ui->targetLangCombo->currentData().toInt();
        settings.save();
    });
    m_prepareTimer.setSingleShot(true);
    m_prepareTimer.setInterval(0);
    connect(&m_prepareTimer, &QTimer::timeout, this, &Tessaro::prepareInstructions);
    for (QComboBox *combo : {m_ui->sourceLangCombo, m_ui->targetLangCombo, m_ui->styleCombo})
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), &m_prepareTimer, qOverload<>(&QTimer::start));
    // The first term brings the glossary's instruction along; instructions already held cost nothing.
    connect(m_glossary.get(), &TermBase::changed, &m_prepareTimer, qOverload<>(&QTimer::start));
    // The side panel's term count follows each change as it is made, also while the glossary
    // dialog is still open over the window.
    connect(m_glossary.get(), &TermBase::changed, this, [this] {
        m_glossaryStatus = [this] { return m_glossary->statusText(); };
        refreshStatusPanel();
    });
    connect(m_ui->navList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != m_ui->modeCombo->currentIndex())
            m_ui->modeCombo->setCurrentIndex(row);
    });
    connect(m_ui->wordBookList, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem *current) { previewHistoryEntry(current); });
    setupHistoryFilter();
    connect(m_hotkeys.get(), &GlobalHotkey::activated, this, &Tessaro::onHotkey);
    connect(m_hotkeys.get(), &GlobalHotkey::portalStateChanged, this, &Tessaro::updateHotkeyHint);
    // Where the selection is offered only to the focused window, the popup takes the focus first.
    m_selectionCapture->setFocusTaker([this] {
        // A compositor gives the focus to a window as it maps; one already mapped stays unfocused.
        if (m_popup->isVisible() && !m_popup->isActiveWindow())
            m_popup->hide();
        showPopupNotice(popup_titles::kTranslateSelection, QString(), QString());
        m_popup->activateWindow();
    });
    // Both engines' results count: a request stopped by a switch of engines still ends in the queue.
    // Progress is shown only from the engine in use.
    for (StreamingTranslationEngine *engine : {static_cast<StreamingTranslationEngine *>(m_engine.get()),
                                               static_cast<StreamingTranslationEngine *>(m_serverEngine.get())}) {
        connect(engine, &ITranslationEngine::translateFinished, this, &Tessaro::onTranslateFinished);
        connect(engine, &StreamingTranslationEngine::translateProgress, this, [this, engine](const QString &text) {
            if (engine == activeEngine())
                onTranslateProgress(text);
        });
    }
    connect(m_engine.get(), &ITranslationEngine::statusChanged, this, &Tessaro::onEngineStatus);
    connect(m_serverEngine.get(), &ITranslationEngine::statusChanged, this, &Tessaro::onServerStatus);
    connect(m_serverEngine.get(), &ServerEngine::capacityLearned, this,
            [this](const ServerCapacity &, const ModelListResult &models) {
                m_serverKeyRefusal = models.ok ? QString() : models.error;
                // The client's own words, which name the server.
                if (m_serverChosen && !models.ok)
                    statusBar()->showMessage(models.error, 10000);
            });
    connect(m_modelLoader.get(), &BackgroundModelLoader::loadFinished, this,
            [this](bool ok, const QString &, const QString &failure) { onModelLoadCompleted(ok, failure); });
    connect(m_modelWatcher.get(), &ModelFolderWatcher::modelFileReady, this, &Tessaro::onModelFileReady);
    connect(m_history.get(), &LocalHistory::changed, this, [this] {
        m_historyStatus = [this] { return m_history->statusText(); };
        refreshStatusPanel();
        if (currentPage() == kHistoryPage)
            refreshHistoryList();
    });
    // A history that cannot record says so once, where the user looks, naming its file; the panel
    // then shows that instead of a count the file does not hold.
    connect(m_history.get(), &LocalHistory::failed, this, [this](const QString &message) {
        m_historyStatus = [this] { return m_history->statusText(); };
        refreshStatusPanel();
        statusBar()->showMessage(message, 0);
    });
    connect(m_ocr.get(), &IOcrEngine::recognizeFinished, this, &Tessaro::onOcrFinished);
    connect(m_ocr.get(), &CompositeOcrEngine::engineReady, this, &Tessaro::onOcrEngineReady);
    connect(m_screenshotCapture.get(), &ScreenshotCapture::captured, this, &Tessaro::onScreenshotCaptured);
    connect(m_screenshotCapture.get(), &ScreenshotCapture::cancelled, this, &Tessaro::onScreenshotCancelled);
    connect(m_selectionCapture.get(), &SelectionCapture::captureFailed, this, &Tessaro::onSelectionCaptureFailed);
    connect(m_popup.get(), &FloatingResult::speakRequested, this, &Tessaro::onSpeakRequested);
    connect(m_popup.get(), &FloatingResult::closed, this, &Tessaro::onPopupClosed);
    // A text the speech engine accepted can still fail to play; that is reported like a refusal.
    connect(&SpeechOutput::instance(), &SpeechOutput::speakFailed, this,
            [this](const QString &message) { statusBar()->showMessage(message, 4000); });

    registerHotkeys();
    setupTray();
    buildMenus();
    updateModeUi();
    setAccessibleTexts();
    // Keyboard use: Tab leaves the source pane, Ctrl+Enter translates, typing starts at once.
    m_ui->sourceEdit->setTabChangesFocus(true);
    m_ui->navList->setFocusPolicy(Qt::TabFocus);
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, m_ui->sourceEdit);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, &Tessaro::onPrimaryClicked);
    }
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_ui->sourceEdit);
    escape->setContext(Qt::WidgetShortcut);
    connect(escape, &QShortcut::activated, this, &Tessaro::stopTranslation);
    setupKeyboardOrder();
    m_ui->sourceEdit->setFocus();

    m_modelStatus = [] { return tr("Model awaiting load"); };
    m_historyStatus = [] { return tr("History awaiting load"); };
    m_glossaryStatus = [] { return tr("Glossary awaiting load"); };
    // The probe's texts are plain English.
    m_gpuStatus =
        [summary = GpuBackendProbe::probe(GpuBackendProbe::libraryFolder(m_environment.applicationFolder)).summary] {
            return summary;
        };
    refreshStatusPanel();

    statusBar()->showMessage(tr("Offline mode · Initializing…"), 0);
    QTimer::singleShot(0, this, &Tessaro::startDeferredInit);
    // The usual size, made smaller on a screen with less room (a 1024 x 600 netbook), with an
    // allowance for the window manager's frame around it; the layout's minimum still holds.
    QSize size(960, 720);
    if (const QScreen *screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 40));
    resize(size);
    QTimer::singleShot(400, this, &Tessaro::maybeShowWelcome);
}

Tessaro::~Tessaro()
{
    // The unscrambled copy is as large as the model: it must not outlive the run. The loader waits
    // for a load still running, which would otherwise reach an engine that is gone; but only for a
    // few seconds, since a quit (or a logout's SIGTERM) must end the program even when a load
    // hangs. The engine such a load may still be in is then left to the end of the process.
    m_modelWatcher.reset();
    const bool loadsEnded = m_modelLoader->finishLoads();
    m_modelLoader->removeTemporaryCopies();
    m_modelLoader.reset();
    if (!loadsEnded) {
        qWarning("Tessaro: a model load did not end in time; quitting without waiting for it");
        static_cast<void>(m_engine.release());
    }
    // Fixed order; the engine goes last and frees the model.
    m_popup.reset();
    m_ocr.reset();
    m_screenshotCapture.reset();
    m_selectionCapture.reset();
    m_hotkeys.reset();
    m_glossary.reset();
    m_history.reset();
    m_serverEngine.reset();
    m_engine.reset();
}

int Tessaro::currentPage() const
{
    return m_ui->modeCombo->currentData().toInt();
}

void Tessaro::fillNavList()
{
    m_ui->navList->clear();
    for (const QString &text : {tr("Translate"), tr("History")}) {
        auto *item = new QListWidgetItem(text, m_ui->navList);
        item->setData(Qt::UserRole, m_ui->navList->count() - 1);
    }
    // Every page stays in view however low the window is made: the quick actions below must not
    // cover one.
    QListWidget *list = m_ui->navList;
    list->ensurePolished();
    int height = list->contentsMargins().top() + list->contentsMargins().bottom();
    for (int row = 0; row < list->count(); ++row)
        height += list->sizeHintForRow(row);
    list->setMinimumHeight(height);
}

void Tessaro::setAccessibleTexts()
{
    // What a screen reader says of the panes and choices.
    m_ui->sourceEdit->setAccessibleName(tr("Source text"));
    m_ui->sourceEdit->setAccessibleDescription(tr("The text to translate. Ctrl+Enter translates it."));
    m_ui->resultEdit->setAccessibleName(tr("Translation"));
    m_ui->resultEdit->setAccessibleDescription(tr("The translation of the source text, read-only."));
    m_ui->navList->setAccessibleName(tr("Pages"));
    m_ui->navList->setAccessibleDescription(tr("Switches between translating and the translation history."));
    m_ui->sourceLangCombo->setAccessibleName(tr("Source language"));
    m_ui->targetLangCombo->setAccessibleName(tr("Target language"));
    // Named by their labels, which also speak for them (the label relation).
    m_ui->styleCombo->setAccessibleName(m_ui->styleLabel->text());
    m_ui->srcLangLabel->setBuddy(m_ui->sourceLangCombo);
    m_ui->tgtLangLabel->setBuddy(m_ui->targetLangCombo);
    m_ui->styleLabel->setBuddy(m_ui->styleCombo);
    m_ui->wordBookList->setAccessibleName(tr("History"));
}

void Tessaro::setupKeyboardOrder()
{
    // Tab follows the screen: the side bar's column first, then the main pane from its header row
    // down, each row from left to right; on the History page the filter sits above the list,
    // which is left of the preview.
    const QList<QWidget *> order{m_ui->navList,         m_ui->selectionHintButton, m_ui->dictHintButton,
                                 m_ui->ocrButton,       m_ui->sourceLangCombo,     m_ui->targetLangCombo,
                                 m_ui->styleCombo,      m_ui->sourceEdit,          m_ui->primaryButton,
                                 m_ui->clearHistoryButton, m_historyFilter,        m_ui->wordBookList,
                                 m_ui->resultEdit};
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
    // F10 opens the first menu, as on the usual Linux desktops; Alt and a letter opens any.
    auto *menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    menuKey->setContext(Qt::WindowShortcut);
    connect(menuKey, &QShortcut::activated, this, [this] {
        const QList<QAction *> menus = menuBar()->actions();
        if (!menus.isEmpty())
            menuBar()->setActiveAction(menus.first());
    });
}

void Tessaro::startDeferredInit()
{
    // The OCR models live in the "ocr" subfolder of a models folder: beside the program in a build
    // tree, in the program's data folder once installed.
    m_ocr->setModelsDirectory(ModelLocator::ocrModelsDirectory(m_environment.applicationFolder));
    m_ocr->startLoading();

    m_history->open(QDir(dataDirectory()).filePath(QStringLiteral("history.db")));
    m_historyStatus = [this] { return m_history->statusText(); };
    refreshStatusPanel();

    openTermBase();
    // The local model loads unless the settings choose the server.
    applyEngineChoice();
}

void Tessaro::openTermBase()
{
    m_glossary->open(QDir(dataDirectory()).filePath(QStringLiteral("termbase.db")));
    m_glossaryStatus = [this] { return m_glossary->statusText(); };
    refreshStatusPanel();
    if (!m_glossary->isReady())
        statusBar()->showMessage(glossaryStatus(), 0);
}

void Tessaro::refreshStatusPanel()
{
    QStringList lines;
    for (const QString &line : {modelStatus(), historyStatus(), glossaryStatus(), gpuStatus()})
        lines.append(withUnbrokenNames(line));
    m_ui->statusLabel->setText(lines.join(QLatin1Char('\n')));
    // A wrapped label asks the layout for no height of its own: the side bar's fixed width tells
    // how many lines the text takes, and the window keeps room for all of them.
    const QMargins margins = m_ui->sideBarLayout->contentsMargins();
    const int width = m_ui->sideBar->maximumWidth() - margins.left() - margins.right();
    m_ui->statusLabel->setMinimumHeight(m_ui->statusLabel->heightForWidth(width));
    updateEngineTexts();
}

void Tessaro::populateCombos()
{
    auto remembered = [](const QComboBox *combo) {
        return combo->count() > 0 ? std::optional<int>(combo->currentData().toInt()) : std::nullopt;
    };
    const std::optional<int> source = remembered(m_ui->sourceLangCombo);
    const std::optional<int> target = remembered(m_ui->targetLangCombo);
    const std::optional<int> style = remembered(m_ui->styleCombo);

    m_ui->sourceLangCombo->clear();
    m_ui->sourceLangCombo->addItem(tr("Auto-detect"), 0);
    {
        const QSignalBlocker blocker(m_ui->targetLangCombo);
        m_ui->targetLangCombo->clear();
        m_ui->targetLangCombo->addItem(tr("Auto"), 0);
    }
    for (const LanguageEntry &entry : kLanguageTable) {
        const QString name = QString::fromUtf8(entry.englishName);
        m_ui->sourceLangCombo->addItem(name, entry.code);
        const QSignalBlocker blocker(m_ui->targetLangCombo);
        m_ui->targetLangCombo->addItem(name, entry.code);
    }
    const int sourceIndex = source ? m_ui->sourceLangCombo->findData(*source) : -1;
    m_ui->sourceLangCombo->setCurrentIndex(std::max(sourceIndex, 0));
    {
        // As with the style: a refill must not write its passing "Auto" back as the user's choice.
        const QSignalBlocker blocker(m_ui->targetLangCombo);
        const int targetIndex = m_ui->targetLangCombo->findData(target.value_or(AppSettings::instance().targetLanguage));
        m_ui->targetLangCombo->setCurrentIndex(std::max(targetIndex, 0));
    }

    {
        // A refill must not write the setting back through onStyleChanged.
        const QSignalBlocker blocker(m_ui->styleCombo);
        m_ui->styleCombo->clear();
        m_ui->styleCombo->addItem(tr("General"), 0);
        m_ui->styleCombo->addItem(tr("Technical"), 1);
        m_ui->styleCombo->addItem(tr("Business"), 2);
        int index = style ? m_ui->styleCombo->findData(*style) : -1;
        if (index < 0)
            index = std::clamp(AppSettings::instance().translateStyle, 0, m_ui->styleCombo->count() - 1);
        m_ui->styleCombo->setCurrentIndex(index);
    }
}

void Tessaro::registerHotkeys()
{
    const AppSettings &settings = AppSettings::instance();
    m_hotkeys->unregisterAll();
    const auto bind = [this](int id, const HotkeyBinding &binding) {
        return m_hotkeys->registerHotkey(id, Qt::KeyboardModifiers(binding.modifiers), binding.key);
    };
    m_translateHotkeyRegistered = bind(1, settings.translateHotkey);
    m_ocrHotkeyRegistered = bind(2, settings.ocrHotkey);
    updateHotkeyHint();
}

void Tessaro::onStyleChanged()
{
    AppSettings &settings = AppSettings::instance();
    settings.translateStyle = m_ui->styleCombo->currentData().toInt();
    settings.save();
}

void Tessaro::onModeChanged(int index)
{
    if (index >= 0 && index != m_ui->navList->currentRow())
        m_ui->navList->setCurrentRow(index);
    updateModeUi();
    if (currentPage() == kHistoryPage)
        refreshHistoryList();
}

void Tessaro::updateModeUi()
{
    const bool translatePage = currentPage() != kHistoryPage;
    m_ui->pageTitleLabel->setText(translatePage ? tr("AI Translate") : tr("My Translations"));
    m_pageDocuments->showTranslatePage(translatePage);
    updatePrimaryButton();
    const QString translateHint =
        m_serverChosen
            ? tr("Enter a sentence and click Translate. The text is sent to the inference server for translation.")
            : tr("Enter a sentence and click Translate. All inference is local — nothing is uploaded.");
    m_ui->assistantHint->setText(translatePage ? translateHint : tr("Local translation records. Export or clear."));
    m_ui->sourceEdit->setPlaceholderText(translatePage ? tr("Enter a sentence or paragraph to translate…")
                                                       : tr("History (read-only preview)"));
    for (QWidget *w : {static_cast<QWidget *>(m_ui->srcLangLabel), static_cast<QWidget *>(m_ui->sourceLangCombo),
                       static_cast<QWidget *>(m_ui->tgtLangLabel), static_cast<QWidget *>(m_ui->targetLangCombo),
                       static_cast<QWidget *>(m_ui->styleLabel), static_cast<QWidget *>(m_ui->styleCombo)}) {
        w->setVisible(translatePage);
        w->setEnabled(translatePage);
    }
    m_ui->separator->setVisible(translatePage);
    if (translatePage) {
        m_ui->separator->setFixedHeight(1);
        m_ui->separator->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    m_ui->wordBookList->setVisible(!translatePage);
    m_historyFilter->setVisible(!translatePage);
    m_historyFilter->setPlaceholderText(tr("Filter history…"));
    m_ui->clearHistoryButton->setVisible(!translatePage);
    m_ui->dictHintButton->setVisible(false);
}
