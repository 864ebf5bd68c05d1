// Layer offload to llama.cpp's Vulkan backend, which lies beside this executable as it would beside
// tessaro. On a machine without a GPU the device is Mesa's llvmpipe, a real Vulkan implementation on
// the processor. What was offloaded is read from the library's own load report, not from our
// settings.
#include "engine_fixture_models.h"
#include "gpu_backend_probe.h"
#include "hy_mt_engine.h"
#include "llama_runtime.h"
#include "model_locator.h"
#include "test_environment.h"

#include <llama-cpp.h>

#include <QRegularExpression>
#include <QtTest>

#include <mutex>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Every line the library logs, kept while it is passed on unchanged to the runtime's own callback.
std::mutex g_linesMutex;
// One entry is one callback call, trimmed of its line break. Access goes through g_linesMutex
// because the library may log from other threads.
QStringList g_lines;
// Both are filled in initTestCase() before the recorder is installed, so the recorder does not see
// them change.
ggml_log_callback g_runtimeCallback = nullptr;
void *g_runtimeUserData = nullptr;

// The lock covers only the append. The forwarded call runs after its release, so a runtime
// callback that logs again cannot deadlock on this non-recursive mutex.
void recordingCallback(ggml_log_level level, const char *text, void *userData)
{
    {
        std::lock_guard<std::mutex> lock(g_linesMutex);
        if (text)
            g_lines.append(QString::fromUtf8(text).trimmed());
    }
    if (g_runtimeCallback)
        g_runtimeCallback(level, text, userData);
}

// Call this before each load whose report is read. Lines left from an earlier load would give
// offloadedLayers() two matches, which it answers with (-1, -1).
void clearLines()
{
    std::lock_guard<std::mutex> lock(g_linesMutex);
    g_lines.clear();
}

QStringList linesMatching(const QRegularExpression &pattern)
{
    std::lock_guard<std::mutex> lock(g_linesMutex);
    QStringList hits;
    for (const QString &line : g_lines)
        if (pattern.match(line).hasMatch())
            hits.append(line);
    return hits;
}

// "load_tensors: offloaded 2/2 layers to GPU" -> (2, 2); (-1, -1) when the load reported none.
QPair<int, int> offloadedLayers()
{
    static const QRegularExpression pattern(QStringLiteral("offloaded (\\d+)/(\\d+) layers to GPU"));
    const QStringList hits = linesMatching(pattern);
    // Two or more reports are rejected like none, since it would be unclear which load they belong
    // to. A load without offload still reports, for instance 0/2, and gives (0, 2).
    if (hits.size() != 1)
        return {-1, -1};
    const QRegularExpressionMatch m = pattern.match(hits.first());
    return {m.captured(1).toInt(), m.captured(2).toInt()};
}

QStringList vulkanGpuDevices()
{
    QStringList devices;
    for (size_t i = 0; i < ggml_backend_dev_count(); ++i) {
        ggml_backend_dev_t device = ggml_backend_dev_get(i);
        const QString name = QString::fromUtf8(ggml_backend_dev_name(device));
        // The name prefix keeps out GPUs of other backends, and the type keeps out the processor
        // device.
        if (ggml_backend_dev_type(device) == GGML_BACKEND_DEVICE_TYPE_GPU && name.startsWith(QLatin1String("Vulkan")))
            devices.append(name + QStringLiteral(" (") + QString::fromUtf8(ggml_backend_dev_description(device)) +
                           QLatin1Char(')'));
    }
    return devices;
}

} // namespace

// Qt Test runs initTestCase() first and skips the other slots if it fails, so they can rely on the
// model files and the recorder.
class TestVulkanOffload : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void probeSuggestsTheVulkanBackend();
    void layersGoToTheVulkanDevice_data();
    void layersGoToTheVulkanDevice();
    void noLayersMeansNoneOffloaded();
    void engineTranslatesOnTheVulkanDevice();

private:
    // The directory is deleted with this object, so the model files last for all tests.
    QTemporaryDir m_dir;
    EngineFixtureModels m_models;
};

void TestVulkanOffload::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_models.writeAll(m_dir.path(), kModelHeaderXorKey, &error), qPrintable(error));
    // The first load installs the runtime's log callback and loads the backends beside us; the
    // recorder then goes in front of that callback.
    LlamaRuntime runtime;
    QVERIFY2(runtime.load(m_models.chain(), 0), qPrintable(llamaErrorLog()));
    llama_log_get(&g_runtimeCallback, &g_runtimeUserData);
    QVERIFY(g_runtimeCallback);
    // The recorder gets the runtime's user data as its own and hands it on. It has to stay
    // installed: a later load that set the callback anew would leave g_lines empty.
    llama_log_set(recordingCallback, g_runtimeUserData);

    const QStringList devices = vulkanGpuDevices();
    // Without a device the offload tests could only fail with less telling messages, so the cause
    // is named here.
    QVERIFY2(!devices.isEmpty(), "no Vulkan GPU device registered: is mesa-vulkan-drivers installed?");
    qInfo("Vulkan devices: %s", qPrintable(devices.join(QStringLiteral(", "))));
}

