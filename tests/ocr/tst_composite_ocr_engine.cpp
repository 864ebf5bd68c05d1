// Engine choice of the composite OCR engine with the real PP-OCRv4 files and real Tesseract data:
// PaddleOCR when its files load, Tesseract when they are missing, nothing when neither serves; the
// answers before the choice and the blocking path.
#include "composite_ocr_engine.h"

#include "ocr_image_renderer.h"
#include "ocr_model_folder.h"
#include "ocr_tessdata_folder.h"
#include "paddle_ocr_engine.h"
#include "tesseract_ocr_engine.h"
#include "test_environment.h"

#include <QtTest>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Expected word for word from recognize() and recognizeBlocking() alike whenever no engine can
// serve, so a change of wording in the engine must be repeated here.
const QString kNotReady =
    QStringLiteral("OCR not ready yet; please retry shortly, or check the models/ocr model files.");
// The status when the classifier has loaded too. The engineReady argument and name() must both
// equal it; without the classifier the middle part reads differently.
const QString kFullStatus =
    QStringLiteral("PaddleOCR PP-OCRv4 \u00b7 finds text, turns it upright and reads it \u00b7 offline");

// Returns the image together with the text drawn in it, so a test can hand .image to an engine and
// measure the answer against truth().
RenderedText screen(OcrScript script)
{
    OcrRenderStyle style;
    style.script = script;
    return renderOcrScreen(ocrLinesToWidth(style, 3, 560, 1), style, QSize(640, 200));
}

// Points the system engine at a tessdata folder for the life of the object.
class TessdataPrefix {
public:
    // The initialiser reads the old value before the body overwrites it. The variable belongs to
    // the whole process, so the tests declare this object after the tessdata folder and before the
    // engine: destruction runs in reverse, and the engine is gone before the variable is restored
    // and the folder after that.
    explicit TessdataPrefix(const QString &path)
        : m_saved(qgetenv("TESSDATA_PREFIX"))
    {
        qputenv("TESSDATA_PREFIX", QFile::encodeName(path));
    }
    ~TessdataPrefix() { qputenv("TESSDATA_PREFIX", m_saved); }

private:
    QByteArray m_saved;
};

const QList<OcrTessdataFolder::Language> kEnglishOnly{{QStringLiteral("eng"), QStringLiteral("eng")}};
// Three of the four model files. Leaving out the keys alone is enough to make the PaddleOCR load
// fail, which drives the tests that need the fallback.
const QStringList kWithoutKeys{OcrModelFolder::detectorFile(), OcrModelFolder::recogniserFile(),
                               OcrModelFolder::classifierFile()};

}  // namespace

// Qt Test runs the private slots as separate tests. Each builds its own engine and folders, so the
// only state that could leak from one to the next is TESSDATA_PREFIX, which TessdataPrefix puts
// back.
class TestCompositeOcrEngine : public QObject {
    Q_OBJECT
private slots:
    void registersTheResultType();
    void answersAtOnceBeforeTheChoice();
    void choosesPaddleOcrWhenItsFilesLoad();
    void announcesAMissingClassifier();
    void fallsBackToTesseractWhenFilesAreMissing();
    void reportsUnavailableWhenNeitherServes();
    void blockingInThePendingStateUsesTheSystemEngine();
    void blockingPrefersPaddleOcr();
    void destructionDuringLoadingWaits();
};

void TestCompositeOcrEngine::registersTheResultType()
{
    // Constructed before the lookup, because fromName() finds a type only once it has been
    // registered under that name.
    CompositeOcrEngine engine;
    const QMetaType type = QMetaType::fromName("tessaro::OcrResult");
    QVERIFY(type.isValid());
    QCOMPARE(type, QMetaType::fromType<OcrResult>());
    // A default result counts as a failure without a reason, so code that returns one must set ok
    // or error itself.
    const OcrResult empty;
    QVERIFY(!empty.ok);
    QVERIFY(empty.text.isEmpty() && empty.error.isEmpty());
}

void TestCompositeOcrEngine::answersAtOnceBeforeTheChoice()
{
    CompositeOcrEngine engine;
    QCOMPARE(engine.name(), QStringLiteral("PaddleOCR pending load"));
    QVERIFY(!engine.isReady());
    // The spy must exist before recognize() is called, since in this state the signal is emitted
    // inside the call and no event loop runs afterwards.
    QSignalSpy finished(&engine, &IOcrEngine::recognizeFinished);
    engine.recognize(screen(OcrScript::English).image);
    QCOMPARE(finished.size(), 1);  // before recognize returned
    const OcrResult result = finished.first().first().value<OcrResult>();
    QVERIFY(!result.ok);
    QCOMPARE(result.text, QString());
    QCOMPARE(result.error, kNotReady);
}

