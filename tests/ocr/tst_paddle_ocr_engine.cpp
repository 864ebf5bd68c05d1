// The PaddleOCR engine: its states and status texts for complete, partial and broken model folders,
// blocking and asynchronous recognition, and several requests at once on the shared sessions.
#include "paddle_ocr_engine.h"

#include "ocr_image_renderer.h"
#include "ocr_model_folder.h"
#include "test_environment.h"

#include <QtTest>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// The load tests compare these texts with name() exactly, so a change of wording in the engine has
// to be made here too.
const QString kFullStatus =
    QStringLiteral("PaddleOCR PP-OCRv4 \u00b7 finds text, turns it upright and reads it \u00b7 offline");
const QString kNoClassifierStatus =
    QStringLiteral("PaddleOCR PP-OCRv4 \u00b7 finds and reads text, without the orientation model \u00b7 offline");
// %1: the folder the files are missing from, as a full path.
const QString kMissingStatus = QStringLiteral("Missing PP-OCRv4 ONNX in %1 (det/rec/keys)");
// Expected when the needed files are present but one does not load; it names no folder, unlike the
// text for missing files.
const QString kFailedStatus = QStringLiteral("PaddleOCR model load failed");

RenderedText englishScreen()
{
    OcrRenderStyle style;
    return renderOcrScreen(ocrLinesToWidth(style, 3, 560), style, QSize(640, 200));
}

// The script is set before the style is used, because the same style goes both into choosing the
// lines and into drawing them.
RenderedText chineseScreen()
{
    OcrRenderStyle style;
    style.script = OcrScript::Chinese;
    return renderOcrScreen(ocrLinesToWidth(style, 3, 560, 4), style, QSize(640, 200));
}

}  // namespace

// Tests that need a ready engine share m_engine, which initTestCase loads once. Tests of loading
// or destruction build their own, so the shared one stays loaded for the tests that follow.
class TestPaddleOcrEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startsPending();
    void loadStatus_data();
    void loadStatus();
    void recognizesBlocking();
    void failuresLeaveTheEngineReady();
    void recognizeEmitsOnceInTheEngineThread();
    void concurrentRequestsShareTheSessions();
    void destructionWaitsForRunningRequests();

private:
    // Declared before m_engine, so it is destroyed after it and the folder outlives the engine
    // that was loaded from it.
    OcrModelFolder m_models;
    std::unique_ptr<PaddleOcrEngine> m_engine;  // loaded from the full folder
};

// Qt Test runs this first and skips the other tests if a check here fails, so they may use
// m_engine without testing it for null.
void TestPaddleOcrEngine::initTestCase()
{
    QVERIFY(m_models.isValid());
    m_engine = std::make_unique<PaddleOcrEngine>();
    m_engine->setModelsDirectory(m_models.path());
    QVERIFY(m_engine->load());
}

void TestPaddleOcrEngine::startsPending()
{
    PaddleOcrEngine engine;
    QCOMPARE(engine.name(), QStringLiteral("PaddleOCR pending load"));
    QVERIFY(!engine.isReady());
    // Before load() a request fails at once, with the same text that name() reports.
    const OcrResult result = engine.recognizeSync(englishScreen().image);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("PaddleOCR pending load"));
    QCOMPARE(result.text, QString());
}

// Each row names the files to put in the folder intact, those to put there broken, and the
// expected outcome. A broken file is listed under broken alone: "classifier broken" has cls there
// and not in present. Detector, recogniser and keys are required; without a usable classifier the
// engine is still ready, with another status.
void TestPaddleOcrEngine::loadStatus_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("broken");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("status");
    const QString det = OcrModelFolder::detectorFile();
    const QString rec = OcrModelFolder::recogniserFile();
    const QString cls = OcrModelFolder::classifierFile();
    const QString keys = OcrModelFolder::keysFile();
    QTest::newRow("all four files") << QStringList{det, rec, cls, keys} << QStringList{} << true << kFullStatus;
    QTest::newRow("classifier missing") << QStringList{det, rec, keys} << QStringList{} << true << kNoClassifierStatus;
    QTest::newRow("classifier broken") << QStringList{det, rec, keys} << QStringList{cls} << true
                                       << kNoClassifierStatus;
    QTest::newRow("keys missing, both models there")
        << QStringList{det, rec, cls} << QStringList{} << false << kMissingStatus;
    QTest::newRow("detector missing") << QStringList{rec, cls, keys} << QStringList{} << false << kMissingStatus;
    QTest::newRow("recogniser missing") << QStringList{det, cls, keys} << QStringList{} << false << kMissingStatus;
    QTest::newRow("no folder content") << QStringList{} << QStringList{} << false << kMissingStatus;
    QTest::newRow("recogniser broken") << QStringList{det, cls, keys} << QStringList{rec} << false << kFailedStatus;
}

