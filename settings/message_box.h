#pragma once

#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <functional>

class QDialog;
class QProgressDialog;

namespace tessaro {

// Every message box of the program (the window and the dialogs of every library) goes through
// here. Tests switch the seam to non-interactive: then no box is shown (a modal box would block the
// test), each call is recorded and answered with the preset button.
class MessageBox {
public:
    struct Shown {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        // What the user would have been offered, so tests can check a question's choices.
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        // The text of the extra button of informationWithAction; empty for the other boxes.
        QString action;
    };

    static QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Yes |
                                                                                       QMessageBox::No,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // An information box with OK and one more button, `action`; true when the user pressed that
    // one. Non-interactive, the answer preset with presetAction (false when none is left).
    static bool informationWithAction(QWidget *parent, const QString &title, const QString &text,
                                      const QString &action);

    // Hands a URL to the desktop (the browser, or the file manager for a folder); false when
    // nothing could open it. Non-interactive, nothing starts: the URL is recorded and true returned.
    static bool openUrl(const QUrl &url);

    // Qt's about box (rich text, the application icon, one OK button); recorded with the
    // NoIcon icon when non-interactive.
    static void about(QWidget *parent, const QString &title, const QString &text);

    // Runs a dialog of the program modally and returns its result. Non-interactive, the preset
    // handler plays the user's part (fills the dialog, returns Accepted or Rejected); without one
    // the dialog counts as cancelled.
    using DialogHandler = std::function<int(QDialog &dialog)>;
    static int exec(QDialog &dialog);

    // File choosers and the text prompt (QFileDialog, QInputDialog). Non-interactive, each call
    // takes the next preset answer of its kind, or the cancelled answer (nothing chosen) when none
    // is left; every call is recorded with its caption.
    static QStringList openFileNames(QWidget *parent, const QString &caption, const QString &directory,
                                     const QString &filter);
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &path, const QString &filter);
    // The typed text; `ok` false when the prompt was cancelled.
    static QString text(QWidget *parent, const QString &title, const QString &label, QLineEdit::EchoMode echo,
                        bool *ok);

    // A long synchronous job reports its progress through here instead of calling setValue itself,
    // so that a test can act on a step (press Cancel during the second file).
    static void setProgress(QProgressDialog &dialog, int value);

    // Test seam.
    static void setNonInteractive(bool on, QMessageBox::StandardButton answer = QMessageBox::Ok);
    static void setDialogHandler(DialogHandler handler);
    static void presetOpenFileNames(const QStringList &files);
    static void presetSaveFileName(const QString &path);
    static void presetText(const QString &text, bool ok = true);
    static void presetAction(bool pressed);
    // The URLs openUrl was given since the last call.
    static QList<QUrl> takeOpenedUrls();
    using ProgressHandler = std::function<void(QProgressDialog &dialog, int value)>;
    static void setProgressHandler(ProgressHandler handler);
    // The captions and titles of the file choosers and prompts asked since the last call.
    static QStringList takeAsked();
    static QList<Shown> takeShown();

private:
    static QMessageBox::StandardButton show(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                            const QString &text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton);
};

} // namespace tessaro
