// The main window on a real X display with the real engine: a chain fixture model in a temporary
// application folder, real history and glossary databases in a temporary HOME.
#include "status_panel_text.h"
#include "app_settings.h"
#include "app_test_fixtures.h"
#include "composite_ocr_engine.h"
#include "engine_fixture_models.h"
#include "hy_mt_engine.h"
#include "local_history.h"
#include "message_box.h"
#include "model_locator.h"
#include "tessaro_window.h"
#include "ui_language.h"
#include "term_base.h"
#include "test_environment.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyleHints>
#include <QtTest>

#include <memory>

using namespace tessaro;
using tessaro::test::AppFolder;
using tessaro::test::EngineFixtureModels;

namespace {

QString sqlite(const QString &database, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {database, sql});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString historyDatabase() { return QDir(dataDirectory()).filePath(QStringLiteral("history.db")); }

// A second click on Translate within the double-click interval of the first is taken as part of a
// double click, not as Stop: a click meant as Stop waits until the interval has passed.
bool waitPastDoubleClickInterval(const QElapsedTimer &sinceFirstClick)
{
    // The window starts its own clock a little after the test's, when it sends the request: the
    // margin keeps the second press from landing just inside the window's interval.
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100;
    return QTest::qWaitFor([&] { return sinceFirstClick.elapsed() > interval; }, interval + 5000);
}

}  // namespace

class TestTessaroWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startupShowsInitializingThenTheFourStatusLines();
    void translateShowsTheAnswerAndRecordsTheTrimmedSource();
    void chosenDirectionIsPreparedAfterLoadAndEachChange();
    void whiteSpaceOnlyDoesNothing_data();
    void whiteSpaceOnlyDoesNothing();
    void modelNotReadyShowsTheBoxAndKeepsTheResultPane();
    void matchedGlossaryTermReachesThePrompt();
    void resultIsCheckedForTheMatchedTerms_data();
    void resultIsCheckedForTheMatchedTerms();
    void secondPressWhileRunningStopsInsteadOfBeingRefused();
    void stopEndsARunningRequest_data();
    void stopEndsARunningRequest();
    void doubleClickOnTranslateKeepsItsRequestRunning();
    void queuedResultKeepsItsOwnSourceText();
    void pageSwitchingBothWaysKeepsTheSourceText();
    void freshProfileDefaultsAndTheStylePersists();
    void storedStyleOutOfRangeSelectsTheLastItem();
    void theTargetLanguagePersists_data();
    void theTargetLanguagePersists();
    void storedTargetLanguageNotInTheTableSelectsAuto();

private:
    std::unique_ptr<Tessaro> makeWindow(const QString &modelFile, bool waitForModel = true);
    // The window on the slow endless model, whose answer is still growing when a test presses,
    // whatever the machine; null when the model could not be written or loaded.
    std::unique_ptr<Tessaro> makeSlowEndlessWindow();
    template <typename T> T *widget(Tessaro *w, const char *name)
    {
        T *found = w->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("missing widget %s", name);
        return found;
    }

    QTemporaryDir m_fixtureDir;
    EngineFixtureModels m_models;
    std::unique_ptr<AppFolder> m_appFolder;
};

void TestTessaroWindow::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QString error;
    QVERIFY2(m_models.writeAll(m_fixtureDir.path(), kModelHeaderXorKey, &error), qPrintable(error));
    MessageBox::setNonInteractive(true);
    // As the program starts: the English catalog gives the counts their singular ("1 entry").
    AppSettings::instance().language = QStringLiteral("en");
    QVERIFY(installUiTranslator());
}

void TestTessaroWindow::init()
{
    // Every test starts from a fresh profile and empty stores, past the first-run welcome box.
    QSettings().clear();
    QSettings().setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    AppSettings::instance().load();
    QFile::remove(historyDatabase());
    QFile::remove(QDir(dataDirectory()).filePath(QStringLiteral("termbase.db")));
    MessageBox::takeShown();
}

void TestTessaroWindow::cleanup()
{
    m_appFolder.reset();
}

