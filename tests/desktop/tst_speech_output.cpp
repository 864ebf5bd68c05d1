// Speech output with the real Qt TextToSpeech engines of this machine. These machines have no
// audio device and no speech-dispatcher running: the default engine (speechd) starts in the error
// state, flite starts but fails each text a moment after accepting it. Nothing here needs to hear a
// voice; the tests check which engine serves and the messages.
//
// The engine is created once per process, by the first text that is not blank, so the functions
// run in the order written. With TESSARO_TEST_NO_SPEECH_ENGINES set (a run of its own, registered
// beside the normal one), the plug-in search points at an empty folder before the first use and
// only the function for that case runs.
#include "speech_output.h"
#include "test_environment.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextToSpeech>
#include <QtTest>

#include <memory>

using tessaro::speakText;
using tessaro::SpeechOutput;

namespace {

const QString kUntouched = QStringLiteral("untouched");

QList<QTextToSpeech *> engines()
{
    return SpeechOutput::instance().findChildren<QTextToSpeech *>(QString(), Qt::FindDirectChildrenOnly);
}

// Counts, for as long as it lives, the messages with which Qt TextToSpeech says that it could not
// back a QTextToSpeech with a plug-in; other messages go on to the test framework.
class PluginMessageCounter {
public:
    PluginMessageCounter() { s_previous = qInstallMessageHandler(&PluginMessageCounter::handle); }
    ~PluginMessageCounter() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(QStringLiteral("ext-to-speech plug-in")))
            ++s_count;
        else
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline int s_count = 0;
};

} // namespace

class TestSpeechOutput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void blankTextFailsWithoutCreatingTheEngine_data();
    void blankTextFailsWithoutCreatingTheEngine();
    void firstTextChoosesTheEngine();
    void failureAfterAcceptanceIsReportedOnceAndTheEngineIsKept();
    void messagesGoOnlyToAGivenPointer();
    void withoutEnginesEveryCallFailsTheSameWayWithoutRetrying();

private:
    bool m_withoutEngines = false;
    QTemporaryDir m_emptyPluginFolder;
    std::unique_ptr<QSignalSpy> m_failed;
    QPointer<QTextToSpeech> m_firstEngine;
};

void TestSpeechOutput::initTestCase()
{
    m_withoutEngines = qEnvironmentVariableIsSet("TESSARO_TEST_NO_SPEECH_ENGINES");
    if (m_withoutEngines) {
        QVERIFY(m_emptyPluginFolder.isValid());
        QCoreApplication::setLibraryPaths({m_emptyPluginFolder.path()});
        QCOMPARE(QTextToSpeech::availableEngines(), QStringList());
    } else {
        QVERIFY2(QTextToSpeech::availableEngines().contains(QStringLiteral("flite")),
                 qPrintable(QTextToSpeech::availableEngines().join(QLatin1Char(','))));
    }
    m_failed = std::make_unique<QSignalSpy>(&SpeechOutput::instance(), &SpeechOutput::speakFailed);
}

void TestSpeechOutput::init()
{
    const bool forNoEngines =
        qstrcmp(QTest::currentTestFunction(), "withoutEnginesEveryCallFailsTheSameWayWithoutRetrying") == 0;
    if (forNoEngines && !m_withoutEngines)
        QSKIP("runs as tst_speech_output_without_engines");
    if (!forNoEngines && m_withoutEngines)
        QSKIP("needs the speech plug-ins");
}

void TestSpeechOutput::blankTextFailsWithoutCreatingTheEngine_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("spaces") << QStringLiteral("     ");
    QTest::newRow("tabs and line breaks") << QStringLiteral("\t\n \r\n\t");
}

void TestSpeechOutput::blankTextFailsWithoutCreatingTheEngine()
{
    QFETCH(QString, text);
    QString error = kUntouched;
    QVERIFY(!speakText(text, &error));
    QCOMPARE(error, QStringLiteral("No text to speak"));
    QVERIFY(!speakText(text));
    QCOMPARE(SpeechOutput::instance().engineName(), QString());
    QVERIFY(engines().isEmpty());
}

