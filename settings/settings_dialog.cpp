#include "settings_dialog.h"

#include "app_settings.h"
#include "gpu_backend_probe.h"
#include "message_box.h"
#include "secret_store.h"
#include "server_address.h"
#include "ui_language.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

namespace {

// The spin box stops at 99, already more layers than the models have, so a larger stored value
// opens as 99; what is stored is still clamped to the 0..999 that the engine is handed.
constexpr int kMaxShownLayers = 99;
constexpr int kMaxStoredLayers = 999;
constexpr int32_t kControlShift = int32_t(Qt::ControlModifier) | int32_t(Qt::ShiftModifier);

SettingsDialog::UrlOpener &urlOpener()
{
    static SettingsDialog::UrlOpener opener;
    return opener;
}

SettingsDialog::ModelListProvider &modelListProvider()
{
    static SettingsDialog::ModelListProvider provider;
    return provider;
}

SettingsDialog::ConnectionTester &connectionTester()
{
    static SettingsDialog::ConnectionTester tester;
    return tester;
}

// The binding stored for what an editor holds. An empty editor, or a key Qt could not name, gives
// the hotkey's default rather than the previous binding; a bare key gets Ctrl+Shift so that it
// cannot swallow that key system-wide.
HotkeyBinding bindingFromSequence(const QKeySequence &sequence, const HotkeyBinding &defaultBinding)
{
    if (sequence.isEmpty())
        return defaultBinding;
    HotkeyBinding binding = HotkeyBinding::fromCombination(sequence[0].toCombined());
    if (binding.key == HotkeyBinding::kUnknownKey)
        return defaultBinding;
    if (binding.modifiers == 0)
        binding.modifiers = kControlShift;
    return binding;
}

QKeySequence sequenceFromBinding(const HotkeyBinding &binding)
{
    return QKeySequence(QKeyCombination::fromCombined(binding.combination()));
}

QString portableText(const HotkeyBinding &binding)
{
    return sequenceFromBinding(binding).toString(QKeySequence::PortableText);
}

QString nativeText(const HotkeyBinding &binding)
{
    return sequenceFromBinding(binding).toString(QKeySequence::NativeText);
}

// Shift alone leaves a key that is typed: taken system-wide, it could no longer be written.
bool hasCommandModifier(const HotkeyBinding &binding)
{
    return (binding.modifiers & int32_t(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

// Copy, paste, cut, undo, select all and save, and their Shift forms (redo, paste as plain text, ...):
// taken as a global hotkey, they would stop working in every application.
bool isEditingKey(const HotkeyBinding &binding)
{
    static const QList<int32_t> keys = {Qt::Key_C, Qt::Key_V, Qt::Key_X, Qt::Key_Z, Qt::Key_A, Qt::Key_S};
    const int32_t ctrl = int32_t(Qt::ControlModifier);
    return (binding.modifiers == ctrl || binding.modifiers == kControlShift) && keys.contains(binding.key);
}

} // namespace

SettingsDialog::SettingsDialog(QWidget *parent, const QString &probeFolder)
    : QDialog(parent)
{
    const AppSettings &settings = AppSettings::instance();
    // Taken once: the dialog does not follow files that appear while it is open.
    const GpuProbeResult probe = GpuBackendProbe::probe(probeFolder);
    m_suggestedLayers = int(probe.suggestedLayers);
    m_backendFound = probe.backendFound;

    setWindowTitle(tr("Settings · Tessaro"));
    setMinimumWidth(520);

    // Two tabs rather than one long form: together the rows would not fit a 1024 x 600 screen.
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    m_tabs->addTab(createGeneralTab(probe.details), tr("General"));
    m_tabs->addTab(createEngineTab(), tr("Engine"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::onAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);

    fitTabsToContents();

    m_initialThemeIndex = m_theme->currentIndex();
    m_initialLanguage = settings.language;

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        const auto within = [now](QWidget *editor) { return now && (now == editor || editor->isAncestorOf(now)); };
        setEditingHotkey(isVisible() && (within(m_translateHotkey) || within(m_ocrHotkey)));
    });
}

QWidget *SettingsDialog::createGeneralTab(const QString &probeDetails)
{
    const AppSettings &settings = AppSettings::instance();
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("generalTab"));
    auto *form = new QFormLayout;

    m_gpuLayers = new QSpinBox(this);
    m_gpuLayers->setObjectName(QStringLiteral("gpuLayers"));
    m_gpuLayers->setRange(0, kMaxShownLayers);
    m_gpuLayers->setValue(settings.gpuLayers);
    m_gpuLayers->setToolTip(
        tr("0 = CPU only; >0 tries to offload that many layers to the GPU (requires a backend like ggml-cuda)"));
    form->addRow(tr("GPU layers (n_gpu_layers)"), m_gpuLayers);

    // The index is the stored theme code, so the items carry no data.
    m_theme = new QComboBox(this);
    m_theme->setObjectName(QStringLiteral("theme"));
    m_theme->addItems({tr("Light"), tr("Dark"), tr("Follow system")});
    m_theme->setCurrentIndex(settings.theme);
    form->addRow(tr("Theme"), m_theme);

    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("language"));
    const QList<UiLanguage> &languages = uiLanguages();
    int currentLanguage = 0; // also for an empty or unknown code: "Auto (system)"
    for (int i = 0; i < languages.size(); ++i) {
        const UiLanguage &language = languages.at(i);
        m_language->addItem(i == 0 ? tr("Auto (system)") : language.nativeName, language.code);
        if (language.code.compare(settings.language, Qt::CaseInsensitive) == 0)
            currentLanguage = i;
    }
    m_language->setCurrentIndex(currentLanguage);
    form->addRow(tr("Language"), m_language);

