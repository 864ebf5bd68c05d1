#pragma once

#include <QProcess>

class QAction;
class QMenuBar;
class QWidget;
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tessaro::test {

// An application folder for the window: models/ holds `modelFile` (none when empty) under the
// name the locator prefers, and with `withOcrModels` a link to the repository's OCR models.
class AppFolder {
public:
    explicit AppFolder(const QString &modelFile, bool withOcrModels = false);
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// trayer, an XEmbed system-tray host, on the test display for the object's lifetime.
class TrayHost {
public:
    TrayHost();
    ~TrayHost();
    TrayHost(const TrayHost &) = delete;
    TrayHost &operator=(const TrayHost &) = delete;

private:
    QProcess m_process;
};

// The entry of any menu of `bar` whose text, less its mnemonic mark, is `text`; null when there is
// none.
QAction *menuAction(QMenuBar *bar, const QString &text);

// Types `text` into `widget` key by key, as a keyboard would; characters beyond Latin-1 (which
// QTest's key names do not cover) arrive as key events that carry only their text.
void typeText(QWidget *widget, const QString &text);

// How the next History export dialog is answered, and what it showed when it was.
struct ExportDialogAnswer {
    enum Button { Ok, Cancel, Escape };
    bool encrypted = false;
    QString password;
    QString confirmation;
    Button button = Ok;
    // Filled in once the dialog has been answered.
    bool seen = false;
    QString title;
    bool okEnabled = false; // after the answer was typed, before the button
    QString hint;
};

// Waits (polling, up to ten seconds) for the History export dialog to become the active modal
// window, chooses the format, types the passwords into both fields and presses the button. A
// disabled OK is not pressed: the dialog is then left with Escape. Call before the action that
// opens the dialog; the returned record fills in as the dialog is answered.
std::shared_ptr<ExportDialogAnswer> answerHistoryExportDialog(const ExportDialogAnswer &answer);

} // namespace tessaro::test
