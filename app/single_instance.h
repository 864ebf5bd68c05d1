#pragma once

#include "command_action.h"

#include <QObject>
#include <QString>

class QLocalServer;

namespace tessaro {

// One Tessaro per user session: the first start listens on a local socket of the session; a later
// start hands its request (show the window, translate the selection, screenshot OCR) to the
// running one and ends. Two processes would fight over the hotkeys and the databases.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when a running instance took the request; this process should end. The running one
    // answers once it has acted (a selection capture takes up to half a second), or this process
    // stops waiting for the answer after a few seconds.
    bool handOverToRunningInstance(CommandAction action = CommandAction::Show);
    // Becomes the running instance; false (with the reason in `error`) when the socket cannot be
    // opened, in which case the program simply runs without the hand-over.
    bool listen(QString *error = nullptr);

    // The socket's name: the user's runtime folder and the display, so that another desktop session
    // of the same user (or a test display) runs its own instance.
    static QString socketName();

signals:
    // A later start asked for something; for the window, showRequested comes as well.
    void actionRequested(tessaro::CommandAction action);
    void showRequested();

private:
    QLocalServer *m_server = nullptr;
};

}  // namespace tessaro
