// The Tesseract system engine: language choice over the installed tessdata files, its name and
// texts, and recognition of rendered screens with the real eng and chi_sim data.
#include "tesseract_ocr_engine.h"

#include "ocr_image_renderer.h"
#include "ocr_tessdata_folder.h"
#include "test_environment.h"

#include <QtTest>

using namespace tessaro;
using namespace tessaro::test;

using Languages = QList<OcrTessdataFolder::Language>;
// Qt's meta-type system has to know the list type before addColumn and QFETCH can store and read
// table cells holding it.
Q_DECLARE_METATYPE(Languages)

namespace {

// Compared in full with the engine's error text, so any rewording in the engine has to be repeated
// here.
const QString kUnavailable =
    QStringLiteral("System OCR is unavailable. Install the Chinese/English OCR language packs (tesseract-ocr-chi-sim, "
                   "tesseract-ocr-eng) with the system package manager.");
// The first string is the name the language file gets in the folder, the second the real data
// behind it. Here they agree; pairs such as {"deu", "eng"} further down put English data under
// another name.
const OcrTessdataFolder::Language kEnglish{QStringLiteral("eng"), QStringLiteral("eng")};
const OcrTessdataFolder::Language kChinese{QStringLiteral("chi_sim"), QStringLiteral("chi_sim")};

// One style goes to both calls, so the lines are built for the same script and pixel size they are
// drawn with.
RenderedText screen(OcrScript script, int pixelSize)
{
    OcrRenderStyle style;
    style.script = script;
    style.pixelSize = pixelSize;
    return renderOcrScreen(ocrLinesToWidth(style, 6, 600), style, QSize(1280, 720));
}

}  // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data, or once if there
// is none. Apart from the two static lookups, the tests follow one path: fill a folder with chosen
// language files, build an engine on it, then check its name, its loaded languages or its result.
// The folder is declared before the engine, so its files outlast the engine that reads them.
class TestTesseractOcrEngine : public QObject {
    Q_OBJECT
private slots:
    void languageChoice_data();
    void languageChoice();
    void languageTags_data();
    void languageTags();
    void installedLanguages_data();
    void installedLanguages();
    void followsTessdataPrefix();
    void chineseReadsWithEnglishWhenBothAreInstalled_data();
    void chineseReadsWithEnglishWhenBothAreInstalled();
    void combinedChineseReadsEnglishScreens();
    void recognisesRenderedScreens_data();
    void recognisesRenderedScreens();
    void failures_data();
    void failures();
    void recognizeEmitsOnceInTheEngineThread();
};

// The expected value is an index into the tags, or -1 for an empty list. The rows fix an order of
// preference: Simplified Chinese wherever it stands, then English, then whatever comes first. For
// example, {"de", "en", "zh-CN"} gives 2 although English stands earlier.
void TestTesseractOcrEngine::languageChoice_data()
{
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<int>("chosen");
    QTest::newRow("only English") << QStringList{"en"} << 0;
    QTest::newRow("only en-US") << QStringList{"en-US"} << 0;
    QTest::newRow("Chinese after English") << QStringList{"en-US", "zh-Hans-CN"} << 1;
    QTest::newRow("Chinese before English") << QStringList{"zh-Hans-CN", "en-US"} << 0;
    QTest::newRow("zh-CN counts as Chinese") << QStringList{"de", "en", "zh-CN"} << 2;
    QTest::newRow("first of equal Chinese tags") << QStringList{"en", "zh-Hans", "zh-Hans-CN"} << 1;
    // Traditional Chinese gets no preference, so English wins from second place.
    QTest::newRow("traditional Chinese is not chosen first") << QStringList{"zh-Hant", "en"} << 1;
    // Neither "EN" nor "zh-hans" matches in this spelling, so the choice falls back to index 0.
    QTest::newRow("tags compare case-sensitively") << QStringList{"fr", "EN", "zh-hans"} << 0;
    QTest::newRow("only French: the first") << QStringList{"fr"} << 0;
    QTest::newRow("none") << QStringList{} << -1;
}