void TestPaddleOcrEngine::loadStatus()
{
    QFETCH(QStringList, present);
    QFETCH(QStringList, broken);
    QFETCH(bool, ready);
    QFETCH(QString, status);
    OcrModelFolder models(present, broken);
    QVERIFY(models.isValid());
    PaddleOcrEngine engine;
    engine.setModelsDirectory(models.path());
    QCOMPARE(engine.load(), ready);
    QCOMPARE(engine.isReady(), ready);
    // The folder is created per row, after the table was built, so its path is filled in here. For
    // a folder /tmp/x the expected text becomes "Missing PP-OCRv4 ONNX in /tmp/x/ocr
    // (det/rec/keys)".
    if (status == kMissingStatus)
        status = status.arg(QDir(models.path()).absoluteFilePath(QStringLiteral("ocr")));
    QCOMPARE(engine.name(), status);
    if (!ready)
        QCOMPARE(engine.recognizeSync(englishScreen().image).error, status);
}

void TestPaddleOcrEngine::recognizesBlocking()
{
    const RenderedText screen = chineseScreen();
    const OcrResult result = m_engine->recognizeSync(screen.image);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.error, QString());
    // Spaces count here, unlike in the English check further down, which passes true to leave them
    // out. The bound of 0.02 allows two errors in 100 characters.
    QVERIFY2(characterErrorRate(screen.truth(), result.text) <= 0.02, qPrintable(result.text));
}

void TestPaddleOcrEngine::failuresLeaveTheEngineReady()
{
    const OcrResult empty = m_engine->recognizeSync(QImage());
    QVERIFY(!empty.ok);
    QCOMPARE(empty.error, QStringLiteral("Empty image"));
    QImage blank(320, 120, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QCOMPARE(m_engine->recognizeSync(blank).error, QStringLiteral("No text detected"));
    QVERIFY(m_engine->isReady());
    // A good request after the two failed ones shows that they left nothing behind that blocks
    // recognition.
    QVERIFY(m_engine->recognizeSync(englishScreen().image).ok);
}

void TestPaddleOcrEngine::recognizeEmitsOnceInTheEngineThread()
{
    const RenderedText screen = englishScreen();
    QList<QThread *> threads;
    QList<OcrResult> results;
    // It is also declared after the two lists, so it is destroyed before them and the lambda
    // cannot write to a list that is gone.
    QObject receiver;  // the connection ends with it, also when a check returns early
    connect(m_engine.get(), &IOcrEngine::recognizeFinished, &receiver, [&](const OcrResult &result) {
        threads.append(QThread::currentThread());
        results.append(result);
    });
    QImage image = screen.image;
    m_engine->recognize(image);
    // The engine works on its own copy: changing the caller's image afterwards changes nothing.
    image.fill(Qt::white);
    // No event loop has run since recognize(), so a result here would mean that the call had
    // emitted it before returning.
    QVERIFY(results.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 30000);
    // Keeps the event loop running a little longer, so that a second emission would arrive and be
    // counted.
    QTest::qWait(50);
    QCOMPARE(results.size(), 1);
    QCOMPARE(threads.first(), QThread::currentThread());
    QVERIFY2(results.first().ok, qPrintable(results.first().error));
    QVERIFY(characterErrorRate(screen.truth(), results.first().text, true) <= 0.03);
}

void TestPaddleOcrEngine::concurrentRequestsShareTheSessions()
{
    const QList<RenderedText> screens{englishScreen(), chineseScreen()};
    QStringList expected;
    for (const RenderedText &screen : screens)
        expected.append(m_engine->recognizeSync(screen.image).text);

    QStringList texts;
    QObject receiver;
    // A failed request appends its error text, so the wait for six entries still ends and the
    // counts below then show the failure.
    connect(m_engine.get(), &IOcrEngine::recognizeFinished, &receiver,
            [&](const OcrResult &result) { texts.append(result.ok ? result.text : result.error); });
    for (int i = 0; i < 6; ++i)
        m_engine->recognize(screens[i % 2].image);
    // A blocking request on this thread meanwhile, as the batch flow makes.
    const OcrResult blocking = m_engine->recognizeSync(screens[1].image);
    QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 6, 60000);
    QCOMPARE(blocking.text, expected[1]);
    // Requests may finish in any order, so the texts are counted, not compared by position: i = 0,
    // 2, 4 send the English screen and i = 1, 3, 5 the Chinese one, three each.
    QCOMPARE(texts.count(expected[0]), 3);
    QCOMPARE(texts.count(expected[1]), 3);
}

void TestPaddleOcrEngine::destructionWaitsForRunningRequests()
{
    auto engine = std::make_unique<PaddleOcrEngine>();
    engine->setModelsDirectory(m_models.path());
    QVERIFY(engine->load());
    int results = 0;
    QObject receiver;
    // The receiver and the counter outlive the engine, so a result delivered late would still be
    // counted.
    connect(engine.get(), &IOcrEngine::recognizeFinished, &receiver, [&results]() { ++results; });
    engine->recognize(englishScreen().image);
    engine->recognize(chineseScreen().image);
    // Deleted while both workers still run: they finish on the live engine, their results are dropped.
    engine.reset();
    // Runs the event loop, so that a result still queued after the deletion would be delivered
    // before the count is checked.
    QTest::qWait(100);
    QCOMPARE(results, 0);
}

TESSARO_TEST_GUI_MAIN(TestPaddleOcrEngine)
#include "tst_paddle_ocr_engine.moc"
