// The shell around the pages on a real X display with openbox: the tray (trayer as XEmbed host),
// closing to it and quitting, the settings command's four results, the welcome and about boxes, the
// Language menu and the keyboard.
#include "app_settings.h"
#include "desktop_peer_process.h"
#include "floating_result.h"
#include "global_hotkey.h"
#include "message_box.h"
#include "tessaro_window.h"
#include "ui_language.h"
#include "app_test_fixtures.h"
#include "test_environment.h"

#include <QAccessible>
#include <QApplication>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QSysInfo>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace tessaro;
using tessaro::test::runXTool;

using tessaro::test::TrayHost;

namespace {

// Runs real Tessaro windows on an X display and checks what a user would see or be able to do.
// Before each test init() clears the stored settings and resets the shared AppSettings object, and
// the test then builds its window with makeWindow(). Message boxes are recorded instead of waiting
// for an answer, and tests read them back through takeShown() or shownBoxes(). Tests that need a
// tray start a TrayHost first and wait until Qt reports it; the others wait until an earlier host
// is gone. Clicks on the tray icon go through xdotool, other input through Qt.
QWidget *topLevelOfClass(const char *className)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // The name is compared as text because the balloon and the tray icon's window are private
        // Qt classes that cannot be named here. Hidden widgets are skipped, so a closed menu or
        // balloon that still exists does not count.
        if (qstrcmp(w->metaObject()->className(), className) == 0 && w->isVisible())
            return w;
    }
    return nullptr;
}

// Look the entry up again after a language switch: the switch deletes the old menus, and a pointer
// kept from before may dangle.
QAction *menuAction(Tessaro *window, const QString &text)
{
    return tessaro::test::menuAction(window->menuBar(), text);
}

// Message boxes shown until now and since the last call, kept across the repeated checks of a
// QTRY loop (which evaluates its condition once more at the end).
QList<MessageBox::Shown> &shownBoxes()
{
    // The list outlives a single test, so a caller has to clear it before counting. It is returned
    // by reference for that purpose.
    static QList<MessageBox::Shown> boxes;
    boxes += MessageBox::takeShown();
    return boxes;
}

// Runs the event loop until `trigger` makes the application quit; the exit code, or -1 when it
// did not quit within the bound.
int exitCodeAfter(const std::function<void()> &trigger)
{
    // The trigger is queued and not called directly, because a quit asked for before exec() has
    // started would have no effect and the loop would then run on until the bound.
    QTimer::singleShot(0, trigger);
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(-1); });
    return QCoreApplication::exec();
}

} // namespace

class TestShellWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstCloseHidesToTheTrayWithTheNoticeOnce();
    void trayClickBringsTheWindowBackAndRightClickOnlyOpensTheMenu();
    void quitCompletelyEndsTheLoopAndReleasesTheHotkeys();
    void withoutATrayACloseQuits();
    void aTrayHostStartedLaterIsUsedAtTheNextClose();
    void theHintSaysWhatACloseDoes_data();
    void theHintSaysWhatACloseDoes();
    void settingsFlagsEachTriggerOnlyTheirAction_data();
    void settingsFlagsEachTriggerOnlyTheirAction();
    void welcomeOncePerProfile();
    void aboutNamesTheVersionAndThePlatform();
    void pickingTheSetLanguageKeepsItsMarkAndASwitchRebuildsEveryMenuOnce();
    void keyboardTabLeavesTheSourcePaneAndCtrlEnterTranslates();
    void thePopupWearsTheThemeSurface();
    void aLanguageSwitchOnTheHistoryPageKeepsTheChoicesAndTranslatesEveryText();
    void sideBarTextsFitInEveryLanguage_data();
    void sideBarTextsFitInEveryLanguage();

private:
    std::unique_ptr<Tessaro> makeWindow();
    // One folder serves the windows of all tests. It belongs to the test object and so outlives
    // each window that was given its path.
    QTemporaryDir m_appFolder;
};

void TestShellWindow::initTestCase()
{
    // A skip in initTestCase() skips all the tests of the class, so none of them runs on a
    // platform without a tray host or X tools.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
    // These names must be set before the first QSettings() is created, since its default
    // constructor uses them to choose the store that init() clears.
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0-mvp"));
    // The folder stays empty. Windows therefore finish their start-up load without a model, and
    // the keyboard test counts on the notice that follows from it.
    QDir(m_appFolder.path()).mkpath(QStringLiteral("models"));
    MessageBox::setNonInteractive(true);
}

