// The menu bar, the tray icon, closing to the tray and quitting, bringing the window back, the
// interface-language switch and the settings and glossary commands.
#include "tessaro_window.h"

#include "app_settings.h"
#include "global_hotkey.h"
#include "hy_mt_engine.h"
#include "message_box.h"
#include "settings_dialog.h"
#include "term_base.h"
#include "term_base_dialog.h"
#include "theme.h"
#include "ui_language.h"
#include "ui_tessaro.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace tessaro;

namespace {
// The close-to-tray notice is shown once per run, whichever window closes.
bool g_trayNoticeShown = false;

// A language's own name with a mnemonic on its first Latin letter that no earlier entry of the
// menu uses (added to `usedKeys`); a name without such a letter stays as it is.
QString withFreeMnemonic(const QString &name, QString *usedKeys)
{
    for (int i = 0; i < name.size(); ++i) {
        const QChar key = name.at(i).toLower();
        if (key >= QLatin1Char('a') && key <= QLatin1Char('z') && !usedKeys->contains(key)) {
            usedKeys->append(key);
            return name.left(i) + QLatin1Char('&') + name.mid(i);
        }
    }
    return name;
}
}  // namespace

void Tessaro::setupTray()
{
    if (m_tray || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    QIcon icon = windowIcon();
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/assets/tessaro.ico"));
    m_tray = new QSystemTrayIcon(icon, this);
    m_trayMenu = new QMenu(this);
    m_showAction = m_trayMenu->addAction(tr("&Show main window"), this, &Tessaro::showFromTray);
    m_trayMenu->addSeparator();
    m_quitAction = m_trayMenu->addAction(tr("&Quit Completely"), this, &Tessaro::onQuitApp);
    m_tray->setContextMenu(m_trayMenu);
    m_tray->setToolTip(tr("Tessaro (tray resident)"));
    m_tray->show();
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            showFromTray();
    });
    // The hint said that a close quits.
    updateHotkeyHint();
}

void Tessaro::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->clear();
    // Every menu of the previous build goes, not only the ones a rebuild replaces by name.
    for (QMenu *menu : {m_fileMenu.data(), m_toolsMenu.data(), m_helpMenu.data(), m_languageMenu.data()}) {
        if (menu)
            menu->deleteLater();
    }

    m_fileMenu = bar->addMenu(tr("&File"));
    m_fileMenu->addAction(tr("&Batch Translate TXT/MD/DOCX/PDF…"), this, &Tessaro::onBatchTranslate);
    m_fileMenu->addAction(tr("&Export History…"), this, &Tessaro::onExportHistory);

    m_toolsMenu = bar->addMenu(tr("&Tools"));
    m_toolsMenu->addAction(tr("&Settings…"), this, &Tessaro::onOpenSettings);
    m_toolsMenu->addAction(tr("&Glossary…"), this, &Tessaro::onOpenTermBase);
    m_toolsMenu->addSeparator();
    m_toolsMenu->addAction(tr("&Quit Completely"), this, &Tessaro::onQuitApp);

    m_helpMenu = bar->addMenu(tr("&Help"));
    m_helpMenu->addAction(tr("&User guide (website)…"), this, &Tessaro::openUserGuide);
    m_helpMenu->addSeparator();
    m_helpMenu->addAction(tr("&About Tessaro…"), this, &Tessaro::onAbout);

    m_languageMenu = bar->addMenu(tr("&Language"));
    QAction *automatic = m_languageMenu->addAction(tr("&Auto (system)"));
    automatic->setCheckable(true);
    automatic->setData(QStringLiteral("auto"));
    connect(automatic, &QAction::triggered, this, [this] { setUiLanguage(QStringLiteral("auto")); });
    QString usedKeys = QKeySequence::mnemonic(automatic->text()).toString().toLower();
    for (const UiLanguage &language : uiLanguages()) {
        if (language.nativeName.isEmpty())
            continue;
        QAction *action = m_languageMenu->addAction(withFreeMnemonic(language.nativeName, &usedKeys));
        action->setCheckable(true);
        action->setData(language.code);
        const QString code = language.code;
        connect(action, &QAction::triggered, this, [this, code] { setUiLanguage(code); });
    }
    updateLanguageMarks();
}

void Tessaro::updateLanguageMarks()
{
    const QString stored = AppSettings::instance().language;
    for (QAction *action : m_languageMenu->actions()) {
        const QString code = action->data().toString();
        const bool automatic = code == QLatin1String("auto");
        action->setChecked(automatic ? stored.isEmpty() || stored.compare(code, Qt::CaseInsensitive) == 0
                                     : stored.compare(code, Qt::CaseInsensitive) == 0);
    }
}

void Tessaro::setUiLanguage(const QString &code)
{
    AppSettings &settings = AppSettings::instance();
    if (code == settings.language) {
        // An entry that is not grouped toggled its own mark when triggered: put the marks back.
        updateLanguageMarks();
        return;
    }
    settings.language = code;
    settings.save();
    applyLanguage();
}