std::unique_ptr<Tessaro> TestTessaroWindow::makeSlowEndlessWindow()
{
    const QString model = m_models.slowEndless();
    return model.isEmpty() ? nullptr : makeWindow(model);
}

std::unique_ptr<Tessaro> TestTessaroWindow::makeWindow(const QString &modelFile, bool waitForModel)
{
    m_appFolder = std::make_unique<AppFolder>(modelFile);
    auto window = std::make_unique<Tessaro>(TessaroEnvironment{m_appFolder->path()});
    window->show();
    // A load that does not finish in time gives no window, which fails the calling test.
    if (waitForModel && !QSignalSpy(window.get(), &Tessaro::modelLoadFinished).wait(30000))
        return nullptr;
    return window;
}

void TestTessaroWindow::startupShowsInitializingThenTheFourStatusLines()
{
    m_appFolder = std::make_unique<AppFolder>(m_models.chain());
    Tessaro window(TessaroEnvironment{m_appFolder->path()});
    window.show();
    // Nothing is open before the event loop turns.
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Offline mode · Initializing…"));
    auto *status = widget<QLabel>(&window, "statusLabel");
    QCOMPARE(status->text(), QStringLiteral("Model awaiting load\nHistory awaiting load\nGlossary awaiting load\n"
                                            "GPU: no backend detected (CPU suggested, layers 0)"));
    QVERIFY(!window.history()->isReady());
    QVERIFY(!window.glossary()->isReady());

    QSignalSpy loaded(&window, &Tessaro::modelLoadFinished);
    QVERIFY(loaded.wait(30000));
    QCOMPARE(loaded.first().first().toBool(), true);
    QVERIFY(window.history()->isReady());
    QVERIFY(window.glossary()->isReady());
    const QStringList lines = status->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], withUnbrokenNames(window.engine()->statusText()));
    QVERIFY2(window.engine()->statusText().contains(QStringLiteral("Hy-MT2-1.8B-Q4_K_M.gguf")), qPrintable(lines[0]));
    QCOMPARE(lines[1], QStringLiteral("History · 0 entries · local only"));
    QCOMPARE(lines[2], window.glossary()->statusText());
    QCOMPARE(lines[3], QStringLiteral("GPU: no backend detected (CPU suggested, layers 0)"));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Model ready · multi-language translation"));
}

void TestTessaroWindow::translateShowsTheAnswerAndRecordsTheTrimmedSource()
{
    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    auto *source = widget<QPlainTextEdit>(window.get(), "sourceEdit");
    auto *result = widget<QPlainTextEdit>(window.get(), "resultEdit");
    source->setFocus();
    QTest::keyClicks(source, QStringLiteral("  Good morning  "));
    QTest::mouseClick(widget<QPushButton>(window.get(), "primaryButton"), Qt::LeftButton);
    QCOMPARE(result->toPlainText(), QStringLiteral("Translating…"));

    QTRY_COMPARE_WITH_TIMEOUT(result->toPlainText(), test::chainModelAnswer(), 30000);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Translation complete (local)"));
    // What any user's tool reads from the file.
    QCOMPARE(sqlite(historyDatabase(), QStringLiteral("SELECT count(*) FROM history")), QStringLiteral("1"));
    QCOMPARE(sqlite(historyDatabase(), QStringLiteral("SELECT kind || '|' || source FROM history")),
             QStringLiteral("0|Good morning"));
    QCOMPARE(sqlite(historyDatabase(), QStringLiteral("SELECT result FROM history")), test::chainModelAnswer());
    QCOMPARE(widget<QLabel>(window.get(), "statusLabel")->text().split(QLatin1Char('\n')).at(1),
             QStringLiteral("History · 1 entry · local only"));
}

