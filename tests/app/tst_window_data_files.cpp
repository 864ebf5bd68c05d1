// The files the real window writes, on a temporary profile with the chain fixture model: after a
// translation, a glossary term, a settings change, two exports and a batch run, a second local
// account cannot read any of them; and a history or glossary that cannot record says so once, in
// the status bar and the status panel, with its file's path, never showing a count the file does
// not hold. sqlite3 reads the databases as any other program would.
#include "app_settings.h"
#include "app_test_fixtures.h"
#include "data_oracles.h"
#include "engine_fixture_models.h"
#include "hy_mt_engine.h"
#include "local_history.h"
#include "message_box.h"
#include "model_locator.h"
#include "other_local_user.h"
#include "tessaro_window.h"
#include "ui_language.h"
#include "term_base.h"
#include "test_environment.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using namespace tessaro;
using tessaro::test::AppFolder;
using tessaro::test::EngineFixtureModels;
using tessaro::test::OtherLocalUser;

namespace {

QString historyDatabase()
{
    return QDir(dataDirectory()).filePath(QStringLiteral("history.db"));
}
QString glossaryDatabase()
{
    return QDir(dataDirectory()).filePath(QStringLiteral("termbase.db"));
}

QString sqlite3Output(const QString &database, const QString &sql)
{
    QString output;
    QString error;
    if (!test::runSqlite3(database, sql, &output, &error))
        qWarning("%s", qPrintable(error));
    return output.trimmed();
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The line of the status panel for the history (1) or the glossary (2).
QString panelLine(Tessaro *window, int line)
{
    return window->findChild<QLabel *>(QStringLiteral("statusLabel"))->text().split(QLatin1Char('\n')).value(line);
}

} // namespace

class TestWindowDataFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void otherUsersCannotReadWhatTheWindowWrites();
    void storeThatCannotRecordSaysSoOnce_data();
    void storeThatCannotRecordSaysSoOnce();
    void fullDiskNeverShowsAnUnstoredCount();

private:
    std::unique_ptr<Tessaro> makeWindow();
    // Translates `text` on the Translate page; false when no answer came in time.
    bool translate(Tessaro *window, const QString &text);

    QTemporaryDir m_fixtureDir;
    EngineFixtureModels m_models;
    std::unique_ptr<AppFolder> m_appFolder;
};

void TestWindowDataFiles::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QString error;
    QVERIFY2(m_models.writeAll(m_fixtureDir.path(), kModelHeaderXorKey, &error), qPrintable(error));
    MessageBox::setNonInteractive(true);
    // As the program starts: the English catalog gives the counts their singular ("1 entry").
    AppSettings::instance().language = QStringLiteral("en");
    QVERIFY(installUiTranslator());
}

void TestWindowDataFiles::init()
{
    QSettings().clear();
    QSettings().setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    AppSettings::instance().load();
    QFile::remove(historyDatabase());
    QFile::remove(glossaryDatabase());
    QDir(historyDatabase()).removeRecursively(); // a folder a test put in the file's place
    MessageBox::takeShown();
    MessageBox::takeAsked();
}

void TestWindowDataFiles::cleanup()
{
    MessageBox::setNonInteractive(true);
    m_appFolder.reset();
}

std::unique_ptr<Tessaro> TestWindowDataFiles::makeWindow()
{
    m_appFolder = std::make_unique<AppFolder>(m_models.chain());
    auto window = std::make_unique<Tessaro>(TessaroEnvironment{m_appFolder->path()});
    window->show();
    if (!QSignalSpy(window.get(), &Tessaro::modelLoadFinished).wait(30000) || !window->engine()->isReady())
        return nullptr;
    MessageBox::takeShown();
    return window;
}

bool TestWindowDataFiles::translate(Tessaro *window, const QString &text)
{
    auto *source = window->findChild<QPlainTextEdit *>(QStringLiteral("sourceEdit"));
    auto *result = window->findChild<QPlainTextEdit *>(QStringLiteral("resultEdit"));
    source->setPlainText(text);
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("primaryButton")), Qt::LeftButton);
    if (result->toPlainText() != QStringLiteral("Translating…"))
        return false;
    return QTest::qWaitFor([&] { return result->toPlainText() == test::chainModelAnswer(); }, 30000);
}

