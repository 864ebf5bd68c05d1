// The window used from the keyboard and through a screen reader, on a real X display with openbox:
// the focus frame of every control in both themes, the Tab chain in screen order, the menus'
// mnemonics in every language with Alt+letter and F10 sent through the X server, the accessible
// names and tree, and the window's fit on a 1024 x 600 screen.
#include "app_settings.h"
#include "app_test_fixtures.h"
#include "desktop_peer_process.h"
#include "floating_result.h"
#include "message_box.h"
#include "settings_dialog.h"
#include "tessaro_window.h"
#include "test_environment.h"
#include "theme.h"
#include "ui_language.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QStyleOptionComboBox>
#include <QtTest>

#include <memory>

using namespace tessaro;

namespace {

// The two page numbers are rows of navList: showPage() passes them straight to setCurrentRow(), so
// they must follow the order of the list's entries.
constexpr int kTranslatePage = 0;
constexpr int kHistoryPage = 1;

// Changes page through the navigation list, the control a user would use, so whatever the window
// ties to the current row happens here too.
void showPage(Tessaro *window, int page)
{
    window->findChild<QListWidget *>(QStringLiteral("navList"))->setCurrentRow(page);
}

// How many pixels differ between two pictures of the same size inside `strip`.
int differingPixels(const QImage &a, const QImage &b, const QRect &strip)
{
    int count = 0;
    // Clipped to the first picture only, so the second must be at least as large; the caller
    // compares the two sizes before it counts.
    const QRect area = strip.intersected(a.rect());
    // QRect's bottom() and right() are the last row and column inside it, hence the <=. An empty
    // intersection has its bottom above its top, so the loop does not run and the count stays 0.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    }
    return count;
}

// The four 2-pixel strips along the middle thirds of the edges of `r`, where a frame shows and
// neither a rounded corner nor a text caret is.
QList<QRect> edgeStrips(const QRect &r)
{
    // For a control of 90 x 30 at 0,0 the thirds are 30 and 10: the top strip covers x 30 to 59 in
    // rows 0 and 1, the bottom one rows 28 and 29, the left one columns 0 and 1 in rows 10 to 19,
    // the right one columns 88 and 89.
    const int w3 = r.width() / 3;
    const int h3 = r.height() / 3;
    return {QRect(r.left() + w3, r.top(), w3, 2), QRect(r.left() + w3, r.bottom() - 1, w3, 2),
            QRect(r.left(), r.top() + h3, 2, h3), QRect(r.right() - 1, r.top() + h3, 2, h3)};
}

// Object names of the widgets Tab visits, beginning with `start` and ending before it comes round
// again. A failure is returned as a marker in the list, so the caller's comparison prints it
// beside the names found so far.
QStringList focusChainFrom(QWidget *start)
{
    // Focus can only be taken in the active window, so callers wait for isActiveWindow() first;
    // without it the check below gives "<no focus>".
    start->setFocus(Qt::TabFocusReason);
    if (QApplication::focusWidget() != start)
        return {QStringLiteral("<no focus>")};
    QStringList names;
    // Thirty steps are well above the nine stops the chains expect. The bound ends the walk when
    // the focus gets caught in a loop that leaves out `start`, or in a control that keeps Tab for
    // itself.
    for (int step = 0; step < 30; ++step) {
        // Recorded before the key is sent, so `start` opens the list and is not repeated when the
        // chain closes.
        names << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == start)
            return names;
    }
    return names << QStringLiteral("<no way back>");
}

// Only a to z count, in either case: "Deutsch" has one, while a name written wholly in Cyrillic or
// Chinese characters has none.
bool hasLatinLetter(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('z'); });
}

