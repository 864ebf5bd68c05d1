// The History page of the real window on a temporary profile: the list items and their shortened
// sources, the 300 newest of a long history, the preview of a selected entry, clearing, the plain
// and the encrypted export from the File menu, and the filter above the list. sqlite3 reads the
// database and Python's cryptography library decrypts the encrypted export, as any user's tools
// would.
#include "app_settings.h"
#include "app_test_fixtures.h"
#include "data_oracles.h"
#include "local_history.h"
#include "message_box.h"
#include "tessaro_window.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <time.h>

using namespace tessaro;
using tessaro::test::AppFolder;
using tessaro::test::ExportDialogAnswer;

namespace {

QString historyDatabase()
{
    return QDir(dataDirectory()).filePath(QStringLiteral("history.db"));
}

// A failed query only logs a warning, and the caller gets whatever output there was. Callers that
// compare the result fail there; those that run an UPDATE or DELETE depend on a later comparison
// to notice. Trimming drops the line end that sqlite3 prints after the last row.
QString sqlite3Output(const QString &sql)
{
    QString output;
    QString error;
    if (!test::runSqlite3(historyDatabase(), sql, &output, &error))
        qWarning("%s", qPrintable(error));
    return output.trimmed();
}

// An item's first line: its kind and shortened source (the second line holds its time).
QString firstLine(const QListWidgetItem *item)
{
    // For "[Translation] text\n2023-11-14 22:13" this gives "[Translation] text", which lets tests
    // compare sources without knowing the time.
    return item->text().section(QLatin1Char('\n'), 0, 0);
}

// Keeps the order of the list from top to bottom, so a comparison checks the newest-first order as
// well as the contents.
QStringList itemTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(firstLine(list->item(i)));
    return texts;
}

QAction *menuAction(Tessaro *window, const QString &text)
{
    // The full qualification is needed: a plain menuAction would name this very function, which
    // takes a window and not a menu bar.
    return tessaro::test::menuAction(window->menuBar(), text);
}

// Two exports made a moment apart differ only in their export time.
QByteArray withoutExportTime(QByteArray json)
{
    // Compiled once and reused. Both sides of a comparison get an empty time, while a time written
    // in another form is left in place and shows up as a difference.
    static const QRegularExpression time(QStringLiteral("\"exported_at\": \"[0-9T:-]+Z\""));
    return QString::fromUtf8(json).replace(time, QStringLiteral("\"exported_at\": \"\"")).toUtf8();
}

} // namespace

// A test gets a fresh window from makeWindow(), adds rows through the window's own store, opens
// the page with showHistoryPage() and reads the real widgets. Where the stored data matters,
// sqlite3 looks at the database independently of the window. Menu commands run to their end inside
// trigger(), so the answers to their dialogs are prepared beforehand and what was shown is
// collected afterwards.
class TestHistoryPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void itemTextsShortenTheSource_data();
    void itemTextsShortenTheSource();
    void aLongHistoryListsThe300Newest();
    void itemsShowTheirLocalTime_data();
    void itemsShowTheirLocalTime();
    void itemsShowTheirDirection_data();
    void itemsShowTheirDirection();
    void selectingAnItemPreviewsIt();
    void previewLeavesTheDraftAndItsUndo();
    void aFilterThatHidesThePreviewClearsIt_data();
    void aFilterThatHidesThePreviewClearsIt();
    void clearAsksFirst_data();
    void clearAsksFirst();
    void plainExportFromTheFileMenu();
    void encryptedExportDecryptsToThePlainExport_data();
    void encryptedExportDecryptsToThePlainExport();
    void exportStopsSilently_data();
    void exportStopsSilently();
    void exportThatCannotWriteWarns();
    void filterNarrowsTheListAsTheUserTypes_data();
    void filterNarrowsTheListAsTheUserTypes();
    void filterShowsOnTheHistoryPageOnly();

private:
    // The window with its history open and empty; null when the store did not open in time.
    std::unique_ptr<Tessaro> makeWindow();
    void showHistoryPage(Tessaro *window);
    // A missing widget ends the whole run through qFatal. QVERIFY cannot be used in a function
    // that returns a value, and this way callers may use the pointer without a check.
    template <typename T> T *widget(Tessaro *w, const char *name)
    {
        T *found = w->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("missing widget %s", name);
        return found;
    }

    // Held by the class because the window that makeWindow() returns goes on using the folder. The
    // next makeWindow() replaces it, by which time the previous test's window, a local of that
    // test, is gone.
    std::unique_ptr<AppFolder> m_appFolder;
    // New for each test, which is what allows a test to demand that the folder is still empty
    // after a cancelled export.
    std::unique_ptr<QTemporaryDir> m_exportDir;
};

void TestHistoryPage::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
    // Set before init(), since a default-constructed QSettings finds its location through these
    // names.
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    MessageBox::setNonInteractive(true);
}

void TestHistoryPage::init()
{
    QSettings().clear();
    QSettings().setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    // Loaded after the settings were cleared and the welcome flag was written, so the shared
    // settings object does not keep values from the test before.
    AppSettings::instance().load();
    // Assigning the new folder destroys the old one and deletes the exports in it.
    m_exportDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_exportDir->isValid());
}