void TestTessaroWindow::chosenDirectionIsPreparedAfterLoadAndEachChange()
{
    m_appFolder = std::make_unique<AppFolder>(m_models.chain());
    Tessaro window(TessaroEnvironment{m_appFolder->path()});
    QSignalSpy prepared(window.engine(), &HyMtEngine::preparationFinished);
    window.show();
    QVERIFY(QSignalSpy(&window, &Tessaro::modelLoadFinished).wait(30000));
    QTRY_COMPARE_WITH_TIMEOUT(prepared.size(), 1, 30000);
    auto *source = widget<QPlainTextEdit>(&window, "sourceEdit");
    auto *result = widget<QPlainTextEdit>(&window, "resultEdit");
    auto translate = [&](const QString &text) {
        source->setPlainText(text);
        result->clear();
        QTest::mouseClick(widget<QPushButton>(&window, "primaryButton"), Qt::LeftButton);
        return QTest::qWaitFor([&] { return result->toPlainText() == test::chainModelAnswer(); }, 30000);
    };
    // The first request of the direction chosen at start takes its instruction from memory.
    QVERIFY(translate(QStringLiteral("Good morning")));
    const int prefix = window.engine()->lastReusedTokens();
    QVERIFY2(prefix > 20, qPrintable(QString::number(prefix)));

    // Another target: prepared as soon as it is chosen.
    auto *target = widget<QComboBox>(&window, "targetLangCombo");
    target->setCurrentIndex(target->findData(5));
    QTRY_COMPARE_WITH_TIMEOUT(prepared.size(), 2, 30000);
    QVERIFY(translate(QStringLiteral("Good evening")));
    const int plain = window.engine()->lastReusedTokens();
    QVERIFY2(plain > 20, qPrintable(QString::number(plain)));

    // The first glossary term brings the instruction of requests with terms, which is longer.
    QVERIFY(window.glossary()->upsert({QStringLiteral("evening"), QStringLiteral("soir"), QString()}));
    QTRY_COMPARE_WITH_TIMEOUT(prepared.size(), 3, 30000);
    QVERIFY(translate(QStringLiteral("Good evening")));
    QVERIFY2(window.engine()->lastReusedTokens() > plain,
             qPrintable(QStringLiteral("%1, %2").arg(window.engine()->lastReusedTokens()).arg(plain)));
}

void TestTessaroWindow::whiteSpaceOnlyDoesNothing_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("spaces and line breaks") << QStringLiteral("  \n\t \n ");
    // Invisible format characters count as white space: a byte-order mark, zero-width spaces.
    QTest::newRow("byte-order mark and zero-width characters") << QStringLiteral("\uFEFF \u200B\n\u2060");
}

void TestTessaroWindow::whiteSpaceOnlyDoesNothing()
{
    QFETCH(QString, source);
    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    // The OCR engine announces itself in the status bar once it has loaded; that message must come
    // before the one this test watches.
    QTRY_VERIFY_WITH_TIMEOUT(window->ocrEngine()->isReady(), 60000);
    auto *result = widget<QPlainTextEdit>(window.get(), "resultEdit");
    result->setPlainText(QStringLiteral("earlier result"));
    window->statusBar()->showMessage(QStringLiteral("earlier message"));
    widget<QPlainTextEdit>(window.get(), "sourceEdit")->setPlainText(source);
    QTest::mouseClick(widget<QPushButton>(window.get(), "primaryButton"), Qt::LeftButton);
    // Nothing may change in the moments after the click either.
    QVERIFY(!QTest::qWaitFor(
        [&] {
            return result->toPlainText() != QLatin1String("earlier result") ||
                   window->statusBar()->currentMessage() != QLatin1String("earlier message") ||
                   window->history()->count() != 0;
        },
        300));
    QCOMPARE(result->toPlainText(), QStringLiteral("earlier result"));
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("earlier message"));
    QVERIFY(MessageBox::takeShown().isEmpty());
    QCOMPARE(window->history()->count(), 0);
}