// Each of `actions` carries a mnemonic (a language's own name only where it has a Latin letter)
// and no two share one; the first fault found, empty without one.
QString mnemonicFault(const QString &where, const QList<QAction *> &actions, bool languageNames)
{
    // Local to one call, so letters have to differ within one menu only; two menus may both use
    // the same one.
    QStringList keys;
    for (QAction *action : actions) {
        if (action->isSeparator())
            continue;
        // The letter after the & becomes a shortcut such as "alt+o", in lower case so that "&Open"
        // and "c&opy" count as the same key. A text without a mark gives an empty string.
        const QString key = QKeySequence::mnemonic(action->text()).toString().toLower();
        if (key.isEmpty()) {
            // Only the language menu may leave an entry unmarked, and only when its name offers no
            // letter that a Latin keyboard can type.
            if (languageNames && !hasLatinLetter(action->text()))
                continue;
            return where + QStringLiteral(": no mnemonic in ") + action->text();
        }
        // The later of two clashing actions is the one reported: with "&Open" before "&Options"
        // the fault names "&Options" and 'alt+o'.
        if (keys.contains(key))
            return where + QStringLiteral(": a second '") + key + QStringLiteral("' in ") + action->text();
        keys << key;
    }
    return {};
}

// A part of a scroll area or a line edit, which Qt's own interfaces list.
bool insideQtControl(const QWidget *widget)
{
    // Starts at the parent, so a text edit or line edit is not inside itself: sourceEdit is still
    // checked, while its viewport and scroll bars are left to Qt.
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (w->inherits("QAbstractScrollArea") || w->inherits("QLineEdit"))
            return true;
    }
    return false;
}

// Appends the interface and everything below it, parents before children. The interfaces stay
// owned by Qt's accessibility cache, so the caller must not delete them.
void collectAccessible(QAccessibleInterface *iface, QList<QAccessibleInterface *> *all, int depth = 0)
{
    // A child may come back null, and the depth limit ends the recursion should an interface lead
    // back to one of its own ancestors.
    if (!iface || depth > 40)
        return;
    all->append(iface);
    for (int i = 0; i < iface->childCount(); ++i)
        collectAccessible(iface->child(i), all, depth + 1);
}

} // namespace

// Checks that a user without a mouse or without sight can work the window. Each data row builds a
// window of its own after init() has reset the settings; the profile folder and the tray host are
// shared by the whole run. Language and theme live in the AppSettings singleton, so a test sets
// and applies them before it calls makeWindow().
class TestWindowKeyboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyControlShowsAFocusFrame_data();
    void everyControlShowsAFocusFrame();
    void tabFollowsTheScreen_data();
    void tabFollowsTheScreen();
    void menusCarryMnemonicsWithoutClashes_data();
    void menusCarryMnemonicsWithoutClashes();
    void keysThroughTheXServerOpenTheMenus_data();
    void keysThroughTheXServerOpenTheMenus();
    void controlsAreNamedForAScreenReader_data();
    void controlsAreNamedForAScreenReader();
    void hiddenControlsStayOutOfTheAccessibleTree_data();
    void hiddenControlsStayOutOfTheAccessibleTree();
    void theWindowFitsASmallScreenWithNothingOverlapping_data();
    void theWindowFitsASmallScreenWithNothingOverlapping();

private:
    std::unique_ptr<Tessaro> makeWindow();
    // Handed to every window as its environment; it holds nothing but an empty models folder, so
    // no window here finds a model to load.
    QTemporaryDir m_appFolder;
    // Kept as a member so that the tray host is there for every window the tests make, not just
    // during initTestCase().
    std::unique_ptr<test::TrayHost> m_trayHost;
};

void TestWindowKeyboard::initTestCase()
{
    // A skip in initTestCase() skips every test of the class, which is wanted: focus, window
    // frames and xdotool all need the X server.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QDir(m_appFolder.path()).mkpath(QStringLiteral("models"));
    MessageBox::setNonInteractive(true);
    // The tray menu is one of the menus whose mnemonics are checked.
    m_trayHost = std::make_unique<test::TrayHost>();
    // The tray host announces itself to the desktop in its own time, so its arrival is polled for.
    // Without a tray the run stops here, before the menu test asks for the tray icon.
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
}

void TestWindowKeyboard::init()
{
    // Runs before every data row. The order counts: clear() would also wipe the welcome flag, so
    // the flag is written after it, and load() reads the settings once both are done.
    QSettings().clear();
    QSettings().setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    AppSettings::instance().load();
    AppSettings::instance().language = QStringLiteral("en");
    // Puts English back after a row that installed another language; the accessible names and the
    // Alt+letter rows are written for the English texts.
    installUiTranslator();
    applyTheme();
}

