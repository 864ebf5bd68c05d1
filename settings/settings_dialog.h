#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QUrl;

namespace tessaro {

struct HotkeyBinding;

// Edits the persistent settings (GPU layers, theme, interface language, the two global hotkeys)
// and shows what the GPU backend probe found. Accepting stores and saves the values and sets the
// four flags below; the caller then acts only on what changed:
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

    // Results, false until the dialog is accepted.
    bool gpuLayersChanged = false;
    bool hotkeysChanged = false;
    bool themeChanged = false;
    bool languageChanged = false;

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

    QSpinBox *m_gpuLayers = nullptr;
    QComboBox *m_theme = nullptr;
    QComboBox *m_language = nullptr;
    QLabel *m_info = nullptr;
    QPushButton *m_applySuggested = nullptr;
    QPushButton *m_openAppDir = nullptr;
    QKeySequenceEdit *m_translateHotkey = nullptr;
    QKeySequenceEdit *m_ocrHotkey = nullptr;

    int m_suggestedLayers = 0;
    bool m_backendFound = false;
    int m_initialThemeIndex = 0;
    QString m_initialLanguage;
    bool m_editingHotkey = false;
};

} // namespace tessaro