void TestTessaroWindow::modelNotReadyShowsTheBoxAndKeepsTheResultPane()
{
    auto window = makeWindow(QString());  // no model file at all
    QVERIFY(window);
    QVERIFY(!window->engine()->isReady());
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Model failed to load. Please check the model file."));
    QVERIFY2(window->modelStatus().startsWith(QStringLiteral("Model not found")), qPrintable(window->modelStatus()));

    auto *result = widget<QPlainTextEdit>(window.get(), "resultEdit");
    result->setPlainText(QStringLiteral("earlier result"));
    widget<QPlainTextEdit>(window.get(), "sourceEdit")->setPlainText(QStringLiteral("Hello"));
    QTest::mouseClick(widget<QPushButton>(window.get(), "primaryButton"), Qt::LeftButton);
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, QMessageBox::Information);
    QCOMPARE(shown.first().title, QStringLiteral("Model not ready"));
    // Nothing is loading: the box says that no model was found, and where to put one.
    QCOMPARE(shown.first().text,
             QStringLiteral("No model file was found. Place Hy-MT2-1.8B-Q4_K_M.gguf (about 1.1 GB) in %1; Tessaro "
                            "loads it as soon as the copy is complete.")
                 .arg(m_appFolder->path() + QStringLiteral("/models")));
    QCOMPARE(result->toPlainText(), QStringLiteral("earlier result"));
}

void TestTessaroWindow::matchedGlossaryTermReachesThePrompt()
{
    // The chain model answers the same whatever the prompt says, but the prompt's length is seen:
    // a matched term whose translation is longer than the whole context makes the engine refuse.
    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    auto *source = widget<QPlainTextEdit>(window.get(), "sourceEdit");
    auto *result = widget<QPlainTextEdit>(window.get(), "resultEdit");
    auto *button = widget<QPushButton>(window.get(), "primaryButton");
    source->setPlainText(QStringLiteral("Tessaro works offline"));

    QVERIFY(window->glossary()->upsert({QStringLiteral("Kestrel"), QString(5000, QLatin1Char('k')), QString()}));
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(result->toPlainText(), test::chainModelAnswer(), 30000);

    QVERIFY(window->glossary()->upsert({QStringLiteral("tessaro"), QString(5000, QLatin1Char('t')), QString()}));
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(result->toPlainText(),
                              QStringLiteral("Context length insufficient; please shorten the source text"), 30000);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Translation not completed"));
    QCOMPARE(window->history()->count(), 1);
}

void TestTessaroWindow::resultIsCheckedForTheMatchedTerms_data()
{
    // The chain model answers "Hé, 世界!" to every request.
    QTest::addColumn<QStringList>("glossary"); // "source|target" each
    QTest::addColumn<QString>("shown");
    QTest::newRow("no term in the source: the plain notice")
        << QStringList{QStringLiteral("moon|Mond")} << QStringLiteral("Translation complete (local)");
    QTest::newRow("every matched term applied")
        << QStringList{QStringLiteral("world|世界"), QStringLiteral("moon|Mond")}
        << QStringLiteral("Glossary: 1 of 1 terms applied");
    QTest::newRow("one matched term missing")
        << QStringList{QStringLiteral("hello|Hallo"), QStringLiteral("world|世界"), QStringLiteral("moon|Mond")}
        << QStringLiteral("Glossary: 1 of 2 terms applied; missing: 'hello'");
}