void TestHistoryPage::cleanup()
{
    // clearAsksFirst() changes the automatic answer, so it is put back to Ok here, where it
    // happens even if that test failed half way. The two calls below drop records that a test did
    // not collect, so they are not counted in the next one.
    MessageBox::setNonInteractive(true, QMessageBox::Ok);
    MessageBox::takeShown();
    MessageBox::takeAsked();
}

// Returns null where a test would use QVERIFY, because that macro cannot leave a function with a
// return value. Each caller therefore checks the pointer first.
std::unique_ptr<Tessaro> TestHistoryPage::makeWindow()
{
    // No model: the history page does not need one.
    m_appFolder = std::make_unique<AppFolder>(QString());
    auto window = std::make_unique<Tessaro>(TessaroEnvironment{m_appFolder->path()});
    window->show();
    // Events keep running during the wait, up to ten seconds; rows can be added only once the
    // store is ready.
    if (!QTest::qWaitFor([&] { return window->history()->isReady(); }, 10000))
        return nullptr;
    // init() does not touch the database, so rows left by an earlier test are removed here. The
    // tests that count rows depend on this.
    window->history()->clear();
    // Whatever the start-up showed (the missing model) is not what these tests look at.
    MessageBox::takeShown();
    MessageBox::takeAsked();
    return window;
}

// Row 1 of the navigation is the history page and row 0 the one with the user's draft. A failed
// title check leaves only this helper, not the test that called it.
void TestHistoryPage::showHistoryPage(Tessaro *window)
{
    auto *nav = widget<QListWidget>(window, "navList");
    // Item views take mouse events on their viewport, and visualItemRect() gives its rectangle in
    // viewport coordinates, so the click has to be sent there and not to the list itself.
    QTest::mouseClick(nav->viewport(), Qt::LeftButton, {}, nav->visualItemRect(nav->item(1)).center());
    QCOMPARE(widget<QLabel>(window, "pageTitleLabel")->text(), QStringLiteral("My Translations"));
}

// The limit is 28 UTF-16 code units of source. The prefix is not counted, and the ellipsis comes
// on top of the 28.
void TestHistoryPage::itemTextsShortenTheSource_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    const QString ellipsis(QChar(0x2026));
    // 26 letters and two digits, exactly at the limit, so this text must appear without an
    // ellipsis; one more character in the row after it brings the cut.
    const QString twentyEight = QStringLiteral("abcdefghijklmnopqrstuvwxyz12");
    QTest::newRow("two lines") << 0 << QStringLiteral("Hello\nworld") << QStringLiteral("[Translation] Hello world");
    QTest::newRow("28 characters whole") << 0 << twentyEight << QStringLiteral("[Translation] ") + twentyEight;
    QTest::newRow("29 characters cut") << 0 << twentyEight + QStringLiteral("3")
                                       << QStringLiteral("[Translation] ") + twentyEight + ellipsis;
    // The source has 10 + 1 + 10 + 1 + 10 = 32 characters. The first 28 are two groups with their
    // spaces, 22 in all, and the six digits 012345.
    QTest::newRow("line feeds replaced before the cut")
        << 0 << QStringLiteral("0123456789\n0123456789\n0123456789")
        << QStringLiteral("[Translation] 0123456789 0123456789 012345") + ellipsis;
    // Only the line feed turns into a space, so "\r\n" becomes a carriage return followed by a
    // space.
    QTest::newRow("carriage return and tab stay")
        << 0 << QStringLiteral("a\r\nb\tc") << QStringLiteral("[Translation] a\r b\tc");
    // 29 code units, so just the exclamation mark is cut. In UTF-8 the same text is 35 bytes, and
    // a limit counted in bytes would cut it several letters earlier.
    QTest::newRow("non-ASCII counted in code units")
        << 0 << QStringLiteral("Grüße aus Köln, schöne Grüße!")
        << QStringLiteral("[Translation] Grüße aus Köln, schöne Grüße") + ellipsis;
    QTest::newRow("lookup") << 1 << QStringLiteral("word") << QStringLiteral("[Lookup] word");
    QTest::newRow("examples") << 2 << QStringLiteral("word") << QStringLiteral("[Examples] word");
    // A kind outside the known ones gets the translation label, so a row with an unexpected number
    // is still listed.
    QTest::newRow("unknown kind") << 7 << QStringLiteral("word") << QStringLiteral("[Translation] word");
}

void TestHistoryPage::itemTextsShortenTheSource()
{
    QFETCH(int, kind);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    auto window = makeWindow();
    QVERIFY(window);
    QVERIFY(window->history()->add(kind, source, QStringLiteral("result")));
    showHistoryPage(window.get());
    auto *list = widget<QListWidget>(window.get(), "wordBookList");
    QCOMPARE(itemTexts(list), QStringList{expected});
    // The item carries the row's id, which ties it to the database whatever its text says.
    // value(0) gives a default entry when the history is empty, so a missing row fails the
    // comparison instead of reading past the end.
    QCOMPARE(list->item(0)->data(Qt::UserRole).toLongLong(), window->history()->recent(1).value(0).id);
    // toLongLong() would also convert a narrower number, so the stored type is checked separately
    // to be sure that the id is kept in 64 bits.
    QCOMPARE(list->item(0)->data(Qt::UserRole).userType(), QMetaType::LongLong);
}