void TestShellWindow::init()
{
    // The order matters: the store is emptied first, then the welcome mark is written, and only
    // then does load() read it, so no value from an earlier test is left in the shared object.
    QSettings().clear();
    // Most tests are about something else than the first-run welcome.
    QSettings().setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    AppSettings::instance().load();
    AppSettings::instance().language = QStringLiteral("en");
    // A language an earlier test switched to must not carry over.
    installUiTranslator();
    // Throws away boxes that an earlier test left unread; otherwise they would be counted by the
    // next test that expects exactly one.
    MessageBox::takeShown();
}

void TestShellWindow::cleanup()
{
    // This also runs after a failed check, so the handler set by the settings test cannot act on a
    // dialog of a later test.
    MessageBox::setDialogHandler({});
}

std::unique_ptr<Tessaro> TestShellWindow::makeWindow()
{
    // The caller owns the window. Where a test has a TrayHost, it is declared before the window,
    // so the window is destroyed first and its icon still has a host at that time.
    auto window = std::make_unique<Tessaro>(TessaroEnvironment{m_appFolder.path()});
    window->show();
    // Activation is only a request to the window manager and may take effect later. Tests that
    // need the keyboard focus therefore wait for isActiveWindow().
    window->activateWindow();
    return window;
}

void TestShellWindow::firstCloseHidesToTheTrayWithTheNoticeOnce()
{
    TrayHost host;
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    auto window = makeWindow();
    QVERIFY(window->trayIcon());
    QVERIFY(window->trayIcon()->isVisible());
    QCOMPARE(window->trayIcon()->toolTip(), QStringLiteral("Tessaro (tray resident)"));

    // close() returns false when the window refuses the close event, which is how hiding to the
    // tray differs from a real close.
    QVERIFY(!window->close());
    QVERIFY(!window->isVisible());
    QWidget *balloon = nullptr;
    // The assignment inside the condition keeps the widget found by the last poll, so the balloon
    // can be examined and closed below.
    QTRY_VERIFY_WITH_TIMEOUT((balloon = topLevelOfClass("QBalloonTip")) != nullptr, 5000);
    QVERIFY(!balloon->findChildren<QLabel *>().isEmpty());
    // The balloon may hold several labels, such as a title beside the message, so it is enough
    // that one of them carries the exact text.
    bool noticeFound = false;
    for (QLabel *label : balloon->findChildren<QLabel *>())
        noticeFound |= label->text() == QStringLiteral("Minimized to the tray. Click \"Quit Completely\" to actually exit.");
    QVERIFY(noticeFound);
    // Closed by hand so that a balloon seen after the second close could only be a new one.
    balloon->close();

    window->show();
    QVERIFY(!window->close());
    QVERIFY(!window->isVisible());
    // The notice comes once: no balloon in the moments after the second close either.
    QVERIFY(!QTest::qWaitFor([] { return topLevelOfClass("QBalloonTip") != nullptr; }, 500));
}

