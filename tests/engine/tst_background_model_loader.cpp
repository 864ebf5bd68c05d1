// The background model load as the main window uses it: unscrambling and loading off the main
// thread, the outcome back on it, and the unscrambled copies cleaned up.
#include "abandoned_model_copies.h"
#include "background_model_loader.h"
#include "engine_fixture_models.h"
#include "hy_mt_engine.h"
#include "model_locator.h"
#include "test_environment.h"

#include <QtTest>

#include <QSemaphore>

#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// The private folder the copies are written to.
QString copyFolder()
{
    return modelCopyFolders().first();
}

QStringList temporaryCopies()
{
    return QDir(copyFolder()).entryList({QStringLiteral("tessaro_model_*")}, QDir::Files);
}

TranslateRequest request(const QString &text)
{
    TranslateRequest r;
    r.text = text;
    return r;
}

// An engine whose load throws, as a foreign implementation of the contract might.
class ThrowingEngine : public ITranslationEngine {
public:
    bool isReady() const override { return false; }
    QString statusText() const override { return QString(); }
    bool loadModel(const QString &, const QString &) override { throw std::runtime_error("load exploded"); }
    void unloadModel() override {}
    void translate(const TranslateRequest &) override {}
};

} // namespace

class TestBackgroundModelLoader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void scrambledModelLoadsFromACopyOffTheMainThread();
    void plainModelNeedsNoCopy();
    void reloadRemovesThePreviousCopy();
    void loadsStartedTogetherLeaveOneCopy();
    void exitRemovesTheCopies();
    void missingModelFails();
    void failedLoadLeavesNoCopy();
    void exceptionCountsAsFailure();
    void copyThatCannotBeWrittenFailsTheLoad();
    void startCreatesTheUsersFolderWhenNothingIsFound();
    void startUsesTheFolderBesideTheExecutable();
    void modelThatIsNoRegularFileFailsAtOnce_data();
    void modelThatIsNoRegularFileFailsAtOnce();
    void exitDoesNotWaitForAHangingLoad();

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_tempFolder;
    EngineFixtureModels m_models;
};

void TestBackgroundModelLoader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_tempFolder.isValid());
    qputenv("TMPDIR", QFile::encodeName(m_tempFolder.path()));
    QCOMPARE(QDir::tempPath(), m_tempFolder.path());
    QString error;
    QVERIFY2(m_models.writeAll(m_dir.path(), kModelHeaderXorKey, &error), qPrintable(error));
}

void TestBackgroundModelLoader::cleanup()
{
    for (const QString &name : temporaryCopies())
        QFile::remove(QDir(copyFolder()).filePath(name));
}

void TestBackgroundModelLoader::scrambledModelLoadsFromACopyOffTheMainThread()
{
    HyMtEngine engine;
    BackgroundModelLoader loader(&engine);
    QThread *loadingThread = nullptr;
    connect(
        &engine, &HyMtEngine::statusChanged, this,
        [&loadingThread](const QString &status) {
            if (status.startsWith(QStringLiteral("Loading model:")))
                loadingThread = QThread::currentThread();
        },
        Qt::DirectConnection);
    QThread *finishedOn = nullptr;
    connect(&loader, &BackgroundModelLoader::loadFinished, this,
            [&finishedOn] { finishedOn = QThread::currentThread(); });
    QSignalSpy finished(&loader, &BackgroundModelLoader::loadFinished);

    loader.startLoading(m_models.scrambled());
    QVERIFY(loader.isLoading());
    QVERIFY(finished.wait(60000));
    QVERIFY(!loader.isLoading());
    QCOMPARE(finishedOn, QThread::currentThread());
    QVERIFY(loadingThread != nullptr && loadingThread != QThread::currentThread());

    QCOMPARE(finished.at(0).at(0).toBool(), true);
    const QString copy = finished.at(0).at(1).toString();
    QCOMPARE(loader.temporaryModelPath(), copy);
    QCOMPARE(temporaryCopies(), QStringList{QFileInfo(copy).fileName()});
    // The engine names the file the user placed, not the copy it loaded.
    QCOMPARE(engine.statusText(), QStringLiteral("Ready · scrambled.dat · GPU layers 0 · local llama.cpp · offline by "
                                                 "default"));
    QCOMPARE(engine.translateSync(request(QStringLiteral("Hello"))).text, chainModelAnswer());
}

