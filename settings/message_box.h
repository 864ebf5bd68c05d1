#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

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
    };

    static QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Yes |
                                                                                       QMessageBox::No,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // Test seam.
    static void setNonInteractive(bool on, QMessageBox::StandardButton answer = QMessageBox::Ok);
    static QList<Shown> takeShown();

private:
    static QMessageBox::StandardButton show(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                            const QString &text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton);
};

} // namespace tessaro