void TestShellWindow::trayClickBringsTheWindowBackAndRightClickOnlyOpensTheMenu()
{
    TrayHost host;
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    auto window = makeWindow();
    // The icon's window is made anew whenever the tray host changes: find it at each use. It is
    // clickable once the host has embedded and mapped it; the X server knows where that put it.
    const auto iconWindow = [] {
        QWidget *icon = topLevelOfClass("QSystemTrayIconSys");
        if (!icon)
            return QString();
        // The icon's native window number is what the X tools take as their target. Asking winId()
        // anew each time avoids clicking a window that has been replaced.
        const QString id = QString::number(icon->winId());
        QString info;
        runXTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}, &info);
        // X reports a window as viewable only when it and all its ancestors are mapped, so an icon
        // embedded in a host that is still hidden gives an empty string, meaning not ready.
        return info.contains(QStringLiteral("IsViewable")) ? id : QString();
    };
    // Buttons follow X numbering: 1 is left and 3 is right. The pointer goes to 8,8 inside the
    // icon's own window, so the icon's place on the screen does not matter.
    const auto clickIcon = [&iconWindow](const char *button) {
        const QString window = iconWindow();
        return !window.isEmpty() &&
               runXTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                                                    QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("click"),
                                                    QString::fromLatin1(button)});
    };
    // A tray host may still be settling the icon (moving or re-embedding it) after it first shows
    // as mapped, and a click in that moment is lost. So a click that shows no effect within a short
    // while is made again, until the bound.
    const auto clickIconUntil = [&clickIcon](const char *button, const std::function<bool()> &done) {
        QElapsedTimer waited;
        waited.start();
        // The bound is checked only between attempts. With up to 2 seconds of waiting for each
        // click, a round begun just before 10 seconds can end after about 12.
        while (waited.elapsed() < 10000) {
            if (clickIcon(button) && QTest::qWaitFor(done, 2000))
                return true;
            // The effect may arrive after its own wait has run out, or the click itself may have
            // failed because the icon was being replaced; one more look avoids a needless second
            // click.
            if (done())
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!iconWindow().isEmpty(), 10000);

    // The window is hidden first, so that a right click which wrongly brought it back would be
    // noticed below.
    window->hide();
    QVERIFY(clickIconUntil("3", [&window] { return window->findChild<QMenu *>() && topLevelOfClass("QMenu"); }));
    QVERIFY(!window->isVisible());
    // The menu has to be gone before the left click, since an open popup takes the mouse and would
    // swallow it.
    QVERIFY(runXTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}));
    QTRY_VERIFY_WITH_TIMEOUT(!topLevelOfClass("QMenu"), 5000);

    QVERIFY(clickIconUntil("1", [&window] { return window->isVisible(); }));
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 5000);

    window->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(window->isMinimized(), 5000);
    // A minimized window still counts as visible in Qt, so isVisible() would be true before the
    // click. The state and the activation are checked instead.
    QVERIFY(clickIconUntil("1", [&window] { return !window->isMinimized() && window->isActiveWindow(); }));
}

void TestShellWindow::quitCompletelyEndsTheLoopAndReleasesTheHotkeys()
{
    TrayHost host;
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    auto window = makeWindow();
    QAction *quit = menuAction(window.get(), QStringLiteral("Quit Completely"));
    QVERIFY(quit);
    // Leaving through the menu gives exit code 0, while the time limit gives -1, so a quit that
    // never came cannot pass as a normal one.
    QCOMPARE(exitCodeAfter([quit] { quit->trigger(); }), 0);
    QVERIFY(!window->trayIcon()->isVisible());
    // The combinations are free for other programs again.
    GlobalHotkey other;
    // Ctrl+Shift+T is the window's own hotkey for translating a selection. The window object still
    // exists here, so success shows that quitting released the combination, not the destructor.
    QVERIFY(other.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T));
}

void TestShellWindow::withoutATrayACloseQuits()
{
    // The host of an earlier test may take a moment to disappear from the display. A window built
    // before that would still get a tray icon.
    QTRY_VERIFY_WITH_TIMEOUT(!QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    auto window = makeWindow();
    QVERIFY(!window->trayIcon());
    // The lambda goes into a std::function, which must be copyable, so it captures a plain pointer
    // and not the unique_ptr. The window stays owned by this test.
    Tessaro *w = window.get();
    QCOMPARE(exitCodeAfter([w] { w->close(); }), 0);
    QVERIFY(!window->isVisible());
}

void TestShellWindow::aTrayHostStartedLaterIsUsedAtTheNextClose()
{
    QTRY_VERIFY_WITH_TIMEOUT(!QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    // The window is built before the host starts and so begins without an icon. The close further
    // down has to find the host and make the icon, where it would otherwise quit.
    auto window = makeWindow();
    QVERIFY(!window->trayIcon());
    TrayHost host;
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    QVERIFY(!window->close());
    QVERIFY(!window->isVisible());
    QVERIFY(window->trayIcon() && window->trayIcon()->isVisible());
}

void TestShellWindow::theHintSaysWhatACloseDoes_data()
{
    QTest::addColumn<bool>("withTray");
    QTest::addColumn<QString>("hint");
    QTest::newRow("with a tray") << true
                                 << QStringLiteral(
                                        "Hotkeys: Ctrl+Shift+T Translate selection · Ctrl+Shift+O Screenshot OCR"
                                        " · Close to tray");
    QTest::newRow("without a tray") << false
                                    << QStringLiteral("Hotkeys: Ctrl+Shift+T Translate selection · Ctrl+Shift+O "
                                                      "Screenshot OCR · Closing the window quits");
}

void TestShellWindow::theHintSaysWhatACloseDoes()
{
    QFETCH(bool, withTray);
    QFETCH(QString, hint);
    // Declared before the window so that it is destroyed after it. In the row without a tray it
    // stays null.
    std::unique_ptr<TrayHost> host;
    if (withTray)
        host = std::make_unique<TrayHost>();
    // Waits in both directions: for the new host to appear, or for one from the previous row to
    // vanish. The window must be built only after that, because its hint depends on it.
    QTRY_COMPARE_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), withTray, 10000);
    auto window = makeWindow();
    QCOMPARE(window->trayIcon() != nullptr, withTray);
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("hotkeyHintLabel"))->text(), hint);
}