void TestTessaroWindow::resultIsCheckedForTheMatchedTerms()
{
    QFETCH(QStringList, glossary);
    QFETCH(QString, shown);
    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    for (const QString &term : glossary)
        QVERIFY(window->glossary()->upsert({term.section(QLatin1Char('|'), 0, 0), term.section(QLatin1Char('|'), 1),
                                            QString()}));
    auto *source = widget<QPlainTextEdit>(window.get(), "sourceEdit");
    auto *result = widget<QPlainTextEdit>(window.get(), "resultEdit");
    source->setPlainText(QStringLiteral("Hello world"));
    QTest::mouseClick(widget<QPushButton>(window.get(), "primaryButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(result->toPlainText(), test::chainModelAnswer(), 30000);
    QCOMPARE(window->statusBar()->currentMessage(), shown);
    QCOMPARE(window->history()->count(), 1);
}

void TestTessaroWindow::stopEndsARunningRequest_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Stop button") << false;
    QTest::newRow("Escape in the source pane") << true;
}

void TestTessaroWindow::stopEndsARunningRequest()
{
    QFETCH(bool, byEscape);
    // The endless model answers "a" up to the 1,024-token cap unless it is stopped.
    auto window = makeSlowEndlessWindow();
    QVERIFY(window);
    QVERIFY(window->engine()->isReady());
    auto *source = widget<QPlainTextEdit>(window.get(), "sourceEdit");
    auto *result = widget<QPlainTextEdit>(window.get(), "resultEdit");
    auto *button = widget<QPushButton>(window.get(), "primaryButton");
    source->setFocus();
    QTest::keyClicks(source, QStringLiteral("Keep going"));
    QElapsedTimer sinceClick;
    sinceClick.start();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->text(), QStringLiteral("Stop"));
    // The answer shows while it grows.
    QTRY_VERIFY_WITH_TIMEOUT(result->toPlainText().startsWith(QLatin1Char('a')), 60000);
    QCOMPARE(button->text(), QStringLiteral("Stop"));
    QVERIFY(waitPastDoubleClickInterval(sinceClick));
    if (byEscape) {
        // The click on Translate took the focus; the user goes back to the text.
        source->setFocus();
        QTRY_VERIFY(source->hasFocus());
        QTest::keyClick(source, Qt::Key_Escape);
    }
    else
        QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("Translate"), 60000);
    // What was translated before the stop stays; the status bar says it was stopped.
    QVERIFY2(result->toPlainText().startsWith(QLatin1Char('a')), qPrintable(result->toPlainText()));
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Translation stopped"));
    QCOMPARE(sqlite(historyDatabase(), QStringLiteral("SELECT count(*) FROM history")), QStringLiteral("0"));

    // The next request is taken at once and runs.
    sinceClick.start();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->text(), QStringLiteral("Stop"));
    QCOMPARE(result->toPlainText(), QStringLiteral("Translating…"));
    QTRY_VERIFY_WITH_TIMEOUT(result->toPlainText().startsWith(QLatin1Char('a')), 60000);
    QVERIFY(waitPastDoubleClickInterval(sinceClick));
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("Translate"), 60000);
    QVERIFY2(result->toPlainText().startsWith(QLatin1Char('a')), qPrintable(result->toPlainText()));
}

void TestTessaroWindow::doubleClickOnTranslateKeepsItsRequestRunning()
{
    auto window = makeSlowEndlessWindow();
    QVERIFY(window);
    auto *source = widget<QPlainTextEdit>(window.get(), "sourceEdit");
    auto *result = widget<QPlainTextEdit>(window.get(), "resultEdit");
    auto *button = widget<QPushButton>(window.get(), "primaryButton");
    source->setPlainText(QStringLiteral("Keep going"));
    QElapsedTimer sinceFirstClick;
    sinceFirstClick.start();
    // A double click: the second click comes well within the interval of the first.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(sinceFirstClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval());
    QCOMPARE(button->text(), QStringLiteral("Stop"));
    // The request the first click started keeps running and its answer keeps growing.
    QTRY_VERIFY_WITH_TIMEOUT(result->toPlainText().startsWith(QLatin1Char('a')) && result->toPlainText().size() > 8,
                             60000);
    QVERIFY(window->engine()->isBusy());
    QCOMPARE(button->text(), QStringLiteral("Stop"));

    // A click after the interval is Stop.
    QVERIFY(waitPastDoubleClickInterval(sinceFirstClick));
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("Translate"), 60000);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Translation stopped"));
    QVERIFY(!window->engine()->isBusy());
}