void TestCompositeOcrEngine::choosesPaddleOcrWhenItsFilesLoad()
{
    OcrModelFolder models;
    OcrTessdataFolder tessdata(kEnglishOnly);
    QVERIFY(models.isValid() && tessdata.isValid());
    TessdataPrefix prefix(tessdata.path());
    CompositeOcrEngine engine;
    engine.setModelsDirectory(models.path());
    QSignalSpy ready(&engine, &CompositeOcrEngine::engineReady);
    QSignalSpy finished(&engine, &IOcrEngine::recognizeFinished);
    engine.startLoading();
    engine.startLoading();  // a second call must not start a second load
    // The outcome must not be announced inside startLoading(). wait() counts only emissions that
    // arrive after it begins, so an earlier one would leave it to run into its timeout.
    QVERIFY(ready.isEmpty());
    QVERIFY(ready.wait(60000));
    QCOMPARE(ready.first().first().toString(), kFullStatus);
    QVERIFY(engine.isReady());
    QCOMPARE(engine.name(), kFullStatus);
    // Served by PaddleOCR even though an English Tesseract is installed, which could not read this.
    const RenderedText chinese = screen(OcrScript::Chinese);
    engine.recognize(chinese.image);
    // Once an engine is chosen the answer comes later through the event loop, unlike the pending
    // state, where it is there when recognize() returns.
    QVERIFY(finished.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    const OcrResult result = finished.first().first().value<OcrResult>();
    QVERIFY2(result.ok, qPrintable(result.error));
    // Allows a small misreading: at a rate of 0.02, a text of 100 characters may have 2 wrong.
    QVERIFY(characterErrorRate(chinese.truth(), result.text) <= 0.02);
    // The system engine is created only when needed, so it stays null while PaddleOCR serves.
    QCOMPARE(engine.systemEngine(), nullptr);
    // Keeps the event loop running a little longer, so that an announcement from a second load
    // would still arrive and raise the count.
    QTest::qWait(300);
    QCOMPARE(ready.size(), 1);
}

void TestCompositeOcrEngine::announcesAMissingClassifier()
{
    // Everything but the classifier. The load still succeeds, and only the status tells that the
    // orientation model is absent.
    OcrModelFolder models(
        {OcrModelFolder::detectorFile(), OcrModelFolder::recogniserFile(), OcrModelFolder::keysFile()});
    QVERIFY(models.isValid());
    CompositeOcrEngine engine;
    engine.setModelsDirectory(models.path());
    QSignalSpy ready(&engine, &CompositeOcrEngine::engineReady);
    engine.startLoading();
    QVERIFY(ready.wait(60000));
    QCOMPARE(
        ready.first().first().toString(),
        QStringLiteral("PaddleOCR PP-OCRv4 \u00b7 finds and reads text, without the orientation model \u00b7 offline"));
    QVERIFY(engine.isReady());
}

void TestCompositeOcrEngine::fallsBackToTesseractWhenFilesAreMissing()
{
    OcrModelFolder models(kWithoutKeys);
    OcrTessdataFolder tessdata(kEnglishOnly);
    QVERIFY(models.isValid() && tessdata.isValid());
    TessdataPrefix prefix(tessdata.path());
    CompositeOcrEngine engine;
    engine.setModelsDirectory(models.path());
    QSignalSpy ready(&engine, &CompositeOcrEngine::engineReady);
    QSignalSpy finished(&engine, &IOcrEngine::recognizeFinished);
    engine.startLoading();
    QVERIFY(ready.wait(60000));
    QCOMPARE(ready.first().first().toString(), QStringLiteral("Tesseract (en)"));
    QCOMPARE(engine.name(), QStringLiteral("Tesseract (en)"));
    QVERIFY(engine.isReady());
    // The PaddleOCR engine outlives its failed load and keeps the reason in its name, with the
    // absolute path of the ocr folder below the models folder.
    QCOMPARE(engine.paddleEngine()->name(), QStringLiteral("Missing PP-OCRv4 ONNX in %1 (det/rec/keys)")
                                                .arg(QDir(models.path()).absoluteFilePath(QStringLiteral("ocr"))));

    const RenderedText english = screen(OcrScript::English);
    engine.recognize(english.image);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    const OcrResult result = finished.first().first().value<OcrResult>();
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY2(characterErrorRate(english.truth(), result.text) <= 0.02, qPrintable(result.text));
}

void TestCompositeOcrEngine::reportsUnavailableWhenNeitherServes()
{
    OcrModelFolder models(kWithoutKeys);
    // Without a language list the folder offers Tesseract nothing to load, so both candidates
    // fail.
    OcrTessdataFolder tessdata;
    QVERIFY(models.isValid() && tessdata.isValid());
    TessdataPrefix prefix(tessdata.path());
    CompositeOcrEngine engine;
    engine.setModelsDirectory(models.path());
    QSignalSpy ready(&engine, &CompositeOcrEngine::engineReady);
    engine.startLoading();
    QVERIFY(ready.wait(60000));
    QCOMPARE(ready.first().first().toString(), QStringLiteral("OCR unavailable"));
    QVERIFY(!engine.isReady());
    // The signal and name() differ here: the outcome is announced as unavailable, while name()
    // keeps the loading text because no engine was chosen.
    QCOMPARE(engine.name(), QStringLiteral("OCR loading\u2026"));

    QSignalSpy finished(&engine, &IOcrEngine::recognizeFinished);
    engine.recognize(screen(OcrScript::English).image);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<OcrResult>().error, kNotReady);
    const OcrResult blocking = engine.recognizeBlocking(screen(OcrScript::English).image);
    QVERIFY(!blocking.ok);
    QCOMPARE(blocking.error, kNotReady);
    // The blocking call hands its result back directly and must not emit recognizeFinished as
    // well. The wait gives a queued emission time to show up, and the count must stay at the 1
    // from recognize().
    QTest::qWait(50);
    QCOMPARE(finished.size(), 1);
}

