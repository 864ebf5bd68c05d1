// The main window given a model file that makes llama.cpp abort: the user gets the failed-load
// messages and keeps the window, which then still works with a sound model. A FIFO in the model's
// place fails the load at once instead of leaving it waiting.
#include "app_settings.h"
#include "app_test_fixtures.h"
#include "engine_fixture_models.h"
#include "engine_hostile_models.h"
#include "hy_mt_engine.h"
#include "message_box.h"
#include "model_locator.h"
#include "model_probe.h"
#include "tessaro_window.h"
#include "test_environment.h"

#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessaro;
using namespace tessaro::test;

class TestHostileModelWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void abortingModelFailsTheLoadNotTheWindow_data();
    void abortingModelFailsTheLoadNotTheWindow();
    void fifoInTheModelsPlaceFailsTheLoad();

private:
    QTemporaryDir m_fixtureDir;
    EngineFixtureModels m_models;
    HostileModels m_hostile;
};

void TestHostileModelWindow::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QString error;
    QVERIFY2(m_models.writeAll(m_fixtureDir.path(), kModelHeaderXorKey, &error), qPrintable(error));
    QVERIFY2(m_hostile.writeAll(m_fixtureDir.path(), &error), qPrintable(error));
    MessageBox::setNonInteractive(true);
}

void TestHostileModelWindow::init()
{
    QSettings().clear();
    QSettings().setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    AppSettings::instance().load();
}

void TestHostileModelWindow::abortingModelFailsTheLoadNotTheWindow_data()
{
    QTest::addColumn<QString>("model");
    QTest::newRow("block count 0") << m_hostile.zeroBlocks();
    QTest::newRow("block count past the limit") << m_hostile.tooManyBlocks();
    QTest::newRow("two tokens with one text") << m_hostile.duplicateTokenText();
    QTest::newRow("throwing tokenizer") << m_hostile.misnamedByteTokens();
}

void TestHostileModelWindow::abortingModelFailsTheLoadNotTheWindow()
{
    QFETCH(QString, model);
    AppFolder folder(model);
    Tessaro window(TessaroEnvironment{folder.path()});
    window.show();
    QSignalSpy loaded(&window, &Tessaro::modelLoadFinished);
    for (int i = 0; i < 60 && loaded.isEmpty(); ++i)
        loaded.wait(1000);
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.first().first().toBool(), false);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Model failed to load. Please check the model file."));
    QVERIFY2(window.modelStatus().startsWith(QStringLiteral("Model load failed: Hy-MT2-1.8B-Q4_K_M.gguf (")),
             qPrintable(window.modelStatus()));
    QVERIFY(!window.engine()->isReady());
    QVERIFY(!ModelProbe::passedBefore(QDir(folder.path()).filePath(QStringLiteral("models/Hy-MT2-1.8B-Q4_K_M.gguf"))));
}

void TestHostileModelWindow::fifoInTheModelsPlaceFailsTheLoad()
{
    // Nobody writes to it: a load that opened it as a file would wait for ever, and the window
    // would say "Loading model in background…" to the end.
    AppFolder folder{QString()};
    const QString fifo = QDir(folder.path()).filePath(QStringLiteral("models/tessaro.dat"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    Tessaro window(TessaroEnvironment{folder.path()});
    // Should the load wait on it after all, a writer that comes and goes lets it through before the
    // window closes.
    const auto letThrough = qScopeGuard([&fifo] {
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    });
    window.show();
    QSignalSpy loaded(&window, &Tessaro::modelLoadFinished);
    QVERIFY2(loaded.wait(20000), qPrintable(window.modelStatus()));
    QCOMPARE(loaded.first().first().toBool(), false);
    // The status panel's model line is what stays; the status bar's notice may already have given
    // way to the OCR engine's, which loads at the same time and can finish later.
    QCOMPARE(window.modelStatus(), QStringLiteral("Model load failed: Cannot read tessaro.dat: not a regular file"));
}

TESSARO_TEST_MAIN(TestHostileModelWindow)
#include "tst_hostile_model_window.moc"
