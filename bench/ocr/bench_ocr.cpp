// PaddleOCR pipeline against Tesseract on one rendered set of screens (English and Chinese, 1280x720
// and 1920x1080, 13-16 px, light and dark): time and character error rate of both at the same thread
// budget (4 threads each, and 1 thread each), the pipeline's split between detection, angle
// classification and recognition, what the classifier turned, the shipped side-by-side reading of
// lines against each line in turn on all threads and against batched recognition, and the peak
// memory of an OCR process.
//
// Every engine and thread budget runs in a process of its own (Tesseract's OpenMP reads its thread
// limit once, when it is loaded); the rounds go image by image through all of them in turn, so that
// the load of a busy machine falls on every configuration alike. Medians over the rounds.
//   bench_ocr [--rounds N]   (N timed rounds after one warm-up round; 5 by default)
#include "ocr_image_renderer.h"
#include "bench_process_memory.h"
#include "ocr_tessdata_folder.h"
#include "paddle_ocr_pipeline.h"
#include "tesseract_ocr_engine.h"
#include "test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace tessaro;
using namespace tessaro::test;

namespace {

QString modelFile(const QString &name)
{
    return QDir(repositoryModelsDirectory()).filePath(QStringLiteral("ocr/") + name);
}

// det+cls+rec with `threads` intra-op threads; null when the files do not load.
// Recognition modes: "shipped" (lines side by side, one per thread), "inline" (one line after the
// other, each on all threads), "batch" (lines of similar width in one run).
std::unique_ptr<PaddleOcrPipeline> loadPipeline(int threads, const QString &mode, bool withClassifier = true)
{
    auto pipeline = std::make_unique<PaddleOcrPipeline>();
    pipeline->setThreads(threads);
    // The two switches together make the mode. "batch" sets the first, "shipped" sets the second,
    // and "inline" is what remains when both are false, so a misspelt mode also runs as inline.
    pipeline->setRecognitionBatching(mode == QLatin1String("batch"));
    pipeline->setLinesSideBySide(mode == QLatin1String("shipped"));
    if (!pipeline->load(modelFile(QStringLiteral("ch_PP-OCRv4_det_infer.onnx")),
                        modelFile(QStringLiteral("ch_PP-OCRv4_rec_infer.onnx")),
                        modelFile(QStringLiteral("ppocr_keys_v1.txt"))))
        return nullptr;
    // A classifier that was asked for and does not load makes the whole call fail. Returning a
    // pipeline without it would mix up the numbers with those of the deliberate run that has no
    // classifier.
    if (withClassifier && !pipeline->loadClassifier(modelFile(QStringLiteral("ch_ppocr_mobile_v2.0_cls_infer.onnx"))))
        return nullptr;
    return pipeline;
}

// VmHWM is the high-water mark of the calling process and does not fall when memory is freed, so
// the value covers model loading and every image read so far. That is why each configuration needs
// a process of its own for this number.
long peakResidentKb()
{
    return tessaro::bench::processStatusKib("VmHWM:");
}

// Child process: reads image paths from standard input, one per line, and answers each with one
// line "ms det cls rec lines turned keptTurned base64(text)"; "peak" answers with VmHWM in kB.
int serve(const QString &engine, int threads, const QString &mode, const QString &language)
{
    std::unique_ptr<PaddleOcrPipeline> pipeline;
    // Declared before the engine that reads from its path, so that it is destroyed after the
    // engine.
    std::unique_ptr<OcrTessdataFolder> tessdata;
    std::unique_ptr<TesseractOcrEngine> tesseract;
    // A failed load returns before "ready" is written. The parent then reads the end of the output
    // instead of that word and reports the server as not started.
    if (engine == QLatin1String("paddle")) {
        pipeline = loadPipeline(threads, mode);
        if (!pipeline)
            return 2;
    } else {
        // "chi_sim+eng" becomes two entries, chi_sim and eng, each code serving as both fields of
        // its Language. The mode argument has no effect in this branch.
        QList<OcrTessdataFolder::Language> languages;
        for (const QString &code : language.split(QLatin1Char('+')))
            languages.append({code, code});
        tessdata = std::make_unique<OcrTessdataFolder>(languages);
        tesseract = std::make_unique<TesseractOcrEngine>(tessdata->path());
        if (!tesseract->isReady())
            return 2;
    }
    // Standard output is a pipe here and would be buffered, so the flush by std::endl matters: the
    // parent blocks on this line and sends nothing before it has arrived.
    std::cout << "ready" << std::endl;
    std::string request;
    // The loop ends when the parent closes its end of the pipe, which is how a child is told to
    // exit.
    while (std::getline(std::cin, request)) {
        if (request == "peak") {
            std::cout << peakResidentKb() << std::endl;
            continue;
        }
        // The image is loaded before the timer starts, so reading and decoding the PNG does not
        // count towards either engine's time.
        const QImage image(QString::fromStdString(request));
        // Tesseract does not fill these in. Its replies carry the default values, so that both
        // engines answer with the same row of fields and the parent needs a single parser.
        PipelineRunStats stats;
        QString text;
        QElapsedTimer timer;
        timer.start();
        if (pipeline)
            text = pipeline->run(image, nullptr, &stats);
        else
            text = tesseract->recognizeSync(image).text;
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // Base64 keeps the spaces and line breaks of the recognised text out of a reply that is
        // split at spaces and ends at the first line break. The text comes last, as field 7
        // counted from zero.
        std::printf("%.3f %.3f %.3f %.3f %d %d %d %s\n", ms, stats.detectionMs, stats.classificationMs,
                    stats.recognitionMs, stats.lines, stats.calledUpsideDown, stats.readRotated,
                    text.toUtf8().toBase64().constData());
        std::fflush(stdout);
    }
    return 0;
}

// One reply of a child, with the times in milliseconds as measured inside the child, so the pipe
// and the parsing add nothing to them.
struct Answer {
    double ms = 0, det = 0, cls = 0, rec = 0;
    int lines = 0, turned = 0, keptTurned = 0;
    QString text;
};

// The parent's end of one child process running serve(). Calls block and go strictly one request
// to one reply; a second request sent before the first reply was read would put the answers out of
// step. The waitFor functions of QProcess drive the pipes, so no event loop has to run.
class Server {
public:
    Server(const QString &label, const QStringList &arguments, int threads)
        : m_label(label)
    {
        // Starting from the parent's own environment passes on the platform plugin that main()
        // chose, so the child needs no display either.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QString::number(threads));
        // OpenMP's idle threads otherwise spin for a while after every parallel region; on a machine
        // shared with builds, that spinning takes the cores the working threads need and makes
        // Tesseract's times several times slower than they are on an idle machine. ONNX Runtime's
        // pool sleeps when idle in the same way (the pipeline turns spinning off).
        environment.insert(QStringLiteral("OMP_WAIT_POLICY"), QStringLiteral("PASSIVE"));
        m_process.setProcessEnvironment(environment);
        // Errors of the child go straight to the terminal, which leaves its standard output to the
        // protocol alone.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child is this same program; main() sees "--serve" as the first argument and hands
        // the rest to serve().
        m_process.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--serve")} + arguments);
        // The constructor returns only once the child has loaded its models or failed, so the
        // servers load one after the other. A failure is only recorded here, and the caller has to
        // check ok() before asking anything.
        m_ok = m_process.waitForStarted(30000) && readLine(600000) == "ready";
    }
    ~Server()
    {
        // Closing the pipe ends the child's read loop, so it normally exits by itself. One still
        // busy after 30 seconds is killed, so that the benchmark cannot hang at its end.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
    }
    bool ok() const { return m_ok; }
    const QString &label() const { return m_label; }