    // The probe's texts are shown as the probe wrote them, untranslated.
    m_info = new QLabel(probeDetails, page);
    m_info->setObjectName(QStringLiteral("infoBox"));
    m_info->setWordWrap(true);
    form->addRow(tr("GPU backend detection"), m_info);

    m_applySuggested = new QPushButton(tr("Apply suggested layers (%1)").arg(m_suggestedLayers), this);
    m_applySuggested->setObjectName(QStringLiteral("applySuggestedLayers"));
    connect(m_applySuggested, &QPushButton::clicked, this, &SettingsDialog::onApplySuggestedGpu);
    m_openAppDir = new QPushButton(tr("Open app folder"), this);
    m_openAppDir->setObjectName(QStringLiteral("openAppFolder"));
    connect(m_openAppDir, &QPushButton::clicked, this, &SettingsDialog::onOpenAppDir);
    auto *gpuButtons = new QHBoxLayout;
    gpuButtons->addWidget(m_applySuggested);
    gpuButtons->addWidget(m_openAppDir);
    gpuButtons->addStretch();
    form->addRow(new QLabel(this), gpuButtons);

    m_translateHotkey = createHotkeyEditor(settings.translateHotkey.combination(), QStringLiteral("translateHotkey"));
    form->addRow(tr("Translate selection"), m_translateHotkey);
    nameHotkeyEditor(m_translateHotkey, tr("Translate selection"));
    m_ocrHotkey = createHotkeyEditor(settings.ocrHotkey.combination(), QStringLiteral("ocrHotkey"));
    form->addRow(tr("Screenshot OCR"), m_ocrHotkey);
    nameHotkeyEditor(m_ocrHotkey, tr("Screenshot OCR"));

    auto *hint = new QLabel(tr("Settings are stored locally only. Changing GPU layers reloads the translation model.\n"
                               "Hotkeys should include Ctrl/Shift to avoid conflicts with the system."),
                            this);
    hint->setObjectName(QStringLiteral("faintHint"));
    hint->setWordWrap(true);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addStretch();
    return page;
}

SettingsDialog::~SettingsDialog()
{
    setEditingHotkey(false);
}

void SettingsDialog::hideEvent(QHideEvent *event)
{
    setEditingHotkey(false);
    QDialog::hideEvent(event);
}

void SettingsDialog::setEditingHotkey(bool editing)
{
    if (editing == m_editingHotkey)
        return;
    m_editingHotkey = editing;
    emit hotkeyEditingChanged(editing);
}

void SettingsDialog::setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

void SettingsDialog::setModelListProvider(ModelListProvider provider)
{
    modelListProvider() = std::move(provider);
}

void SettingsDialog::setConnectionTester(ConnectionTester tester)
{
    connectionTester() = std::move(tester);
}