// Checks the cap, the order and the ids together, then that one more entry pushes out the oldest
// item shown.
void TestHistoryPage::aLongHistoryListsThe300Newest()
{
    auto window = makeWindow();
    QVERIFY(window);
    for (int i = 1; i <= 1000; ++i)
        QVERIFY(window->history()->add(0, QStringLiteral("row %1").arg(i), QStringLiteral("result %1").arg(i)));
    QCOMPARE(sqlite3Output(QStringLiteral("SELECT COUNT(*) FROM history;")), QStringLiteral("1000"));
    // The highest id is asked for and not assumed to be 1000, because numbering need not start
    // again at 1 after the history was cleared.
    const qint64 newest = sqlite3Output(QStringLiteral("SELECT MAX(id) FROM history;")).toLongLong();

    showHistoryPage(window.get());
    auto *list = widget<QListWidget>(window.get(), "wordBookList");
    QCOMPARE(list->count(), 300);
    for (int i = 0; i < list->count(); ++i) {
        // Item 0 is row 1000 and item 299 is row 701. The ids fall in the same steps, because the
        // rows were added one after another with none deleted between them.
        QCOMPARE(firstLine(list->item(i)), QStringLiteral("[Translation] row %1").arg(1000 - i));
        QCOMPARE(list->item(i)->data(Qt::UserRole).toLongLong(), newest - i);
    }
    // The status counts all stored entries, not just the 300 in the list.
    QCOMPARE(window->historyStatus(), QStringLiteral("History · 1000 entries · local only"));

    // A new entry while the page is shown comes to the top by itself.
    QVERIFY(window->history()->add(0, QStringLiteral("row 1001"), QString()));
    // The list stays at 300: row 1001 comes in at the top, row 701 drops out, and the last item is
    // 1001 - 299 = row 702. No wait comes before these checks, so the list must have changed by
    // the time add() returned.
    QCOMPARE(list->count(), 300);
    QCOMPARE(firstLine(list->item(0)), QStringLiteral("[Translation] row 1001"));
    QCOMPARE(firstLine(list->item(299)), QStringLiteral("[Translation] row 702"));
    QCOMPARE(window->historyStatus(), QStringLiteral("History · 1001 entries · local only"));
}

void TestHistoryPage::itemsShowTheirLocalTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("expected");
    // 1700000000 is 2023-11-14 22:13:20 UTC.
    QTest::newRow("UTC") << QByteArray("UTC0") << QStringLiteral("2023-11-14 22:13");
    // In a POSIX TZ value the sign counts hours west of Greenwich, so "-5:30" lies east: 22:13
    // plus 5:30 is 03:43 on the next day. "YST8" in the next row is west, and 22:13 minus 8 hours
    // is 14:13.
    QTest::newRow("five and a half hours east, the next day")
        << QByteArray("XST-5:30") << QStringLiteral("2023-11-15 03:43");
    QTest::newRow("eight hours west") << QByteArray("YST8") << QStringLiteral("2023-11-14 14:13");
}

void TestHistoryPage::itemsShowTheirLocalTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, expected);
    const QByteArray previousZone = qgetenv("TZ");
    // tzset() makes the C library read the changed variable. Both happen before the window exists,
    // so nothing in it has formatted a time in the old zone.
    qputenv("TZ", zone);
    ::tzset();
    // A failed check returns from the test early, so the zone is restored by a guard. Otherwise
    // the tests after this one would run in the wrong zone.
    auto restoreZone = qScopeGuard([&] {
        qputenv("TZ", previousZone);
        ::tzset();
    });
    auto window = makeWindow();
    QVERIFY(window);
    QVERIFY(window->history()->add(0, QStringLiteral("recorded then"), QStringLiteral("result")));
    // The time as another program would have stored it.
    sqlite3Output(QStringLiteral("UPDATE history SET created_at = 1700000000;"));
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    // Added after the UPDATE, which has no WHERE clause and would have given this row the old time
    // as well.
    QVERIFY(window->history()->add(0, QStringLiteral("recorded now"), QStringLiteral("result")));

    showHistoryPage(window.get());
    auto *list = widget<QListWidget>(window.get(), "wordBookList");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(1)->text(), QStringLiteral("[Translation] recorded then\n") + expected);
    const QStringList now = list->item(0)->text().split(QLatin1Char('\n'));
    QCOMPARE(now.size(), 2);
    QCOMPARE(now[0], QStringLiteral("[Translation] recorded now"));
    // The text has no zone and is read back as local time, the zone set above.
    const QDateTime shown = QDateTime::fromString(now[1], QStringLiteral("yyyy-MM-dd HH:mm"));
    QVERIFY2(shown.isValid(), qPrintable(now[1]));
    // The shown time has no seconds, so it can lie up to 59 seconds before the real one: an entry
    // made at 10:15:50 reads 10:15. Two minutes leave room for that and for a slow machine.
    QVERIFY2(qAbs(shown.toSecsSinceEpoch() - before) < 120, qPrintable(now[1]));
}

// "auto" reads differently on the two sides: "Auto-detect" as a source, "Auto" as a target. An
// unknown tag appears as it is stored, and a row without languages gets no suffix, not even the
// separator.
void TestHistoryPage::itemsShowTheirDirection_data()
{
    QTest::addColumn<QString>("sourceLanguage");
    QTest::addColumn<QString>("targetLanguage");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both chosen") << QStringLiteral("en") << QStringLiteral("de") << QStringLiteral(" · English → German");
    QTest::newRow("detected source") << QStringLiteral("auto") << QStringLiteral("zh-Hant")
                                     << QStringLiteral(" · Auto-detect → Traditional Chinese");
    QTest::newRow("automatic target") << QStringLiteral("ja") << QStringLiteral("auto")
                                      << QStringLiteral(" · Japanese → Auto");
    QTest::newRow("a tag this version does not know")
        << QStringLiteral("xx") << QStringLiteral("en") << QStringLiteral(" · xx → English");
    QTest::newRow("a row from before directions") << QString() << QString() << QString();
}