// Runs after failed rows too, so a dark row cannot leave its theme to the tests that follow.
void TestWindowKeyboard::cleanup()
{
    AppSettings::instance().theme = 0;
    applyTheme();
}

// Returns at once, before the window manager has shown or activated the window. Each test then
// waits for what it depends on: activation for the focus, exposure for keys sent through the X
// server and for the layout.
std::unique_ptr<Tessaro> TestWindowKeyboard::makeWindow()
{
    auto window = std::make_unique<Tessaro>(TessaroEnvironment{m_appFolder.path()});
    window->show();
    window->activateWindow();
    return window;
}

void TestWindowKeyboard::everyControlShowsAFocusFrame_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("control");
    const QStringList translateControls{"navList",         "selectionHintButton", "ocrButton",
                                        "sourceLangCombo", "targetLangCombo",     "styleCombo",
                                        "sourceEdit",      "primaryButton",       "resultEdit"};
    // Only what the history page adds; the controls that both pages share are already covered by
    // the translate rows. With nine and three controls in two themes this makes 24 rows.
    const QStringList historyControls{"clearHistoryButton", "historyFilterEdit", "wordBookList"};
    for (const auto &[theme, themeName] : {std::pair{0, "light"}, std::pair{1, "dark"}}) {
        for (const QString &control : translateControls)
            QTest::addRow("%s %s", themeName, qPrintable(control)) << theme << kTranslatePage << control;
        for (const QString &control : historyControls)
            QTest::addRow("%s %s", themeName, qPrintable(control)) << theme << kHistoryPage << control;
    }
}

// Takes a picture of the control without the focus and one with it, then asks for a clear
// difference along all four edges.
void TestWindowKeyboard::everyControlShowsAFocusFrame()
{
    QFETCH(int, theme);
    QFETCH(int, page);
    QFETCH(QString, control);
    AppSettings::instance().theme = theme;
    applyTheme();
    auto window = makeWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 5000);
    showPage(window.get(), page);
    auto *widget = window->findChild<QWidget *>(control);
    QVERIFY(widget);
    QVERIFY(widget->isVisible());
    // Somewhere else first, so that the picture shows the control without the focus.
    auto *elsewhere = window->findChild<QWidget *>(
        control == QLatin1String("resultEdit") ? QStringLiteral("sourceEdit") : QStringLiteral("resultEdit"));
    // resultEdit is on both pages, so it can hold the focus for any control but itself; its own
    // row uses sourceEdit instead.
    elsewhere->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), elsewhere, 5000);
    const QSize sizeBefore = widget->size();
    const QImage before = widget->grab().toImage();

    // Given with the Tab reason, as the keyboard would give it, so a control that tells the
    // reasons apart shows its keyboard look.
    widget->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), widget, 5000);
    const QImage after = widget->grab().toImage();
    // The frame takes no room: nothing moves when the focus arrives.
    QCOMPARE(widget->size(), sizeBefore);
    // Equal sizes let differingPixels() read the same coordinates from both pictures.
    QCOMPARE(after.size(), before.size());

    // The page list frames its current entry; every other control frames itself.
    QRect framed = after.rect();
    if (control == QLatin1String("navList")) {
        // visualItemRect() counts from the viewport, but the picture is of the whole widget, so
        // the rectangle is moved by the viewport's position. An entry 40 pixels high leaves 36 to
        // look at.
        auto *pages = static_cast<QListWidget *>(widget);
        // Less the entry's 2-pixel margin above and below, which the frame stays inside.
        framed = pages->visualItemRect(pages->currentItem()).translated(pages->viewport()->pos()).adjusted(0, 2, 0, -2);
    }
    // More than half of each strip must change. A strip of 30 x 2 has 60 pixels, so 31 have to
    // differ, and a line a single pixel thick, with its 30, does not pass. An empty strip fails as
    // well, since 0 is not more than 0.
    for (const QRect &strip : edgeStrips(framed)) {
        QVERIFY2(differingPixels(before, after, strip) > strip.width() * strip.height() / 2,
                 qPrintable(QStringLiteral("no frame along %1,%2 %3x%4")
                                .arg(strip.x())
                                .arg(strip.y())
                                .arg(strip.width())
                                .arg(strip.height())));
    }
}