QKeySequenceEdit *SettingsDialog::createHotkeyEditor(int combination, const QString &objectName)
{
    auto *editor = new QKeySequenceEdit(sequenceFromBinding(HotkeyBinding::fromCombination(combination)), this);
    editor->setObjectName(objectName);
    // Every key typed into the editor is recorded, so the clear button is the only way to empty it
    // (which stores the default).
    editor->setClearButtonEnabled(true);
    // A global hotkey is one combination, but Qt 6.4's editor records up to four and cannot be
    // limited; the extra ones are dropped once the user stops typing.
    connect(editor, &QKeySequenceEdit::editingFinished, editor, [editor] {
        const QKeySequence sequence = editor->keySequence();
        if (sequence.count() > 1)
            editor->setKeySequence(QKeySequence(sequence[0]));
    });
    return editor;
}

void SettingsDialog::nameHotkeyEditor(QKeySequenceEdit *editor, const QString &name)
{
    // The keys go to the editor's inner line edit, which is what a screen reader announces; its
    // clear button is a tool button made for the line edit's clear action.
    editor->setAccessibleName(name);
    if (auto *line = editor->findChild<QLineEdit *>()) {
        line->setAccessibleName(name);
        const QString clearName = tr("Clear %1").arg(name);
        for (QToolButton *button : line->findChildren<QToolButton *>())
            button->setAccessibleName(clearName);
    }
}

QWidget *SettingsDialog::createEngineTab()
{
    const AppSettings &settings = AppSettings::instance();
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("engineTab"));
    auto *form = new QFormLayout(page);

    m_localModel = new QRadioButton(tr("Local model"), page);
    m_localModel->setObjectName(QStringLiteral("engineLocalModel"));
    m_inferenceServer = new QRadioButton(tr("Inference server"), page);
    m_inferenceServer->setObjectName(QStringLiteral("engineInferenceServer"));
    auto *choice = new QButtonGroup(page);
    choice->addButton(m_localModel);
    choice->addButton(m_inferenceServer);
    const bool server = settings.engineMode == AppSettings::EngineMode::InferenceServer;
    (server ? m_inferenceServer : m_localModel)->setChecked(true);
    auto *choiceRow = new QHBoxLayout;
    choiceRow->addWidget(m_localModel);
    choiceRow->addWidget(m_inferenceServer);
    choiceRow->addStretch();
    form->addRow(tr("Translate with"), choiceRow);

    m_serverUrl = new QLineEdit(settings.serverBaseUrl, page);
    m_serverUrl->setObjectName(QStringLiteral("serverBaseUrl"));
    m_serverUrl->setPlaceholderText(QStringLiteral("http://127.0.0.1:8080/v1"));
    form->addRow(tr("Server address"), m_serverUrl);

    // Editable: the list only offers what the server reported; any name can be typed.
    m_serverModel = new QComboBox(page);
    m_serverModel->setObjectName(QStringLiteral("serverModel"));
    m_serverModel->setEditable(true);
    m_serverModel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_serverModel->setEditText(settings.serverModel);
    m_listModels = new QPushButton(tr("List models"), page);
    m_listModels->setObjectName(QStringLiteral("listServerModels"));
    connect(m_listModels, &QPushButton::clicked, this, &SettingsDialog::onListModels);
    auto *modelRow = new QHBoxLayout;
    modelRow->addWidget(m_serverModel, 1);
    modelRow->addWidget(m_listModels);
    form->addRow(tr("Model"), modelRow);

    m_apiKey = new QLineEdit(page);
    m_apiKey->setObjectName(QStringLiteral("serverApiKey"));
    m_apiKey->setEchoMode(QLineEdit::Password);
    connect(m_apiKey, &QLineEdit::textEdited, this, [this] { m_keyEdited = true; });
    form->addRow(tr("API key"), m_apiKey);
    m_keyNotice = new QLabel(page);
    m_keyNotice->setObjectName(QStringLiteral("apiKeyNotice"));
    m_keyNotice->setWordWrap(true);
    m_keyNotice->hide();
    form->addRow(m_keyNotice);

    m_allowUnencrypted = new QCheckBox(tr("allow unencrypted connections on this network"), page);
    m_allowUnencrypted->setObjectName(QStringLiteral("allowUnencrypted"));
    m_allowUnencrypted->setChecked(settings.serverAllowUnencrypted);
    form->addRow(m_allowUnencrypted);
    m_unencryptedWarning =
        new QLabel(tr("Plain http:// sends your texts and the API key unencrypted: anyone on this network can read "
                      "them. Allow it only on a network you trust."),
                   page);
    m_unencryptedWarning->setObjectName(QStringLiteral("unencryptedWarning"));
    m_unencryptedWarning->setWordWrap(true);
    form->addRow(m_unencryptedWarning);
    connect(m_allowUnencrypted, &QCheckBox::toggled, this, &SettingsDialog::updateEngineFields);

    m_caFile = new QLineEdit(settings.serverCaFile, page);
    m_caFile->setObjectName(QStringLiteral("serverCaFile"));
    m_browseCaFile = new QPushButton(tr("Browse…"), page);
    m_browseCaFile->setObjectName(QStringLiteral("browseCaFile"));
    connect(m_browseCaFile, &QPushButton::clicked, this, &SettingsDialog::onBrowseCaFile);
    auto *caRow = new QHBoxLayout;
    caRow->addWidget(m_caFile, 1);
    caRow->addWidget(m_browseCaFile);
    form->addRow(tr("CA file"), caRow);

    m_testConnection = new QPushButton(tr("Test connection"), page);
    m_testConnection->setObjectName(QStringLiteral("testConnection"));
    connect(m_testConnection, &QPushButton::clicked, this, &SettingsDialog::onTestConnection);
    auto *testRow = new QHBoxLayout;
    testRow->addWidget(m_testConnection);
    testRow->addStretch();
    form->addRow(testRow);
    m_connectionResult = new QLabel(page);
    m_connectionResult->setObjectName(QStringLiteral("connectionResult"));
    m_connectionResult->setWordWrap(true);
    m_connectionResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(m_connectionResult);

    m_secrets = new SecretStore(this);
    connect(m_inferenceServer, &QRadioButton::toggled, this, &SettingsDialog::updateEngineFields);
    updateEngineFields();
    return page;
}