void TestTessaroWindow::secondPressWhileRunningStopsInsteadOfBeingRefused()
{
    // The endless model runs to the generation cap, so the second press meets the first running:
    // the button reads "Stop" then, and the press stops the first request rather than sending the
    // edited text to be refused.
    auto window = makeSlowEndlessWindow();
    QVERIFY(window);
    auto *source = widget<QPlainTextEdit>(window.get(), "sourceEdit");
    auto *result = widget<QPlainTextEdit>(window.get(), "resultEdit");
    auto *button = widget<QPushButton>(window.get(), "primaryButton");
    source->setPlainText(QStringLiteral("first request"));
    QElapsedTimer sinceClick;
    sinceClick.start();
    QTest::mouseClick(button, Qt::LeftButton);
    source->setPlainText(QStringLiteral("second request"));
    QVERIFY(waitPastDoubleClickInterval(sinceClick));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(result->toPlainText() != QStringLiteral("Previous inference not finished yet, please wait"));
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("Translate"), 60000);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Translation stopped"));
    QVERIFY(result->toPlainText() != QStringLiteral("Previous inference not finished yet, please wait"));
    QCOMPARE(window->history()->count(), 0);
}

void TestTessaroWindow::queuedResultKeepsItsOwnSourceText()
{
    // The first inference ends while the main thread is busy, so its result waits in the event
    // queue when the second request is accepted; each must still be recorded with its own text.
    auto window = makeWindow(m_models.chain());
    QVERIFY(window);
    auto *source = widget<QPlainTextEdit>(window.get(), "sourceEdit");
    auto *button = widget<QPushButton>(window.get(), "primaryButton");
    source->setPlainText(QStringLiteral("first request"));
    QTest::mouseClick(button, Qt::LeftButton);
    // Blocks the main thread, without turning its event loop, until the first inference is over:
    // the engine refuses a synchronous request as busy while one runs. The probe request emits
    // nothing and records nothing.
    TranslateRequest probe;
    probe.text = QStringLiteral("probe");
    const QDeadlineTimer deadline(30000);
    while (window->engine()->translateSync(probe).error == QLatin1String("Engine busy") && !deadline.hasExpired())
        QThread::msleep(10);
    QVERIFY(!deadline.hasExpired());
    source->setPlainText(QStringLiteral("second request"));
    QTest::mouseClick(button, Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(window->history()->count(), 2, 30000);
    QCOMPARE(sqlite(historyDatabase(), QStringLiteral("SELECT source FROM history ORDER BY id")),
             QStringLiteral("first request\nsecond request"));
    QCOMPARE(widget<QPlainTextEdit>(window.get(), "resultEdit")->toPlainText(), test::chainModelAnswer());
}

void TestTessaroWindow::pageSwitchingBothWaysKeepsTheSourceText()
{
    auto window = makeWindow(m_models.chain(), false);
    auto *nav = widget<QListWidget>(window.get(), "navList");
    auto *mode = widget<QComboBox>(window.get(), "modeCombo");
    auto *source = widget<QPlainTextEdit>(window.get(), "sourceEdit");
    auto *title = widget<QLabel>(window.get(), "pageTitleLabel");
    source->setPlainText(QStringLiteral("kept across pages"));
    QVERIFY(!mode->isVisible());
    QCOMPARE(title->text(), QStringLiteral("AI Translate"));

    QTest::mouseClick(nav->viewport(), Qt::LeftButton, {}, nav->visualItemRect(nav->item(1)).center());
    QCOMPARE(mode->currentIndex(), 1);
    QCOMPARE(title->text(), QStringLiteral("My Translations"));
    QCOMPARE(widget<QPushButton>(window.get(), "primaryButton")->text(), QStringLiteral("Refresh"));
    QVERIFY(widget<QListWidget>(window.get(), "wordBookList")->isVisible());
    QVERIFY(widget<QPushButton>(window.get(), "clearHistoryButton")->isVisible());
    QVERIFY(!widget<QComboBox>(window.get(), "sourceLangCombo")->isVisible());
    QVERIFY(!widget<QComboBox>(window.get(), "styleCombo")->isEnabled());
    QCOMPARE(source->placeholderText(), QStringLiteral("History (read-only preview)"));
    // The pane shows the History page's own preview, empty until an entry is picked; the draft
    // waits for the return to the Translate page.
    QCOMPARE(source->toPlainText(), QString());
    QVERIFY(source->isReadOnly());

    // The hidden page combo drives the list the other way.
    mode->setCurrentIndex(0);
    QCOMPARE(nav->currentRow(), 0);
    QCOMPARE(title->text(), QStringLiteral("AI Translate"));
    QVERIFY(widget<QComboBox>(window.get(), "sourceLangCombo")->isVisible());
    QVERIFY(!widget<QListWidget>(window.get(), "wordBookList")->isVisible());
    QVERIFY(!widget<QPushButton>(window.get(), "dictHintButton")->isVisible());
    QCOMPARE(source->toPlainText(), QStringLiteral("kept across pages"));
}

void TestTessaroWindow::freshProfileDefaultsAndTheStylePersists()
{
    {
        auto window = makeWindow(m_models.chain(), false);
        auto *sourceLang = widget<QComboBox>(window.get(), "sourceLangCombo");
        auto *targetLang = widget<QComboBox>(window.get(), "targetLangCombo");
        auto *style = widget<QComboBox>(window.get(), "styleCombo");
        QCOMPARE(sourceLang->currentText(), QStringLiteral("Auto-detect"));
        QCOMPARE(targetLang->currentText(), QStringLiteral("English"));
        QCOMPARE(style->currentText(), QStringLiteral("General"));
        QCOMPARE(sourceLang->count(), 29);
        QCOMPARE(targetLang->itemText(0), QStringLiteral("Auto"));
        QCOMPARE(targetLang->itemData(28).toInt(), 28);
        style->setCurrentIndex(style->findText(QStringLiteral("Business")));
    }
    QCOMPARE(QSettings().value(QStringLiteral("engine/translateStyle")).toInt(), 2);
    AppSettings::instance().load();
    auto window = makeWindow(m_models.chain(), false);
    QCOMPARE(widget<QComboBox>(window.get(), "styleCombo")->currentText(), QStringLiteral("Business"));
}

void TestTessaroWindow::storedStyleOutOfRangeSelectsTheLastItem()
{
    QSettings().setValue(QStringLiteral("engine/translateStyle"), 7);
    auto window = makeWindow(m_models.chain(), false);
    auto *style = widget<QComboBox>(window.get(), "styleCombo");
    QCOMPARE(style->currentIndex(), style->count() - 1);
    QCOMPARE(style->currentText(), QStringLiteral("Business"));
}

void TestTessaroWindow::theTargetLanguagePersists_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::newRow("a language") << QStringLiteral("French");
    QTest::newRow("the last language") << QStringLiteral("Traditional Chinese");
    QTest::newRow("Auto") << QStringLiteral("Auto");
}