void TestBackgroundModelLoader::plainModelNeedsNoCopy()
{
    HyMtEngine engine;
    BackgroundModelLoader loader(&engine);
    QSignalSpy finished(&loader, &BackgroundModelLoader::loadFinished);
    loader.startLoading(m_models.chain());
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(finished.at(0).at(1).toString(), m_models.chain());
    QCOMPARE(loader.temporaryModelPath(), QString());
    QCOMPARE(temporaryCopies(), QStringList());
}

void TestBackgroundModelLoader::reloadRemovesThePreviousCopy()
{
    HyMtEngine engine;
    BackgroundModelLoader loader(&engine);
    QSignalSpy finished(&loader, &BackgroundModelLoader::loadFinished);
    loader.startLoading(m_models.scrambled());
    QVERIFY(finished.wait(60000));
    const QString first = loader.temporaryModelPath();
    QVERIFY(QFileInfo::exists(first));

    engine.setGpuLayers(2);
    loader.startLoading(m_models.scrambled());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 60000);
    const QString second = loader.temporaryModelPath();
    QVERIFY(second != first);
    QVERIFY(!QFileInfo::exists(first));
    QCOMPARE(temporaryCopies(), QStringList{QFileInfo(second).fileName()});
    QVERIFY(engine.statusText().contains(QStringLiteral("GPU layers 2")));

    // Loading a plain file afterwards leaves no copy at all.
    loader.startLoading(m_models.chain());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, 60000);
    QCOMPARE(temporaryCopies(), QStringList());
    QCOMPARE(loader.temporaryModelPath(), QString());
}

void TestBackgroundModelLoader::loadsStartedTogetherLeaveOneCopy()
{
    HyMtEngine engine;
    BackgroundModelLoader loader(&engine);
    QSignalSpy finished(&loader, &BackgroundModelLoader::loadFinished);
    loader.startLoading(m_models.scrambled());
    loader.startLoading(m_models.scrambled());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 60000);
    QVERIFY(engine.isReady());
    const QStringList left = temporaryCopies();
    QCOMPARE(left.size(), 1);
    QCOMPARE(QDir(copyFolder()).filePath(left.first()), loader.temporaryModelPath());
    QVERIFY(!engine.statusText().contains(left.first()));
    QVERIFY(engine.statusText().contains(QStringLiteral("scrambled.dat")));
}

void TestBackgroundModelLoader::exitRemovesTheCopies()
{
    HyMtEngine engine;
    {
        BackgroundModelLoader loader(&engine);
        QSignalSpy finished(&loader, &BackgroundModelLoader::loadFinished);
        loader.startLoading(m_models.scrambled());
        QVERIFY(finished.wait(60000));
        QCOMPARE(temporaryCopies().size(), 1);
        loader.removeTemporaryCopies();
        QCOMPARE(temporaryCopies(), QStringList());
        QCOMPARE(loader.temporaryModelPath(), QString());
    }
    {
        // Destroyed while its load still runs: the destructor waits for it and removes its copy.
        BackgroundModelLoader loader(&engine);
        loader.startLoading(m_models.scrambled());
    }
    QCOMPARE(temporaryCopies(), QStringList());
    QVERIFY(engine.isReady());
}

void TestBackgroundModelLoader::missingModelFails()
{
    HyMtEngine engine;
    BackgroundModelLoader loader(&engine);
    QSignalSpy finished(&loader, &BackgroundModelLoader::loadFinished);
    const QString missing = m_dir.filePath(QStringLiteral("absent/tessaro.dat"));
    loader.startLoading(missing);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), missing);
    QVERIFY(engine.statusText().startsWith(QStringLiteral("Model not found: ")));
}

