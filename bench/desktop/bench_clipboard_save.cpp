// The clipboard save of the selection capture against Qt's own clipboard copy (every format Qt lists,
// each read through QClipboard::mimeData), on a 3840 x 2880 picture owned by another X client: a Qt
// program offering it in every encoding Qt writes, and xclip serving one PNG file. Prints the wall
// time of each, the longest the main thread went without turning its event loop, the memory the
// kept copy holds (VmRSS growth while it is held) and the forms kept, with the ratios; and the same
// against an owner that never answers.
// Needs an X display; without one it runs itself again under xvfb-run.
//   bench_clipboard_save [--rounds N]   (3 by default)
#include "bench_process_memory.h"
#include "synthetic_copy.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tessaro;

namespace {

struct Figures {
    double ms = 0;
    double longestGapMs = 0;
    double keptMib = 0;
    int forms = 0;
    qint64 keptBytes = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Runs `save` while a 5 ms timer measures the longest gap between its ticks.
template <typename Save> Figures measure(Save save)
{
    Figures figures;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    const long before = bench::processStatusKib("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticks.start();
    save(&figures);
    longest = std::max(longest, sinceTick.elapsed());
    figures.ms = double(clock.nsecsElapsed()) / 1e6;
    figures.longestGapMs = double(longest);
    figures.keptMib = double(bench::processStatusKib("VmRSS:") - before) / 1024.0;
    return figures;
}

// Qt's own copy: every format the current content lists, each one's bytes.
Figures qtFullCopy()
{
    std::unique_ptr<QMimeData> kept;
    Figures figures = measure([&](Figures *f) {
        const QMimeData *current = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        kept = std::make_unique<QMimeData>();
        for (const QString &format : current ? current->formats() : QStringList()) {
            kept->setData(format, current->data(format));
            f->keptBytes += kept->data(format).size();
        }
        f->forms = int(kept->formats().size());
    });
    return figures;
}

Figures boundedSave(SyntheticCopy *copy, int deadlineMs)
{
    ClipboardSnapshot kept;
    return measure([&](Figures *f) {
        kept = copy->saveClipboard(QDeadlineTimer(deadlineMs));
        f->forms = int(kept.data.size()) + (kept.hasText ? 1 : 0) + (kept.image.isNull() ? 0 : 1);
        f->keptBytes = kept.byteSize();
    });
}

void print(const char *owner, const char *way, const std::vector<Figures> &rounds)
{
    std::vector<double> ms, gaps, mib;
    for (const Figures &f : rounds) {
        ms.push_back(f.ms);
        gaps.push_back(f.longestGapMs);
        mib.push_back(f.keptMib);
    }
    std::printf("%-22s %-26s %9.1f ms  longest gap %7.1f ms  RSS growth %7.1f MiB  kept %6.1f MiB in %2d forms\n", owner,
                way, median(ms), median(gaps), median(mib), double(rounds.back().keptBytes) / (1024.0 * 1024.0),
                rounds.back().forms);
}

double medianMs(const std::vector<Figures> &rounds)
{
    std::vector<double> ms;
    for (const Figures &f : rounds)
        ms.push_back(f.ms);
    return median(ms);
}

}  // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QStringList arguments{QStringLiteral("-a"), QString::fromLocal8Bit(argv[0])};
        for (int i = 1; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        qputenv("QT_QPA_PLATFORM", "xcb");
        return QProcess::execute(QStringLiteral("xvfb-run"), arguments);
    }
    QApplication app(argc, argv);
    const int rounds = std::max(1, app.arguments().indexOf(QStringLiteral("--rounds")) > 0
                                       ? app.arguments().value(app.arguments().indexOf(QStringLiteral("--rounds")) + 1).toInt()
                                       : 3);
    std::unique_ptr<SyntheticCopy> copy = SyntheticCopy::create();
    QTemporaryDir dir;

    QImage image(3840, 2880, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QRandomGenerator noise(7);
    for (int y = 0; y < 1200; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < 1200; ++x)
            line[x] = noise.generate() | 0xff000000u;
    }
    const QString png = dir.filePath(QStringLiteral("large.png"));
    image.save(png);

    struct Owner {
        const char *name;
        QString program;
        QStringList arguments;
        bool answers = true;
    };
    const std::vector<Owner> owners{
        {"Qt program, 3840x2880", QCoreApplication::applicationDirPath() + QStringLiteral("/desktop_peer"),
         {QStringLiteral("--select"), QStringLiteral("x"), QStringLiteral("--own-image"), QStringLiteral("3840x2880")}},
        {"xclip, PNG file", QStringLiteral("xclip"),
         {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), QStringLiteral("image/png"),
          QStringLiteral("-i"), png}},
        {"owner never answers", QCoreApplication::applicationDirPath() + QStringLiteral("/desktop_peer"),
         {QStringLiteral("--select"), QStringLiteral("x"), QStringLiteral("--mute-clipboard-owner")},
         false},
    };
    std::printf("clipboard save of a 3840x2880 picture owned by another X client; medians of %d rounds\n", rounds);
    for (const Owner &owner : owners) {
        QProcess process;
        process.start(owner.program, owner.arguments);
        process.waitForStarted(5000);
        // Owned once the owner's clipboard answers TARGETS to another program.
        QElapsedTimer wait;
        wait.start();
        while (!owner.answers && wait.elapsed() < 15000 && !process.readAllStandardOutput().contains("ready "))
            process.waitForReadyRead(100);
        while (owner.answers && wait.elapsed() < 15000) {
            QProcess probe;
            probe.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                  QStringLiteral("clipboard"), QStringLiteral("-t"),
                                                  QStringLiteral("TARGETS")});
            probe.waitForFinished(3000);
            if (probe.readAllStandardOutput().contains("image/png"))
                break;
        }
        std::vector<Figures> bounded, unbounded, full;
        for (int round = 0; round < rounds; ++round) {
            bounded.push_back(boundedSave(copy.get(), 500));
            if (owner.answers)  // how long the whole answer takes, without the capture's bound
                unbounded.push_back(boundedSave(copy.get(), 60000));
            full.push_back(qtFullCopy());
        }
        print(owner.name, "bounded save (500 ms)", bounded);
        if (!unbounded.empty())
            print(owner.name, "bounded save (60 s)", unbounded);
        print(owner.name, "Qt copy of every format", full);
        std::printf("%-22s ratio bounded save (500 ms) / Qt copy: time %.3f, longest gap %.3f\n", owner.name,
                    medianMs(bounded) / std::max(0.001, medianMs(full)),
                    bounded.back().longestGapMs / std::max(1.0, full.back().longestGapMs));
        process.kill();
        process.waitForFinished(5000);
    }
    return 0;
}
