/*
 * Creates temporary folders with empty files under library names, runs the GPU backend probe on
 * them and compares the result it returns. Because the files have no content, every expectation
 * here rests on file names alone. The table-driven tests cover the flags, the suggested layers and
 * the help text, which depends on where the folder lies. Two further tests fix the order and
 * uniqueness of the found files, and the folder used when no argument is given. No state is shared
 * between tests, since each builds its own folder.
 */
#include "gpu_backend_probe.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using tessaro::GpuBackendProbe;
using tessaro::GpuProbeResult;

class TestGpuBackendProbe : public QObject {
    Q_OBJECT
private slots:
    void probe_data();
    void probe();
    void helpNamesWhatAppliesWhereTheProgramIs_data();
    void helpNamesWhatAppliesWhereTheProgramIs();
    void exactAndPatternMatchListTheFileOnce();
    void emptyFolderArgumentMeansTheExecutablesFolder();
};

void TestGpuBackendProbe::probe_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("backend");
    QTest::addColumn<bool>("cuda");
    QTest::addColumn<bool>("vulkan");
    QTest::addColumn<bool>("hip");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("detailsStart");

    const QString vulkanSummary = "GPU: ggml-vulkan found (suggested layers 99)";
    const QString cudaSummary = "GPU: ggml-cuda found (suggested layers 99)";
    const QString hintSummary = "GPU: runtime hints found, but no ggml-* backend library";
    const QString noneSummary = "GPU: no backend detected (CPU suggested, layers 0)";

    QTest::newRow("vulkan backend and loader")
        << QStringList{"libggml-vulkan.so", "libvulkan.so.1"} << true << false << true << false << vulkanSummary
        << "Detected the ggml-vulkan backend.";
    // The version sits inside the name, so an exact look-up of libggml-cuda.so would miss this
    // file. The row passes only if a name pattern finds it.
    QTest::newRow("versioned cuda backend by pattern only")
        << QStringList{"libggml-cuda-12.4.so"} << true << true << false << false << cudaSummary
        << "Detected the ggml-cuda backend library.";
    // A runtime without a ggml library raises the hint flag but not backendFound, so the suggested
    // layers stay 0 while the summary still mentions hints.
    QTest::newRow("cuda runtime only") << QStringList{"libcudart.so.12"} << false << true << false << false
                                       << hintSummary << "The directory may contain CUDA/Vulkan runtimes";
    QTest::newRow("hip backend") << QStringList{"libggml-hip.so"} << true << false << false << true
                                 << "GPU: ggml-hip found (suggested layers 99)" << "Detected the ggml-hip backend.";
    QTest::newRow("hip runtime only") << QStringList{"libamdhip64.so"} << false << false << false << true
                                      << hintSummary << "The directory may contain";
    // Both hint flags are set, yet the summary and the details name CUDA alone. The Vulkan file
    // comes first in the list to show that creation order does not decide.
    QTest::newRow("cuda beats vulkan") << QStringList{"libggml-vulkan.so", "libggml-cuda.so"} << true << true << true
                                       << false << cudaSummary << "Detected the ggml-cuda backend library.";
    QTest::newRow("empty folder") << QStringList{} << false << false << false << false << noneSummary
                                  << "No ggml-cuda / ggml-vulkan found in the app folder.";
    QTest::newRow("CPU libraries only") << QStringList{"libggml-cpu-x64.so", "libllama.v0.4.0.so"} << false << false
                                        << false << false << noneSummary << "No ggml-cuda";
}

void TestGpuBackendProbe::probe()
{
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        // Opening for writing creates the file, and the QFile destructor closes it at the end of
        // each pass.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const GpuProbeResult r = GpuBackendProbe::probe(dir.path());
    QTEST(r.backendFound, "backend");
    QTEST(r.cudaHint, "cuda");
    QTEST(r.vulkanHint, "vulkan");
    QTEST(r.hipHint, "hip");
    // The layer count follows from backendFound alone: 99 with a backend, 0 without, even when
    // runtime hints are present.
    QCOMPARE(r.suggestedLayers, r.backendFound ? 99u : 0u);
    QTEST(r.summary, "summary");
    QFETCH(QString, detailsStart);
    QVERIFY2(r.details.startsWith(detailsStart), qPrintable(r.details));
    QVERIFY(r.details.endsWith(QStringLiteral("\n\nApp folder:\n") + QDir::toNativeSeparators(dir.path())));
    // The list heading must appear exactly when there is something to list, so an empty folder
    // gives no bare heading.
    QCOMPARE(r.details.contains(QStringLiteral("\n\nFound files:\n- ")), !r.foundFiles.isEmpty());
    // Only GPU libraries count as found, in group order.
    QStringList expectedFound;
    for (const QString &name : files) {
        if (!name.startsWith(QLatin1String("libggml-cpu")) && !name.startsWith(QLatin1String("libllama")))
            expectedFound.append(name);
    }
    // Compared as sets because a row lists files in its own order while the probe reports by
    // group. In "cuda beats vulkan" the two orders may differ.
    QCOMPARE(QSet<QString>(r.foundFiles.begin(), r.foundFiles.end()),
             QSet<QString>(expectedFound.begin(), expectedFound.end()));
    // Sets hide repeats: one file reported twice would pass the comparison above but gives a size
    // of 2 against 1 here.
    QCOMPARE(r.foundFiles.size(), expectedFound.size());
}