void SettingsDialog::fitTabsToContents()
{
    // The pages' wrapped texts need more height the narrower they are, and the dialog's minimum
    // size does not follow a tab widget's height-for-width; so the tabs are given, as their minimum,
    // what they need at the narrowest the dialog can be. Called again whenever a text shows or
    // changes.
    if (!m_tabs || !layout())
        return;
    const QMargins margins = layout()->contentsMargins();
    const int narrowest =
        std::max(minimumWidth() - margins.left() - margins.right(), m_tabs->minimumSizeHint().width());
    m_tabs->setMinimumHeight(0);
    m_tabs->setMinimumHeight(m_tabs->heightForWidth(narrowest));
}

bool SettingsDialog::serverChosen() const
{
    return m_inferenceServer->isChecked();
}

void SettingsDialog::updateEngineFields()
{
    const bool server = serverChosen();
    for (QWidget *field : {static_cast<QWidget *>(m_serverUrl), static_cast<QWidget *>(m_serverModel),
                           static_cast<QWidget *>(m_apiKey), static_cast<QWidget *>(m_allowUnencrypted),
                           static_cast<QWidget *>(m_caFile), static_cast<QWidget *>(m_browseCaFile)})
        field->setEnabled(server);
    m_listModels->setEnabled(server && bool(modelListProvider()));
    m_testConnection->setEnabled(server && bool(connectionTester()));
    m_unencryptedWarning->setVisible(m_allowUnencrypted->isChecked());
    fitTabsToContents();
    // The local model needs no key: the secret store is not even asked until the server is chosen.
    if (server)
        loadApiKey();
}

void SettingsDialog::loadApiKey()
{
    if (m_keyRequested)
        return;
    m_keyRequested = true;
    m_secrets->read(SecretStore::apiKeyName(), [this](const SecretResult &result) {
        // What the user typed meanwhile wins over what the store had.
        if (!m_keyEdited)
            m_apiKey->setText(result.secret);
        if (result.status == SecretResult::Status::NoSecretStore) {
            m_keyNotice->setText(tr("No secret store is available: the key is kept only until Tessaro quits."));
            m_keyNotice->show();
        } else if (result.status == SecretResult::Status::Failed) {
            m_keyNotice->setText(tr("The secret store could not be read: %1").arg(result.error));
            m_keyNotice->show();
        }
        fitTabsToContents();
    });
}

ServerConnectionFields SettingsDialog::serverFields() const
{
    ServerConnectionFields fields;
    fields.baseUrl = m_serverUrl->text().trimmed();
    fields.model = m_serverModel->currentText().trimmed();
    fields.apiKey = m_apiKey->text();
    fields.allowUnencrypted = m_allowUnencrypted->isChecked();
    fields.caFile = m_caFile->text().trimmed();
    return fields;
}