void TestHistoryPage::itemsShowTheirDirection()
{
    QFETCH(QString, sourceLanguage);
    QFETCH(QString, targetLanguage);
    QFETCH(QString, expected);
    auto window = makeWindow();
    QVERIFY(window);
    QVERIFY(window->history()->add(0, QStringLiteral("text"), QStringLiteral("result"),
                                   {sourceLanguage, targetLanguage}));
    showHistoryPage(window.get());
    auto *list = widget<QListWidget>(window.get(), "wordBookList");
    QCOMPARE(list->count(), 1);
    // The expected time comes from the stored row and not from the clock, so the test cannot fail
    // when a minute ends between adding and checking.
    const QString when =
        QDateTime::fromSecsSinceEpoch(window->history()->recent(1).value(0).createdAt).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // The direction belongs to the second line, after the time, so the first line stays as the
    // other tests expect it.
    QCOMPARE(list->item(0)->text(), QStringLiteral("[Translation] text\n") + when + expected);
}

void TestHistoryPage::selectingAnItemPreviewsIt()
{
    auto window = makeWindow();
    QVERIFY(window);
    QVERIFY(window->history()->add(0, QStringLiteral("Good morning\neveryone"), QStringLiteral("Bonjour à tous")));
    QVERIFY(window->history()->add(0, QStringLiteral("Thank you"), QStringLiteral("Merci")));
    showHistoryPage(window.get());
    auto *source = widget<QPlainTextEdit>(window.get(), "sourceEdit");
    auto *result = widget<QPlainTextEdit>(window.get(), "resultEdit");
    source->setPlainText(QStringLiteral("typed by the user"));

    auto *list = widget<QListWidget>(window.get(), "wordBookList");
    QCOMPARE(list->count(), 2);
    // The newest entry is on top, so row 1 is "Good morning", which was added first. Its source
    // returns with the line feed that the list shows as a space.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(source->toPlainText(), QStringLiteral("Good morning\neveryone"));
    QCOMPARE(result->toPlainText(), QStringLiteral("Bonjour à tous"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QCOMPARE(source->toPlainText(), QStringLiteral("Thank you"));
    QCOMPARE(result->toPlainText(), QStringLiteral("Merci"));

    // An entry deleted behind the list's back leaves the panes as they are.
    sqlite3Output(QStringLiteral("DELETE FROM history WHERE source = 'Thank you';"));
    QCOMPARE(sqlite3Output(QStringLiteral("SELECT COUNT(*) FROM history;")), QStringLiteral("1"));
    // sqlite3 changed the file without the window's knowledge, so the list still has two items.
    // The selection first moves to row 1 because row 0 is already current, and selecting it again
    // would signal no change.
    list->setCurrentRow(1);
    QCOMPARE(source->toPlainText(), QStringLiteral("Good morning\neveryone"));
    // Row 0 still carries the id of the deleted entry. Nothing is found for it, so both panes keep
    // the text of the entry before.
    list->setCurrentRow(0);
    QCOMPARE(source->toPlainText(), QStringLiteral("Good morning\neveryone"));
    QCOMPARE(result->toPlainText(), QStringLiteral("Bonjour à tous"));
}

void TestHistoryPage::previewLeavesTheDraftAndItsUndo()
{
    auto window = makeWindow();
    QVERIFY(window);
    QVERIFY(window->history()->add(0, QStringLiteral("Recorded source"), QStringLiteral("Recorded result")));
    auto *source = widget<QPlainTextEdit>(window.get(), "sourceEdit");
    auto *result = widget<QPlainTextEdit>(window.get(), "resultEdit");
    // setPlainText() empties the undo history, so the typing that follows is the only thing that
    // can be undone. It also leaves the cursor at the start, which is why it is moved to the end
    // before typing.
    source->setPlainText(QStringLiteral("My draft"));
    result->setPlainText(QStringLiteral("An earlier translation"));
    source->setFocus();
    source->moveCursor(QTextCursor::End);
    // Letters typed in one run form one undo step, which the single Ctrl+Z at the end relies on.
    QTest::keyClicks(source, QStringLiteral(", not sent"));
    QCOMPARE(source->toPlainText(), QStringLiteral("My draft, not sent"));

    showHistoryPage(window.get());
    auto *list = widget<QListWidget>(window.get(), "wordBookList");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QCOMPARE(source->toPlainText(), QStringLiteral("Recorded source"));
    QCOMPARE(result->toPlainText(), QStringLiteral("Recorded result"));
    // The preview is read, not edited.
    source->setFocus();
    QTest::keyClicks(source, QStringLiteral("typed"));
    QCOMPARE(source->toPlainText(), QStringLiteral("Recorded source"));

    auto *nav = widget<QListWidget>(window.get(), "navList");
    // Going back to row 0 ends the preview; both panes must then show what they held before it,
    // and the source must accept typing again.
    QTest::mouseClick(nav->viewport(), Qt::LeftButton, {}, nav->visualItemRect(nav->item(0)).center());
    QCOMPARE(source->toPlainText(), QStringLiteral("My draft, not sent"));
    QCOMPARE(result->toPlainText(), QStringLiteral("An earlier translation"));
    QVERIFY(!source->isReadOnly());
    // The cursor is where the user left it, and the typing can still be undone.
    QCOMPARE(source->textCursor().position(), source->toPlainText().size());
    source->setFocus();
    // One undo takes back ", not sent" and nothing more. Had the draft been put back with
    // setPlainText(), its undo history would be gone and this step would change nothing.
    QTest::keyClick(source, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(source->toPlainText(), QStringLiteral("My draft"));
}

// The entries are "red apple" and "green pear", and the first is being previewed. Each row says
// whether that preview outlives the filter.
void TestHistoryPage::aFilterThatHidesThePreviewClearsIt_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("kept");
    QTest::newRow("the previewed entry still matches") << QStringLiteral("apple") << true;
    QTest::newRow("only another entry matches") << QStringLiteral("pear") << false;
    QTest::newRow("nothing matches") << QStringLiteral("zebra") << false;
}

void TestHistoryPage::aFilterThatHidesThePreviewClearsIt()
{
    QFETCH(QString, typed);
    QFETCH(bool, kept);
    auto window = makeWindow();
    QVERIFY(window);
    QVERIFY(window->history()->add(0, QStringLiteral("red apple"), QStringLiteral("pomme rouge")));
    QVERIFY(window->history()->add(0, QStringLiteral("green pear"), QStringLiteral("poire verte")));
    showHistoryPage(window.get());
    auto *list = widget<QListWidget>(window.get(), "wordBookList");
    auto *source = widget<QPlainTextEdit>(window.get(), "sourceEdit");
    auto *result = widget<QPlainTextEdit>(window.get(), "resultEdit");
    // Row 1 is "red apple", the older of the two.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QCOMPARE(source->toPlainText(), QStringLiteral("red apple"));

    auto *filter = widget<QLineEdit>(window.get(), "historyFilterEdit");
    filter->setFocus();
    // The filter works at each key, so the prefixes count too. While "apple" is typed each prefix
    // matches the preview; with "pear" the "p" still matches "red apple" and "pe" no longer does;
    // with "zebra" the first letter already hides it.
    QTest::keyClicks(filter, typed);
    if (kept) {
        QCOMPARE(source->toPlainText(), QStringLiteral("red apple"));
        QCOMPARE(result->toPlainText(), QStringLiteral("pomme rouge"));
        // The item may have moved to another row as the list shrank, so the selection is checked
        // by its text and not by its number.
        QVERIFY(list->currentItem());
        QCOMPARE(firstLine(list->currentItem()), QStringLiteral("[Translation] red apple"));
    } else {
        QCOMPARE(source->toPlainText(), QString());
        QCOMPARE(result->toPlainText(), QString());
        // A selection that jumped to some other entry would contradict the empty panes, so there
        // must be none.
        QVERIFY(!list->currentItem());
    }
}

// Only Yes deletes. Cancel is not among the buttons offered, and stands for any answer that is
// neither Yes nor No.
void TestHistoryPage::clearAsksFirst_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("yes clears") << QMessageBox::Yes << true;
    QTest::newRow("no keeps everything") << QMessageBox::No << false;
    QTest::newRow("any other answer keeps everything") << QMessageBox::Cancel << false;
}

void TestHistoryPage::clearAsksFirst()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, cleared);
    auto window = makeWindow();
    QVERIFY(window);
    // The results are the sources in capitals, so the result pane can be told from the source
    // pane. "three" is added last and is therefore item 0.
    for (const QString &text : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")})
        QVERIFY(window->history()->add(0, text, text.toUpper()));
    showHistoryPage(window.get());
    auto *list = widget<QListWidget>(window.get(), "wordBookList");
    auto *result = widget<QPlainTextEdit>(window.get(), "resultEdit");
    list->setCurrentRow(0);
    QCOMPARE(result->toPlainText(), QStringLiteral("THREE"));
    // A known message that must survive a refusal and be replaced when the history is cleared.
    window->statusBar()->showMessage(QStringLiteral("before"));

    // Set before the click, because the question is asked and answered while the click is being
    // handled.
    MessageBox::setNonInteractive(true, answer);
    QTest::mouseClick(widget<QPushButton>(window.get(), "clearHistoryButton"), Qt::LeftButton);
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    // Exactly one box: neither a second question nor a confirmation afterwards.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, QMessageBox::Question);
    QCOMPARE(shown[0].title, QStringLiteral("Clear History"));
    QCOMPARE(shown[0].text, QStringLiteral("Clear all local translation history? This cannot be undone."));
    QCOMPARE(shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(shown[0].defaultButton, QMessageBox::NoButton);

    // Clearing has to show everywhere at once: in the list, the preview of the selected entry, the
    // status bar, the entry count and the file itself.
    if (cleared) {
        QCOMPARE(list->count(), 0);
        QVERIFY(result->toPlainText().isEmpty());
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("History cleared"));
        QCOMPARE(window->historyStatus(), QStringLiteral("History · 0 entries · local only"));
        QCOMPARE(sqlite3Output(QStringLiteral("SELECT COUNT(*) FROM history;")), QStringLiteral("0"));
    } else {
        // After a refusal the order, the preview and the rows in the file are all as they were.
        QCOMPARE(itemTexts(list),
                 (QStringList{QStringLiteral("[Translation] three"), QStringLiteral("[Translation] two"),
                              QStringLiteral("[Translation] one")}));
        QCOMPARE(result->toPlainText(), QStringLiteral("THREE"));
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("before"));
        QCOMPARE(sqlite3Output(QStringLiteral("SELECT source FROM history ORDER BY id;")),
                 QStringLiteral("one\ntwo\nthree"));
    }
}