void TestGpuBackendProbe::helpNamesWhatAppliesWhereTheProgramIs_data()
{
    QTest::addColumn<QString>("layout"); // the library folder below a temporary root
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("namesTheScript");
    const QString hintSummary = "GPU: runtime hints found, but no ggml-* backend library";
    const QString noneSummary = "GPU: no backend detected (CPU suggested, layers 0)";
    // A build tree has the source checkout's script; an installed program has only its folder.
    QTest::newRow("build tree") << "build/bin" << QStringList{} << noneSummary << true;
    // The runtime changes the summary from none to hints, but the script advice depends on the
    // layout alone, so it stays true.
    QTest::newRow("build tree with a runtime") << "build/bin" << QStringList{"libcudart.so.12"} << hintSummary << true;
    QTest::newRow("installed") << "usr/lib/tessaro" << QStringList{} << noneSummary << false;
    QTest::newRow("installed with a runtime")
        << "usr/lib/tessaro" << QStringList{"libcudart.so.12"} << hintSummary << false;
}

void TestGpuBackendProbe::helpNamesWhatAppliesWhereTheProgramIs()
{
    QFETCH(QString, layout);
    QFETCH(QStringList, files);
    QTemporaryDir root;
    // The layout is only a relative path below the temporary root, so "build/bin" is enough to
    // make the probe treat the folder as a build tree.
    const QString folder = root.filePath(layout);
    QVERIFY(QDir().mkpath(folder));
    for (const QString &name : files) {
        QFile f(QDir(folder).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const GpuProbeResult r = GpuBackendProbe::probe(folder);
    QTEST(r.summary, "summary");
    QFETCH(bool, namesTheScript);
    QCOMPARE(r.details.contains(QStringLiteral("scripts/build_llama_cuda")), namesTheScript);
    // Without a script to point to, the help must name the target folder and both library files,
    // so that the user can copy one by hand.
    if (!namesTheScript) {
        QVERIFY2(r.details.contains(QStringLiteral("2. Copy it into ") + QDir::toNativeSeparators(folder)),
                 qPrintable(r.details));
        QVERIFY(r.details.contains(QStringLiteral("libggml-cuda.so")));
        QVERIFY(r.details.contains(QStringLiteral("libggml-vulkan.so")));
    }
    QVERIFY(r.details.endsWith(QStringLiteral("\n\nApp folder:\n") + QDir::toNativeSeparators(folder)));
}

void TestGpuBackendProbe::exactAndPatternMatchListTheFileOnce()
{
    QTemporaryDir dir;
    // Created in an order that differs from the expected one, so a result in creation order would
    // fail.
    for (const char *name : {"libcudart.so.12", "libggml-vulkan.so", "libvulkan.so.1"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const GpuProbeResult r = GpuBackendProbe::probe(dir.path());
    // Groups in their order (Vulkan backend, then CUDA runtime, then Vulkan runtime); the pattern
    // pass finds libcudart.so.12 again and must not repeat it.
    QCOMPARE(r.foundFiles, (QStringList{"libggml-vulkan.so", "libcudart.so.12", "libvulkan.so.1"}));
    QVERIFY(r.details.contains(QStringLiteral("Found files:\n- libggml-vulkan.so\n- libcudart.so.12\n- libvulkan.so.1\n\n")));
}

void TestGpuBackendProbe::emptyFolderArgumentMeansTheExecutablesFolder()
{
    // The build places only the CPU variants beside the executables.
    const GpuProbeResult r = GpuBackendProbe::probe();
    // This holds as long as no GPU backend or runtime library lies beside the test executable.
    // Adding one there would change the summary.
    QCOMPARE(r.summary, QStringLiteral("GPU: no backend detected (CPU suggested, layers 0)"));
    QVERIFY(r.details.endsWith(QDir::toNativeSeparators(QCoreApplication::applicationDirPath())));
}

TESSARO_TEST_GUILESS_MAIN(TestGpuBackendProbe)
#include "tst_gpu_backend_probe.moc"