void TestSpeechOutput::firstTextChoosesTheEngine()
{
    // What the default engine does here, asked directly: the expected choice follows from it.
    QString defaultEngine;
    bool defaultFails = false;
    {
        QTextToSpeech probe;
        defaultEngine = probe.engine();
        defaultFails = probe.state() == QTextToSpeech::Error;
        qInfo("default engine %s: %s", qPrintable(defaultEngine), defaultFails ? "error state" : "usable");
    }
    QCOMPARE(defaultEngine, QStringLiteral("speechd"));

    QString error = kUntouched;
    QVERIFY2(speakText(QStringLiteral("Good morning, everyone."), &error), qPrintable(error));
    QCOMPARE(error, kUntouched);
    const QString expected = defaultFails ? QStringLiteral("flite") : defaultEngine;
    QCOMPARE(SpeechOutput::instance().engineName(), expected);
    // The default engine that failed is gone: one engine serves.
    QCOMPARE(engines().size(), 1);
    QCOMPARE(engines().first()->engine(), expected);
    m_firstEngine = engines().first();
}

void TestSpeechOutput::failureAfterAcceptanceIsReportedOnceAndTheEngineIsKept()
{
    QTextToSpeech *engine = m_firstEngine;
    QVERIFY(engine);
    // The text of the previous function was accepted; without an audio device the engine fails it
    // shortly after. Where a device plays it, there is no late failure to see.
    QTRY_VERIFY(m_failed->count() > 0 || engine->state() == QTextToSpeech::Speaking);
    if (engine->state() == QTextToSpeech::Speaking)
        QSKIP("an audio device plays here, so no text fails late");
    QCOMPARE(m_failed->count(), 1);
    QCOMPARE(m_failed->first().first().toString(), QStringLiteral("Speak failed"));
    QCOMPARE(engine->state(), QTextToSpeech::Error);

    // An engine in the error state refuses the next text at once: the failure is the return value,
    // and the engine's own errors for that text, when they come, are not reported a second time.
    QSignalSpy engineErrors(engine, &QTextToSpeech::errorOccurred);
    QString error = kUntouched;
    QVERIFY(!speakText(QStringLiteral("A second text, <b>not</b> markup."), &error));
    QCOMPARE(error, QStringLiteral("Speak failed"));
    QTRY_VERIFY(engineErrors.count() > 0);
    QCOMPARE(m_failed->count(), 1);

    // Still the same engine, the only one: a failing engine is not replaced.
    QCOMPARE(engines().size(), 1);
    QCOMPARE(engines().first(), engine);
    QCOMPARE(SpeechOutput::instance().engineName(), engine->engine());
}

void TestSpeechOutput::messagesGoOnlyToAGivenPointer()
{
    QVERIFY(m_firstEngine);
    if (m_firstEngine->state() != QTextToSpeech::Error)
        QSKIP("the engine is not in the error state here");
    // Both failures without a pointer: false, and nothing written anywhere.
    QVERIFY(!speakText(QStringLiteral("   ")));
    QVERIFY(!speakText(QStringLiteral("Good evening")));
    QVERIFY(!SpeechOutput::instance().speak(QStringLiteral("Good evening")));
    QString error = kUntouched;
    QVERIFY(!SpeechOutput::instance().speak(QStringLiteral("Good evening"), &error));
    QCOMPARE(error, QStringLiteral("Speak failed"));
}

void TestSpeechOutput::withoutEnginesEveryCallFailsTheSameWayWithoutRetrying()
{
    const QString noEngine = QStringLiteral("Cannot initialize the speech engine (speech-dispatcher or flite)");
    // Qt reports every QTextToSpeech it cannot back with a plug-in, which shows each creation
    // attempt: here the default engine, then flite, on the first call only.
    PluginMessageCounter attempts;
    QString error = kUntouched;
    QVERIFY(!speakText(QStringLiteral("Good morning"), &error));
    QCOMPARE(error, noEngine);
    QCOMPARE(attempts.count(), 2);
    QCOMPARE(SpeechOutput::instance().engineName(), QString());
    QVERIFY(engines().isEmpty());

    // Later calls fail the same way and make no new attempt.
    for (const QString &text : {QStringLiteral("Good morning"), QStringLiteral("Another text")}) {
        error = kUntouched;
        QVERIFY(!speakText(text, &error));
        QCOMPARE(error, noEngine);
    }
    QVERIFY(!speakText(QStringLiteral("Good morning")));
    QCOMPARE(attempts.count(), 2);
    // A blank text is still refused for its own reason first.
    QVERIFY(!speakText(QStringLiteral("  "), &error));
    QCOMPARE(error, QStringLiteral("No text to speak"));
    QVERIFY(engines().isEmpty());
    QCOMPARE(m_failed->count(), 0);
}

TESSARO_TEST_MAIN(TestSpeechOutput)
#include "tst_speech_output.moc"