void TestCompositeOcrEngine::blockingInThePendingStateUsesTheSystemEngine()
{
    OcrModelFolder models(kWithoutKeys);
    OcrTessdataFolder tessdata(kEnglishOnly);
    QVERIFY(models.isValid() && tessdata.isValid());
    TessdataPrefix prefix(tessdata.path());
    CompositeOcrEngine engine;
    engine.setModelsDirectory(models.path());
    QCOMPARE(engine.systemEngine(), nullptr);

    const RenderedText english = screen(OcrScript::English);
    // startLoading() has not been called, so PaddleOCR is not loaded and the call creates the
    // system engine on the spot.
    const OcrResult result = engine.recognizeBlocking(english.image);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(characterErrorRate(english.truth(), result.text) <= 0.02);
    TesseractOcrEngine *created = engine.systemEngine();
    QVERIFY(created != nullptr);
    QVERIFY(!engine.isReady());  // still pending: the blocking path chooses nothing

    // The later choice finds the same system engine.
    QSignalSpy ready(&engine, &CompositeOcrEngine::engineReady);
    engine.startLoading();
    QVERIFY(ready.wait(60000));
    QCOMPARE(ready.first().first().toString(), QStringLiteral("Tesseract (en)"));
    // Comparing the pointers shows that the choice reuses the engine made by the blocking call
    // instead of building a second one.
    QCOMPARE(engine.systemEngine(), created);
}

void TestCompositeOcrEngine::blockingPrefersPaddleOcr()
{
    OcrModelFolder models;
    OcrTessdataFolder tessdata(kEnglishOnly);
    QVERIFY(models.isValid() && tessdata.isValid());
    TessdataPrefix prefix(tessdata.path());
    CompositeOcrEngine engine;
    engine.setModelsDirectory(models.path());
    QSignalSpy ready(&engine, &CompositeOcrEngine::engineReady);
    engine.startLoading();
    QVERIFY(ready.wait(60000));
    const RenderedText chinese = screen(OcrScript::Chinese);
    const OcrResult result = engine.recognizeBlocking(chinese.image);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(characterErrorRate(chinese.truth(), result.text) <= 0.02);
    QCOMPARE(engine.systemEngine(), nullptr);
    // A null image is answered with an error result even though PaddleOCR is ready.
    QCOMPARE(engine.recognizeBlocking(QImage()).error, QStringLiteral("Empty image"));
}

void TestCompositeOcrEngine::destructionDuringLoadingWaits()
{
    OcrModelFolder models;
    QVERIFY(models.isValid());
    // Declared outside the inner scope, like the models folder, because the lambda holds a
    // reference to it and the load reads the files until the engine is destroyed.
    int announced = 0;
    {
        CompositeOcrEngine engine;
        engine.setModelsDirectory(models.path());
        connect(&engine, &CompositeOcrEngine::engineReady, this, [&announced]() { ++announced; });
        engine.startLoading();
    }
    // The load finished on a live engine; its outcome went with the engine.
    QTest::qWait(100);
    QCOMPARE(announced, 0);
}

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// below it.
TESSARO_TEST_GUI_MAIN(TestCompositeOcrEngine)
#include "tst_composite_ocr_engine.moc"
