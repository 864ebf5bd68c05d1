/*
 * Stands between the program and Qt's modal dialogs, with one switch that decides whether a call
 * reaches Qt or is answered from memory. With the switch on, message boxes are recorded and
 * answered with a fixed button, while file choosers, the text prompt and the extra action button
 * draw on first-in, first-out queues. The state is file-wide and unlocked, so all callers share
 * one script of answers. A test calls setNonInteractive first, since that empties the queues and
 * records, then adds its presets, runs the code and collects the records with the take functions.
 */
#include "message_box.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QQueue>

namespace tessaro {

namespace {
bool g_nonInteractive = false;
// One button answers every box that goes through show(); it is not checked against the buttons the
// box offered.
QMessageBox::StandardButton g_answer = QMessageBox::Ok;
QList<MessageBox::Shown> g_shown;
MessageBox::DialogHandler g_dialogHandler;
MessageBox::ProgressHandler g_progressHandler;
// Each kind of prompt has its own queue, so the order of presets matters only within a kind.
QQueue<QStringList> g_openFileNames;
QQueue<QString> g_saveFileNames;
QQueue<std::pair<QString, bool>> g_texts;
QStringList g_asked;
QQueue<bool> g_actions;
QList<QUrl> g_openedUrls;
} // namespace

QMessageBox::StandardButton MessageBox::show(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                             const QString &text, QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    if (g_nonInteractive) {
        g_shown.append({icon, title, text, buttons, defaultButton});
        return g_answer;
    }
    QMessageBox box(icon, title, text, buttons, parent);
    // With NoButton the choice of default is left to Qt.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

bool MessageBox::informationWithAction(QWidget *parent, const QString &title, const QString &text,
                                       const QString &action)
{
    if (g_nonInteractive) {
        // Recorded in the same list as the other boxes, but answered from g_actions rather than
        // g_answer.
        g_shown.append({QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::NoButton, action});
        // The emptiness test has to come first, because dequeue() requires a queue that is not
        // empty.
        return !g_actions.isEmpty() && g_actions.dequeue();
    }
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    QPushButton *extra = box.addButton(action, QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // A custom button has no StandardButton value to compare with the result of exec(), so the
    // pressed button is recognised by its pointer. OK or closing the box gives false. The box owns
    // `extra` and is still alive here.
    return box.clickedButton() == extra;
}

bool MessageBox::openUrl(const QUrl &url)
{
    if (g_nonInteractive) {
        g_openedUrls.append(url);
        return true;
    }
    return QDesktopServices::openUrl(url);
}

void MessageBox::presetAction(bool pressed)
{
    g_actions.enqueue(pressed);
}

QList<QUrl> MessageBox::takeOpenedUrls()
{
    QList<QUrl> urls;
    urls.swap(g_openedUrls);
    return urls;
}

void MessageBox::about(QWidget *parent, const QString &title, const QString &text)
{
    if (g_nonInteractive) {
        g_shown.append({QMessageBox::NoIcon, title, text, QMessageBox::Ok, QMessageBox::NoButton});
        return;
    }
    QMessageBox::about(parent, title, text);
}

int MessageBox::exec(QDialog &dialog)
{
    // A dialog run here is recorded in neither g_shown nor g_asked; the handler is where a test
    // gets to see it.
    if (g_nonInteractive)
        return g_dialogHandler ? g_dialogHandler(dialog) : int(QDialog::Rejected);
    return dialog.exec();
}

QStringList MessageBox::openFileNames(QWidget *parent, const QString &caption, const QString &directory,
                                      const QString &filter)
{
    if (g_nonInteractive) {
        g_asked.append(caption);
        // A preset empty list is consumed like any other, so it can play a cancelled chooser in
        // the middle of a sequence.
        return g_openFileNames.isEmpty() ? QStringList() : g_openFileNames.dequeue();
    }
    return QFileDialog::getOpenFileNames(parent, caption, directory, filter);
}

QString MessageBox::saveFileName(QWidget *parent, const QString &caption, const QString &path, const QString &filter)
{
    if (g_nonInteractive) {
        g_asked.append(caption);
        return g_saveFileNames.isEmpty() ? QString() : g_saveFileNames.dequeue();
    }
    return QFileDialog::getSaveFileName(parent, caption, path, filter);
}

QString MessageBox::text(QWidget *parent, const QString &title, const QString &label, QLineEdit::EchoMode echo,
                         bool *ok)
{
    if (g_nonInteractive) {
        g_asked.append(title);
        // With no preset left, the default pair holds false, which reads as cancelled.
        const std::pair<QString, bool> answer = g_texts.isEmpty() ? std::pair<QString, bool>() : g_texts.dequeue();
        if (ok)
            *ok = answer.second;
        // A cancelled prompt gives no text: after presetText("abc", false) the result is an empty
        // string and `ok` is false.
        return answer.second ? answer.first : QString();
    }
    return QInputDialog::getText(parent, title, label, echo, QString(), ok);
}

void MessageBox::setProgress(QProgressDialog &dialog, int value)
{
    // The value is set before the handler runs, so the handler finds the dialog at this step, and
    // a cancel it makes is visible to the job on return. The handler does not depend on the
    // non-interactive switch.
    dialog.setValue(value);
    if (g_progressHandler)
        g_progressHandler(dialog, value);
}

void MessageBox::presetOpenFileNames(const QStringList &files)
{
    g_openFileNames.enqueue(files);
}

void MessageBox::presetSaveFileName(const QString &path)
{
    g_saveFileNames.enqueue(path);
}

void MessageBox::presetText(const QString &text, bool ok)
{
    g_texts.enqueue({text, ok});
}

void MessageBox::setProgressHandler(ProgressHandler handler)
{
    g_progressHandler = std::move(handler);
}

QStringList MessageBox::takeAsked()
{
    QStringList asked;
    asked.swap(g_asked);
    return asked;
}

void MessageBox::setDialogHandler(DialogHandler handler)
{
    // An empty function removes the handler, after which a non-interactive exec() returns
    // Rejected.
    g_dialogHandler = std::move(handler);
}

QMessageBox::StandardButton MessageBox::information(QWidget *parent, const QString &title, const QString &text)
{
    return show(QMessageBox::Information, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

QMessageBox::StandardButton MessageBox::warning(QWidget *parent, const QString &title, const QString &text)
{
    return show(QMessageBox::Warning, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

QMessageBox::StandardButton MessageBox::critical(QWidget *parent, const QString &title, const QString &text)
{
    return show(QMessageBox::Critical, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

QMessageBox::StandardButton MessageBox::question(QWidget *parent, const QString &title, const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    return show(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

void MessageBox::setNonInteractive(bool on, QMessageBox::StandardButton answer)
{
    g_nonInteractive = on;
    g_answer = answer;
    // The clearing happens when switching either way, so presets have to be added after this call.
    // The dialog and progress handlers stay in place and are changed through their own setters.
    g_shown.clear();
    g_openFileNames.clear();
    g_saveFileNames.clear();
    g_texts.clear();
    g_asked.clear();
    g_actions.clear();
    g_openedUrls.clear();
}

QList<MessageBox::Shown> MessageBox::takeShown()
{
    QList<Shown> shown;
    // The swap empties the shared list as it hands it over, so the next call returns just the
    // boxes recorded after this one.
    shown.swap(g_shown);
    return shown;
}

} // namespace tessaro