void TestTessaroWindow::theTargetLanguagePersists()
{
    QFETCH(QString, chosen);
    {
        auto window = makeWindow(m_models.chain(), false);
        auto *target = widget<QComboBox>(window.get(), "targetLangCombo");
        const int index = target->findText(chosen);
        QVERIFY2(index >= 0, qPrintable(chosen));
        target->setCurrentIndex(index);
        auto *style = widget<QComboBox>(window.get(), "styleCombo");
        style->setCurrentIndex(style->findText(QStringLiteral("Technical")));
    }
    auto window = makeWindow(m_models.chain(), false);
    QCOMPARE(widget<QComboBox>(window.get(), "targetLangCombo")->currentText(), chosen);
    QCOMPARE(widget<QComboBox>(window.get(), "styleCombo")->currentText(), QStringLiteral("Technical"));
}

void TestTessaroWindow::storedTargetLanguageNotInTheTableSelectsAuto()
{
    QSettings().setValue(QStringLiteral("engine/targetLanguage"), 999);
    auto window = makeWindow(m_models.chain(), false);
    QCOMPARE(widget<QComboBox>(window.get(), "targetLangCombo")->currentIndex(), 0);
}

TESSARO_TEST_MAIN(TestTessaroWindow)
#include "tst_tessaro_window.moc"