void TestHistoryPage::plainExportFromTheFileMenu()
{
    auto window = makeWindow();
    QVERIFY(window);
    QVERIFY(window->history()->add(0, QStringLiteral("Hello\nworld"), QStringLiteral("Hallo Welt")));
    QVERIFY(window->history()->add(1, QStringLiteral("Straße"), QStringLiteral("street")));
    QAction *exportAction = menuAction(window.get(), QStringLiteral("Export History…"));
    QVERIFY(exportAction);
    QVERIFY(exportAction->isEnabled());

    const QString path = m_exportDir->filePath(QStringLiteral("my export.json"));
    // trigger() does not return until the export has ended, so the file name and the answer to the
    // dialog are both prepared before it.
    MessageBox::presetSaveFileName(path);
    // The returned record is filled in while the dialog is open, which makes it worth reading only
    // after trigger() has returned.
    const auto answer = test::answerHistoryExportDialog({});
    exportAction->trigger();

    QVERIFY(answer->seen);
    QCOMPARE(answer->title, QStringLiteral("Export History"));
    QVERIFY(answer->okEnabled);
    // No box at all for the plain choice, only the save dialog.
    QVERIFY(MessageBox::takeShown().isEmpty());
    // Save dialogs are recorded apart from message boxes; one title means that the user was asked
    // for a file once.
    QCOMPARE(MessageBox::takeAsked(), QStringList{QStringLiteral("Export History")});
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("History exported: %1").arg(path));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(document[QStringLiteral("app")].toString(), QStringLiteral("Tessaro"));
    const QJsonArray items = document[QStringLiteral("items")].toArray();
    QCOMPARE(items.size(), 2);
    // The export lists the newest entry first, so the lookup added second is items[0].
    QCOMPARE(items[0][QStringLiteral("source")].toString(), QStringLiteral("Straße"));
    QCOMPARE(items[0][QStringLiteral("kind")].toInt(), 1);
    // The line feed is exported as it was recorded; the shortening is for the list only.
    QCOMPARE(items[1][QStringLiteral("source")].toString(), QStringLiteral("Hello\nworld"));
    QCOMPARE(items[1][QStringLiteral("result")].toString(), QStringLiteral("Hallo Welt"));
}