bool Tessaro::event(QEvent *e)
{
    if (e->type() == QEvent::ApplicationPaletteChange && AppSettings::instance().theme == 2)
        applyTheme();
    if (e->type() == QEvent::LanguageChange && !m_retranslatePending) {
        // A switch removes one catalog and installs another, and Qt posts an event for each:
        // rebuild the texts once, after the last of them.
        m_retranslatePending = true;
        QTimer::singleShot(0, this, [this] {
            m_retranslatePending = false;
            retranslate();
        });
    }
    return QMainWindow::event(e);
}

void Tessaro::retranslate()
{
    m_ui->retranslateUi(this);
    {
        const QSignalBlocker blocker(m_ui->modeCombo);
        const QVariant page = m_ui->modeCombo->currentData();
        m_ui->modeCombo->clear();
        m_ui->modeCombo->addItem(tr("Translate (sentence)"), 0);
        m_ui->modeCombo->addItem(tr("History"), 1);
        m_ui->modeCombo->setCurrentIndex(std::max(m_ui->modeCombo->findData(page), 0));
    }
    {
        const QSignalBlocker blocker(m_ui->navList);
        const int row = m_ui->navList->currentRow();
        fillNavList();
        m_ui->navList->setCurrentRow(std::max(row, 0));
    }
    populateCombos();
    buildMenus();
    if (m_tray) {
        m_showAction->setText(tr("&Show main window"));
        m_quitAction->setText(tr("&Quit Completely"));
        m_tray->setToolTip(tr("Tessaro (tray resident)"));
    }
    registerHotkeys();
    refreshStatusPanel();
    updateModeUi();
    setAccessibleTexts();
}

void Tessaro::closeEvent(QCloseEvent *e)
{
    // A tray host that appeared after start-up counts.
    if (!m_quitting)
        setupTray();
    if (!m_quitting && m_tray && m_tray->isVisible()) {
        hide();
        e->ignore();
        if (!g_trayNoticeShown) {
            g_trayNoticeShown = true;
            m_tray->showMessage(QStringLiteral("Tessaro"),
                                tr("Minimized to the tray. Click \"Quit Completely\" to actually exit."),
                                QSystemTrayIcon::Information, 3500);
        }
        return;
    }
    // Without a tray a hidden window could never come back: the close ends the program.
    e->accept();
    onQuitApp();
}

void Tessaro::onQuitApp()
{
    m_quitting = true;
    m_hotkeys->unregisterAll();
    if (m_tray)
        m_tray->hide();
    QCoreApplication::quit();
}

void Tessaro::showFromTray()
{
    // A window manager may answer the map request of an iconified window whose modal box is open by
    // focusing the box alone; withdrawn and shown again, the window comes back.
    if (isMinimized() && QApplication::activeModalWidget())
        hide();
    showNormal();
    raise();
    activateWindow();
    // Hidden while it held the focus, the window is still Qt's focus window, so the focus coming
    // back is no change to Qt and the widgets never learn that their window is active again: keys
    // would reach no widget.
    if (QGuiApplication::focusWindow() == windowHandle() && QApplication::activeWindow() != this)
        QApplication::setActiveWindow(this);
}

void Tessaro::onOpenSettings()
{
    SettingsDialog dialog(this);
    // While a hotkey editor records keys our own hotkeys stay out of the way (see the signal).
    connect(&dialog, &SettingsDialog::hotkeyEditingChanged, this, [this](bool editing) {
        m_hotkeys->setSuspended(editing);
        if (editing)
            return;
        // A combination another program took while ours was released is lost: the hint says so.
        m_translateHotkeyRegistered = m_hotkeys->isRegistered(1);
        m_ocrHotkeyRegistered = m_hotkeys->isRegistered(2);
        updateHotkeyHint();
    });
    if (MessageBox::exec(dialog) != QDialog::Accepted)
        return;
    AppSettings &settings = AppSettings::instance();
    if (dialog.hotkeysChanged)
        registerHotkeys();
    if (dialog.themeChanged)
        applyTheme();
    if (dialog.languageChanged)
        applyLanguage();  // retranslate follows through the language-change event
    if (dialog.gpuLayersChanged)
        m_engine->setGpuLayers(std::clamp(settings.gpuLayers, 0, 999));
    // A switch to the local model loads it with the new layers; the server needs no reload.
    const bool serverBefore = m_serverChosen;
    if (dialog.engineChanged)
        applyEngineChoice();
    if (dialog.gpuLayersChanged && !serverBefore && !m_serverChosen) {
        statusBar()->showMessage(tr("GPU layers updated, reloading model…"), 0);
        loadModelInBackground();
    }
}

void Tessaro::onOpenTermBase()
{
    // A glossary that failed to open at start-up gets a second attempt here.
    if (!m_glossary->isReady())
        openTermBase();
    {
        TermBaseDialog dialog(m_glossary.get(), this);
        MessageBox::exec(dialog);
    }
    // The dialog stores every change at once, so the count may differ whichever way it closed.
    m_glossaryStatus = [this] { return m_glossary->statusText(); };
    refreshStatusPanel();
}