void TestShellWindow::settingsFlagsEachTriggerOnlyTheirAction_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("theme") << QStringLiteral("theme");
    QTest::newRow("OCR hotkey") << QStringLiteral("hotkey");
    QTest::newRow("GPU layers") << QStringLiteral("gpu");
    QTest::newRow("language") << QStringLiteral("language");
    QTest::newRow("cancelled") << QStringLiteral("cancel");
}

void TestShellWindow::settingsFlagsEachTriggerOnlyTheirAction()
{
    QFETCH(QString, change);
    // The light theme is saved explicitly, because the theme row needs a known start from which
    // index 1 is a real change.
    AppSettings::instance().theme = 0;
    AppSettings::instance().save();
    auto window = makeWindow();
    QSignalSpy reloaded(window.get(), &Tessaro::modelLoadFinished);
    QVERIFY(reloaded.wait(30000));  // the start-up load (of no model) is over
    reloaded.clear();
    auto *hint = window->findChild<QLabel *>(QStringLiteral("hotkeyHintLabel"));
    const QString hintBefore = hint->text();
    const QString sheetBefore = qApp->styleSheet();
    QVERIFY(sheetBefore.contains(QStringLiteral("#F4F6F8")));  // light
    // A marker in the status bar: the reload message checked below can then only have been set by
    // the settings command.
    window->statusBar()->showMessage(QStringLiteral("before"));

    // The handler stands in for the user: it receives the dialog, edits one field and returns the
    // result that the settings command acts on.
    MessageBox::setDialogHandler([change](QDialog &dialog) {
        if (change == QLatin1String("cancel")) {
            // Cancelling edits the theme first, so the row proves that a changed but rejected
            // dialog alters nothing.
            dialog.findChild<QComboBox *>(QStringLiteral("theme"))->setCurrentIndex(1);
            return int(QDialog::Rejected);
        }
        if (change == QLatin1String("theme"))
            dialog.findChild<QComboBox *>(QStringLiteral("theme"))->setCurrentIndex(1);
        else if (change == QLatin1String("hotkey"))
            dialog.findChild<QKeySequenceEdit *>(QStringLiteral("ocrHotkey"))
                ->setKeySequence(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
        else if (change == QLatin1String("gpu"))
            dialog.findChild<QSpinBox *>(QStringLiteral("gpuLayers"))->setValue(0 + 0);
        else if (change == QLatin1String("language")) {
            // The entry is found by its language code, so neither the order of the list nor the
            // displayed names matter.
            auto *language = dialog.findChild<QComboBox *>(QStringLiteral("language"));
            language->setCurrentIndex(language->findData(QStringLiteral("de")));
        }
        // The slot is called by name. Within one thread this runs it at once, so the result is
        // already set when the next line reads it.
        QMetaObject::invokeMethod(&dialog, "onAccept");
        return dialog.result();
    });
    if (change == QLatin1String("gpu")) {
        // A change of layers (from the stored 0) that the probe finds no backend for is confirmed.
        AppSettings::instance().gpuLayers = 3;
        // Saved only after the start-up load is over. The dialog then opens with 3 and the handler
        // sets 0, which makes a real change; the Yes set below answers the question about it.
        AppSettings::instance().save();
        MessageBox::setNonInteractive(true, QMessageBox::Yes);
    }
    window->onOpenSettings();
    MessageBox::setNonInteractive(true);

    // Comparing two truth values checks both directions: the style sheet must change in the theme
    // row and must stay the same in the other four.
    QCOMPARE(qApp->styleSheet() != sheetBefore, change == QLatin1String("theme"));
    if (change == QLatin1String("theme"))
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("#1E2429")));  // dark
    QCOMPARE(hint->text().contains(QStringLiteral("Ctrl+Shift+Y")), change == QLatin1String("hotkey"));
    if (change != QLatin1String("hotkey"))
        QCOMPARE(hint->text(), hintBefore);
    const bool gpu = change == QLatin1String("gpu");
    QCOMPARE(window->statusBar()->currentMessage() == QStringLiteral("GPU layers updated, reloading model…"), gpu);
    // wait() returns whether the signal came. The GPU row allows 30 seconds for the reload, while
    // the others must see none for 300 milliseconds.
    QCOMPARE(reloaded.wait(gpu ? 30000 : 300), gpu);
    QCOMPARE(AppSettings::instance().language == QLatin1String("de"), change == QLatin1String("language"));
    if (change == QLatin1String("language")) {
        QAction *deutsch = menuAction(window.get(), QStringLiteral("Deutsch"));
        // The entry is fetched again on each poll, because the menus are rebuilt some time after
        // the command returns and the marked entry belongs to the new ones.
        QTRY_VERIFY_WITH_TIMEOUT(menuAction(window.get(), QStringLiteral("Deutsch")) &&
                                     menuAction(window.get(), QStringLiteral("Deutsch"))->isChecked(),
                                 5000);
        Q_UNUSED(deutsch);
    }
}