QString SettingsDialog::serverAddressRefusal() const
{
    const ServerConnectionFields fields = serverFields();
    switch (checkServerAddress(fields.baseUrl, fields.allowUnencrypted)) {
    case ServerAddressProblem::None:
        // A CA file that cannot be read would only show up later as a refused certificate.
        if (!fields.caFile.isEmpty() && !QFileInfo(fields.caFile).isReadable())
            return tr("The CA file %1 cannot be read.").arg(QDir::toNativeSeparators(fields.caFile));
        return QString();
    case ServerAddressProblem::NotHttp:
        return tr("The server address must start with http:// or https://, for example http://127.0.0.1:8080/v1.");
    case ServerAddressProblem::UnencryptedToNetwork:
        return tr("%1 is not this computer, and plain http:// would send your texts and the API key unencrypted. "
                  "Use https://, or tick \"allow unencrypted connections on this network\".")
            .arg(QUrl(fields.baseUrl).host());
    }
    return QString();
}

void SettingsDialog::onListModels()
{
    const ModelListProvider &provider = modelListProvider();
    const QString refusal = serverAddressRefusal();
    if (!provider || !refusal.isEmpty()) {
        m_connectionResult->setText(refusal);
        fitTabsToContents();
        return;
    }
    const QPointer<SettingsDialog> dialog(this);
    provider(serverFields(), [dialog](const QStringList &models, const QString &message) {
        if (!dialog)
            return;
        const QString typed = dialog->m_serverModel->currentText();
        dialog->m_serverModel->clear();
        dialog->m_serverModel->addItems(models);
        // The name typed stays, whether or not the server offers it.
        dialog->m_serverModel->setEditText(typed.isEmpty() && !models.isEmpty() ? models.first() : typed);
        dialog->m_connectionResult->setText(message);
        dialog->fitTabsToContents();
    });
}

void SettingsDialog::onTestConnection()
{
    const ConnectionTester &tester = connectionTester();
    const QString refusal = serverAddressRefusal();
    if (!tester || !refusal.isEmpty()) {
        m_connectionResult->setText(refusal);
        fitTabsToContents();
        return;
    }
    const QPointer<SettingsDialog> dialog(this);
    tester(serverFields(), [dialog](const QString &message) {
        if (!dialog)
            return;
        dialog->m_connectionResult->setText(message);
        dialog->fitTabsToContents();
        dialog->fitTabsToContents();
    });
}

void SettingsDialog::onBrowseCaFile()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("CA file"), m_caFile->text(),
                                                      tr("Certificates (*.pem *.crt);;All files (*)"));
    if (!path.isEmpty())
        m_caFile->setText(path);
}

void SettingsDialog::onApplySuggestedGpu()
{
    m_gpuLayers->setValue(m_suggestedLayers);
    if (!m_backendFound) {
        MessageBox::information(this, tr("GPU suggestion"),
                                tr("No ggml backend shared object detected; suggested layers set to 0 (CPU).\n"
                                   "Please build and copy the CUDA/Vulkan shared objects first."));
    }
}

void SettingsDialog::onOpenAppDir()
{
    const QUrl folder = QUrl::fromLocalFile(QCoreApplication::applicationDirPath());
    const UrlOpener &opener = urlOpener();
    // A failure to start the file manager is reported by the desktop services themselves; the
    // dialog has nothing to add.
    if (opener)
        opener(folder);
    else
        QDesktopServices::openUrl(folder);
}

bool SettingsDialog::hotkeysAcceptable(const HotkeyBinding &translate, const HotkeyBinding &ocr)
{
    const struct {
        const HotkeyBinding &binding;
        QKeySequenceEdit *editor;
        QString name;
    } hotkeys[] = {{translate, m_translateHotkey, tr("Translate selection")}, {ocr, m_ocrHotkey, tr("Screenshot OCR")}};
    const auto refuse = [this](QKeySequenceEdit *editor, const QString &text) {
        m_tabs->setCurrentIndex(0);
        MessageBox::warning(this, tr("Hotkey not saved"), text);
        editor->setFocus(Qt::OtherFocusReason);
        return false;
    };
    for (const auto &hotkey : hotkeys) {
        if (!hasCommandModifier(hotkey.binding))
            return refuse(hotkey.editor, tr("The hotkey for \"%1\" needs Ctrl, Alt or Meta: Shift alone would take "
                                            "a key away from typing.")
                                             .arg(hotkey.name));
        if (isEditingKey(hotkey.binding))
            return refuse(hotkey.editor, tr("%1 is an editing key that every application needs. Choose another "
                                            "combination for \"%2\".")
                                             .arg(nativeText(hotkey.binding), hotkey.name));
    }
    if (translate == ocr)
        return refuse(m_ocrHotkey,
                      tr("Both hotkeys are %1. Choose a different combination for each.").arg(nativeText(ocr)));
    return true;
}

