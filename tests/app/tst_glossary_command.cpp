// The window's glossary command on a real X display: Tools → "Glossary…" runs the glossary dialog
// on the window's own store, and the status panel's glossary line follows what was done in it once
// it closes. The seam's dialog handler plays the user: it types a term, clicks Add/Update and
// Close on the real dialog. No model is installed; the glossary does not need one.
#include "app_settings.h"
#include "app_test_fixtures.h"
#include "data_oracles.h"
#include "message_box.h"
#include "tessaro_window.h"
#include "term_base.h"
#include "term_base_dialog.h"
#include "test_environment.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace tessaro;
using tessaro::test::AppFolder;

namespace {

// init() removes whatever lies at this path, the failing data row puts a folder there, and the
// final sqlite3 query reads it, so all three must name the same place as the window's store.
QString termBasePath()
{
    return QDir(dataDirectory()).filePath(QStringLiteral("termbase.db"));
}

// The menu title has to match with its mnemonic, exactly "&Tools", while an entry is compared with
// its ampersands removed, so "&Glossary…" and "Glossary…" are both found by "Glossary…". Null when
// no entry matches; the caller checks that before it triggers anything.
QAction *toolsAction(Tessaro *window, const QString &text)
{
    for (QAction *menuEntry : window->menuBar()->actions()) {
        if (menuEntry->text() != QLatin1String("&Tools") || !menuEntry->menu())
            continue;
        for (QAction *action : menuEntry->menu()->actions()) {
            if (QString(action->text()).remove(QLatin1Char('&')) == text)
                return action;
        }
    }
    return nullptr;
}

// The glossary has the third line of the status label, index 2 counted from zero. A missing label
// or a shorter text gives an empty string, so the caller's comparison fails instead of the test
// crashing.
QString glossaryLine(Tessaro *window)
{
    auto *status = window->findChild<QLabel *>(QStringLiteral("statusLabel"));
    return status ? status->text().section(QLatin1Char('\n'), 2, 2) : QString();
}

} // namespace

// Each test starts a real window, waits for the store's status, changes the store and then reads
// the result twice: from glossaryStatus() and from the text of the label. Comparing both catches a
// window whose state is right while its label is stale. init() resets the settings and the
// database, so data rows do not see each other's terms.
class TestGlossaryCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void glossaryEntryOpensTheDialogAndRefreshesTheStatusLine_data();
    void glossaryEntryOpensTheDialogAndRefreshesTheStatusLine();
    void statusLineFollowsEachChangeOfTheStore_data();
    void statusLineFollowsEachChangeOfTheStore();

private:
    // What the dialog handler saw and did, checked after the command returns.
    struct Seen {
        bool isTermBaseDialog = false;
        QWidget *parent = nullptr;
        QString title;
        // No table has -1 rows, so a handler that never got as far as the table cannot pass for an
        // empty glossary.
        int rowsAtOpen = -1;
        QString glossaryLineWhileOpen;
        QString glossaryLineAfterAdd;
    };
    // Runs inside the menu action, before trigger() returns. A failed check in here leaves this
    // function only, so the caller has to ask afterwards whether the test has already failed.
    void actAsUser(QDialog &dialog, Tessaro *window, Seen *seen);
};

void TestGlossaryCommand::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
    // A default-constructed QSettings takes its location from these two names, so they are set
    // before init() first uses one.
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    MessageBox::setNonInteractive(true);
}

void TestGlossaryCommand::init()
{
    // load() comes last on purpose: the settings object shared by the process then reads the
    // cleared store with the welcome flag in it, not the values of the previous test.
    QSettings().clear();
    // The first-run welcome is another flow's business.
    QSettings().setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    AppSettings::instance().load();
    // The path may hold a database file or, after a failed run of the second data row, a folder.
    // QFile::remove does not delete a folder, hence both calls; it is normal for one of them to
    // find nothing.
    QFile::remove(termBasePath());
    QDir(termBasePath()).removeRecursively();
    MessageBox::takeShown();
}

void TestGlossaryCommand::cleanup()
{
    // The installed lambda captures the test's local variables by reference. It has to go even
    // after a failed test, or a later dialog would call into variables that no longer exist.
    MessageBox::setDialogHandler({});
}

