#pragma once

#include <QObject>

class QSocketNotifier;

namespace tessaro {

// SIGTERM, SIGINT and SIGHUP (a session logout, `kill`, Ctrl+C in a terminal) would otherwise end
// the process on the spot, past the main window's destructor: the unscrambled model copy would stay
// in the temporary folder and the stores would not be closed. While an object of this class lives,
// those signals arrive instead as `received` on its thread's event loop (the handler only writes the
// signal number into a pipe that a QSocketNotifier watches), so the program can quit as usual.
// One object per process; a second one installs nothing. The destructor restores the defaults.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe or the handlers could not be set up; the signals then end the process.
    bool isInstalled() const { return m_installed; }

signals:
    void received(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
};

} // namespace tessaro
