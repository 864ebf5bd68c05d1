// The window without a model: what it tells the user (the folder to use, by its full path), the
// button that opens that folder, and a model copied into it later, loaded once its copy is done.
#include "status_panel_text.h"
#include "app_settings.h"
#include "app_test_fixtures.h"
#include "engine_fixture_models.h"
#include "hy_mt_engine.h"
#include "message_box.h"
#include "model_folder_watcher.h"
#include "model_locator.h"
#include "tessaro_window.h"
#include "test_environment.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

using namespace tessaro;
using tessaro::test::AppFolder;
using tessaro::test::EngineFixtureModels;

namespace {

const QString kNotFoundStatus = QStringLiteral("Model not found: place Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB, Linux-ready) "
                                               "in %1 (offline by default; copy it manually)");
const QString kNoModelBox =
    QStringLiteral("No model file was found. Place Hy-MT2-1.8B-Q4_K_M.gguf (about 1.1 GB) in %1; "
                   "Tessaro loads it as soon as the copy is complete.");
const QString kLoadingBox = QStringLiteral("The translation model is still loading. If this message keeps appearing, "
                                           "make sure the models folder is next to the program, then restart Tessaro.");

QString userDataModels()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tessaro/models");
}

} // namespace

class TestModelFolders : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void noModelTextsNameTheFolder_data();
    void noModelTextsNameTheFolder();
    void whileTheModelLoadsTheBoxSaysSo();
    void modelCopiedInChunksLoadsOnceAfterTheCopy();
    void brokenModelIsReportedAndAReplacementLoads();

private:
    // Presses Translate with some text and returns the one box shown.
    MessageBox::Shown pressTranslate(Tessaro &window);

    QTemporaryDir m_fixtureDir;
    EngineFixtureModels m_models;
    QTemporaryDir m_installed; // an installed program's folder: bin/ with nothing beside it
};

void TestModelFolders::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QString error;
    QVERIFY2(m_models.writeAll(m_fixtureDir.path(), kModelHeaderXorKey, &error), qPrintable(error));
    QVERIFY(QDir().mkpath(m_installed.filePath(QStringLiteral("prefix/bin"))));
    // No system data folder holds a model.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_installed.filePath(QStringLiteral("system"))));
    MessageBox::setNonInteractive(true);
}

void TestModelFolders::init()
{
    QSettings().clear();
    QSettings().setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    AppSettings::instance().load();
    MessageBox::setNonInteractive(true);
    QDir(userDataModels()).removeRecursively();
}

void TestModelFolders::cleanup()
{
    QDir(userDataModels()).removeRecursively();
}

MessageBox::Shown TestModelFolders::pressTranslate(Tessaro &window)
{
    window.findChild<QPlainTextEdit *>(QStringLiteral("sourceEdit"))->setPlainText(QStringLiteral("Hello"));
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("primaryButton")), Qt::LeftButton);
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    return shown.size() == 1 ? shown.first() : MessageBox::Shown{QMessageBox::NoIcon, QString(), QString()};
}

void TestModelFolders::noModelTextsNameTheFolder_data()
{
    QTest::addColumn<bool>("installed");
    QTest::newRow("models folder beside the program") << false;
    QTest::newRow("installed: the user's data folder") << true;
}

void TestModelFolders::noModelTextsNameTheFolder()
{
    QFETCH(bool, installed);
    AppFolder portable{QString()};
    const QString appDir = installed ? m_installed.filePath(QStringLiteral("prefix/bin")) : portable.path();
    const QString folder = installed ? userDataModels() : portable.path() + QStringLiteral("/models");

    Tessaro window(TessaroEnvironment{appDir});
    window.show();
    QSignalSpy loaded(&window, &Tessaro::modelLoadFinished);
    QVERIFY(loaded.wait(30000));
    QCOMPARE(loaded.first().first().toBool(), false);
    QCOMPARE(window.modelStatus(), kNotFoundStatus.arg(folder));
    // The panel keeps the model's hyphenated file name on one line.
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("statusLabel"))->text().section(QLatin1Char('\n'), 0, 0),
             withUnbrokenNames(kNotFoundStatus.arg(folder)));
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(window.modelWatcher()->watchedFolders().first(), installed ? userDataModels() : folder);

    // The box says so, names the folder and offers to open it; OK only closes it.
    MessageBox::Shown box = pressTranslate(window);
    QCOMPARE(box.title, QStringLiteral("Model not ready"));
    QCOMPARE(box.text, kNoModelBox.arg(folder));
    QCOMPARE(box.action, QStringLiteral("Open models folder"));
    QCOMPARE(MessageBox::takeOpenedUrls(), QList<QUrl>());

    // The button hands the folder to the file manager; the user's data folder it creates first
    // when it has gone (a folder beside the program that has gone is no longer the one named).
    if (installed)
        QVERIFY(QDir(folder).removeRecursively());
    MessageBox::presetAction(true);
    box = pressTranslate(window);
    QCOMPARE(box.text, kNoModelBox.arg(folder));
    QCOMPARE(MessageBox::takeOpenedUrls(), QList<QUrl>{QUrl::fromLocalFile(folder)});
    QVERIFY(QFileInfo(folder).isDir());
}

