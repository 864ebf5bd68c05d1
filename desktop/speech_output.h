#pragma once

#include <QObject>
#include <QString>

class QTextToSpeech;

namespace tessaro {

// Reads `text` aloud, cutting off whatever is still playing; returns at once. False with a message
// in `error` (when given) for an empty text, when no speech engine can be initialised, or when the
// engine refuses the text. Main thread only.
bool speakText(const QString &text, QString *error = nullptr);

// The one speech engine of the process, created on first use and destroyed before the application
// object. The default engine serves unless it reports an error state (speech-dispatcher not
// running), in which case flite does. A failure that the engine reports after it accepted a text
// (an audio device that cannot play) arrives later, through speakFailed, once for that text.
class SpeechOutput : public QObject {
    Q_OBJECT
public:
    static SpeechOutput &instance();

    bool speak(const QString &text, QString *error = nullptr);
    // The engine in use ("speechd", "flite"); empty before first use or when none could start.
    QString engineName() const;

signals:
    void speakFailed(QString message);

private:
    SpeechOutput();
    ~SpeechOutput() override;
    // The engine, created on the first call; null when none could start.
    QTextToSpeech *engine();
    // Destroys the engine while the application object still exists.
    static void releaseEngine();

    QTextToSpeech *m_engine = nullptr;
    QString m_engineName;
    bool m_creationAttempted = false;
    // Set while the text last accepted may still fail: its first late error is reported.
    bool m_failureReportPending = false;
};

} // namespace tessaro