    Answer ask(const QString &imagePath)
    {
        m_process.write(QFile::encodeName(imagePath) + '\n');
        // The limit is ten minutes because Tesseract can take minutes for one Chinese screen.
        const QList<QByteArray> fields = readLine(600000).split(' ');
        Answer answer;
        // A reply with too few fields, such as the empty one after a timeout or the death of the
        // child, leaves the Answer at its defaults.
        if (fields.size() < 8)
            return answer;
        answer.ms = fields[0].toDouble();
        answer.det = fields[1].toDouble();
        answer.cls = fields[2].toDouble();
        answer.rec = fields[3].toDouble();
        answer.lines = fields[4].toInt();
        answer.turned = fields[5].toInt();
        answer.keptTurned = fields[6].toInt();
        answer.text = QString::fromUtf8(QByteArray::fromBase64(fields[7]));
        return answer;
    }
    // Meant for after the last image, since the peak can still grow with each one. A missing reply
    // converts to 0.
    long peakKb()
    {
        m_process.write("peak\n");
        return readLine(30000).toLong();
    }

private:
    // Returns one line without its line break, or whatever has arrived, possibly nothing, when the
    // time is up or the child has gone.
    QByteArray readLine(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        // Data may arrive in pieces, so one readyRead does not prove that a whole line is there.
        // Each further wait gets only what is left of the limit: after 200 ms of a 30000 ms limit,
        // the next wait is at most 29800 ms.
        while (!m_process.canReadLine() && timer.elapsed() < timeoutMs) {
            if (!m_process.waitForReadyRead(int(timeoutMs - timer.elapsed())))
                break;
        }
        return m_process.readLine().trimmed();
    }

