#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace tessaro {

// One Tessaro per user session: the first start listens on a local socket of the session; a later
// start hands its request to the running one and ends. Two processes would fight over the hotkeys
// and the databases.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when a running instance took the request to show its window; this process should end.
    bool handOverToRunningInstance();
    // Becomes the running instance; false (with the reason in `error`) when the socket cannot be
    // opened, in which case the program simply runs without the hand-over.
    bool listen(QString *error = nullptr);

    // The socket's name: the user's runtime folder and the display, so that another desktop session
    // of the same user (or a test display) runs its own instance.
    static QString socketName();

signals:
    // A later start asked for the window.
    void showRequested();

private:
    QLocalServer *m_server = nullptr;
};

}  // namespace tessaro