void TestTesseractOcrEngine::languageChoice()
{
    QFETCH(QStringList, tags);
    QFETCH(int, chosen);
    QCOMPARE(TesseractOcrEngine::chooseLanguage(tags), chosen);
}

void TestTesseractOcrEngine::languageTags_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("tag");
    QTest::newRow("chi_sim") << "chi_sim"
                             << "zh-Hans";
    QTest::newRow("chi_tra") << "chi_tra"
                             << "zh-Hant";
    QTest::newRow("eng") << "eng"
                         << "en";
    QTest::newRow("fra") << "fra"
                         << "fr";
    QTest::newRow("deu") << "deu"
                         << "de";
    QTest::newRow("jpn") << "jpn"
                         << "ja";
    // The code must match as a whole: a test for the prefix "chi_sim" would wrongly turn this one
    // into zh-Hans.
    QTest::newRow("unknown code kept") << "chi_sim_vert"
                                       << "chi_sim_vert";
}

void TestTesseractOcrEngine::languageTags()
{
    QFETCH(QString, code);
    QFETCH(QString, tag);
    QCOMPARE(TesseractOcrEngine::languageTag(code), tag);
}

void TestTesseractOcrEngine::installedLanguages_data()
{
    QTest::addColumn<Languages>("languages");
    QTest::addColumn<QString>("name");
    QTest::newRow("English only") << Languages{kEnglish} << QStringLiteral("Tesseract (en)");
    // The name shows only the chosen language, even though English is loaded along with it.
    QTest::newRow("Chinese and English") << Languages{kEnglish, kChinese} << QStringLiteral("Tesseract (zh-Hans)");
    // Language files under other names, to show the first one by name is taken.
    QTest::newRow("German and French") << Languages{{"fra", "eng"}, {"deu", "eng"}} << QStringLiteral("Tesseract (de)");
    // A file is present, but osd does not count as a language, so the result equals that of an
    // empty folder.
    QTest::newRow("orientation data only") << Languages{{"osd", "eng"}} << QStringLiteral("Tesseract (unavailable)");
    QTest::newRow("nothing installed") << Languages{} << QStringLiteral("Tesseract (unavailable)");
}

void TestTesseractOcrEngine::installedLanguages()
{
    QFETCH(Languages, languages);
    QFETCH(QString, name);
    OcrTessdataFolder folder(languages);
    QVERIFY(folder.isValid());
    TesseractOcrEngine engine(folder.path());
    QCOMPARE(engine.name(), name);
    // Readiness is derived from the expected name, which ties the two together: an engine that
    // calls itself unavailable must not report ready, and the reverse.
    QCOMPARE(engine.isReady(), !name.endsWith(QStringLiteral("(unavailable)")));
}

void TestTesseractOcrEngine::followsTessdataPrefix()
{
    OcrTessdataFolder folder(Languages{kEnglish});
    QVERIFY(folder.isValid());
    // An unset variable and an empty one both read as empty here, and both are put back as unset
    // below.
    const QByteArray saved = qgetenv("TESSDATA_PREFIX");
    qputenv("TESSDATA_PREFIX", QFile::encodeName(folder.path()));
    const QString directory = TesseractOcrEngine::defaultTessdataDirectory();
    // Built without a path while the variable is still changed, so the folder can reach it only
    // through the environment.
    TesseractOcrEngine engine;
    // The restore comes before the comparisons because a failed QCOMPARE returns at once and would
    // leave the changed variable to the tests that follow.
    if (saved.isEmpty())
        qunsetenv("TESSDATA_PREFIX");
    else
        qputenv("TESSDATA_PREFIX", saved);
    QCOMPARE(directory, folder.path());
    QCOMPARE(engine.name(), QStringLiteral("Tesseract (en)"));
}