    QString m_label;
    QProcess m_process;
    bool m_ok = false;
};

// One rendered screen. The script decides which Tesseract servers are asked about it, `rendered`
// keeps the true lines for scoring, and `path` is the PNG that the children open. renderScenes()
// leaves the path empty, and main() fills it in when it saves the image.
struct Scene {
    QString label;
    OcrScript script;
    RenderedText rendered;
    QString path;
};

// Gives ten scenes, the five layouts in English and then the same five in Chinese. The order
// matters to main(), which keeps the answers and the texts read without the classifier by scene
// index.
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
        {QSize(1280, 720), 12, 1000, 14, false}, {QSize(1280, 720), 12, 1000, 14, true},
        {QSize(1280, 720), 14, 700, 13, false},  {QSize(1920, 1080), 18, 1600, 16, false},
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
            // The layouts of a script pass 0, 3, 6, 9 and 12 as the start, and the second script
            // begins again at 0, so both scripts go through the same sequence.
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

// Takes its own copy, because sorting would otherwise reorder the caller's values. An even count
// gives the upper of the two middle values: for 1, 2, 3, 4 the index is 2 and the result 3. A
// single value, as from the one pass of Tesseract on 4 threads, is returned as it is.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Truth lines that no recognised line matches to within half its characters.
int lostLines(const QStringList &truth, const QString &read)
{
    const QStringList readLines = read.split(QLatin1Char('\n'));
    int lost = 0;
    for (const QString &line : truth) {
        // Starting at 1.0 means that a line without any usable candidate counts as lost. Read
        // lines are not used up by a match, so one of them may serve several truth lines.
        double best = 1.0;
        for (const QString &candidate : readLines)
            best = std::min(best, characterErrorRate(line, candidate, true));
        // Exactly half wrong still counts as found: with 20 characters, 10 errors give 0.50 and
        // pass, while 11 give 0.55 and the line is lost.
        if (best > 0.5)
            ++lost;
    }
    return lost;
}

QString goal(bool met, const QString &text)
{
    return QStringLiteral("%1 %2").arg(met ? QStringLiteral("[met]    ") : QStringLiteral("[NOT met]"), text);
}

}  // namespace