void TestWindowKeyboard::tabFollowsTheScreen_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("chain");
    // Both chains begin at navList, where the walk starts, and leave out the return to it.
    QTest::newRow("translate") << kTranslatePage << QStringList{"navList",         "selectionHintButton", "ocrButton",
                                                                "sourceLangCombo", "targetLangCombo",     "styleCombo",
                                                                "sourceEdit",      "primaryButton",       "resultEdit"};
    // The language and style boxes drop out here, and the history's button, filter and list come
    // between primaryButton and resultEdit.
    QTest::newRow("history") << kHistoryPage
                             << QStringList{"navList",           "selectionHintButton", "ocrButton",
                                            "sourceEdit",        "primaryButton",       "clearHistoryButton",
                                            "historyFilterEdit", "wordBookList",        "resultEdit"};
}

void TestWindowKeyboard::tabFollowsTheScreen()
{
    QFETCH(int, page);
    QFETCH(QStringList, chain);
    auto window = makeWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 5000);
    showPage(window.get(), page);
    // The whole list is compared, so a control that is missing, added or out of place fails the
    // row.
    QCOMPARE(focusChainFrom(window->findChild<QWidget *>(QStringLiteral("navList"))), chain);
}

void TestWindowKeyboard::menusCarryMnemonicsWithoutClashes_data()
{
    QTest::addColumn<QString>("language");
    // Rows come from the program's own language list, so a language added there is checked without
    // a change here. Entries with no native name are left out.
    for (const UiLanguage &language : uiLanguages()) {
        if (!language.nativeName.isEmpty())
            QTest::newRow(qPrintable(language.code)) << language.code;
    }
}

void TestWindowKeyboard::menusCarryMnemonicsWithoutClashes()
{
    // The texts come from the language's catalog: its translators place the marks.
    QFETCH(QString, language);
    // init() has installed English, so the translator is installed again after the change, and
    // before the window is made, so that its menus are built with this language's texts.
    AppSettings::instance().language = language;
    QVERIFY(installUiTranslator());
    auto window = makeWindow();
    QVERIFY(window->trayIcon());
    QMenuBar *bar = window->menuBar();
    // The count is fixed because the position means something: the last menu is taken to be the
    // languages below, and the X server test reaches the menus by their index.
    QCOMPARE(bar->actions().size(), 4);
    QString fault = mnemonicFault(QStringLiteral("menu bar"), bar->actions(), false);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    for (QAction *title : bar->actions()) {
        QVERIFY(title->menu());
        // Told by its place in the bar, not by its title, which changes with the language. Only
        // this menu gets the exemption for names without a Latin letter.
        const bool languageMenu = title == bar->actions().constLast();
        fault = mnemonicFault(title->text(), title->menu()->actions(), languageMenu);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    // The tray menu opens by itself, apart from the menu bar, so its letters are compared only
    // with one another.
    fault = mnemonicFault(QStringLiteral("tray"), window->trayIcon()->contextMenu()->actions(), false);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestWindowKeyboard::keysThroughTheXServerOpenTheMenus_data()
{
    QTest::addColumn<QString>("keys");
    // The position in the menu bar of the menu that must open. F10 belongs to no menu of its own
    // and is expected to open the first.
    QTest::addColumn<int>("menu");
    QTest::newRow("Alt+F") << QStringLiteral("alt+f") << 0;
    QTest::newRow("Alt+T") << QStringLiteral("alt+t") << 1;
    QTest::newRow("Alt+H") << QStringLiteral("alt+h") << 2;
    QTest::newRow("Alt+L") << QStringLiteral("alt+l") << 3;
    QTest::newRow("F10") << QStringLiteral("F10") << 0;
}

void TestWindowKeyboard::keysThroughTheXServerOpenTheMenus()
{
    QFETCH(QString, keys);
    QFETCH(int, menu);
    auto window = makeWindow();
    // xdotool types into whichever window holds the X input focus, so the window has to be on the
    // screen and active before a key is sent.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 5000);
    QMenu *expected = window->menuBar()->actions().at(menu)->menu();
    // Closed beforehand, so that its being visible later can only come from the key.
    QVERIFY(!expected->isVisible());
    QString output;
    QVERIFY2(test::runXTool(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}, &output), qPrintable(output));
    QTRY_VERIFY_WITH_TIMEOUT(expected->isVisible(), 5000);
    // Exactly one menu may answer; a second open one would mean that the key reached more than its
    // own title.
    for (QAction *other : window->menuBar()->actions()) {
        if (other->menu() != expected)
            QVERIFY(!other->menu()->isVisible());
    }
    // Escape takes the same way through the X server, which shows that a menu opened by key can be
    // left by key, and no popup stays open when the window goes.
    QVERIFY2(test::runXTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}, &output),
             qPrintable(output));
    QTRY_VERIFY_WITH_TIMEOUT(!expected->isVisible(), 5000);
}