void TestShellWindow::welcomeOncePerProfile()
{
    // Removes the mark that init() wrote, so this profile looks like one that has not been
    // welcomed.
    QSettings().remove(QStringLiteral("onboarding/welcomeV1Shown"));
    {
        auto window = makeWindow();
        shownBoxes().clear();
        QTRY_VERIFY_WITH_TIMEOUT(!shownBoxes().isEmpty(), 5000);
        const QList<MessageBox::Shown> shown = shownBoxes();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Welcome"));
        QCOMPARE(shown.first().text,
                 QStringLiteral("Welcome to Tessaro.\n\n• Translation runs locally — your text is not uploaded.\n"
                                "• Place the Hy-MT model under the app's models folder (see status panel).\n\n"
                                "Help → About for version and support."));
        // The mark must be stored by the time the box is shown; the second window below relies on
        // it.
        QVERIFY(QSettings().value(QStringLiteral("onboarding/welcomeV1Shown")).toBool());
    }
    {
        auto window = makeWindow();
        shownBoxes().clear();
        // Twice the welcome box's delay passes without one.
        QVERIFY(!QTest::qWaitFor([] { return !shownBoxes().isEmpty(); }, 800));
    }
    // With the mark gone the box has to come back. This shows that the stored value decides, and
    // not something remembered by the running process.
    QSettings().remove(QStringLiteral("onboarding/welcomeV1Shown"));
    auto window = makeWindow();
    shownBoxes().clear();
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 1, 5000);
}

void TestShellWindow::aboutNamesTheVersionAndThePlatform()
{
    auto window = makeWindow();
    QAction *about = menuAction(window.get(), QStringLiteral("About Tessaro…"));
    QVERIFY(about);
    about->trigger();
    // The box is recorded while the action runs, so it can be read at once without a turn of the
    // event loop.
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, QStringLiteral("About Tessaro"));
    // The architecture is asked for at run time, so the test holds on each processor type it is
    // built for.
    QVERIFY2(shown.first().text.startsWith(QStringLiteral("<h3>Tessaro</h3><p>Version 0.1.0-mvp · Linux %1</p>")
                                               .arg(QSysInfo::currentCpuArchitecture())),
             qPrintable(shown.first().text));
    QVERIFY(shown.first().text.contains(QStringLiteral(
        "<p>Offline AI translation, selection translate, screenshot OCR, glossary, and batch documents.</p>")));
    QVERIFY(shown.first().text.contains(QStringLiteral("mailto:")));
}

