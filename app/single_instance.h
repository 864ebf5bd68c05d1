#pragma once

#include "command_action.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QLocalSocket;
class QSocketNotifier;

namespace tessaro {

// One Tessaro per user session: the first start becomes the running instance and listens on a
// local socket in a folder of the user's own; a later start hands its request (show the window,
// translate the selection, screenshot OCR) to the running one and ends. Two processes would fight
// over the hotkeys and the databases. Which process is the instance is decided by an exclusive
// lock on a file beside the socket, held for the instance's whole run, so that two starts at the
// same moment cannot both become it.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Start {
        // This process holds the lock and listens: run the program.
        Instance,
        // The running instance answered "ok": this process should end.
        HandedOver,
        // An instance holds the lock but gave no answer (it is stuck, or busy for longer than a
        // start waits): this process should say so and end rather than run a second copy.
        PeerNotAnswering,
        // No private folder, lock or socket could be had (the reason in `error`): run without the
        // hand-over.
        Alone,
    };

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens, or hands `action` to the process that holds it and waits for its
    // answer (it answers once it has acted; a selection capture takes up to half a second). A peer
    // that goes away without an answer leaves the lock free, and this process becomes the instance.
    Start start(CommandAction action, QString *error = nullptr);

    // The socket's path: the private folder and the display, so that another desktop session of
    // the same user (or a test display) runs its own instance. Empty (with the reason) when no
    // private folder will do.
    static QString socketName(QString *error = nullptr);

    // What a start whose running instance does not answer tells the user.
    static QString notAnsweringText();

signals:
    // A later start asked for something; for the window, showRequested comes as well.
    void actionRequested(tessaro::CommandAction action);
    void showRequested();

private:
    enum class HandOver { Answered, NoServer, ClosedWithoutAnswer, NoAnswer };
    HandOver handOver(const QString &socketPath, CommandAction action);
    enum class Lock { Taken, HeldElsewhere, Failed };
    Lock takeLock(const QString &lockPath, QString *error);
    bool listenOn(const QString &socketPath, QString *error);
    void acceptPending();
    void serve(int clientDescriptor);
    void answer(QLocalSocket *client);

    int m_lockDescriptor = -1;
    int m_listenDescriptor = -1;
    QString m_socketPath;
    QSocketNotifier *m_notifier = nullptr;
    // After an accept error (no descriptor left), a pause before the next try; the socket stays.
    QTimer m_resumeAccepting;
    int m_clients = 0;
};

} // namespace tessaro