void TestWindowKeyboard::controlsAreNamedForAScreenReader_data()
{
    QTest::addColumn<QString>("where");
    // An object name, looked up below the root that `where` selects. For the settings a "/clear"
    // after it means the clear button inside that editor.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("source language") << "window"
                                     << "sourceLangCombo"
                                     << "Source language";
    QTest::newRow("target language") << "window"
                                     << "targetLangCombo"
                                     << "Target language";
    QTest::newRow("style") << "window"
                           << "styleCombo"
                           << "Style";
    QTest::newRow("history list") << "window"
                                  << "wordBookList"
                                  << "History";
    QTest::newRow("history filter") << "window"
                                    << "historyFilterEdit"
                                    << "Filter history";
    QTest::newRow("popup source") << "popup"
                                  << "sourcePane"
                                  << "Source";
    QTest::newRow("popup result") << "popup"
                                  << "resultPane"
                                  << "Result";
    QTest::newRow("translate hotkey") << "settings"
                                      << "translateHotkey"
                                      << "Translate selection";
    QTest::newRow("translate hotkey clear") << "settings"
                                            << "translateHotkey/clear"
                                            << "Clear Translate selection";
    QTest::newRow("OCR hotkey") << "settings"
                                << "ocrHotkey"
                                << "Screenshot OCR";
    QTest::newRow("OCR hotkey clear") << "settings"
                                      << "ocrHotkey/clear"
                                      << "Clear Screenshot OCR";
}

void TestWindowKeyboard::controlsAreNamedForAScreenReader()
{
    QFETCH(QString, where);
    QFETCH(QString, control);
    QFETCH(QString, name);
    auto window = makeWindow();
    // Declared after the window and so destroyed before it, which keeps the window it was given
    // alive for the dialog's whole life. It is never shown; the names can be asked for without
    // that.
    SettingsDialog settings(window.get());
    QList<QWidget *> named;
    if (where == QLatin1String("settings")) {
        // What a screen reader meets there: the editor, the line edit inside it that takes the
        // keys, and the clear button inside that.
        const QStringList parts = control.split(QLatin1Char('/'));
        // "translateHotkey/clear" splits into two parts: the first finds the editor, and the
        // presence of a second selects the button. "translateHotkey" alone has one part and checks
        // the editor with its line edit.
        auto *editor = settings.findChild<QKeySequenceEdit *>(parts.first());
        QVERIFY(editor);
        auto *line = editor->findChild<QLineEdit *>();
        QVERIFY(line);
        if (parts.size() == 1) {
            named = {editor, line};
        } else {
            const QList<QToolButton *> buttons = line->findChildren<QToolButton *>();
            // The button is taken as the only tool button in the line edit, so a second one there
            // has to fail the row and not be picked by chance.
            QCOMPARE(buttons.size(), 1);
            named = {buttons.first()};
        }
    } else {
        QWidget *root = where == QLatin1String("popup") ? static_cast<QWidget *>(window->popup()) : window.get();
        named = {root->findChild<QWidget *>(control)};
        QVERIFY(named.first());
    }
    for (QWidget *widget : named) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(iface);
        // For a hotkey both the editor and its inner line edit must give the same name, since the
        // inner one is what has the focus while keys are typed.
        QCOMPARE(iface->text(QAccessible::Name), name);
    }
    // A combo box keeps its choice as the value, its label speaks for it, and it still opens.
    if (auto *combo = qobject_cast<QComboBox *>(named.first())) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(combo);
        QCOMPARE(iface->role(), QAccessible::ComboBox);
        QCOMPARE(iface->text(QAccessible::Value), combo->currentText());
        // Moves to the last entry, index 2 of 3 for example, to show that the value follows the
        // choice while the name stays the same.
        combo->setCurrentIndex(combo->count() - 1);
        QCOMPARE(iface->text(QAccessible::Value), combo->itemText(combo->count() - 1));
        QCOMPARE(iface->text(QAccessible::Name), name);
        // Each relation pairs an interface with the kind of relation; the first half must belong
        // to a real QLabel, so the name comes from the text seen beside the box.
        const auto labels = iface->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QVERIFY(qobject_cast<QLabel *>(labels.first().first->object()));
        QVERIFY(iface->actionInterface());
        iface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY_WITH_TIMEOUT(combo->view()->isVisible(), 5000);
        // Read while the list is still open, since hidePopup() below ends the expanded state.
        QVERIFY(iface->state().expanded);
        combo->hidePopup();
        QTRY_VERIFY_WITH_TIMEOUT(!combo->view()->isVisible(), 5000);
    }
}