// The second password has characters outside ASCII, so it opens the file only if the window and
// the Python script turn it into the same bytes.
void TestHistoryPage::encryptedExportDecryptsToThePlainExport_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("ASCII password") << QStringLiteral("correct horse");
    QTest::newRow("non-ASCII password") << QStringLiteral("pässwört ü€");
}

void TestHistoryPage::encryptedExportDecryptsToThePlainExport()
{
    QFETCH(QString, password);
    auto window = makeWindow();
    QVERIFY(window);
    QVERIFY(window->history()->add(0, QStringLiteral("Good night"), QStringLiteral("Bonne nuit")));
    QVERIFY(window->history()->add(2, QStringLiteral("Grüße"), QStringLiteral("greetings")));
    QAction *exportAction = menuAction(window.get(), QStringLiteral("Export History…"));
    QVERIFY(exportAction);

    const QString encryptedPath = m_exportDir->filePath(QStringLiteral("history.tessarohist"));
    MessageBox::presetSaveFileName(encryptedPath);
    ExportDialogAnswer encrypted;
    encrypted.encrypted = true;
    encrypted.password = password;
    // The repetition has to equal the password, or OK stays disabled.
    encrypted.confirmation = password;
    const auto answer = test::answerHistoryExportDialog(encrypted);
    exportAction->trigger();
    QVERIFY(answer->seen);
    QVERIFY(answer->okEnabled);
    QVERIFY(MessageBox::takeShown().isEmpty());
    QCOMPARE(MessageBox::takeAsked(), QStringList{QStringLiteral("Export History")});
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("History exported: %1").arg(encryptedPath));

    const QString plainPath = m_exportDir->filePath(QStringLiteral("history.json"));
    MessageBox::presetSaveFileName(plainPath);
    // A plain export of the same two rows, made through the same menu entry, is what the decrypted
    // text is compared with. Its dialog record is not needed, so it is dropped.
    test::answerHistoryExportDialog({});
    exportAction->trigger();
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("History exported: %1").arg(plainPath));

    QFile encryptedFile(encryptedPath);
    QVERIFY(encryptedFile.open(QIODevice::ReadOnly));
    const QByteArray container = encryptedFile.readAll();
    QFile plainFile(plainPath);
    QVERIFY(plainFile.open(QIODevice::ReadOnly));
    const QByteArray plain = plainFile.readAll();

    QCOMPARE(container.left(4), QByteArray("TSH2"));
    // The container is exactly 58 bytes longer than the plain export, so 1000 bytes of JSON would
    // give 1058. This holds while both exports are equally long, so the export time must not vary
    // in width.
    QCOMPARE(container.size(), 42 + plain.size() + 16);
    QByteArray decrypted;
    QString error;
    QVERIFY2(test::pythonDecryptHistoryV2(container, password, &decrypted, &error), qPrintable(error));
    // The two exports ran one after the other and may carry different times; everything else must
    // match byte for byte.
    QCOMPARE(withoutExportTime(decrypted), withoutExportTime(plain));
    QVERIFY(decrypted.contains("Grüße"));
}