void TestGlossaryCommand::actAsUser(QDialog &dialog, Tessaro *window, Seen *seen)
{
    seen->isTermBaseDialog = qobject_cast<TermBaseDialog *>(&dialog) != nullptr;
    seen->parent = dialog.parentWidget();
    seen->title = dialog.windowTitle();
    seen->glossaryLineWhileOpen = glossaryLine(window);
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("termTable"));
    auto *source = dialog.findChild<QLineEdit *>(QStringLiteral("sourceEdit"));
    auto *target = dialog.findChild<QLineEdit *>(QStringLiteral("targetEdit"));
    auto *add = dialog.findChild<QPushButton *>(QStringLiteral("addButton"));
    auto *box = dialog.findChild<QDialogButtonBox *>();
    // The widgets are found by object name, so a renamed one stops the test here, before a null
    // pointer is used.
    QVERIFY(table && source && target && add && box && box->button(QDialogButtonBox::Close));
    seen->rowsAtOpen = table->rowCount();

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(source, QStringLiteral("cloud"));
    QTest::keyClicks(target, QStringLiteral("Wolke"));
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(table->rowCount(), 1);
    // Read before Close is clicked, so the new count cannot come from a refresh made when the
    // command ends.
    seen->glossaryLineAfterAdd = glossaryLine(window);
    QTest::mouseClick(box->button(QDialogButtonBox::Close), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

void TestGlossaryCommand::glossaryEntryOpensTheDialogAndRefreshesTheStatusLine_data()
{
    QTest::addColumn<bool>("failFirstOpen");
    QTest::addColumn<QString>("statusBefore");
    QTest::newRow("open since start-up") << false << QStringLiteral("Glossary: 0 terms");
    // A folder where the database belongs makes the start-up open fail; once it is gone, the
    // command's second attempt succeeds and the dialog gets a ready store.
    // The failure names the file (%1) and SQLite's reason.
    QTest::newRow("opened again by the command") << true << QStringLiteral("Glossary open failed: %1: Is a directory");
}

void TestGlossaryCommand::glossaryEntryOpensTheDialogAndRefreshesTheStatusLine()
{
    QFETCH(bool, failFirstOpen);
    QFETCH(QString, statusBefore);
    // The folder has to be in place before the window is built, because the window opens the store
    // during start-up.
    if (failFirstOpen)
        QVERIFY(QDir().mkpath(termBasePath()));
    // Only the failure text has a place for the path; calling arg() on the other row would do
    // nothing but log a warning.
    if (statusBefore.contains(QLatin1String("%1")))
        statusBefore = statusBefore.arg(termBasePath());

    // Declared before the window, so it is destroyed after it and the folder outlasts its user.
    AppFolder appFolder{QString()};
    Tessaro window(TessaroEnvironment{appFolder.path()});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The status is polled with events running for up to ten seconds, as the store need not be
    // open when the window appears.
    QTRY_COMPARE_WITH_TIMEOUT(window.glossaryStatus(), statusBefore, 10000);
    QCOMPARE(glossaryLine(&window), statusBefore);
    // Removed only after the failure has been seen, so the first attempt is sure to have met the
    // folder and the command's attempt finds the path free.
    if (failFirstOpen)
        QVERIFY(QDir(termBasePath()).removeRecursively());

    QAction *entry = toolsAction(&window, QStringLiteral("Glossary…"));
    QVERIFY(entry);
    QVERIFY(entry->isEnabled());

    Seen seen;
    int handled = 0;
    // The handler stands in for the dialog's own loop: it drives the dialog to its end and hands
    // back the result the Close click left. The counter proves that it ran exactly once.
    MessageBox::setDialogHandler([&](QDialog &dialog) {
        ++handled;
        actAsUser(dialog, &window, &seen);
        return dialog.result();
    });
    entry->trigger();
    QVERIFY2(!QTest::currentTestFailed(), "the dialog could not be driven");

    QCOMPARE(handled, 1);
    QVERIFY(seen.isTermBaseDialog);
    QCOMPARE(seen.parent, &window);
    QCOMPARE(seen.title, QStringLiteral("Glossary · Tessaro"));
    QCOMPARE(seen.rowsAtOpen, 0);
    // When the dialog opens the line shows the store as it was opened (a second attempt has
    // already replaced the failure); the term added in the dialog shows at once, behind it.
    QCOMPARE(seen.glossaryLineWhileOpen, QStringLiteral("Glossary: 0 terms"));
    QCOMPARE(seen.glossaryLineAfterAdd, QStringLiteral("Glossary: 1 terms"));
    QCOMPARE(window.glossaryStatus(), QStringLiteral("Glossary: 1 terms"));
    QCOMPARE(glossaryLine(&window), QStringLiteral("Glossary: 1 terms"));

    QString stored;
    QString error;
    QVERIFY2(
        tessaro::test::runSqlite3(termBasePath(), QStringLiteral("SELECT source, target FROM terms"), &stored, &error),
        qPrintable(error));
    // sqlite3 prints a row with "|" between the columns. One line means that one term was stored,
    // and that it is in the file while the window is still open.
    QCOMPARE(stored.trimmed(), QStringLiteral("cloud|Wolke"));
    // Boxes about other matters are allowed here; only one titled "Glossary" fails the test.
    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    for (const MessageBox::Shown &box : boxes)
        QVERIFY2(box.title != QLatin1String("Glossary"), qPrintable(box.text));
}

// The rows start from the same two terms, cloud and edge: adding gives 2 + 1 = 3, updating leaves
// 2, removing gives 2 - 1 = 1, and importing a file of two new terms gives 2 + 2 = 4.
void TestGlossaryCommand::statusLineFollowsEachChangeOfTheStore_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("lineAfter");
    QTest::newRow("a term added") << QStringLiteral("add") << QStringLiteral("Glossary: 3 terms");
    QTest::newRow("a term updated") << QStringLiteral("update") << QStringLiteral("Glossary: 2 terms");
    QTest::newRow("a term removed") << QStringLiteral("remove") << QStringLiteral("Glossary: 1 terms");
    QTest::newRow("a file imported") << QStringLiteral("import") << QStringLiteral("Glossary: 4 terms");
}