void TestWindowKeyboard::hiddenControlsStayOutOfTheAccessibleTree_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    // modeCombo and dictHintButton are expected hidden on both pages; the other hidden names are
    // controls of the opposite page, or the separator that the history page does without.
    QTest::newRow("translate") << kTranslatePage
                               << QStringList{"sourceLangCombo", "styleCombo", "sourceEdit", "resultEdit", "navList"}
                               << QStringList{"modeCombo", "dictHintButton", "wordBookList", "historyFilterEdit",
                                              "clearHistoryButton"};
    QTest::newRow("history") << kHistoryPage
                             << QStringList{"wordBookList", "historyFilterEdit", "clearHistoryButton", "resultEdit"}
                             << QStringList{"modeCombo",       "dictHintButton", "sourceLangCombo",
                                            "targetLangCombo", "styleCombo",     "separator"};
}

void TestWindowKeyboard::hiddenControlsStayOutOfTheAccessibleTree()
{
    QFETCH(int, page);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    auto window = makeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    showPage(window.get(), page);
    QList<QAccessibleInterface *> all;
    // Walks the tree from the window down as a screen reader would, not through findChildren(),
    // which would also return the hidden widgets.
    collectAccessible(QAccessible::queryAccessibleInterface(window.get()), &all);
    QStringList inTree;
    for (QAccessibleInterface *iface : all) {
        auto *widget = qobject_cast<QWidget *>(iface->object());
        // A combo box's list lives in a popup window of its own and belongs to the combo box; the
        // parts inside a scroll area or a line edit are Qt's own.
        if (!widget || widget->window() != window.get() || insideQtControl(widget))
            continue;
        // Covers every widget met in the tree, named or not; the two lists below then check
        // particular controls by name.
        QVERIFY2(widget->isVisible(), qPrintable(QStringLiteral("hidden but in the tree: ") + widget->objectName() +
                                                 QLatin1Char(' ') + widget->metaObject()->className()));
        inTree << widget->objectName();
    }
    for (const QString &name : shown)
        QVERIFY2(inTree.contains(name), qPrintable(QStringLiteral("missing: ") + name));
    for (const QString &name : hidden)
        QVERIFY2(!inTree.contains(name), qPrintable(QStringLiteral("hidden but in the tree: ") + name));
}

void TestWindowKeyboard::theWindowFitsASmallScreenWithNothingOverlapping_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("page");
    for (const UiLanguage &language : uiLanguages()) {
        if (language.nativeName.isEmpty())
            continue;
        QTest::addRow("%s translate", qPrintable(language.code)) << language.code << kTranslatePage;
        QTest::addRow("%s history", qPrintable(language.code)) << language.code << kHistoryPage;
    }
}

