// The PP-OCRv4 pipeline with the real models: loading and the character table, recognition of
// rendered English and Chinese screens measured by character error rate, the angle classifier on an
// upside-down line, every failure message of a run, and concurrent runs on shared sessions.
#include "paddle_ocr_pipeline.h"

#include "ocr_image_renderer.h"
#include "test_environment.h"

#include <QPainter>
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

using namespace tessaro;
using namespace tessaro::test;

namespace {

QString modelFile(const QString &name)
{
    return QDir(repositoryModelsDirectory()).filePath(QStringLiteral("ocr/") + name);
}
QString detectorPath()
{
    return modelFile(QStringLiteral("ch_PP-OCRv4_det_infer.onnx"));
}
QString recogniserPath()
{
    return modelFile(QStringLiteral("ch_PP-OCRv4_rec_infer.onnx"));
}
QString classifierPath()
{
    return modelFile(QStringLiteral("ch_ppocr_mobile_v2.0_cls_infer.onnx"));
}
QString keysPath()
{
    return modelFile(QStringLiteral("ppocr_keys_v1.txt"));
}

}  // namespace

class TestPaddleOcrPipeline : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsTheCharacterTable();
    void keepsEmptyKeyLinesAndDropsLineEnds();
    void loadFailures_data();
    void loadFailures();
    void classifierNeedsALoadedPipeline();
    void recognisesRenderedScreens_data();
    void recognisesRenderedScreens();
    void turnsAnUpsideDownLine();
    void readsATurnedLineInsideAScreen();
    void keepsAnUprightLineTheClassifierCallsUpsideDown();
    void classifiesLinesInOneBatch();
    void confidenceOfAReading();
    void batchedRunEqualsLineByLine_data();
    void batchedRunEqualsLineByLine();
    void runFailures_data();
    void runFailures();
    void detectorOutputOfAnotherShapeEndsTheRun();
    void runtimeErrorsBecomeMessages();
    void failureWhileLinesAreReadSideBySide();
    void linesThatReadAsNothing();
    void readsTheWholeImageWhenNothingIsDetected();
    void concurrentRunsShareTheSessions();

private:
    std::unique_ptr<PaddleOcrPipeline> m_pipeline;  // with the classifier
    QTemporaryDir m_dir;
};

void TestPaddleOcrPipeline::initTestCase()
{
    QVERIFY2(QFileInfo::exists(detectorPath()), "models/ocr is empty: run scripts/setup.sh");
    QVERIFY(m_dir.isValid());
    m_pipeline = std::make_unique<PaddleOcrPipeline>();
    QVERIFY(m_pipeline->load(detectorPath(), recogniserPath(), keysPath()));
    QVERIFY(m_pipeline->loadClassifier(classifierPath()));
    QVERIFY(m_pipeline->isLoaded());
    QVERIFY(m_pipeline->hasClassifier());
}