// An export can stop in three ways: the options dialog is cancelled, OK is disabled, or the save
// dialog is cancelled. "asked" is empty unless the options were accepted, because the save dialog
// comes after them.
void TestHistoryPage::exportStopsSilently_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QStringList>("asked");
    const QStringList none;
    const QStringList saveDialog{QStringLiteral("Export History")};
    const QString noPassword =
        QStringLiteral("Enter the password that will open this file; it is not stored anywhere.");
    const QString differ = QStringLiteral("The two passwords differ.");
    QTest::newRow("plain, Cancel") << false << QString() << QString() << int(ExportDialogAnswer::Cancel) << true
                                   << QString() << none;
    QTest::newRow("plain, Escape") << false << QString() << QString() << int(ExportDialogAnswer::Escape) << true
                                   << QString() << none;
    QTest::newRow("encrypted, Cancel") << true << QStringLiteral("pw") << QStringLiteral("pw")
                                       << int(ExportDialogAnswer::Cancel) << true << QString() << none;
    QTest::newRow("empty password: OK refused")
        << true << QString() << QString() << int(ExportDialogAnswer::Ok) << false << noPassword << none;
    // The passwords differ only in the case of the last letter, so they must be compared exactly.
    QTest::newRow("passwords differ: OK refused") << true << QStringLiteral("secret") << QStringLiteral("secreT")
                                                  << int(ExportDialogAnswer::Ok) << false << differ << none;
    // Here the password is missing and the two fields also differ. The hint about the missing
    // password takes precedence.
    QTest::newRow("only the repetition typed: OK refused")
        << true << QString() << QStringLiteral("secret") << int(ExportDialogAnswer::Ok) << false << noPassword << none;
    QTest::newRow("encrypted, save dialog cancelled") << true << QStringLiteral("pw") << QStringLiteral("pw")
                                                      << int(ExportDialogAnswer::Ok) << true << QString() << saveDialog;
    QTest::newRow("plain, save dialog cancelled")
        << false << QString() << QString() << int(ExportDialogAnswer::Ok) << true << QString() << saveDialog;
}

void TestHistoryPage::exportStopsSilently()
{
    QFETCH(bool, encrypted);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(int, button);
    QFETCH(bool, okEnabled);
    QFETCH(QString, hint);
    QFETCH(QStringList, asked);
    auto window = makeWindow();
    QVERIFY(window);
    QVERIFY(window->history()->add(0, QStringLiteral("kept private"), QStringLiteral("privé")));

    ExportDialogAnswer typed;
    typed.encrypted = encrypted;
    typed.password = password;
    typed.confirmation = confirmation;
    // The data column holds a plain int, so the value is turned back into the enum here.
    typed.button = ExportDialogAnswer::Button(button);
    const auto answer = test::answerHistoryExportDialog(typed);
    // Nothing preset for the save dialog: it answers as cancelled, unless it is never asked.
    menuAction(window.get(), QStringLiteral("Export History…"))->trigger();

    QVERIFY(answer->seen);
    QCOMPARE(answer->okEnabled, okEnabled);
    QCOMPARE(answer->hint, hint);
    // An empty list proves that the export stopped before it asked for a file.
    QCOMPARE(MessageBox::takeAsked(), asked);
    // No box, no warning, no message.
    QVERIFY(MessageBox::takeShown().isEmpty());
    // The dialog's own event loop lets the start-up notices arrive; none of the export's is among them.
    QVERIFY2(!window->statusBar()->currentMessage().contains(QStringLiteral("History")),
             qPrintable(window->statusBar()->currentMessage()));
    // Neither a finished nor a partly written file may remain.
    QVERIFY(QDir(m_exportDir->path()).isEmpty());
    // The home folder is searched as well, so a file whose name starts with "tessaro-history" is
    // noticed if it was written there instead.
    QVERIFY(QDir::home().entryList({QStringLiteral("tessaro-history*")}, QDir::Files).isEmpty());
}

void TestHistoryPage::exportThatCannotWriteWarns()
{
    auto window = makeWindow();
    QVERIFY(window);
    QVERIFY(window->history()->add(0, QStringLiteral("anything"), QString()));
    // The folder in this path does not exist, and opening a file for writing does not create its
    // folders, so the write fails for any user, even one with full rights.
    const QString path = m_exportDir->filePath(QStringLiteral("missing folder/history.json"));
    MessageBox::presetSaveFileName(path);
    test::answerHistoryExportDialog({});
    menuAction(window.get(), QStringLiteral("Export History…"))->trigger();

    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    // One warning in all: the failure is neither silent nor reported twice.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, QMessageBox::Warning);
    QCOMPARE(shown[0].title, QStringLiteral("Export failed"));
    QCOMPARE(shown[0].text, QStringLiteral("Cannot write: %1").arg(path));
    QCOMPARE(shown[0].buttons, QMessageBox::Ok);
    // The dialog's own event loop lets the start-up notices arrive; none of the export's is among them.
    QVERIFY2(!window->statusBar()->currentMessage().contains(QStringLiteral("History")),
             qPrintable(window->statusBar()->currentMessage()));
    // The failed attempt must not have created the missing folder with a file in it.
    QVERIFY(!QFile::exists(path));
}