int main(int argc, char *argv[])
{
    // Has to happen before QGuiApplication is constructed, which picks the platform plugin.
    // Drawing text needs the GUI application but no window, so the benchmark also runs without a
    // display, and a platform set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The child leaves here, before anything is rendered or any further process is started.
    // Without this early return each child would start children of its own.
    if (args.value(1) == QLatin1String("--serve"))
        return serve(args.value(2), args.value(3).toInt(), args.value(4), args.value(5));
    int rounds = 5;
    const qsizetype roundsAt = args.indexOf(QStringLiteral("--rounds"));
    // A value that is not a number reads as 0 and is raised to 1, so there is at least one timed
    // round. The report below relies on that when it takes the first answer of a configuration.
    if (roundsAt >= 0 && roundsAt + 1 < args.size())
        rounds = std::max(1, args[roundsAt + 1].toInt());

    // Deletes the images when main() returns. The servers are declared later and therefore end
    // first, while the files still exist.
    QTemporaryDir folder;
    QList<Scene> scenes = renderScenes();
    for (int i = 0; i < scenes.size(); ++i) {
        scenes[i].path = folder.filePath(QStringLiteral("scene%1.png").arg(i));
        scenes[i].rendered.image.save(scenes[i].path);
    }

    // Correctness first, untimed, in this process: the batched run against the line-by-line reference.
    const auto reference = loadPipeline(4, QStringLiteral("shipped"));
    const auto batched = loadPipeline(4, QStringLiteral("batch"));
    const auto withoutClassifier = loadPipeline(4, QStringLiteral("shipped"), false);
    if (!reference || !batched || !withoutClassifier) {
        std::fprintf(stderr, "bench_ocr: the PP-OCRv4 files in models/ocr do not load (run scripts/setup.sh)\n");
        return 1;
    }
    int sameAsLineByLine = 0;
    int batchedSame = 0;
    QStringList noClassifierText;
    for (const Scene &scene : std::as_const(scenes)) {
        // The line-by-line text is the yardstick for both comparisons, and the same pipeline
        // object produces it and the side-by-side text, so a difference comes from the way the
        // lines are run and not from a different setup.
        const QString lineByLine = reference->runLineByLine(scene.rendered.image);
        sameAsLineByLine += reference->run(scene.rendered.image) == lineByLine;
        batchedSame += batched->run(scene.rendered.image) == lineByLine;
        noClassifierText.append(withoutClassifier->run(scene.rendered.image));
    }

    // The four timed configurations plus batched recognition, in processes of their own.
    std::vector<std::unique_ptr<Server>> servers;
    const QString english = QStringLiteral("eng");
    const QString chinese = QStringLiteral("chi_sim+eng");
    // The order of these push_back calls, three for 4 threads, three for 1 thread, then batched
    // and inline, has to match the enum below. The word "single" merely fills the mode argument
    // for Tesseract.
    for (int threads : {4, 1}) {
        const QString t = QString::number(threads);
        servers.push_back(std::make_unique<Server>(QStringLiteral("paddle %1t").arg(t),
                                                   QStringList{"paddle", t, "shipped", ""}, threads));
        servers.push_back(std::make_unique<Server>(QStringLiteral("tess en %1t").arg(t),
                                                   QStringList{"tesseract", t, "single", english}, threads));
        servers.push_back(std::make_unique<Server>(QStringLiteral("tess zh %1t").arg(t),
                                                   QStringList{"tesseract", t, "single", chinese}, threads));
    }
    servers.push_back(std::make_unique<Server>(QStringLiteral("paddle 4t batched"),
                                               QStringList{"paddle", "4", "batch", ""}, 4));
    servers.push_back(std::make_unique<Server>(QStringLiteral("paddle 4t inline"),
                                               QStringList{"paddle", "4", "inline", ""}, 4));
    for (const auto &server : servers) {
        if (!server->ok()) {
            std::fprintf(stderr, "bench_ocr: %s did not start\n", qPrintable(server->label()));
            return 1;
        }
    }
    // Indices into `servers` and into the second level of `answers`. A configuration added or
    // moved above has to be added or moved here as well, or the report reads another engine's
    // times under the wrong name.
    enum { Paddle4, TessEn4, TessZh4, Paddle1, TessEn1, TessZh1, PaddleBatched, PaddleInline };

    // answers[scene][server][round]
    std::vector<std::vector<std::vector<Answer>>> answers(scenes.size(),
                                                          std::vector<std::vector<Answer>>(servers.size()));
    // Round 0 is the warm-up, so 5 rounds make six passes and leave five stored answers.
    for (int round = 0; round <= rounds; ++round) {
        for (int s = 0; s < scenes.size(); ++s) {
            const bool englishScene = scenes[s].script == OcrScript::English;
            for (int k = 0; k < int(servers.size()); ++k) {
                // Each screen goes to the Tesseract language set of its own script. The skipped
                // pairs keep an empty list in `answers`, which the report does not read.
                if ((k == TessEn4 || k == TessEn1) && !englishScene)
                    continue;
                if ((k == TessZh4 || k == TessZh1) && englishScene)
                    continue;
                // Tesseract on 4 threads takes minutes per Chinese screen: one timed pass shows it.
                if ((k == TessEn4 || k == TessZh4) && round != 1)
                    continue;
                const Answer answer = servers[k]->ask(scenes[s].path);
                if (round > 0)  // round 0 warms caches and allocators up
                    answers[s][k].push_back(answer);
            }
        }
    }
    // The field is a pointer to member, so one function serves the total time and each of the
    // three steps. Each median is taken separately, so the steps shown for a screen may come from
    // different rounds and need not add up to its total.
    auto medianOf = [&](int s, int k, double Answer::*field) {
        std::vector<double> values;
        for (const Answer &a : answers[s][k])
            values.push_back(a.*field);
        return median(values);
    };

    std::printf("PaddleOCR PP-OCRv4 (det+cls+rec) against Tesseract 5 (eng for English, chi_sim+eng for Chinese), "
                "at 4 threads and at 1 thread each; median of %d interleaved rounds after a warm-up (Tesseract on 4 "
                "threads: one pass, it is slower than on 1), times in ms.\n",
                rounds);
    std::printf("CER: character error rate against the rendered text; nsp: spaces ignored; turned: lines the "
                "classifier called upside down / read turned; lost: text lines missing from the result.\n\n");
    std::printf("%-23s %5s | %7s %6s %6s %6s %7s %7s %6s %4s | %7s %7s %7s | %7s %7s %6s %6s\n", "image", "lines", "pad4",
                "det", "cls", "rec", "CER", "CERnsp", "turned", "lost", "tess4", "CER", "CERnsp", "pad1", "tess1",
                "x4t", "x1t");

    // Sums over the screens of one script. Times are sums of per-screen medians, and the Err
    // fields count wrong characters rather than rates, so that they can be divided by the
    // character counts at the end.
    struct Totals {
        double pad4 = 0, tess4 = 0, pad1 = 0, tess1 = 0, batched = 0, inlined = 0, det = 0, cls = 0, rec = 0;
        double chars = 0, charsNsp = 0, padErr = 0, padErrNsp = 0, tessErr = 0, tessErrNsp = 0, noClsErr = 0;
        int turned = 0, keptTurned = 0, lost = 0, images = 0;
    };
    Totals totals[2];
    for (int s = 0; s < scenes.size(); ++s) {
        const Scene &scene = scenes[s];
        const bool englishScene = scene.script == OcrScript::English;
        const int tess4 = englishScene ? TessEn4 : TessZh4;
        const int tess1 = englishScene ? TessEn1 : TessZh1;
        // Texts and line counts come from the first timed round, while the times are medians over
        // the rounds.
        const Answer &paddle = answers[s][Paddle4].front();
        const QString tessText = answers[s][tess4].front().text;
        const QString truth = scene.rendered.truth();
        const double padCer = characterErrorRate(truth, paddle.text);
        const double padCerNsp = characterErrorRate(truth, paddle.text, true);
        const double tessCer = characterErrorRate(truth, tessText);
        const double tessCerNsp = characterErrorRate(truth, tessText, true);
        const int lost = lostLines(scene.rendered.lines, paddle.text);
        const double pad4 = medianOf(s, Paddle4, &Answer::ms);
        const double t4 = medianOf(s, tess4, &Answer::ms);
        const double pad1 = medianOf(s, Paddle1, &Answer::ms);
        const double t1 = medianOf(s, tess1, &Answer::ms);
        std::printf("%-23s %5lld | %7.1f %6.1f %6.1f %6.1f %7.4f %7.4f %3d/%-2d %4d | %7.1f %7.4f %7.4f | %7.1f %7.1f "
                    "%6.2f %6.2f\n",
                    qPrintable(scene.label), static_cast<long long>(scene.rendered.lines.size()), pad4,
                    medianOf(s, Paddle4, &Answer::det), medianOf(s, Paddle4, &Answer::cls),
                    medianOf(s, Paddle4, &Answer::rec), padCer, padCerNsp, paddle.turned, paddle.keptTurned, lost, t4,
                    tessCer, tessCerNsp, pad1, t1, pad4 / t4, pad1 / t1);

        // Index 0 is English and 1 is Chinese, the same order as `names` below.
        Totals &t = totals[englishScene ? 0 : 1];
        const double chars = double(normaliseOcrText(truth).size());
        const double charsNsp = double(normaliseOcrText(truth, true).size());
        t.pad4 += pad4;
        t.tess4 += t4;
        t.pad1 += pad1;
        t.tess1 += t1;
        t.batched += medianOf(s, PaddleBatched, &Answer::ms);
        t.inlined += medianOf(s, PaddleInline, &Answer::ms);
        t.det += medianOf(s, Paddle4, &Answer::det);
        t.cls += medianOf(s, Paddle4, &Answer::cls);
        t.rec += medianOf(s, Paddle4, &Answer::rec);
        t.chars += chars;
        t.charsNsp += charsNsp;
        // Multiplying by the length turns the rate back into a number of wrong characters, so long
        // screens weigh more. Screens of 100 characters at 0.10 and 300 at 0.02 give 10 + 6 errors
        // in 400 characters, a rate of 0.04, where the plain mean would be 0.06.
        t.padErr += padCer * chars;
        t.padErrNsp += padCerNsp * charsNsp;
        t.tessErr += tessCer * chars;
        t.tessErrNsp += tessCerNsp * charsNsp;
        t.noClsErr += characterErrorRate(truth, noClassifierText[s]) * chars;
        t.turned += paddle.turned;
        t.keptTurned += paddle.keptTurned;
        t.lost += lost;
        ++t.images;
    }

    std::printf("\n%-8s | %8s %8s %6s | %8s %8s %6s | %8s %8s %6s | %8s %8s %6s | %7s | %s\n", "set", "pad4 ms",
                "tess4 ms", "x4t", "pad1 ms", "tess1 ms", "x1t", "CER pad", "CER tess", "ratio", "nsp pad", "nsp tess",
                "ratio", "pad-cls", "det/cls/rec share");
    const char *names[2] = {"English", "Chinese"};
    QStringList goals;
    QStringList equalBudget;
    for (int i = 0; i < 2; ++i) {
        const Totals &t = totals[i];
        // The shares are parts of the three steps together, not of the whole run, so they add up
        // to 100% and leave out time spent between the steps.
        const double steps = t.det + t.cls + t.rec;
        // The floor avoids a division by zero when Tesseract makes no error. The ratio is then
        // huge if PaddleOCR made one, which fails the goal, and 0 if it made none either, which
        // meets it.
        const double errRatio = t.padErr / std::max(t.tessErr, 1e-9);
        const double nspRatio = t.padErrNsp / std::max(t.tessErrNsp, 1e-9);
        std::printf("%-8s | %8.1f %8.1f %6.2f | %8.1f %8.1f %6.2f | %8.4f %8.4f %6.2f | %8.4f %8.4f %6.2f | %7.4f | "
                    "%.0f%% / %.0f%% / %.0f%%\n",
                    names[i], t.pad4 / t.images, t.tess4 / t.images, t.pad4 / t.tess4, t.pad1 / t.images,
                    t.tess1 / t.images, t.pad1 / t.tess1, t.padErr / t.chars, t.tessErr / t.chars, errRatio,
                    t.padErrNsp / t.charsNsp, t.tessErrNsp / t.charsNsp, nspRatio, t.noClsErr / t.chars,
                    100 * t.det / steps, 100 * t.cls / steps, 100 * t.rec / steps);
        // Tesseract's OpenMP threads cost it more than they give on these screens, so the goal is
        // set against its faster budget; PaddleOCR runs as the program ships it, on 4 threads.
        const double fastestTesseract = std::min(t.tess4, t.tess1);
        // The faster budget is chosen once for the whole script, not screen by screen. With totals
        // of 180 ms for PaddleOCR and 900 and 400 ms for Tesseract on 4 threads and on 1, the
        // ratio is 180 / 400 = 0.45 and the goal is met.
        goals.append(goal(t.pad4 / fastestTesseract <= 0.5,
                          QStringLiteral("%1 time, PaddleOCR on its 4 threads: %2 x Tesseract's on its faster %3 "
                                         "(goal <= 0.50)")
                              .arg(QLatin1String(names[i]))
                              .arg(t.pad4 / fastestTesseract, 0, 'f', 2)
                              .arg(t.tess1 <= t.tess4 ? QStringLiteral("1 thread") : QStringLiteral("4 threads"))));
        equalBudget.append(QStringLiteral("%1 time, 1 thread each: %2 x Tesseract's")
                             .arg(QLatin1String(names[i]))
                             .arg(t.pad1 / t.tess1, 0, 'f', 2));
        goals.append(goal(errRatio <= 0.2, QStringLiteral("%1 error rate: %2 x Tesseract's (goal <= 0.20); "
                                                          "without spaces %3 x")
                                               .arg(QLatin1String(names[i]))
                                               .arg(errRatio, 0, 'f', 2)
                                               .arg(nspRatio, 0, 'f', 2)));
        // Lines that the classifier called upside down are reported but do not fail the goal by
        // themselves; what counts is whether the pipeline then read them turned, or lost them.
        goals.append(goal(t.keptTurned == 0 && t.lost == 0,
                          QStringLiteral("%1 upright lines: %2 called upside down, %3 read turned, %4 lost (goal 0 "
                                         "turned, 0 lost)")
                              .arg(QLatin1String(names[i]))
                              .arg(t.turned)
                              .arg(t.keptTurned)
                              .arg(t.lost)));
    }
    std::printf("(x: PaddleOCR time / Tesseract time; ratio: PaddleOCR CER / Tesseract CER; pad-cls: PaddleOCR CER "
                "without the angle classifier)\n");

    // Totals over both scripts. The factors printed next to the other two modes are relative to
    // this one, so above 1 means slower than shipped: 1300 ms against 1000 ms prints as 1.30.
    const double single = totals[0].pad4 + totals[1].pad4;
    const double batchedMs = totals[0].batched + totals[1].batched;
    const double inlinedMs = totals[0].inlined + totals[1].inlined;
    std::printf("\nAll %lld images, 4 threads: lines side by side, four at a time (shipped) %.1f ms; each line in "
                "turn on all threads %.1f ms (x %.2f of shipped); batched recognition %.1f ms (x %.2f)\n",
                static_cast<long long>(scenes.size()), single, inlinedMs, inlinedMs / single, batchedMs,
                batchedMs / single);
    std::printf("Text equal to the line-by-line run: shipped pipeline on %d of %lld images, batched on %d of %lld\n",
                sameAsLineByLine, static_cast<long long>(scenes.size()), batchedSame,
                static_cast<long long>(scenes.size()));
    // The calls may be evaluated in any order, which does no harm, as each goes to a different
    // child and no request is pending by now. The division from kB to MB drops the remainder.
    std::printf("Peak resident memory (VmHWM) of an OCR process after all rounds: PaddleOCR 4 threads %ld MB, "
                "1 thread %ld MB, in turn %ld MB, batched %ld MB; Tesseract chi_sim+eng 4 threads %ld MB\n",
                servers[Paddle4]->peakKb() / 1024, servers[Paddle1]->peakKb() / 1024,
                servers[PaddleInline]->peakKb() / 1024, servers[PaddleBatched]->peakKb() / 1024,
                servers[TessZh4]->peakKb() / 1024);
    std::printf("\nGoals:\n");
    for (const QString &line : std::as_const(goals))
        std::printf("  %s\n", qPrintable(line));
    std::printf("For comparison, on one core each:\n");
    for (const QString &line : std::as_const(equalBudget))
        std::printf("  %s\n", qPrintable(line));
    // Goals that are not met show in the text alone. The exit status is 1 only when the models do
    // not load or a server does not start.
    return 0;
}