void SettingsDialog::onAccept()
{
    AppSettings &settings = AppSettings::instance();
    // Checked before anything is asked or stored: a refusal leaves the dialog open as it was.
    const HotkeyBinding translate = bindingFromSequence(m_translateHotkey->keySequence(), defaultTranslateHotkey());
    const HotkeyBinding ocr = bindingFromSequence(m_ocrHotkey->keySequence(), defaultOcrHotkey());
    if (!hotkeysAcceptable(translate, ocr))
        return;
    // The server's address is checked only when the server is chosen: the local model never uses it.
    if (serverChosen()) {
        const QString refusal = serverAddressRefusal();
        if (!refusal.isEmpty()) {
            m_tabs->setCurrentWidget(m_serverUrl->parentWidget());
            MessageBox::warning(this, tr("Server not saved"), refusal);
            m_serverUrl->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    const int previousLayers = settings.gpuLayers;
    const QString previousTranslate = portableText(settings.translateHotkey);
    const QString previousOcr = portableText(settings.ocrHotkey);

    int layers = m_gpuLayers->value();
    if (layers > 0 && !m_backendFound) {
        // Neither answer is made the default: keeping a setting that likely does nothing, or losing it,
        // is the user's deliberate choice.
        const QMessageBox::StandardButton answer = MessageBox::question(
            this, tr("GPU backend not ready"),
            tr("No libggml-cuda.so / libggml-vulkan.so detected; layers > 0 will likely have no effect.\n"
               "Save this setting anyway?\n\nChoose \"No\" to revert to 0."),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer != QMessageBox::Yes)
            layers = 0;
        m_gpuLayers->setValue(layers);
    }
    settings.gpuLayers = std::clamp(layers, 0, kMaxStoredLayers);
    settings.translateHotkey = translate;
    settings.ocrHotkey = ocr;
    settings.theme = m_theme->currentIndex();
    settings.language = m_language->currentData().toString();
    const AppSettings::EngineMode previousMode = settings.engineMode;
    const ServerConnectionFields previousServer{settings.serverBaseUrl, settings.serverModel, QString(),
                                                settings.serverAllowUnencrypted, settings.serverCaFile};
    const ServerConnectionFields server = serverFields();
    settings.engineMode =
        serverChosen() ? AppSettings::EngineMode::InferenceServer : AppSettings::EngineMode::LocalModel;
    settings.serverBaseUrl = server.baseUrl;
    settings.serverModel = server.model;
    settings.serverAllowUnencrypted = server.allowUnencrypted;
    settings.serverCaFile = server.caFile;
    settings.save();
    // The key goes to the secret store only, and only when the user changed it for the server. The
    // write finishes after the dialog has gone; without a store the key stays in memory.
    const bool keyChanged = serverChosen() && m_keyEdited;
    if (keyChanged) {
        if (server.apiKey.isEmpty())
            m_secrets->remove(SecretStore::apiKeyName());
        else
            m_secrets->write(SecretStore::apiKeyName(), server.apiKey);
    }

    gpuLayersChanged = settings.gpuLayers != previousLayers;
    hotkeysChanged =
        portableText(settings.translateHotkey) != previousTranslate || portableText(settings.ocrHotkey) != previousOcr;
    themeChanged = settings.theme != m_initialThemeIndex;
    languageChanged = settings.language != m_initialLanguage;
    engineChanged = settings.engineMode != previousMode || server.baseUrl != previousServer.baseUrl ||
                    server.model != previousServer.model ||
                    server.allowUnencrypted != previousServer.allowUnencrypted ||
                    server.caFile != previousServer.caFile || keyChanged;
    accept();
}

} // namespace tessaro