void TestBackgroundModelLoader::failedLoadLeavesNoCopy()
{
    // A scrambled file whose body is broken: the copy is written, the load fails, and the copy
    // (as large as the model) must not wait in the temporary folder until the program exits.
    const QString broken = m_dir.filePath(QStringLiteral("broken-scrambled.dat"));
    QString error;
    QVERIFY2(writeHeaderScrambledCopy(m_models.truncated(), broken, kModelHeaderXorKey, &error), qPrintable(error));
    HyMtEngine engine;
    BackgroundModelLoader loader(&engine);
    QSignalSpy finished(&loader, &BackgroundModelLoader::loadFinished);
    loader.startLoading(broken);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(QFileInfo(finished.at(0).at(1).toString()).fileName().startsWith(QStringLiteral("tessaro_model_")));
    QCOMPARE(temporaryCopies(), QStringList());
    QCOMPARE(loader.temporaryModelPath(), QString());
}

void TestBackgroundModelLoader::exceptionCountsAsFailure()
{
    ThrowingEngine engine;
    BackgroundModelLoader loader(&engine);
    QSignalSpy finished(&loader, &BackgroundModelLoader::loadFinished);
    loader.startLoading(m_models.chain());
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
}

void TestBackgroundModelLoader::copyThatCannotBeWrittenFailsTheLoad()
{
    // The temporary folder is a file: no copy can be created. The scrambled file itself is not
    // handed to the engine (it would fail with a misleading library message); the loader reports
    // why, and the engine keeps the model it has.
    HyMtEngine engine;
    BackgroundModelLoader loader(&engine);
    QSignalSpy finished(&loader, &BackgroundModelLoader::loadFinished);
    loader.startLoading(m_models.chain());
    QVERIFY(finished.wait(60000));
    QVERIFY(engine.isReady());

    const QString notAFolder = m_dir.filePath(QStringLiteral("temp-is-a-file"));
    QFile blocker(notAFolder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Neither of the folders a copy may go to can be made.
    const QByteArray previous = qgetenv("TMPDIR");
    const QByteArray previousCache = qgetenv("XDG_CACHE_HOME");
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(notAFolder));
    QSignalSpy statuses(&engine, &HyMtEngine::statusChanged);
    loader.startLoading(m_models.scrambled());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 60000);
    qputenv("TMPDIR", previous);
    qputenv("XDG_CACHE_HOME", previousCache);

    QCOMPARE(finished.at(1).at(0).toBool(), false);
    const QString failure = finished.at(1).at(2).toString();
    QVERIFY2(failure.startsWith(QStringLiteral("Model load failed: Cannot write the unscrambled copy of scrambled.dat "
                                               "to %1/tessaro-%2: ")
                                    .arg(notAFolder)
                                    .arg(::geteuid())),
             qPrintable(failure));
    QCOMPARE(statuses.count(), 0);
    QVERIFY(engine.isReady());
    QCOMPARE(temporaryCopies(), QStringList());
}

void TestBackgroundModelLoader::startCreatesTheUsersFolderWhenNothingIsFound()
{
    // An installed program: no models folder beside it or above it. The user's data folder is
    // created, and the not-found status tells the user that folder by its full path.
    const QString appDir = m_dir.filePath(QStringLiteral("install/lib/app/bin"));
    QVERIFY(QDir().mkpath(appDir));
    const QString userFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                   .filePath(QStringLiteral("Tessaro/models"));
    QVERIFY(!QFileInfo::exists(userFolder));
    HyMtEngine engine;
    BackgroundModelLoader loader(&engine, appDir);
    QSignalSpy finished(&loader, &BackgroundModelLoader::loadFinished);
    const QString expected = QDir(userFolder).filePath(QStringLiteral("tessaro.dat"));
    QCOMPARE(loader.start(), expected);
    QVERIFY(QFileInfo(userFolder).isDir());
    QVERIFY(!QFileInfo::exists(QDir(appDir).filePath(QStringLiteral("models"))));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(engine.statusText(), QStringLiteral("Model not found: place Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB, Linux-ready) "
                                                 "in %1 (offline by default; copy it manually)")
                                      .arg(userFolder));

    // The packaged, scrambled tessaro.dat placed there loads through a copy, under its own name.
    QVERIFY(QFile::copy(m_models.scrambled(), expected));
    QCOMPARE(loader.start(), expected);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 60000);
    QCOMPARE(finished.at(1).at(0).toBool(), true);
    QVERIFY(QFileInfo(finished.at(1).at(1).toString()).fileName().startsWith(QStringLiteral("tessaro_model_")));
    QVERIFY2(engine.statusText().startsWith(QStringLiteral("Ready · tessaro.dat · ")), qPrintable(engine.statusText()));
    QVERIFY(QFile::remove(expected));
}