void TestShellWindow::pickingTheSetLanguageKeepsItsMarkAndASwitchRebuildsEveryMenuOnce()
{
    auto window = makeWindow();
    QAction *automatic = menuAction(window.get(), QStringLiteral("Auto (system)"));
    QVERIFY(automatic && automatic->isChecked());
    // Qt flips a checkable action before it reports the trigger, so choosing the entry that is
    // already set would clear its mark if nothing put it back.
    automatic->trigger();  // an ungrouped checkable entry toggles itself off here
    QVERIFY(automatic->isChecked());
    QCOMPARE(AppSettings::instance().language, QStringLiteral("auto"));

    // Count the menus a switch builds, and watch the previous ones go.
    QList<QPointer<QMenu>> previous;
    // QPointer becomes null when its menu is deleted, which lets the test see the deletion without
    // touching freed memory.
    for (QAction *entry : window->menuBar()->actions())
        previous.append(entry->menu());
    QCOMPARE(previous.size(), 4);
    int menusBuilt = 0;
    struct Counter : QObject {
        int *count;
        explicit Counter(int *c)
            : count(c)
        {
        }
        bool eventFilter(QObject *, QEvent *e) override
        {
            // A menu is still a bare QWidget while its constructor adds it to the menu bar.
            if (e->type() == QEvent::ChildAdded && static_cast<QChildEvent *>(e)->child()->isWidgetType())
                ++*count;
            // Returning false lets the event go on to the menu bar, so counting does not disturb
            // the rebuild.
            return false;
        }
    } counter(&menusBuilt);
    // Installed only after the old menus are listed and just before the switch, so the count
    // starts from zero for this one change.
    window->menuBar()->installEventFilter(&counter);
    QAction *francais = menuAction(window.get(), QStringLiteral("Français"));
    QVERIFY(francais);
    francais->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(menuAction(window.get(), QStringLiteral("Français")) &&
                                 menuAction(window.get(), QStringLiteral("Français"))->isChecked(),
                             5000);
    // The old menus go by deleteLater, which a nested wait does not deliver: deliver it here
    // until they are gone, within a bound.
    const auto previousRemain = [&] {
        return std::any_of(previous.cbegin(), previous.cend(), [](const QPointer<QMenu> &menu) { return !menu.isNull(); });
    };
    const QDeadlineTimer deadline(5000);
    while (previousRemain() && !deadline.hasExpired()) {
        // Delivers only the pending deletions, for all objects. The short wait below lets the
        // event loop run in case a deletion has not been posted yet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (previousRemain())
            QTest::qWait(10);
    }
    window->menuBar()->removeEventFilter(&counter);
    // Four menus mean one rebuild. If the switch rebuilt the bar twice, the count would be 8
    // although the bar still ended with four entries.
    QCOMPARE(menusBuilt, 4);
    for (const QPointer<QMenu> &menu : previous)
        QVERIFY(!menu);
    QCOMPARE(window->menuBar()->actions().size(), 4);
    // The first entry of the Language menu is "Auto (system)", now in French.
    QAction *automaticNow = window->menuBar()->actions().last()->menu()->actions().first();
    // The text must differ and the mark must be gone, because the language is now chosen
    // explicitly.
    QVERIFY(automaticNow->text() != QStringLiteral("Auto (system)"));
    QVERIFY(!automaticNow->isChecked());
}

void TestShellWindow::keyboardTabLeavesTheSourcePaneAndCtrlEnterTranslates()
{
    auto window = makeWindow();
    auto *source = window->findChild<QPlainTextEdit *>(QStringLiteral("sourceEdit"));
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 5000);
    // The cast gives both sides the same type, which QCOMPARE requires.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(source), 5000);
    QCOMPARE(QAccessible::queryAccessibleInterface(source)->text(QAccessible::Name), QStringLiteral("Source text"));

    QTest::keyClicks(source, QStringLiteral("Hello"));
    QTest::keyClick(source, Qt::Key_Return, Qt::ControlModifier);
    // No model is there, so the translate path answers with its notice.
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, QStringLiteral("Model not ready"));
    // The text is unchanged, so the shortcut was not also taken as a line break by the editor.
    QCOMPARE(source->toPlainText(), QStringLiteral("Hello"));

    QTest::keyClick(source, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != source);
    // Tab must move the focus only; a tab character in the text would show that the editor kept
    // the key.
    QCOMPARE(source->toPlainText(), QStringLiteral("Hello"));

    // The page list is one of the stops of the Tab chain.
    auto *pages = window->findChild<QListWidget *>(QStringLiteral("navList"));
    // The limit of 30 steps ends the search when the list is not in the chain, so the comparison
    // below fails and the test does not loop forever.
    for (int step = 0; step < 30 && QApplication::focusWidget() != pages; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(pages));
    // Moving one row down must switch the page as well, which the title shows.
    QTest::keyClick(pages, Qt::Key_Down);
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("pageTitleLabel"))->text(), QStringLiteral("My Translations"));
}