// Tesseract takes several languages joined by "+". The rows require chi_sim first whatever the
// order of the list, eng added only beside it, and other languages such as German left out.
void TestTesseractOcrEngine::chineseReadsWithEnglishWhenBothAreInstalled_data()
{
    QTest::addColumn<Languages>("languages");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("name");
    QTest::newRow("both") << Languages{kEnglish, kChinese} << QStringLiteral("chi_sim+eng")
                          << QStringLiteral("Tesseract (zh-Hans)");
    QTest::newRow("Chinese only") << Languages{kChinese} << QStringLiteral("chi_sim")
                                  << QStringLiteral("Tesseract (zh-Hans)");
    QTest::newRow("English only") << Languages{kEnglish} << QStringLiteral("eng") << QStringLiteral("Tesseract (en)");
    // chi_tra does not trigger the pairing; the engine settles on English alone.
    QTest::newRow("traditional Chinese and English")
        << Languages{kEnglish, {"chi_tra", "chi_sim"}} << QStringLiteral("eng") << QStringLiteral("Tesseract (en)");
    QTest::newRow("both and German") << Languages{{"deu", "eng"}, kChinese, kEnglish}
                                     << QStringLiteral("chi_sim+eng") << QStringLiteral("Tesseract (zh-Hans)");
}

void TestTesseractOcrEngine::chineseReadsWithEnglishWhenBothAreInstalled()
{
    QFETCH(Languages, languages);
    QFETCH(QString, loaded);
    QFETCH(QString, name);
    OcrTessdataFolder folder(languages);
    QVERIFY(folder.isValid());
    TesseractOcrEngine engine(folder.path());
    QCOMPARE(engine.recognitionLanguages(), loaded);
    QCOMPARE(engine.name(), name);
}

void TestTesseractOcrEngine::combinedChineseReadsEnglishScreens()
{
    // The Chinese choice with English installed reads an English screen about as well as English
    // alone, and far better than chi_sim alone: Tesseract really loaded both models.
    OcrRenderStyle style;
    const RenderedText rendered = renderOcrScreen(ocrLinesToWidth(style, 4, 600), style, QSize(680, 260));
    double cer[3] = {};
    // The order fixes the meaning of cer[0] to cer[2] and must match the labels in the log line
    // below.
    const Languages sets[3] = {Languages{kEnglish, kChinese}, Languages{kChinese}, Languages{kEnglish}};
    for (int i = 0; i < 3; ++i) {
        OcrTessdataFolder folder(sets[i]);
        QVERIFY(folder.isValid());
        TesseractOcrEngine engine(folder.path());
        const OcrResult result = engine.recognizeSync(rendered.image);
        QVERIFY2(result.ok, qPrintable(result.error));
        cer[i] = characterErrorRate(rendered.truth(), result.text);
    }
    qInfo("English screen: chi_sim+eng %.4f, chi_sim %.4f, eng %.4f", cer[0], cer[1], cer[2]);
    QVERIFY2(cer[0] <= 0.04, qPrintable(QString::number(cer[0])));
    // If English had silently failed to load, the first two rates would be about equal and this
    // would fail. With cer[0] at 0.02, chi_sim alone must be above 0.04. The rate for English
    // alone is only logged.
    QVERIFY(cer[0] * 2 < cer[1]);
}

void TestTesseractOcrEngine::recognisesRenderedScreens_data()
{
    QTest::addColumn<Languages>("languages");
    // The enum travels as an int, so it needs no meta-type of its own; the test casts it back.
    QTest::addColumn<int>("script");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<double>("maxErrorRate");
    QTest::newRow("English with eng, 16 px") << Languages{kEnglish} << int(OcrScript::English) << 16 << 0.02;
    QTest::newRow("Chinese with chi_sim+eng, 16 px")
        << Languages{kEnglish, kChinese} << int(OcrScript::Chinese) << 16 << 0.05;
    QTest::newRow("Chinese with chi_sim, 16 px") << Languages{kChinese} << int(OcrScript::Chinese) << 16 << 0.05;
}