void TestVulkanOffload::probeSuggestsTheVulkanBackend()
{
    const GpuProbeResult result = GpuBackendProbe::probe(QString());
    QCOMPARE(result.summary, QStringLiteral("GPU: ggml-vulkan found (suggested layers 99)"));
    QVERIFY(result.backendFound);
    QVERIFY(result.vulkanHint);
    QCOMPARE(result.suggestedLayers, 99u);
    QVERIFY(result.foundFiles.contains(QStringLiteral("libggml-vulkan.so")));
}

// Data slots run after initTestCase(), so the model paths are already valid here.
void TestVulkanOffload::layersGoToTheVulkanDevice_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("answer");
    QTest::newRow("chain") << m_models.chain() << chainModelAnswer();
    QTest::newRow("medium") << m_models.medium() << mediumModelAnswer();
}

void TestVulkanOffload::layersGoToTheVulkanDevice()
{
    QFETCH(QString, model);
    QFETCH(QString, answer);
    // The suggested 99 is more than the fixtures have layers. The library caps the request, so the
    // test compares the two reported numbers with each other and not with 99.
    const uint layers = GpuBackendProbe::probe(QString()).suggestedLayers;

    clearLines();
    LlamaRuntime runtime;
    QVERIFY2(runtime.load(model, int(layers)), qPrintable(llamaErrorLog()));
    const QPair<int, int> offloaded = offloadedLayers();
    qInfo("%s", qPrintable(linesMatching(QRegularExpression(QStringLiteral("offloaded|using device|Vulkan0 model buffer")))
                              .join(QStringLiteral(" | "))));
    // Needed before the equality check: a missing report gives (-1, -1), whose halves are equal
    // and would pass.
    QVERIFY2(offloaded.second > 0, "the load reported no offload line");
    QCOMPARE(offloaded.first, offloaded.second);
    QVERIFY(!linesMatching(QRegularExpression(QStringLiteral("using device Vulkan\\d"))).isEmpty());
    // The layer count is what the loader planned; this line shows that a buffer for the weights
    // was allocated on the device.
    QVERIFY(!linesMatching(QRegularExpression(QStringLiteral("Vulkan\\d model buffer size"))).isEmpty());

    // The same answer as on the processor, every time: the margins of the fixture hold on the
    // device's arithmetic too.
    for (int run = 0; run < 2; ++run) {
        QString error;
        // Both runs share one runtime, so state left over from the first answer would show in the
        // second.
        QCOMPARE(runtime.generate(QStringLiteral("Translate: hello"), &error), answer);
        QCOMPARE(error, QString());
    }
}

void TestVulkanOffload::noLayersMeansNoneOffloaded()
{
    clearLines();
    LlamaRuntime runtime;
    QVERIFY2(runtime.load(m_models.chain(), 0), qPrintable(llamaErrorLog()));
    const QPair<int, int> offloaded = offloadedLayers();
    // Also shows that the recorder saw this load. Without that, the check for no Vulkan buffer
    // would pass on an empty log.
    QVERIFY2(offloaded.second > 0, "the load reported no offload line");
    QCOMPARE(offloaded.first, 0);
    QVERIFY(linesMatching(QRegularExpression(QStringLiteral("Vulkan\\d model buffer size"))).isEmpty());
    QCOMPARE(runtime.generate(QStringLiteral("Translate: hello")), chainModelAnswer());
}

void TestVulkanOffload::engineTranslatesOnTheVulkanDevice()
{
    HyMtEngine engine;
    // Set before loadModel(), because layers are placed while the model loads.
    engine.setGpuLayers(99);
    clearLines();
    QVERIFY(engine.loadModel(m_models.chain()));
    // The status text shows the requested 99; the counts read from the log below show what was
    // really placed.
    QVERIFY2(engine.statusText().contains(QStringLiteral("GPU layers 99")), qPrintable(engine.statusText()));
    const QPair<int, int> offloaded = offloadedLayers();
    QVERIFY(offloaded.second > 0);
    QCOMPARE(offloaded.first, offloaded.second);

    TranslateRequest request;
    request.text = QStringLiteral("Hello, world!");
    request.targetLanguage = 2;
    const TranslateResult result = engine.translateSync(request);
    QVERIFY2(result.ok, qPrintable(result.error));
    // The engine wraps the text in its own prompt, yet the fixture model gives the same answer as
    // for the bare prompts above.
    QCOMPARE(result.text, chainModelAnswer());
}

TESSARO_TEST_GUILESS_MAIN(TestVulkanOffload)
#include "tst_vulkan_offload.moc"
