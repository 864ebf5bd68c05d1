// PaddleOCR pipeline against Tesseract on one rendered set of screens (English and Chinese, 1280x720
// and 1920x1080, light and dark): latency and character error rate of both, measured in the same
// run, and the pipeline's split between detection, classification and recognition.
//
// Tesseract runs on one thread (OMP_THREAD_LIMIT=1; the program restarts itself to set it before
// the OpenMP runtime starts) with the language of the set; the pipeline uses its 4 threads.
//   bench_ocr [--repeat N]   (N timed runs per image after one warm-up; the median is shown)
#include "ocr_image_renderer.h"
#include "ocr_tessdata_folder.h"
#include "paddle_ocr_pipeline.h"
#include "tesseract_ocr_engine.h"
#include "test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace tessaro;
using namespace tessaro::test;

namespace {

struct Scene {
    QString label;
    OcrScript script;
    RenderedText rendered;
};

struct Split {
    double detection = 0;
    double classification = 0;
    double recognition = 0;
    int lines = 0;
    int widestLine = 0;
};

double medianMs(int repeat, const std::function<void()> &work)
{
    work();  // warm-up: first-run allocations and caches
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The pipeline's steps one by one, as run() takes them, each timed.
Split timeSteps(const PaddleOcrPipeline &pipeline, const QImage &image)
{
    Split split;
    QElapsedTimer timer;
    timer.start();
    const QList<QRect> boxes = pipeline.detect(image);
    split.detection = double(timer.nsecsElapsed()) / 1e6;
    split.lines = int(boxes.size());
    for (const QRect &box : boxes) {
        const QImage line = image.copy(box.adjusted(-2, -2, 2, 2).intersected(image.rect()));
        split.widestLine = std::max(split.widestLine, line.width());
        timer.restart();
        const QImage upright = pipeline.classify(line);
        split.classification += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        pipeline.decodeLine(upright);
        split.recognition += double(timer.nsecsElapsed()) / 1e6;
    }
    return split;
}

QList<Scene> renderScenes()
{
    QList<Scene> scenes;
    struct Layout {
        QSize canvas;
        int lines;
        int width;
        int pixelSize;
        bool dark;
    };
    const Layout layouts[] = {
        {QSize(1280, 720), 12, 1000, 14, false},
        {QSize(1280, 720), 12, 1000, 14, true},
        {QSize(1920, 1080), 18, 1600, 16, false},
        {QSize(1920, 1080), 18, 1600, 15, true},
    };
    for (OcrScript script : {OcrScript::English, OcrScript::Chinese}) {
        int first = 0;
        for (const Layout &layout : layouts) {
            OcrRenderStyle style;
            style.script = script;
            style.pixelSize = layout.pixelSize;
            if (layout.dark) {
                style.foreground = QColor(0xe0, 0xe0, 0xe0);
                style.background = QColor(0x1e, 0x1e, 0x24);
            }
            const QStringList lines = ocrLinesToWidth(style, layout.lines, layout.width, first);
            first += 3;
            Scene scene;
            scene.script = script;
            scene.label = QStringLiteral("%1 %2x%3 %4px %5")
                              .arg(script == OcrScript::English ? QStringLiteral("en") : QStringLiteral("zh"))
                              .arg(layout.canvas.width())
                              .arg(layout.canvas.height())
                              .arg(layout.pixelSize)
                              .arg(layout.dark ? QStringLiteral("dark") : QStringLiteral("light"));
            scene.rendered = renderOcrScreen(lines, style, layout.canvas, 40, 1.8);
            scenes.append(scene);
        }
    }
    return scenes;
}

}  // namespace

int main(int argc, char *argv[])
{
    // libgomp reads its limits when it is loaded, before main: restart with the limit in place.
    if (qEnvironmentVariableIsEmpty("OMP_THREAD_LIMIT")) {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        execv("/proc/self/exe", argv);
        std::perror("bench_ocr: cannot restart itself");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int repeat = 3;
    const QStringList args = app.arguments();
    const qsizetype repeatAt = args.indexOf(QStringLiteral("--repeat"));
    if (repeatAt >= 0 && repeatAt + 1 < args.size())
        repeat = std::max(1, args[repeatAt + 1].toInt());

    const QDir ocr(QDir(repositoryModelsDirectory()).filePath(QStringLiteral("ocr")));
    PaddleOcrPipeline pipeline;
    PaddleOcrPipeline withoutClassifier;  // to show what the angle classifier costs or saves
    if (!pipeline.load(ocr.filePath(QStringLiteral("ch_PP-OCRv4_det_infer.onnx")),
                       ocr.filePath(QStringLiteral("ch_PP-OCRv4_rec_infer.onnx")),
                       ocr.filePath(QStringLiteral("ppocr_keys_v1.txt"))) ||
        !pipeline.loadClassifier(ocr.filePath(QStringLiteral("ch_ppocr_mobile_v2.0_cls_infer.onnx"))) ||
        !withoutClassifier.load(ocr.filePath(QStringLiteral("ch_PP-OCRv4_det_infer.onnx")),
                                ocr.filePath(QStringLiteral("ch_PP-OCRv4_rec_infer.onnx")),
                                ocr.filePath(QStringLiteral("ppocr_keys_v1.txt")))) {
        std::fprintf(stderr, "bench_ocr: the PP-OCRv4 files in %s do not load (run scripts/setup.sh)\n",
                     qPrintable(ocr.path()));
        return 1;
    }
    const OcrTessdataFolder english({{QStringLiteral("eng"), QStringLiteral("eng")}});
    const OcrTessdataFolder chinese({{QStringLiteral("chi_sim"), QStringLiteral("chi_sim")}});
    const OcrTessdataFolder both(
        {{QStringLiteral("eng"), QStringLiteral("eng")}, {QStringLiteral("chi_sim"), QStringLiteral("chi_sim")}});
    const TesseractOcrEngine tesseractEnglish(english.path());
    const TesseractOcrEngine tesseractChinese(chinese.path());
    const TesseractOcrEngine tesseractDefault(both.path());  // what the program picks with both installed

    std::printf("PaddleOCR PP-OCRv4 (det+cls+rec, 4 threads) vs Tesseract 5 (1 thread, language of the set); "
                "median of %d runs after a warm-up, times in ms\n",
                repeat);
    std::printf("CER: character error rate against the rendered text; 'nsp' = spaces ignored\n\n");
    std::printf("%-26s %5s %5s | %8s %6s %6s %6s %7s %7s | %8s %7s %7s | %6s\n", "image", "lines", "px", "paddle",
                "det", "cls", "rec", "CER", "CERnsp", "tess", "CER", "CERnsp", "time x");

    struct Totals {
        double paddle = 0, tess = 0, paddleErrors = 0, tessErrors = 0, paddleErrorsNsp = 0, tessErrorsNsp = 0;
        double det = 0, cls = 0, rec = 0;
        double chars = 0, charsNsp = 0;
        double noClassifierErrors = 0;
    };
    Totals totals[2];
    QString defaultOnEnglish;
    for (const Scene &scene : renderScenes()) {
        const QImage &image = scene.rendered.image;
        const QString truth = scene.rendered.truth();
        QString paddleText;
        const double paddleMs = medianMs(repeat, [&]() { paddleText = pipeline.run(image); });
        const Split split = timeSteps(pipeline, image);
        const TesseractOcrEngine &tesseract = scene.script == OcrScript::English ? tesseractEnglish : tesseractChinese;
        QString tessText;
        const double tessMs = medianMs(repeat, [&]() { tessText = tesseract.recognizeSync(image).text; });

        const double paddleCer = characterErrorRate(truth, paddleText);
        const double paddleCerNsp = characterErrorRate(truth, paddleText, true);
        const double tessCer = characterErrorRate(truth, tessText);
        const double tessCerNsp = characterErrorRate(truth, tessText, true);
        std::printf("%-26s %5lld %5d | %8.1f %6.1f %6.1f %6.1f %7.4f %7.4f | %8.1f %7.4f %7.4f | %6.2f\n",
                    qPrintable(scene.label), static_cast<long long>(scene.rendered.lines.size()), split.widestLine,
                    paddleMs, split.detection, split.classification, split.recognition, paddleCer, paddleCerNsp, tessMs,
                    tessCer, tessCerNsp, paddleMs / tessMs);
        if (split.lines != scene.rendered.lines.size())
            std::printf("    (detector found %d lines)\n", split.lines);

        Totals &t = totals[scene.script == OcrScript::English ? 0 : 1];
        const double chars = double(normaliseOcrText(truth).size());
        const double charsNsp = double(normaliseOcrText(truth, true).size());
        t.paddle += paddleMs;
        t.tess += tessMs;
        t.det += split.detection;
        t.cls += split.classification;
        t.rec += split.recognition;
        t.chars += chars;
        t.charsNsp += charsNsp;
        t.paddleErrors += paddleCer * chars;
        t.tessErrors += tessCer * chars;
        t.paddleErrorsNsp += paddleCerNsp * charsNsp;
        t.noClassifierErrors += characterErrorRate(truth, withoutClassifier.run(image)) * chars;
        t.tessErrorsNsp += tessCerNsp * charsNsp;
        if (scene.script == OcrScript::English && defaultOnEnglish.isEmpty()) {
            const QString text = tesseractDefault.recognizeSync(image).text;
            defaultOnEnglish = QStringLiteral("%1 on %2: CER %3")
                                   .arg(tesseractDefault.name(), scene.label)
                                   .arg(characterErrorRate(truth, text), 0, 'f', 4);
        }
    }

    std::printf("\n%-8s | %10s %10s %7s | %9s %9s | %9s %9s | %9s | det/cls/rec share\n", "set", "paddle ms", "tess ms",
                "time x", "CER pad", "CER tess", "nsp pad", "nsp tess", "pad -cls");
    const char *names[2] = {"English", "Chinese"};
    for (int i = 0; i < 2; ++i) {
        const Totals &t = totals[i];
        const double steps = t.det + t.cls + t.rec;
        std::printf("%-8s | %10.1f %10.1f %7.2f | %9.4f %9.4f | %9.4f %9.4f | %9.4f | %.0f%% / %.0f%% / %.0f%%\n",
                    names[i], t.paddle, t.tess, t.paddle / t.tess, t.paddleErrors / t.chars, t.tessErrors / t.chars,
                    t.paddleErrorsNsp / t.charsNsp, t.tessErrorsNsp / t.charsNsp, t.noClassifierErrors / t.chars,
                    100 * t.det / steps, 100 * t.cls / steps, 100 * t.rec / steps);
    }
    std::printf(
        "(time x: PaddleOCR time / Tesseract time; pad -cls: the pipeline's CER without the angle classifier)\n");
    std::printf("\nThe system engine's own choice with eng and chi_sim installed: %s\n", qPrintable(defaultOnEnglish));
    return 0;
}
