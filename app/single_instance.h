#pragma once

#include "command_action.h"
#include "instance_folder.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class QLocalSocket;
class QSocketNotifier;

namespace tessaro {

// One Tessaro per user session: the first start becomes the running instance and listens on a
// local socket in a folder of the user's own; a later start hands its request (show the window,
// translate the selection, screenshot OCR) to the running one and ends. Two processes would fight
// over the hotkeys and the databases. Which process is the instance is decided by an exclusive
// lock on a file beside the socket, held for the instance's whole run, so that two starts at the
// same moment cannot both become it. A start that gets no "ok" from the holder (stopped, or its
// main thread stuck) takes over: it puts a new lock file and a new socket under the names, and
// the silent process, should it come back, keeps only a lock and a socket that no start reaches.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Start {
        // This process holds the lock and listens: run the program.
        Instance,
        // The running instance answered "ok": this process should end.
        HandedOver,
        // No private folder, lock or socket could be had (the reason in `error`): run without the
        // hand-over.
        Alone,
    };

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens, or hands `action` to the process that holds it and waits for its
    // answer (it answers once it has acted; a selection capture takes up to half a second). A peer
    // that goes away without an answer leaves the lock free, and this process becomes the instance;
    // one that stays but does not answer is taken over from, and this process becomes it as well.
    Start start(CommandAction action, QString *error = nullptr);

    // The socket's path: the private folder and the display, so that another desktop session of
    // the same user (or a test display) runs its own instance. Empty (with the reason) when no
    // private folder will do.
    static QString socketName(QString *error = nullptr);

signals:
    // A later start asked for something; for the window, showRequested comes as well.
    void actionRequested(tessaro::CommandAction action);
    void showRequested();

private:
    enum class HandOver { Answered, NoServer, ClosedWithoutAnswer, NoAnswer };
    static HandOver handOver(const QString &socketPath, CommandAction action, int answerTimeoutMs);
    // Until someone answers, this process holds the lock or it gives up; none when another
    // process became the instance meanwhile, so that the next round hands over to that one.
    std::optional<Start> startRound(CommandAction action, QString *error);
    enum class Lock { Taken, HeldElsewhere, Failed };
    Lock takeLock(std::optional<FileStamp> *heldFile, QString *error);
    void closeLock();
    std::optional<Start> becomeInstance(QString *error);
    std::optional<Start> takeOver(CommandAction action, const std::optional<FileStamp> &silentLock,
                                  const std::optional<FileStamp> &silentSocket, QString *error);
    bool replaceLock(QString *error);
    bool listenOn(QString *error);
    void acceptPending();
    void serve(int clientDescriptor);
    void answer(QLocalSocket *client);

    QString m_socketPath;
    QString m_lockPath;
    // Every change of what the two names above stand for is made under a lock on this file, which
    // is never removed: becoming the instance, a takeover, the removal at exit.
    QString m_takeoverPath;
    int m_lockDescriptor = -1;
    bool m_holdsLock = false;
    int m_listenDescriptor = -1;
    // The socket file this process bound, so that it leaves a later instance's alone at exit.
    std::optional<FileStamp> m_socketFile;
    QSocketNotifier *m_notifier = nullptr;
    // After an accept error (no descriptor left), a pause before the next try; the socket stays.
    QTimer m_resumeAccepting;
};

} // namespace tessaro