void TestWindowDataFiles::otherUsersCannotReadWhatTheWindowWrites()
{
    OtherLocalUser other;
    if (!other.isReady())
        QSKIP(qPrintable(other.error()));
    // The temporary HOME is 0700 like every QTemporaryDir; opened to 0711 the other user can pass
    // through it, so that what stops them is the program's own folders and files.
    QVERIFY(setMode(QDir::homePath(), 0711));
    // The user's own output folder, open to everyone, as many are; it must keep that mode.
    QTemporaryDir userFolder;
    QVERIFY(setMode(userFolder.path(), 0755));
    const QString document = QDir(userFolder.path()).filePath(QStringLiteral("letter.txt"));
    QVERIFY(writeText(document, "Good morning.\n"));

    // A session's usual umask: without the program's own care every file below would be 0644.
    const mode_t previousUmask = ::umask(022);
    auto window = makeWindow();
    QVERIFY(window);
    QVERIFY(window->history()->isReady());
    QVERIFY(window->glossary()->isReady());
    QVERIFY(translate(window.get(), QStringLiteral("Good morning")));
    QVERIFY(window->glossary()->upsert({QStringLiteral("morning"), QStringLiteral("Morgen"), QString()}));
    auto *style = window->findChild<QComboBox *>(QStringLiteral("styleCombo"));
    style->setCurrentIndex(2);
    QCOMPARE(QSettings().value(QStringLiteral("engine/translateStyle")).toInt(), 2);

    QAction *exportAction = test::menuAction(window->menuBar(), QStringLiteral("Export History…"));
    QVERIFY(exportAction);
    const QString plainExport = QDir(userFolder.path()).filePath(QStringLiteral("history.json"));
    MessageBox::presetSaveFileName(plainExport);
    test::answerHistoryExportDialog({});
    exportAction->trigger();
    const QString encryptedExport = QDir(userFolder.path()).filePath(QStringLiteral("history.tessarohist"));
    MessageBox::presetSaveFileName(encryptedExport);
    test::ExportDialogAnswer encrypted;
    encrypted.encrypted = true;
    encrypted.password = QStringLiteral("secret");
    encrypted.confirmation = QStringLiteral("secret");
    test::answerHistoryExportDialog(encrypted);
    exportAction->trigger();

    MessageBox::presetOpenFileNames({document});
    window->onBatchTranslate();
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QVERIFY(!shown.isEmpty());
    QVERIFY2(shown.last().text.startsWith(QStringLiteral("Succeeded 1 / 1 files.")), qPrintable(shown.last().text));
    window.reset();
    ::umask(previousUmask);

    // Every file under the program's folder, and what it wrote into the user's.
    const QString organisation = QDir::homePath() + QStringLiteral("/.config/Tessaro");
    QStringList files;
    QStringList folders{organisation};
    for (QDirIterator it(organisation, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        (it.fileInfo().isDir() ? folders : files).append(path);
    }
    for (const QString &expected : {historyDatabase(), glossaryDatabase(), QSettings().fileName()})
        QVERIFY2(files.contains(expected), qPrintable(expected + QStringLiteral(" is missing")));
    QVERIFY2(files.size() >= 4, qPrintable(files.join(QLatin1Char(' ')))); // the batch's block store too
    const QString output = document + QStringLiteral(".translated.txt");
    for (const QString &written : {plainExport, encryptedExport, output}) {
        QVERIFY2(QFileInfo(written).isFile(), qPrintable(written));
        files.append(written);
    }

    for (const QString &folder : qAsConst(folders))
        QVERIFY2(test::fileModeOf(folder) == 0700, qPrintable(QStringLiteral("%1 is %2").arg(folder).arg(test::fileModeOf(folder), 0, 8)));
    for (const QString &file : qAsConst(files))
        QVERIFY2(test::fileModeOf(file) == 0600, qPrintable(QStringLiteral("%1 is %2").arg(file).arg(test::fileModeOf(file), 0, 8)));
    QCOMPARE(test::fileModeOf(userFolder.path()), 0755);
    QCOMPARE(test::fileModeOf(QDir::homePath() + QStringLiteral("/.config")), 0755); // the user's, as it was

    const auto otherCannotRead = [&other](const QString &file) {
        const OtherLocalUser::Run cat = other.run(QStringLiteral("cat"), {file});
        return cat.finished && cat.exitCode != 0 && cat.standardOutput.isEmpty() &&
               cat.standardError.contains("Permission denied");
    };
    // The user's own document, 0644, is readable: the account can read what it is allowed to.
    const OtherLocalUser::Run control = other.run(QStringLiteral("cat"), {document});
    QVERIFY2(control.finished && control.exitCode == 0, control.standardError.constData());
    for (const QString &file : qAsConst(files))
        QVERIFY2(otherCannotRead(file), qPrintable(file));
    // And with the program's folders opened up to be passed through, the files' own modes stop
    // the other user just the same.
    for (const QString &folder : qAsConst(folders))
        QVERIFY(setMode(folder, 0711));
    for (const QString &file : qAsConst(files))
        QVERIFY2(otherCannotRead(file), qPrintable(file));
    for (const QString &folder : qAsConst(folders))
        QVERIFY(setMode(folder, 0700));
    QVERIFY(setMode(QDir::homePath(), 0700));
}

void TestWindowDataFiles::storeThatCannotRecordSaysSoOnce_data()
{
    QTest::addColumn<bool>("glossary");
    QTest::addColumn<QString>("hostile");
    QTest::addColumn<QString>("expected"); // the start of the status line; %1 is the file
    QTest::newRow("history: another program's table")
        << false << QStringLiteral("foreign")
        << QStringLiteral("History table creation failed: %1: the history table there has no column ");
    QTest::newRow("history: file that refuses writes")
        << false << QStringLiteral("read-only") << QStringLiteral("History open failed: %1: ");
    QTest::newRow("history: folder in the way")
        << false << QStringLiteral("folder") << QStringLiteral("History open failed: %1: ");
    QTest::newRow("glossary: another program's table")
        << true << QStringLiteral("foreign")
        << QStringLiteral("Glossary open failed: %1: the terms table there has no column ");
    QTest::newRow("glossary: file that refuses writes")
        << true << QStringLiteral("read-only") << QStringLiteral("Glossary open failed: %1: ");
}

void TestWindowDataFiles::storeThatCannotRecordSaysSoOnce()
{
    QFETCH(bool, glossary);
    QFETCH(QString, hostile);
    QFETCH(QString, expected);
    const QString path = glossary ? glossaryDatabase() : historyDatabase();
    expected = expected.arg(path);
    QString error;
    QString output;
    if (hostile == QLatin1String("foreign")) {
        QVERIFY2(test::runSqlite3(path,
                                  QStringLiteral("CREATE TABLE %1 (word TEXT);")
                                      .arg(glossary ? QStringLiteral("terms") : QStringLiteral("history")),
                                  &output, &error),
                 qPrintable(error));
    } else if (hostile == QLatin1String("read-only")) {
        // The program's own file with a row, then refusing every write, root included; 0400 as
        // well, which is what stops any other user.
        const QString create = glossary ? QStringLiteral("CREATE TABLE terms (source TEXT NOT NULL COLLATE NOCASE, "
                                                         "target TEXT NOT NULL, note TEXT, PRIMARY KEY (source)); "
                                                         "INSERT INTO terms VALUES('kept', 'behalten', '');")
                                        : QStringLiteral("CREATE TABLE history (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                                         "kind INTEGER NOT NULL, source TEXT, result TEXT, "
                                                         "created_at INTEGER); INSERT INTO history(kind, source) "
                                                         "VALUES(0, 'kept');");
        QVERIFY2(test::runSqlite3(path, create, &output, &error), qPrintable(error));
        QVERIFY2(test::makeSqliteFileRefuseWrites(path, &error), qPrintable(error));
        QVERIFY(setMode(path, 0400));
    } else {
        QVERIFY(QDir().mkpath(path));
    }

    m_appFolder = std::make_unique<AppFolder>(m_models.chain());
    Tessaro window(TessaroEnvironment{m_appFolder->path()});
    QStringList messages;
    connect(window.statusBar(), &QStatusBar::messageChanged, this, [&messages](const QString &message) {
        if (!message.isEmpty())
            messages.append(message);
    });
    window.show();
    QVERIFY(QSignalSpy(&window, &Tessaro::modelLoadFinished).wait(30000));
    QVERIFY(window.engine()->isReady());
    // Translations go on; the store that cannot record them is not asked again and again.
    QVERIFY(translate(&window, QStringLiteral("Good morning")));
    QVERIFY(translate(&window, QStringLiteral("Good evening")));

    const QString line = panelLine(&window, glossary ? 2 : 1);
    QVERIFY2(line.startsWith(expected), qPrintable(line));
    // No count at all: none that the file holds can be told.
    QVERIFY2(!line.contains(QRegularExpression(QStringLiteral("\\d+ (entries|terms)"))), qPrintable(line));
    QCOMPARE(messages.filter(path).size(), 1);
    QCOMPARE(messages.filter(path).first(), line);
    if (hostile == QLatin1String("read-only")) {
        const QString table = glossary ? QStringLiteral("terms") : QStringLiteral("history");
        QCOMPARE(sqlite3Output(path, QStringLiteral("SELECT COUNT(*) FROM %1;").arg(table)), QStringLiteral("1"));
    }
    if (glossary) // the history is not what this row spoils
        QCOMPARE(sqlite3Output(historyDatabase(), QStringLiteral("SELECT COUNT(*) FROM history;")),
                 QStringLiteral("2"));
}

void TestWindowDataFiles::fullDiskNeverShowsAnUnstoredCount()
{
    auto window = makeWindow();
    QVERIFY(window);
    QVERIFY(translate(window.get(), QStringLiteral("First")));
    QCOMPARE(panelLine(window.get(), 1), QStringLiteral("History · 1 entry · local only"));
    QStringList messages;
    connect(window->statusBar(), &QStatusBar::messageChanged, this, [&messages](const QString &message) {
        if (!message.isEmpty())
            messages.append(message);
    });
    {
        // No write past the first kilobyte of any file: the journal's first page, and every page
        // of the database but its first, find the disk full.
        test::FileSizeLimit limit(1024);
        QVERIFY(limit.isActive());
        QVERIFY(translate(window.get(), QStringLiteral("Second")));
        // What the status bar shows after the translation is the refusal, not its success.
        QVERIFY2(window->statusBar()->currentMessage().startsWith(QStringLiteral("History not saved: ")),
                 qPrintable(window->statusBar()->currentMessage()));
        QVERIFY(translate(window.get(), QStringLiteral("Third")));
    }
    QCOMPARE(sqlite3Output(historyDatabase(), QStringLiteral("SELECT COUNT(*) FROM history;")), QStringLiteral("1"));
    const QString line = panelLine(window.get(), 1);
    QVERIFY2(line.startsWith(QStringLiteral("History not saved: %1: ").arg(historyDatabase())), qPrintable(line));
    QCOMPARE(window->historyStatus(), line);
    QCOMPARE(messages.filter(historyDatabase()), QStringList{line});

    // With room again the next translation is stored and the count read back from the file.
    QVERIFY(translate(window.get(), QStringLiteral("Fourth")));
    QCOMPARE(sqlite3Output(historyDatabase(), QStringLiteral("SELECT COUNT(*) FROM history;")), QStringLiteral("2"));
    QCOMPARE(panelLine(window.get(), 1), QStringLiteral("History · 2 entries · local only"));
}

TESSARO_TEST_MAIN(TestWindowDataFiles)
#include "tst_window_data_files.moc"