void TestModelFolders::whileTheModelLoadsTheBoxSaysSo()
{
    AppFolder folder(m_models.chain());
    Tessaro window(TessaroEnvironment{folder.path()});
    window.show();
    // Before the first turn of the event loop nothing has loaded yet: the model is on its way.
    const MessageBox::Shown box = pressTranslate(window);
    QCOMPARE(box.text, kLoadingBox);
    QCOMPARE(box.action, QString());
    QSignalSpy loaded(&window, &Tessaro::modelLoadFinished);
    QVERIFY(loaded.wait(30000));
    QVERIFY(window.engine()->isReady());
}

void TestModelFolders::modelCopiedInChunksLoadsOnceAfterTheCopy()
{
    Tessaro window(TessaroEnvironment{m_installed.filePath(QStringLiteral("prefix/bin"))});
    window.show();
    QSignalSpy loaded(&window, &Tessaro::modelLoadFinished);
    QVERIFY(loaded.wait(30000));
    QVERIFY(!window.engine()->isReady());
    QStringList loadsStarted;
    connect(window.engine(), &HyMtEngine::statusChanged, this, [&loadsStarted](const QString &status) {
        if (status.startsWith(QStringLiteral("Loading model:")))
            loadsStarted.append(status);
    });

    // A copy in five pieces with pauses shorter than the time a file must stay unchanged, as a slow
    // disk or a file manager would write it. While it grows the model is on its way.
    QFile source(m_models.chain());
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray model = source.readAll();
    const QString target = userDataModels() + QStringLiteral("/Hy-MT2-1.8B-Q4_K_M.gguf");
    QFile copy(target);
    QVERIFY(copy.open(QIODevice::WriteOnly));
    const int piece = model.size() / 5 + 1;
    QTimer writer;
    writer.setInterval(400);
    int written = 0;
    bool settlingSeen = false;
    connect(&writer, &QTimer::timeout, this, [&] {
        copy.write(model.mid(written, piece));
        copy.flush();
        written = qMin(written + piece, int(model.size()));
        settlingSeen = settlingSeen || window.modelWatcher()->isSettling();
        if (written >= model.size()) {
            copy.close();
            writer.stop();
        }
    });
    writer.start();
    QElapsedTimer copyTime;
    copyTime.start();
    QTRY_VERIFY_WITH_TIMEOUT(!writer.isActive(), 10000);
    const qint64 copyEnded = copyTime.elapsed();
    QCOMPARE(loadsStarted, QStringList());
    QCOMPARE(loaded.count(), 1);
    QVERIFY(settlingSeen);
    QCOMPARE(pressTranslate(window).text, kLoadingBox);

    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, 30000);
    QVERIFY(copyTime.elapsed() - copyEnded >= 1000);
    QCOMPARE(loaded.last().first().toBool(), true);
    QCOMPARE(loadsStarted, QStringList{QStringLiteral("Loading model: Hy-MT2-1.8B-Q4_K_M.gguf (GPU layers 0)…")});
    QVERIFY(window.modelStatus().startsWith(QStringLiteral("Ready · Hy-MT2-1.8B-Q4_K_M.gguf · ")));
    // Settled: nothing else is on its way, and no second load follows.
    QTRY_VERIFY_WITH_TIMEOUT(!window.modelWatcher()->isSettling(), 5000);
    QCOMPARE(loaded.count(), 2);
    QCOMPARE(loadsStarted.size(), 1);
}

void TestModelFolders::brokenModelIsReportedAndAReplacementLoads()
{
    const QString folder = userDataModels();
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/Hy-MT2-1.8B-Q4_K_M.gguf");
    QVERIFY(QFile::copy(m_models.truncated(), target));
    Tessaro window(TessaroEnvironment{m_installed.filePath(QStringLiteral("prefix/bin"))});
    window.show();
    QSignalSpy loaded(&window, &Tessaro::modelLoadFinished);
    QVERIFY(loaded.wait(30000));
    QCOMPARE(loaded.first().first().toBool(), false);
    QVERIFY(window.modelStatus().startsWith(QStringLiteral("Model load failed: Hy-MT2-1.8B-Q4_K_M.gguf")));
    const MessageBox::Shown box = pressTranslate(window);
    QCOMPARE(box.text, QStringLiteral("%1\n\nPlace a working model file in %2; Tessaro loads it as soon as the copy is "
                                      "complete.")
                           .arg(window.modelStatus(), folder));
    QCOMPARE(box.action, QStringLiteral("Open models folder"));

    // The same broken file is not tried again; a working one put in its place loads.
    QVERIFY(QFile::remove(target));
    QVERIFY(QFile::copy(m_models.chain(), target));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, 30000);
    QCOMPARE(loaded.last().first().toBool(), true);
    QVERIFY(window.engine()->isReady());
}

TESSARO_TEST_MAIN(TestModelFolders)
#include "tst_model_folders.moc"