void TestWindowKeyboard::theWindowFitsASmallScreenWithNothingOverlapping()
{
    QFETCH(QString, language);
    QFETCH(int, page);
    AppSettings::instance().language = language;
    QVERIFY(installUiTranslator());
    auto window = makeWindow();
    // Read straight after makeWindow(), before any wait lets events run. Taken later it could
    // already be the final text, and the wait below for a change would then time out.
    const QString modelAwaited = window->modelStatus();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    showPage(window.get(), page);
    // The status panel has its final, longest text (the model that is missing, with its folder).
    QTRY_VERIFY_WITH_TIMEOUT(window->modelStatus() != modelAwaited, 10000);
    // As small as it goes: the window with its frame must fit a 1024 x 600 screen.
    window->resize(1, 1);
    // Delivers the pending layout requests at once, so that the smallest size the window allows is
    // worked out from the current page and language.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Until the window manager has put its title bar around the window, the frame is no taller
    // than the window itself, and the size check below would pass without counting it.
    QTRY_VERIFY_WITH_TIMEOUT(window->frameGeometry().height() > window->height(), 5000);
    // The window manager applies the size in its own time.
    QTRY_VERIFY2_WITH_TIMEOUT(
        window->frameGeometry().width() <= 1024 && window->frameGeometry().height() <= 600,
        qPrintable(
            QStringLiteral("%1 x %2").arg(window->frameGeometry().width()).arg(window->frameGeometry().height())),
        5000);

    // No text is cut, and no two controls side by side overlap.
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // Leaves out hidden widgets, which keep stale positions, separate windows, whose geometry is
    // in screen coordinates, and the direct children of scroll areas, which Qt places itself.
    const auto laidOut = [](const QWidget *w) {
        return w->isVisible() && !w->isWindow() && !w->parentWidget()->inherits("QAbstractScrollArea");
    };
    for (QWidget *widget : widgets) {
        if (!laidOut(widget))
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget); label && !label->text().isEmpty()) {
            // A wrapped text grows taller as its label gets narrower, so the height is asked for
            // at the width the label really has; a text that does not wrap needs its size hint's
            // height.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            QVERIFY2(label->height() >= needed, qPrintable(QStringLiteral("text cut: ") + label->text()));
        }
        // A combo's choice shows whole in the field its style draws the text into.
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            // Filled in here because QComboBox's own initStyleOption() is protected. The style
            // then gives the rectangle left for the text once the arrow and the borders are taken
            // off.
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.currentText = combo->currentText();
            const QRect field =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            QVERIFY2(field.width() >= combo->fontMetrics().horizontalAdvance(combo->currentText()),
                     qPrintable(QStringLiteral("choice cut: %1 (%2 px for %3)")
                                    .arg(combo->currentText())
                                    .arg(field.width())
                                    .arg(combo->fontMetrics().horizontalAdvance(combo->currentText()))));
        }
        // Siblings share a parent and so a coordinate system, which makes their geometries
        // comparable. Controls that merely touch pass: columns 0 to 99 and 100 to 199 have no
        // pixel in common.
        for (QWidget *sibling : widgets) {
            if (sibling != widget && sibling->parentWidget() == widget->parentWidget() && laidOut(sibling))
                QVERIFY2(!widget->geometry().intersects(sibling->geometry()),
                         qPrintable(widget->objectName() + QStringLiteral(" overlaps ") + sibling->objectName()));
        }
    }
    // Both pages of the list show in full above the quick actions.
    auto *pages = window->findChild<QListWidget *>(QStringLiteral("navList"));
    // The last entry is the lowest, so it is the first to be cut when the list gets too short. Its
    // rectangle is in viewport coordinates, hence the comparison with the viewport and not with
    // the list.
    const QRect last = pages->visualItemRect(pages->item(pages->count() - 1));
    QVERIFY2(pages->viewport()->rect().contains(last),
             qPrintable(QStringLiteral("page list cut: %1 of %2").arg(pages->viewport()->height()).arg(last.bottom())));
}

TESSARO_TEST_MAIN(TestWindowKeyboard)
#include "tst_window_keyboard.moc"