void TestTesseractOcrEngine::recognisesRenderedScreens()
{
    QFETCH(Languages, languages);
    QFETCH(int, script);
    QFETCH(int, pixelSize);
    QFETCH(double, maxErrorRate);
    OcrTessdataFolder folder(languages);
    QVERIFY(folder.isValid());
    TesseractOcrEngine engine(folder.path());
    const RenderedText rendered = screen(OcrScript(script), pixelSize);
    const OcrResult result = engine.recognizeSync(rendered.image);
    QVERIFY2(result.ok, qPrintable(result.error));
    const double cer = characterErrorRate(rendered.truth(), result.text);
    // The rate without spaces is for information only; the limit applies to the rate that counts
    // them.
    qInfo("%s: character error rate %.4f (%.4f without spaces)", qPrintable(engine.name()), cer,
          characterErrorRate(rendered.truth(), result.text, true));
    QVERIFY2(cer <= maxErrorRate, qPrintable(result.text));
}

void TestTesseractOcrEngine::failures_data()
{
    QTest::addColumn<Languages>("languages");
    QTest::addColumn<QStringList>("broken");
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("error");
    // A new QImage has undefined pixels, so the fill is what makes it blank.
    QImage blank(400, 120, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const QImage text = screen(OcrScript::English, 16).image;
    QTest::newRow("null image, available")
        << Languages{kEnglish} << QStringList{} << QImage() << QStringLiteral("Empty screenshot");
    // With no language installed the image error still wins, so the image has to be checked before
    // availability.
    QTest::newRow("null image, unavailable")
        << Languages{} << QStringList{} << QImage() << QStringLiteral("Empty screenshot");
    QTest::newRow("no language installed") << Languages{} << QStringList{} << text << kUnavailable;
    // Finding no text counts as a failure with its own message, not as a success with empty text.
    QTest::newRow("blank image") << Languages{kEnglish} << QStringList{} << blank
                                 << QStringLiteral("No text recognized; please select a clearer text region");
    // The file exists under a valid name, so the engine gets past the check for installed
    // languages and fails only when it loads the data. That is why the message differs from the
    // row with no language.
    QTest::newRow("broken language file")
        << Languages{} << QStringList{"eng"} << text << QStringLiteral("Failed to create OCR engine");
}

void TestTesseractOcrEngine::failures()
{
    QFETCH(Languages, languages);
    QFETCH(QStringList, broken);
    QFETCH(QImage, image);
    QFETCH(QString, error);
    OcrTessdataFolder folder(languages, broken);
    QVERIFY(folder.isValid());
    TesseractOcrEngine engine(folder.path());
    const OcrResult result = engine.recognizeSync(image);
    QVERIFY(!result.ok);
    QCOMPARE(result.text, QString());
    QCOMPARE(result.error, error);
}

void TestTesseractOcrEngine::recognizeEmitsOnceInTheEngineThread()
{
    OcrTessdataFolder folder(Languages{kEnglish});
    QVERIFY(folder.isValid());
    TesseractOcrEngine engine(folder.path());
    QList<QThread *> threads;
    QList<OcrResult> results;
    // Declared after the lists, so it is destroyed first and takes the connection with it before
    // the lists the lambda refers to are gone.
    QObject receiver;
    connect(&engine, &IOcrEngine::recognizeFinished, &receiver, [&](const OcrResult &result) {
        threads.append(QThread::currentThread());
        results.append(result);
    });
    engine.recognize(screen(OcrScript::English, 16).image);
    engine.recognize(QImage());
    // Nothing may arrive before control returns to the event loop, not even the quick failure for
    // the null image.
    QVERIFY(results.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, 30000);
    // Gives a surplus third signal time to arrive; the wait above ends as soon as the count
    // reaches two.
    QTest::qWait(50);
    QCOMPARE(results.size(), 2);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(threads, (QList<QThread *>{QThread::currentThread(), QThread::currentThread()}));
    // The flags add up as 0 or 1, so exactly one request succeeded, without relying on which
    // result came first.
    QCOMPARE(results[0].ok + results[1].ok, 1);
}

TESSARO_TEST_GUI_MAIN(TestTesseractOcrEngine)
#include "tst_tesseract_ocr_engine.moc"