void TestPaddleOcrPipeline::readsTheCharacterTable()
{
    QFile keys(keysPath());
    QVERIFY(keys.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = keys.readAll().split('\n');
    const QList<QByteArray> &table = m_pipeline->characterTable();
    // The file has no line feed after its last line: one entry per line plus blank and space.
    QCOMPARE(table.size(), lines.size() + 2);
    QCOMPARE(table.first(), QByteArray("#"));
    QCOMPARE(table.last(), QByteArray(" "));
    QCOMPARE(table[1], lines.first());
    QCOMPARE(table[table.size() - 2], lines.last());
}

void TestPaddleOcrPipeline::keepsEmptyKeyLinesAndDropsLineEnds()
{
    const QString keys = m_dir.filePath(QStringLiteral("crlf_keys.txt"));
    QFile file(keys);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a\r\n\r\n\xe4\xb8\xad\r\nb\n");
    file.close();
    PaddleOcrPipeline pipeline;
    QVERIFY(pipeline.load(detectorPath(), recogniserPath(), keys));
    QCOMPARE(pipeline.characterTable(), (QList<QByteArray>{"#", "a", "", "\xe4\xb8\xad", "b", " "}));
}

void TestPaddleOcrPipeline::loadFailures_data()
{
    QTest::addColumn<QString>("detector");
    QTest::addColumn<QString>("recogniser");
    QTest::addColumn<QString>("keys");
    const QString broken = m_dir.filePath(QStringLiteral("broken.onnx"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a model");
    file.close();
    const QString missing = m_dir.filePath(QStringLiteral("missing.onnx"));
    QTest::newRow("keys file missing") << detectorPath() << recogniserPath() << missing;
    QTest::newRow("detector broken") << broken << recogniserPath() << keysPath();
    QTest::newRow("recogniser missing") << detectorPath() << missing << keysPath();
}

void TestPaddleOcrPipeline::loadFailures()
{
    QFETCH(QString, detector);
    QFETCH(QString, recogniser);
    QFETCH(QString, keys);
    PaddleOcrPipeline pipeline;
    QVERIFY(!pipeline.load(detector, recogniser, keys));
    QVERIFY(!pipeline.isLoaded());
    QVERIFY(pipeline.characterTable().isEmpty());
    QString error;
    QCOMPARE(pipeline.run(QImage(8, 8, QImage::Format_RGB32), &error), QString());
    QCOMPARE(error, QStringLiteral("PaddleOCR model not loaded"));
}

void TestPaddleOcrPipeline::classifierNeedsALoadedPipeline()
{
    PaddleOcrPipeline unloaded;
    QVERIFY(!unloaded.loadClassifier(classifierPath()));
    PaddleOcrPipeline pipeline;
    QVERIFY(pipeline.load(detectorPath(), recogniserPath(), keysPath()));
    QVERIFY(!pipeline.loadClassifier(QString()));
    QVERIFY(!pipeline.loadClassifier(m_dir.filePath(QStringLiteral("missing_cls.onnx"))));
    QVERIFY(!pipeline.hasClassifier());
    QVERIFY(pipeline.isLoaded());
}

void TestPaddleOcrPipeline::recognisesRenderedScreens_data()
{
    QTest::addColumn<int>("script");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("maxErrorRate");
    // Bounds on the characters; lost word gaps are allowed for separately below.
    QTest::newRow("English, light, 1280x720, 15 px")
        << int(OcrScript::English) << QSize(1280, 720) << 15 << false << 0.03;
    QTest::newRow("English, dark, 1280x720, 13 px")
        << int(OcrScript::English) << QSize(1280, 720) << 13 << true << 0.03;
    QTest::newRow("Chinese, light, 1280x720, 16 px")
        << int(OcrScript::Chinese) << QSize(1280, 720) << 16 << false << 0.02;
    QTest::newRow("Chinese, dark, 1280x720, 14 px")
        << int(OcrScript::Chinese) << QSize(1280, 720) << 14 << true << 0.02;
}

void TestPaddleOcrPipeline::recognisesRenderedScreens()
{
    QFETCH(int, script);
    QFETCH(QSize, canvas);
    QFETCH(int, pixelSize);
    QFETCH(bool, dark);
    QFETCH(double, maxErrorRate);
    OcrRenderStyle style;
    style.script = OcrScript(script);
    style.pixelSize = pixelSize;
    if (dark) {
        style.foreground = QColor(0xe0, 0xe0, 0xe0);
        style.background = QColor(0x1e, 0x1e, 0x24);
    }
    const RenderedText screen = renderOcrScreen(ocrLinesToWidth(style, 8, canvas.width() / 2), style, canvas);
    QCOMPARE(screen.lines.size(), 8);
    QString error;
    const QString text = m_pipeline->run(screen.image, &error);
    QVERIFY2(!text.isEmpty(), qPrintable(error));
    const double cer = characterErrorRate(screen.truth(), text);
    const double cerWithoutSpaces = characterErrorRate(screen.truth(), text, true);
    qInfo("character error rate %.4f (%.4f without spaces) over %lld characters", cer, cerWithoutSpaces,
          static_cast<long long>(normaliseOcrText(screen.truth()).size()));
    const QString shown = QStringLiteral("truth:\n%1\nread:\n%2").arg(screen.truth(), text);
    QVERIFY2(cerWithoutSpaces <= maxErrorRate, qPrintable(shown));
    // Every lost space costs one; there are about 12 per 100 characters of English.
    QVERIFY2(cer <= maxErrorRate + 0.15, qPrintable(shown));
    QCOMPARE(text.count(QLatin1Char('\n')), screen.lines.size() - 1);
}

void TestPaddleOcrPipeline::turnsAnUpsideDownLine()
{
    OcrRenderStyle style;
    const QString truth = ocrSampleSentences(OcrScript::English).at(0);
    const QImage upright = renderOcrLine(truth, style);
    const QImage upsideDown = upright.transformed(QTransform().rotate(180.0));
    const QString read = m_pipeline->run(upsideDown);
    const double cer = characterErrorRate(truth, read, true);
    qInfo("upside-down line with the classifier: character error rate %.4f without spaces", cer);
    QVERIFY2(cer <= 0.03, qPrintable(read));
    QCOMPARE(m_pipeline->classify(upsideDown).size(), upsideDown.size());
    QCOMPARE(m_pipeline->classify(upright), upright);

    // Without the classifier the same line does not read.
    PaddleOcrPipeline withoutClassifier;
    QVERIFY(withoutClassifier.load(detectorPath(), recogniserPath(), keysPath()));
    const double withoutCer = characterErrorRate(truth, withoutClassifier.run(upsideDown), true);
    qInfo("upside-down line without the classifier: character error rate %.4f without spaces", withoutCer);
    QVERIFY(withoutCer > 0.5);
}

void TestPaddleOcrPipeline::readsATurnedLineInsideAScreen()
{
    // A screen of upright lines with one pasted upside down, as a rotated window would show it: the
    // turned line reads right side up in its place, and the others stay as they are.
    OcrRenderStyle style;
    const QStringList lines = ocrLinesToWidth(style, 4, 600, 1);
    QImage screen(800, 360, QImage::Format_RGB32);
    screen.fill(style.background);
    {
        QPainter painter(&screen);
        for (int i = 0; i < lines.size(); ++i) {
            const QImage line = renderOcrLine(lines[i], style);
            painter.drawImage(QPoint(40, 40 + 70 * i), i == 2 ? line.transformed(QTransform().rotate(180.0)) : line);
        }
    }
    PipelineRunStats stats;
    const QString read = m_pipeline->run(screen, nullptr, &stats);
    const QStringList readLines = read.split(QLatin1Char('\n'));
    QCOMPARE(readLines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const double cer = characterErrorRate(lines[i], readLines[i], true);
        QVERIFY2(cer <= 0.05, qPrintable(QStringLiteral("line %1: %2").arg(i).arg(readLines[i])));
    }
    QVERIFY(stats.calledUpsideDown >= 1);
    QCOMPARE(stats.readRotated, 1);
}

void TestPaddleOcrPipeline::keepsAnUprightLineTheClassifierCallsUpsideDown()
{
    // Full-width lines of a Chinese paragraph on a 1920x1080 screen: the classifier, fed each line
    // squeezed to 192 x 48, calls some of these upright lines upside down. None may be read turned.
    OcrRenderStyle style;
    style.script = OcrScript::Chinese;
    style.pixelSize = 16;
    const RenderedText screen = renderOcrScreen(ocrLinesToWidth(style, 12, 1800), style, QSize(1920, 1080), 40, 1.8);
    QList<QImage> lines;
    for (const QString &text : screen.lines)
        lines.append(renderOcrLine(text, style));
    const QList<bool> verdicts = m_pipeline->upsideDown(lines);
    const qsizetype called = verdicts.count(true);
    qInfo("%lld of %lld upright full-width lines called upside down", static_cast<long long>(called),
          static_cast<long long>(lines.size()));
    QVERIFY2(called > 0, "no upright line is called upside down any more: choose another fixture");

    // Read the way the classifier says, such a line is lost; read both ways, it stays.
    const qsizetype first = verdicts.indexOf(true);
    const QString asClassified = m_pipeline->decodeLine(m_pipeline->classify(lines[first]));
    const QString kept = m_pipeline->recognizeLine(lines[first]);
    qInfo("turned as classified: CER %.3f; kept: CER %.3f", characterErrorRate(screen.lines[first], asClassified, true),
          characterErrorRate(screen.lines[first], kept, true));
    QVERIFY(characterErrorRate(screen.lines[first], asClassified, true) > 0.5);
    QVERIFY2(characterErrorRate(screen.lines[first], kept, true) <= 0.03, qPrintable(kept));

    PipelineRunStats stats;
    const QString read = m_pipeline->run(screen.image, nullptr, &stats);
    qInfo("whole screen: %d lines, %d called upside down, %d read turned, CER %.4f", stats.lines,
          stats.calledUpsideDown, stats.readRotated, characterErrorRate(screen.truth(), read));
    QCOMPARE(stats.readRotated, 0);
    QCOMPARE(read.count(QLatin1Char('\n')), screen.lines.size() - 1);
    QVERIFY2(characterErrorRate(screen.truth(), read) <= 0.02, qPrintable(read));
}

void TestPaddleOcrPipeline::classifiesLinesInOneBatch()
{
    // One batched classifier run gives each line the verdict it gets alone.
    OcrRenderStyle style;
    QList<QImage> lines;
    for (const QString &text : ocrSampleSentences(OcrScript::English).mid(0, 3))
        lines.append(renderOcrLine(text, style));
    lines.insert(1, lines[0].transformed(QTransform().rotate(180.0)));
    lines.append(QImage());
    const QList<bool> verdicts = m_pipeline->upsideDown(lines);
    QCOMPARE(verdicts.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(verdicts[i], m_pipeline->upsideDown({lines[i]}).value(0));
    QCOMPARE(verdicts, (QList<bool>{false, true, false, false, false}));
    PaddleOcrPipeline withoutClassifier;
    QVERIFY(withoutClassifier.load(detectorPath(), recogniserPath(), keysPath()));
    QCOMPARE(withoutClassifier.upsideDown(lines), QList<bool>(lines.size(), false));
}

void TestPaddleOcrPipeline::confidenceOfAReading()
{
    OcrRenderStyle style;
    const QImage line = renderOcrLine(ocrSampleSentences(OcrScript::English).at(1), style);
    const LineReading upright = m_pipeline->readLine(line);
    const LineReading turned = m_pipeline->readLine(line.transformed(QTransform().rotate(180.0)));
    QCOMPARE(upright.text, m_pipeline->decodeLine(line));
    QVERIFY2(upright.confidence > 0.8f && upright.confidence <= 1.0f, qPrintable(QString::number(upright.confidence)));
    QVERIFY2(turned.confidence < upright.confidence, qPrintable(QString::number(turned.confidence)));
    QImage blank(200, 48, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const LineReading nothing = m_pipeline->readLine(blank);
    QVERIFY(nothing.text.trimmed().isEmpty());
}

void TestPaddleOcrPipeline::batchedRunEqualsLineByLine_data()
{
    QTest::addColumn<int>("script");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("lineWidth");
    QTest::newRow("English 1280x720 14 px") << int(OcrScript::English) << QSize(1280, 720) << 14 << 1000;
    QTest::newRow("English 1920x1080 16 px") << int(OcrScript::English) << QSize(1920, 1080) << 16 << 1600;
    QTest::newRow("Chinese 1280x720 13 px") << int(OcrScript::Chinese) << QSize(1280, 720) << 13 << 700;
    QTest::newRow("Chinese 1920x1080 15 px") << int(OcrScript::Chinese) << QSize(1920, 1080) << 15 << 1600;
}

void TestPaddleOcrPipeline::batchedRunEqualsLineByLine()
{
    // All lines classified in one run before any is read must give the text of the plain
    // line-by-line pipeline (classify a line, read it, go on), on every kind of screen.
    QFETCH(int, script);
    QFETCH(QSize, canvas);
    QFETCH(int, pixelSize);
    QFETCH(int, lineWidth);
    OcrRenderStyle style;
    style.script = OcrScript(script);
    style.pixelSize = pixelSize;
    const RenderedText screen = renderOcrScreen(ocrLinesToWidth(style, 18, lineWidth, 2), style, canvas, 40, 1.8);
    QString lineByLineError;
    const QString lineByLine = m_pipeline->runLineByLine(screen.image, &lineByLineError);
    QVERIFY2(!lineByLine.isEmpty(), qPrintable(lineByLineError));
    PipelineRunStats stats;
    QCOMPARE(m_pipeline->run(screen.image, nullptr, &stats), lineByLine);
    QVERIFY(stats.lines >= screen.lines.size());
    QVERIFY(stats.recognitionMs > 0.0);
}

void TestPaddleOcrPipeline::runFailures_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("error");
    QImage blank(640, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QTest::newRow("null image") << QImage() << QStringLiteral("Empty image");
    QTest::newRow("blank image") << blank << QStringLiteral("No text detected");
}

void TestPaddleOcrPipeline::runFailures()
{
    QFETCH(QImage, image);
    QFETCH(QString, error);
    QString reported;
    QCOMPARE(m_pipeline->run(image, &reported), QString());
    QCOMPARE(reported, error);
}

void TestPaddleOcrPipeline::detectorOutputOfAnotherShapeEndsTheRun()
{
    // The classifier takes any input size and answers with two scores, shape (1, 2): as a detector
    // its output is no probability map, and the run must stop instead of reading past it.
    PaddleOcrPipeline pipeline;
    QVERIFY(pipeline.load(classifierPath(), recogniserPath(), keysPath()));
    const QImage line = renderOcrLine(QStringLiteral("Shape check"), OcrRenderStyle());
    QString error;
    QCOMPARE(pipeline.run(line, &error), QString());
    QVERIFY2(error.startsWith(QStringLiteral("ONNX inference failed: text detector output has shape [1, 2], expected "
                                             "[1, 1, ")),
             qPrintable(error));
}

void TestPaddleOcrPipeline::runtimeErrorsBecomeMessages()
{
    // The recogniser as detector refuses an input 32 high (it wants 48): ONNX Runtime's own error.
    PaddleOcrPipeline pipeline;
    QVERIFY(pipeline.load(recogniserPath(), recogniserPath(), keysPath()));
    QImage image(100, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QString error;
    QCOMPARE(pipeline.run(image, &error), QString());
    QVERIFY2(error.startsWith(QStringLiteral("ONNX inference failed: ")), qPrintable(error));
    QVERIFY(error.size() > QStringLiteral("ONNX inference failed: ").size());
    qInfo() << error;
}

void TestPaddleOcrPipeline::failureWhileLinesAreReadSideBySide()
{
    // The detector as recogniser refuses line images 48 high (its layers want multiples of 32):
    // every line read side by side fails on a thread of its own, and the run ends with one error
    // instead of a crash or a partial text.
    PaddleOcrPipeline pipeline;
    QVERIFY(pipeline.load(detectorPath(), detectorPath(), keysPath()));
    OcrRenderStyle style;
    const QImage screen = renderOcrScreen(ocrLinesToWidth(style, 6, 500), style, QSize(640, 300)).image;
    QVERIFY(pipeline.detect(screen).size() >= 6);
    QString error;
    QCOMPARE(pipeline.run(screen, &error), QString());
    QVERIFY2(error.startsWith(QStringLiteral("ONNX inference failed: ")), qPrintable(error));
}

void TestPaddleOcrPipeline::linesThatReadAsNothing()
{
    // A character table of spaces only: the real models find and decode the line, but every
    // character is white space. Lines were found and none reads, which is not "No text detected".
    const QString keys = m_dir.filePath(QStringLiteral("space_keys.txt"));
    QFile file(keys);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (qsizetype i = 0; i + 2 < m_pipeline->characterTable().size(); ++i)
        file.write(" \n");
    file.close();
    PaddleOcrPipeline pipeline;
    QVERIFY(pipeline.load(detectorPath(), recogniserPath(), keys));
    const QImage line = renderOcrLine(QStringLiteral("Detected but blank"), OcrRenderStyle());
    QVERIFY(!pipeline.detect(line).isEmpty());
    QString error;
    QCOMPARE(pipeline.run(line, &error), QString());
    QCOMPARE(error, QStringLiteral("Text recognition result is empty"));
}

void TestPaddleOcrPipeline::readsTheWholeImageWhenNothingIsDetected()
{
    // A word cropped tight to its letters is too small for the detector; the whole image is then
    // read as one line.
    OcrRenderStyle style;
    style.pixelSize = 20;
    const QImage word = renderOcrLine(QStringLiteral("Hi"), style);
    const QImage tight = word.copy(word.rect().adjusted(9, 9, -9, -9));
    QVERIFY(m_pipeline->detect(tight).isEmpty());
    QString error;
    QCOMPARE(m_pipeline->run(tight, &error), QStringLiteral("Hi"));
    QCOMPARE(error, QString());
}

void TestPaddleOcrPipeline::concurrentRunsShareTheSessions()
{
    OcrRenderStyle english;
    OcrRenderStyle chinese;
    chinese.script = OcrScript::Chinese;
    const QList<QImage> images{
        renderOcrScreen(ocrLinesToWidth(english, 3, 500), english, QSize(640, 240)).image,
        renderOcrScreen(ocrLinesToWidth(chinese, 3, 500, 2), chinese, QSize(640, 240)).image,
    };
    QStringList expected;
    for (const QImage &image : images)
        expected.append(m_pipeline->run(image));
    QVERIFY(!expected.contains(QString()));

    // Plain threads, joined before the results are read.
    const PaddleOcrPipeline *pipeline = m_pipeline.get();
    QStringList texts(6);
    std::vector<std::thread> runs;
    for (int i = 0; i < 6; ++i) {
        const QImage image = images[i % 2];
        QString *text = &texts[i];
        runs.emplace_back([pipeline, image, text]() { *text = pipeline->run(image); });
    }
    for (std::thread &run : runs)
        run.join();
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(texts[i], expected[i % 2]);
}

TESSARO_TEST_GUI_MAIN(TestPaddleOcrPipeline)
#include "tst_paddle_ocr_pipeline.moc"