// "%" and "_" are wildcards in SQL's LIKE. Taken as such, "50%" would also find "5000 items" and
// "e_c" would also find "snakeXcase name", so those two rows are there to be left out. The quote
// rows fail if the typed text ends up inside the SQL unescaped.
void TestHistoryPage::filterNarrowsTheListAsTheUserTypes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    const QString t = QStringLiteral("[Translation] ");
    QTest::newRow("percent sign") << QStringLiteral("50%") << QStringList{t + QStringLiteral("50% off today")};
    QTest::newRow("single quote") << QStringLiteral("'") << QStringList{t + QStringLiteral("it's raining")};
    QTest::newRow("quote in a word") << QStringLiteral("t's r") << QStringList{t + QStringLiteral("it's raining")};
    QTest::newRow("underscore only literal")
        << QStringLiteral("_") << QStringList{t + QStringLiteral("snake_case name")};
    QTest::newRow("underscore between letters")
        << QStringLiteral("e_c") << QStringList{t + QStringLiteral("snake_case name")};
    QTest::newRow("case-insensitive") << QStringLiteral("HELLO") << QStringList{t + QStringLiteral("Hello World")};
    // Both entries have the word only in their result. The later one, "its raining", comes first.
    QTest::newRow("found in the result") << QStringLiteral("pluie")
                                         << QStringList{t + QStringLiteral("its raining"),
                                                        t + QStringLiteral("it's raining")};
    QTest::newRow("nothing matches") << QStringLiteral("zebra") << QStringList{};
}

void TestHistoryPage::filterNarrowsTheListAsTheUserTypes()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    auto window = makeWindow();
    QVERIFY(window);
    const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("50% off today"), QStringLiteral("moins 50 % ce jour")},
        {QStringLiteral("5000 items"), QStringLiteral("5000 articles")},
        {QStringLiteral("it's raining"), QStringLiteral("il pleut, la pluie")},
        {QStringLiteral("its raining"), QStringLiteral("pluie")},
        {QStringLiteral("snake_case name"), QStringLiteral("nom")},
        {QStringLiteral("snakeXcase name"), QStringLiteral("nom")},
        {QStringLiteral("Hello World"), QStringLiteral("Bonjour")},
    };
    for (const auto &[source, result] : rows)
        QVERIFY(window->history()->add(0, source, result));
    showHistoryPage(window.get());
    auto *list = widget<QListWidget>(window.get(), "wordBookList");
    QCOMPARE(list->count(), rows.size());

    auto *filter = widget<QLineEdit>(window.get(), "historyFilterEdit");
    QCOMPARE(filter->placeholderText(), QStringLiteral("Filter history…"));
    filter->setFocus();
    QTest::keyClicks(filter, typed);
    QCOMPARE(filter->text(), typed);
    // Compared right after the last key with no wait, so the list has to follow the typing without
    // a delay.
    QCOMPARE(itemTexts(list), expected);

    // Selecting a filtered entry previews it.
    if (!expected.isEmpty()) {
        // These sources have fewer than 28 characters and no line feed, so the list shows them
        // whole and the preview must equal the item's text without its prefix.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(QStringLiteral("[Translation] ") + widget<QPlainTextEdit>(window.get(), "sourceEdit")->toPlainText(),
                 expected.first());
    }
    // The filter stays while the history changes, and an emptied filter lists everything again.
    QVERIFY(window->history()->add(0, QStringLiteral("zebra crossing"), QString()));
    // Of the filters typed here only "zebra" matches the new entry, which takes its list from 0 to
    // 1; the other lists keep their length.
    QCOMPARE(list->count(), expected.size() + (typed == QLatin1String("zebra") ? 1 : 0));
    filter->clear();
    // The seven rows and the new one make eight. The database has the same number, since filtering
    // hides entries and deletes none.
    QCOMPARE(list->count(), rows.size() + 1);
    QCOMPARE(sqlite3Output(QStringLiteral("SELECT COUNT(*) FROM history;")), QString::number(rows.size() + 1));
}

// The filter is checked before, during and after the visit to the page, so one that stays visible
// after leaving is caught too.
void TestHistoryPage::filterShowsOnTheHistoryPageOnly()
{
    auto window = makeWindow();
    QVERIFY(window);
    auto *filter = widget<QLineEdit>(window.get(), "historyFilterEdit");
    auto *list = widget<QListWidget>(window.get(), "wordBookList");
    QVERIFY(!filter->isVisible());
    showHistoryPage(window.get());
    QVERIFY(filter->isVisible());
    // Above the list, as wide as it at most.
    QVERIFY(filter->mapTo(window.get(), QPoint(0, filter->height())).y() <= list->mapTo(window.get(), QPoint()).y());
    // The bound is the list's maximum width, not its current one, so the result does not depend on
    // the size of the window.
    QVERIFY(filter->width() <= list->maximumWidth());
    // The page is changed by setting the row and not by a click, so hiding the filter has to
    // follow the selection and not the mouse.
    widget<QListWidget>(window.get(), "navList")->setCurrentRow(0);
    QVERIFY(!filter->isVisible());
}

TESSARO_TEST_MAIN(TestHistoryPage)
#include "tst_history_page.moc"
