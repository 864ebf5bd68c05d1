#include "speech_output.h"

#include <QCoreApplication>
#include <QTextToSpeech>

namespace tessaro {

namespace {

// The messages are plain texts, as the main window shows them unchanged.
const char *const kNoText = "No text to speak";
const char *const kNoEngine = "Cannot initialize the speech engine (speech-dispatcher or flite)";
const char *const kSpeakFailed = "Speak failed";

const QString kFlite = QStringLiteral("flite");

void setError(QString *error, const char *message)
{
    if (error)
        *error = QString::fromLatin1(message);
}

} // namespace

bool speakText(const QString &text, QString *error)
{
    return SpeechOutput::instance().speak(text, error);
}

SpeechOutput &SpeechOutput::instance()
{
    static SpeechOutput output;
    return output;
}

SpeechOutput::SpeechOutput() = default;

SpeechOutput::~SpeechOutput()
{
    // The application object's destructor has normally released the engine already. If it never
    // ran (the process left through exit()), the engine is left alone: a QTextToSpeech is not safe
    // to destroy once its application is gone, and the process is ending anyway.
    if (m_engine)
        m_engine->setParent(nullptr);
}

bool SpeechOutput::speak(const QString &text, QString *error)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        setError(error, kNoText);
        return false;
    }
    QTextToSpeech *speech = engine();
    if (!speech) {
        setError(error, kNoEngine);
        return false;
    }
    // A new text cuts off the one playing; a late failure of the old one would otherwise be taken
    // for the new text's.
    m_failureReportPending = false;
    speech->stop();
    speech->say(trimmed);
    // An engine that refuses the text at once, or that has already failed (flite stays in the error
    // state), says so in its state; a failure found while the text is processed comes later,
    // through errorOccurred.
    if (speech->state() == QTextToSpeech::Error) {
        setError(error, kSpeakFailed);
        return false;
    }
    m_failureReportPending = true;
    return true;
}

QString SpeechOutput::engineName() const
{
    return m_engineName;
}

QTextToSpeech *SpeechOutput::engine()
{
    // Without an application object there is nothing to load plug-ins with or to release the
    // engine before; that is no attempt.
    if (m_creationAttempted || !QCoreApplication::instance())
        return m_engine;
    // Recorded before the attempt, so that an engine that cannot start is not tried again on every
    // press: each later call fails the same way.
    m_creationAttempted = true;

    // The default engine is speech-dispatcher's; it is in the error state at once when no
    // speech-dispatcher runs, and flite, which needs no service, stands in.
    auto *speech = new QTextToSpeech(this);
    if (speech->state() == QTextToSpeech::Error && speech->engine() != kFlite) {
        delete speech;
        speech = new QTextToSpeech(kFlite, this);
    }
    if (speech->state() == QTextToSpeech::Error) {
        delete speech;
        return nullptr;
    }
    connect(speech, &QTextToSpeech::errorOccurred, this, [this] {
        // One report per text: an engine may send several errors for one failure.
        if (!m_failureReportPending)
            return;
        m_failureReportPending = false;
        emit speakFailed(QString::fromLatin1(kSpeakFailed));
    });
    m_engine = speech;
    m_engineName = speech->engine();
    // Post routines run at the start of the application object's destructor, while the engine's
    // audio output and threads can still be torn down.
    qAddPostRoutine(&SpeechOutput::releaseEngine);
    return m_engine;
}

void SpeechOutput::releaseEngine()
{
    SpeechOutput &output = instance();
    delete output.m_engine;
    output.m_engine = nullptr;
}

} // namespace tessaro

// The class's meta-object code compiled here rather than with the whole library's, so that a
// program linking only this class pulls in no other class of the library.
#include "moc_speech_output.cpp"