void TestShellWindow::thePopupWearsTheThemeSurface()
{
    // Set before the window is built, so that the popup is created under the dark theme.
    AppSettings::instance().theme = 1;
    auto window = makeWindow();
    window->popup()->setResultText(QStringLiteral("styled"));
    window->popup()->showNearCursor();
    // grab() draws the widget itself, so other windows or the popup's place on the screen cannot
    // affect the pixels.
    const QImage picture = window->popup()->grab().toImage();
    // The dark theme's 1-pixel border, and its surface colour inside it.
    QCOMPARE(picture.pixelColor(0, picture.height() / 2), QColor(QStringLiteral("#33404A")));
    // Column 0 is the border and column 4 lies inside it. Half the height keeps both samples away
    // from the corners.
    QCOMPARE(picture.pixelColor(4, picture.height() / 2), QColor(QStringLiteral("#242C33")));
    window->popup()->hide();
}

void TestShellWindow::aLanguageSwitchOnTheHistoryPageKeepsTheChoicesAndTranslatesEveryText()
{
    TrayHost host;
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    auto window = makeWindow();
    QVERIFY(window->trayIcon());
    // The status panel's lines stand still once the stores are open and the (missing) model is
    // looked for.
    QVERIFY(QSignalSpy(window.get(), &Tessaro::modelLoadFinished).wait(30000));
    auto *mode = window->findChild<QComboBox *>(QStringLiteral("modeCombo"));
    auto *sourceLanguage = window->findChild<QComboBox *>(QStringLiteral("sourceLangCombo"));
    auto *targetLanguage = window->findChild<QComboBox *>(QStringLiteral("targetLangCombo"));
    auto *style = window->findChild<QComboBox *>(QStringLiteral("styleCombo"));
    // Languages are chosen by the number stored with the entry, 3 and 5, since that number does
    // not depend on the displayed names, which the switch translates.
    sourceLanguage->setCurrentIndex(sourceLanguage->findData(3));
    targetLanguage->setCurrentIndex(targetLanguage->findData(5));
    style->setCurrentIndex(2);
    // Mode 1 is also page 1 of the side list, the history page, as the check of the current row at
    // the end confirms.
    mode->setCurrentIndex(1);

    // Every text a user reads: the form, the page, the hint, the menus, the tray menu, the popup.
    const auto texts = [&window] {
        // The texts are collected in a fixed order, so an entry of the English list and the one at
        // the same position in the German list come from the same widget.
        QStringList all;
        for (const char *name : {"subtitleLabel", "quickTitle", "srcLangLabel", "tgtLangLabel", "styleLabel",
                                 "pageTitleLabel", "assistantHint", "hotkeyHintLabel"})
            all.append(window->findChild<QLabel *>(QLatin1String(name))->text());
        for (const char *name : {"selectionHintButton", "ocrButton", "primaryButton", "clearHistoryButton"})
            all.append(window->findChild<QPushButton *>(QLatin1String(name))->text());
        all.append(window->windowTitle());
        for (QAction *entry : window->menuBar()->actions()) {
            all.append(entry->text());
            for (QAction *action : entry->menu()->actions()) {
                // The language entries carry their own native names.
                if (!action->isSeparator() && (entry != window->menuBar()->actions().last() ||
                                               action == entry->menu()->actions().first()))
                    all.append(action->text());
            }
        }
        for (QAction *action : window->trayIcon()->contextMenu()->actions()) {
            // Separators have no text; left in, they would be equal in both languages and fail the
            // comparison.
            if (!action->isSeparator())
                all.append(action->text());
        }
        for (const char *name : {"sourceCaption", "resultCaption"})
            all.append(window->popup()->findChild<QLabel *>(QLatin1String(name))->text());
        for (const char *name : {"speakButton", "copyButton", "closeButton"})
            all.append(window->popup()->findChild<QPushButton *>(QLatin1String(name))->text());
        // The model, history and glossary lines; the GPU probe's line is plain English.
        all.append(
            window->findChild<QLabel *>(QStringLiteral("statusLabel"))->text().split(QLatin1Char('\n')).mid(0, 3));
        return all;
    };
    const QStringList english = texts();

    QAction *deutsch = menuAction(window.get(), QStringLiteral("Deutsch"));
    QVERIFY(deutsch);
    // The title is kept from before the switch because the rebuild comes later. Its change tells
    // the test when the new texts can be read.
    const QString englishTitle = window->windowTitle();
    deutsch->trigger();
    // The texts are rebuilt once, after the switch's events are all in.
    QTRY_VERIFY_WITH_TIMEOUT(window->windowTitle() != englishTitle, 5000);
    QVERIFY(menuAction(window.get(), QStringLiteral("Deutsch"))->isChecked());
    const QStringList german = texts();
    // The sizes are compared first, since the loop below uses the same index for both lists.
    QCOMPARE(german.size(), english.size());
    for (int i = 0; i < english.size(); ++i)
        QVERIFY2(german[i] != english[i], qPrintable(QStringLiteral("still English: ") + english[i]));
    // The choices are checked by their stored numbers, because the texts of the entries have
    // changed with the language.
    QCOMPARE(mode->currentData().toInt(), 1);
    QCOMPARE(window->findChild<QListWidget *>(QStringLiteral("navList"))->currentRow(), 1);
    QCOMPARE(sourceLanguage->currentData().toInt(), 3);
    QCOMPARE(targetLanguage->currentData().toInt(), 5);
    QCOMPARE(style->currentData().toInt(), 2);

    // Back to English for the tests that follow.
    menuAction(window.get(), QStringLiteral("English"))->trigger();
    // The whole list must match the first one, so going back has to restore each text and not just
    // the title.
    QTRY_COMPARE_WITH_TIMEOUT(texts(), english, 5000);
}