void TestBackgroundModelLoader::startUsesTheFolderBesideTheExecutable()
{
    const QString appDir = m_dir.filePath(QStringLiteral("portable"));
    QVERIFY(QDir().mkpath(appDir + QStringLiteral("/models")));
    const QString model = appDir + QStringLiteral("/models/Hy-MT2-1.8B-Q4_K_M.gguf");
    QVERIFY(QFile::copy(m_models.chain(), model));
    HyMtEngine engine;
    BackgroundModelLoader loader(&engine, appDir);
    QSignalSpy finished(&loader, &BackgroundModelLoader::loadFinished);
    QCOMPARE(loader.start(), model);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(0).toBool(), true);
}

void TestBackgroundModelLoader::modelThatIsNoRegularFileFailsAtOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found"); // by start(), in the models folder beside the executable
    QTest::newRow("FIFO named tessaro.dat, found by start()") << QStringLiteral("tessaro.dat") << true;
    QTest::newRow("FIFO named like a model, loaded by name") << QStringLiteral("Hy-MT2-1.8B-Q4_K_M.gguf") << false;
}

void TestBackgroundModelLoader::modelThatIsNoRegularFileFailsAtOnce()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    // Nobody writes to the FIFO: a load that opened it as a file would wait for ever.
    const QString appDir = m_dir.filePath(QStringLiteral("fifo-%1").arg(QString(QTest::currentDataTag()).size()));
    QVERIFY(QDir().mkpath(appDir + QStringLiteral("/models")));
    const QString fifo = appDir + QStringLiteral("/models/") + name;
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    HyMtEngine engine;
    BackgroundModelLoader loader(&engine, appDir);
    QSignalSpy finished(&loader, &BackgroundModelLoader::loadFinished);
    if (found)
        QCOMPARE(loader.start(), fifo);
    else
        loader.startLoading(fifo);
    const bool ended = finished.wait(20000);
    if (!ended) {
        // Let a load stuck in open() through, so that the loader can be destroyed.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    QVERIFY2(ended, "the load waited on the FIFO");
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(2).toString(),
             QStringLiteral("Model load failed: Cannot read %1: not a regular file").arg(name));
    QVERIFY(!loader.isLoading());
    QCOMPARE(temporaryCopies(), QStringList());
}

void TestBackgroundModelLoader::exitDoesNotWaitForAHangingLoad()
{
    // A load that hangs in the model check (as a probe of a model that sends llama.cpp into an
    // endless loop would, until its time limit): destroying the loader gives up on it after the
    // exit wait, and the load, once it ends, neither reaches the loader nor the engine.
    HyMtEngine engine;
    QSignalSpy statuses(&engine, &HyMtEngine::statusChanged);
    QSemaphore entered;
    QSemaphore release;
    std::atomic<bool> checkEnded{false};
    // Held by the check, which the load thread holds to its end.
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> threadAlive = token;
    auto loader = std::make_unique<BackgroundModelLoader>(&engine);
    loader->setExitWaitMs(200);
    loader->setModelCheck([&, token](const QString &, const QString &, QString *) {
        entered.release();
        release.tryAcquire(1, 60000);
        checkEnded = true;
        return true;
    });
    loader->startLoading(m_models.scrambled());
    token.reset();
    QVERIFY(entered.tryAcquire(1, 60000));
    QCOMPARE(temporaryCopies().size(), 1);

    QVERIFY(!loader->finishLoads());
    loader.reset();
    // Still in the check: the loader did not wait for the load's end, and its copy is gone with
    // the loader all the same.
    QVERIFY(!checkEnded);
    QCOMPARE(temporaryCopies(), QStringList());

    release.release();
    QTRY_VERIFY_WITH_TIMEOUT(threadAlive.expired(), 10000);
    QVERIFY(checkEnded);
    // The load ended without reaching the engine (the loader is gone, the engine may be next).
    QCOMPARE(statuses.count(), 0);
    QVERIFY(!engine.isReady());
}

TESSARO_TEST_GUILESS_MAIN(TestBackgroundModelLoader)
#include "tst_background_model_loader.moc"