void TestGlossaryCommand::statusLineFollowsEachChangeOfTheStore()
{
    QFETCH(QString, change);
    QFETCH(QString, lineAfter);
    AppFolder appFolder{QString()};
    Tessaro window(TessaroEnvironment{appFolder.path()});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE_WITH_TIMEOUT(window.glossaryStatus(), QStringLiteral("Glossary: 0 terms"), 10000);
    TermBase *store = window.glossary();
    QVERIFY(store->upsert({QStringLiteral("cloud"), QStringLiteral("Wolke"), QString()}));
    QVERIFY(store->upsert({QStringLiteral("edge"), QStringLiteral("Rand"), QString()}));
    // There is no waiting here, so the label must already be up to date when upsert() returns.
    QCOMPARE(glossaryLine(&window), QStringLiteral("Glossary: 2 terms"));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (change == QLatin1String("add")) {
        QVERIFY(store->upsert({QStringLiteral("router"), QStringLiteral("Router"), QString()}));
    } else if (change == QLatin1String("update")) {
        // The case differs from the stored "cloud". The expected count of 2 holds only if this
        // replaces that entry; a case-sensitive match would give 3.
        QVERIFY(store->upsert({QStringLiteral("CLOUD"), QStringLiteral("Wolken"), QString()}));
    } else if (change == QLatin1String("remove")) {
        QVERIFY(store->remove(QStringLiteral("Edge")));
    } else {
        const QString csv = dir.filePath(QStringLiteral("terms.csv"));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first line holds the column names. Taken as a term it would make the count 5 instead
        // of 4.
        QVERIFY(file.write("source,target\nfog,Nebel\nrain,Regen\n") > 0);
        // Closing writes out the buffered text before importCsv() reads the file by its path.
        file.close();
        QString error;
        QVERIFY2(store->importCsv(csv, &error), qPrintable(error));
    }
    // No dialog closed and no restart: the line shows the count as soon as the store changed.
    QCOMPARE(glossaryLine(&window), lineAfter);
    QCOMPARE(window.glossaryStatus(), lineAfter);
}

TESSARO_TEST_MAIN(TestGlossaryCommand)

#include "tst_glossary_command.moc"