void TestShellWindow::sideBarTextsFitInEveryLanguage_data()
{
    QTest::addColumn<QString>("language");
    // The rows come from the program's own list of languages, so a language added there is tested
    // without a change here. Entries without a native name get no row.
    for (const UiLanguage &language : uiLanguages()) {
        if (!language.nativeName.isEmpty())
            QTest::newRow(qPrintable(language.code)) << language.code;
    }
}

void TestShellWindow::sideBarTextsFitInEveryLanguage()
{
    // The side bar is 200 pixels wide whatever the language: its one-line texts must not be cut.
    QFETCH(QString, language);
    // The language and its translator must be in place before the window is built, so that its
    // first texts are already the translated ones.
    AppSettings::instance().language = language;
    installUiTranslator();
    auto window = makeWindow();
    // The widgets have their real widths only after the layout has run for a shown window;
    // measured earlier, the comparison would mean nothing.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    for (const char *name : {"brandLabel", "subtitleLabel", "quickTitle"}) {
        auto *label = window->findChild<QLabel *>(QLatin1String(name));
        // The size hint is the width the text needs, and width() is what the layout gave it. A
        // need of 210 in a label of 180 would be reported as cut off.
        QVERIFY2(label->sizeHint().width() <= label->width(),
                 qPrintable(QStringLiteral("cut off: ") + label->text()));
    }
    for (const char *name : {"selectionHintButton", "ocrButton"}) {
        auto *button = window->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY2(button->sizeHint().width() <= button->width(),
                 qPrintable(QStringLiteral("cut off: ") + button->text()));
    }
    auto *pages = window->findChild<QListWidget *>(QStringLiteral("navList"));
    for (int row = 0; row < pages->count(); ++row) {
        // The rows are items and not widgets, so they have no layout of their own to ask. The
        // measured width of the text is compared with the row's rectangle in the list.
        QVERIFY2(pages->visualItemRect(pages->item(row)).width() >=
                     pages->fontMetrics().horizontalAdvance(pages->item(row)->text()),
                 qPrintable(QStringLiteral("cut off: ") + pages->item(row)->text()));
    }
}

TESSARO_TEST_MAIN(TestShellWindow)
#include "tst_shell_window.moc"
