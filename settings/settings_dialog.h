#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QUrl;
class QWidget;

namespace tessaro {

struct HotkeyBinding;
class SecretStore;

// The inference server as the Engine tab holds it at the moment, handed to the functions that
// list its models and test the connection.
struct ServerConnectionFields {
    QString baseUrl;
    QString model;
    QString apiKey;
    bool allowUnencrypted = false;
    QString caFile;
};

// Edits the persistent settings (GPU layers, theme, interface language, the two global hotkeys on
// the "General" tab; the local model or an inference server on the "Engine" tab) and shows what the
// GPU backend probe found. Accepting stores and saves the values and sets the flags below; the
// caller then acts only on what changed:
//
//     SettingsDialog dialog(parent);
//     if (dialog.exec() == QDialog::Accepted) { if (dialog.hotkeysChanged) ... }
//
// Cancel stores nothing and leaves every flag false. The dialog is built fresh for each opening, so
// it needs no language-change handler.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // The probe looks into `probeFolder`; empty (what the program passes) means the application's
    // own folder. Tests point it at a folder of their own to stand in for an installed backend.
    explicit SettingsDialog(QWidget *parent = nullptr, const QString &probeFolder = QString());
    ~SettingsDialog() override;

    // How "Open app folder" hands the folder's URL to the system; by default
    // QDesktopServices::openUrl. Tests replace it to see the URL without starting a file manager;
    // an empty function restores the default.
    using UrlOpener = std::function<bool(const QUrl &)>;
    static void setUrlOpener(UrlOpener opener);

    // How "List models" asks the server for its models (GET {base}/models) and how "Test
    // connection" tries it. Each calls `answer` once, later, on the main thread; the dialog shows
    // the models in the model box and the message as it is. Without a function the button is
    // disabled. Neither is called for an address the dialog would refuse on OK.
    using ModelListAnswer = std::function<void(const QStringList &models, const QString &message)>;
    using ModelListProvider = std::function<void(const ServerConnectionFields &fields, ModelListAnswer answer)>;
    using ConnectionTestAnswer = std::function<void(const QString &message)>;
    using ConnectionTester = std::function<void(const ServerConnectionFields &fields, ConnectionTestAnswer answer)>;
    static void setModelListProvider(ModelListProvider provider);
    static void setConnectionTester(ConnectionTester tester);

    // Results, false until the dialog is accepted.
    bool gpuLayersChanged = false;
    bool hotkeysChanged = false;
    bool themeChanged = false;
    bool languageChanged = false;
    bool engineChanged = false; // the choice, a server field or the API key

    // Whether one of the two hotkey editors has the keyboard focus (and the dialog is shown).
    bool isEditingHotkey() const { return m_editingHotkey; }

signals:
    // The global hotkeys must not fire while an editor records keys: their presses would never
    // reach it, and what they send (a synthetic Ctrl+C) would be recorded instead. The owner of the
    // hotkeys suspends them on true and resumes them on false, which also comes when the dialog
    // closes.
    void hotkeyEditingChanged(bool editing);

public slots:
    void onAccept();
    void onApplySuggestedGpu();
    void onOpenAppDir();
    void onListModels();
    void onTestConnection();
    void onBrowseCaFile();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QKeySequenceEdit *createHotkeyEditor(int combination, const QString &objectName);
    void setEditingHotkey(bool editing);
    // False, after telling the user and focusing the editor concerned, when the two bindings cannot
    // be global hotkeys.
    bool hotkeysAcceptable(const HotkeyBinding &translate, const HotkeyBinding &ocr);
    // Names the editor, the line edit inside it and its clear button after the row label.
    void nameHotkeyEditor(QKeySequenceEdit *editor, const QString &name);

    QWidget *createGeneralTab(const QString &probeDetails);
    QWidget *createEngineTab();
    void fitTabsToContents();
    bool serverChosen() const;
    void updateEngineFields();
    // Asks the secret store for the key once, the first time the server is chosen or shown.
    void loadApiKey();
    ServerConnectionFields serverFields() const;
    // The refusal text for the address as typed; empty when it can be used.
    QString serverAddressRefusal() const;

    QSpinBox *m_gpuLayers = nullptr;
    QComboBox *m_theme = nullptr;
    QComboBox *m_language = nullptr;
    QLabel *m_info = nullptr;
    QPushButton *m_applySuggested = nullptr;
    QPushButton *m_openAppDir = nullptr;
    QKeySequenceEdit *m_translateHotkey = nullptr;
    QKeySequenceEdit *m_ocrHotkey = nullptr;
    QTabWidget *m_tabs = nullptr;

    QRadioButton *m_localModel = nullptr;
    QRadioButton *m_inferenceServer = nullptr;
    QLineEdit *m_serverUrl = nullptr;
    QComboBox *m_serverModel = nullptr;
    QPushButton *m_listModels = nullptr;
    QLineEdit *m_apiKey = nullptr;
    QLabel *m_keyNotice = nullptr;
    QCheckBox *m_allowUnencrypted = nullptr;
    QLabel *m_unencryptedWarning = nullptr;
    QLineEdit *m_caFile = nullptr;
    QPushButton *m_browseCaFile = nullptr;
    QPushButton *m_testConnection = nullptr;
    QLabel *m_connectionResult = nullptr;
    SecretStore *m_secrets = nullptr;
    bool m_keyRequested = false;
    bool m_keyEdited = false;

    int m_suggestedLayers = 0;
    bool m_backendFound = false;
    int m_initialThemeIndex = 0;
    QString m_initialLanguage;
    bool m_editingHotkey = false;
};

} // namespace tessaro
