#include "message_box.h"

#include <QDialog>

namespace tessaro {

namespace {
bool g_nonInteractive = false;
QMessageBox::StandardButton g_answer = QMessageBox::Ok;
QList<MessageBox::Shown> g_shown;
MessageBox::DialogHandler g_dialogHandler;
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
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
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
    if (g_nonInteractive)
        return g_dialogHandler ? g_dialogHandler(dialog) : int(QDialog::Rejected);
    return dialog.exec();
}

void MessageBox::setDialogHandler(DialogHandler handler)
{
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
    g_shown.clear();
}

QList<MessageBox::Shown> MessageBox::takeShown()
{
    QList<Shown> shown;
    shown.swap(g_shown);
    return shown;
}

} // namespace tessaro
