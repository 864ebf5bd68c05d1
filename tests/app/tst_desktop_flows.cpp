// The selection and screenshot flows of the real window on a real X display with openbox: hotkeys
// pressed with xdotool over another application of our own, the real engine on the chain fixture
// model and the real PP-OCRv4 models, the popup and the status bar read back as a user sees them.
#include "app_settings.h"
#include "app_test_fixtures.h"
#include "composite_ocr_engine.h"
#include "desktop_peer_process.h"
#include "engine_fixture_models.h"
#include "floating_result.h"
#include "global_hotkey.h"
#include "hy_mt_engine.h"
#include "local_history.h"
#include "message_box.h"
#include "ocr_image_renderer.h"
#include "model_locator.h"
#include "screenshot_capture.h"
#include "term_base.h"
#include "tessaro_window.h"
#include "test_environment.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

#include <xcb/xcb.h>

#include <memory>

using namespace tessaro;
using tessaro::test::AppFolder;
using tessaro::test::DesktopPeer;
using tessaro::test::EngineFixtureModels;
using tessaro::test::runXTool;

namespace {

// Sends the keys through the X server, so they reach global key grabs and whichever window has the
// focus, as real typing does. True means that xdotool succeeded, not that anything has reacted
// yet; callers wait for the effect themselves.
bool press(const QString &combination)
{
    return runXTool(QStringLiteral("xdotool"), {QStringLiteral("key"), combination});
}

// Every text the popup's result pane showed, in order, with the source pane's text at that moment.
struct PopupRecorder {
    // Both lists grow together: results[i] and sources[i] were read at the same text change.
    QStringList results;
    QStringList sources;
    explicit PopupRecorder(FloatingResult *popup)
    {
        auto *pane = popup->findChild<QPlainTextEdit *>(QStringLiteral("resultPane"));
        // The lambda holds this recorder's address, so the recorder must stay where it is for as
        // long as the pane's text can change.
        QObject::connect(pane, &QPlainTextEdit::textChanged, pane, [this, pane, popup] {
            // Takes the whole text at each change, so an answer that grows piece by piece leaves a
            // series of longer and longer entries.
            results.append(pane->toPlainText());
            sources.append(popup->sourceText());
        });
    }
};

// Every message the status bar showed, in order.
struct StatusRecorder {
    QStringList messages;
    explicit StatusRecorder(QStatusBar *bar)
    {
        // Clearing the bar also emits messageChanged, with an empty text. Those are left out, so
        // last() is the last message with words in it, even if it has since gone from the bar.
        QObject::connect(bar, &QStatusBar::messageChanged, bar, [this](const QString &m) {
            if (!m.isEmpty())
                messages.append(m);
        });
    }
};

// Ctrl+Shift+T taken by another X client before Tessaro starts.
class OtherClientGrab {
public:
    // Opens a connection of its own to the default display. X refuses a key grab when a different
    // client holds it, so a grab made over Qt's connection would cause no conflict with the window
    // under test.
    OtherClientGrab()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        QString table;
        runXTool(QStringLiteral("xmodmap"), {QStringLiteral("-pke")}, &table);
        // Looks up the keycode of "t" in the current keyboard map. A line such as "keycode  28 = t
        // T" becomes the parts "keycode", "28", "=", "t", "T", so parts[1] is the code and
        // parts[3] the unshifted symbol.
        for (const QString &line : table.split(QLatin1Char('\n'))) {
            const QStringList parts = line.simplified().split(QLatin1Char(' '));
            // A keycode with no symbols gives just three parts, so the size is tested before
            // parts[3] is read.
            if (parts.size() > 3 && parts[3] == QLatin1String("t"))
                m_code = xcb_keycode_t(parts[1].toInt());
        }
        // Grabs the key for exactly Ctrl+Shift on the root window, so it applies wherever the
        // focus is. The asynchronous modes keep the keyboard running when the grab fires.
        xcb_grab_key(m_c, 0, m_root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, m_code, XCB_GRAB_MODE_ASYNC,
                     XCB_GRAB_MODE_ASYNC);
        // The grab request has no reply and may still sit in the output buffer. Waiting for the
        // reply to a later request makes sure the server has handled the grab before a Tessaro
        // window tries to register its hotkeys. xcb hands the reply over allocated, hence the
        // free().
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }
    // Closing the connection makes the server drop the grab, so later tests can register the
    // hotkey again.
    ~OtherClientGrab() { xcb_disconnect(m_c); }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_root = 0;
    xcb_keycode_t m_code = 0;
};

}  // namespace

class TestDesktopFlows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hintNamesBothHotkeys();
    void hotkeyHeldElsewhereIsNamedInTheHintAndTheOtherStillWorks();
    void selectionHotkeyTranslatesIntoThePopupWhileTheWindowStaysHidden();
    void popupResultIsCheckedForTheMatchedTerms();
    void closingOrEscapeInThePopupStopsItsRequest_data();
    void closingOrEscapeInThePopupStopsItsRequest();
    void nothingSelectedShowsTheReasonAndSendsNothing();
    void selectionQuickActionMinimisesBeforeItCopies();
    void screenshotHotkeyRecognisesTranslatesAndShowsTheWindowUnactivated();
    void screenshotBeforeOcrIsReadyShowsTheNotReadyTexts();
    void recognisedTextWithoutAModelLeavesNoRunningNotice();
    void cancelledScreenshotLeavesAMinimisedWindowMinimised();
    void speakWithNothingToSayShowsWhy();
    void hotkeyEditorRecordsTheTranslateHotkeyAndCopyingStillWorks();

private:
    // The chain model unless `modelFile` names another.
    std::unique_ptr<Tessaro> makeWindow(bool waitForModel = true, bool withModel = true,
                                        const QString &modelFile = QString());

    // Holds the fixture model files for the whole run; they are written once and shared by the
    // tests.
    QTemporaryDir m_fixtureDir;
    EngineFixtureModels m_models;
    // The folder the current window runs on. It is a member and not a local of makeWindow()
    // because it has to outlive the window that function returns.
    std::unique_ptr<AppFolder> m_appFolder;
};

void TestDesktopFlows::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QString error;
    QVERIFY2(m_models.writeAll(m_fixtureDir.path(), kModelHeaderXorKey, &error), qPrintable(error));
    // No user is there to answer a message box. The tests read the boxes back through takeShown()
    // instead.
    MessageBox::setNonInteractive(true);
}

// Runs before each test function and before each row of a data-driven one, so no row sees
// settings, history or boxes left by the one before.
void TestDesktopFlows::init()
{
    QSettings().clear();
    // The first-run welcome box is no part of these flows.
    QSettings().setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    // AppSettings is one object for the whole process. Loading after the clear replaces the values
    // an earlier test left in it.
    AppSettings::instance().load();
    // The tests compare the history's count with 0 or 1, so the file has to go before makeWindow()
    // creates a window on it.
    QFile::remove(QDir(dataDirectory()).filePath(QStringLiteral("history.db")));
    // Throws away boxes that an earlier test did not collect, which would upset the counts of
    // shown boxes.
    MessageBox::takeShown();
}

void TestDesktopFlows::cleanup()
{
    // The window is a local of the test function and is already destroyed when this runs, so the
    // folder goes last.
    m_appFolder.reset();
}

// Builds the folder first and the window on top of it. Callers that wait for the model must check
// the result for null before using it; those that pass false get the window before anything has
// loaded.
std::unique_ptr<Tessaro> TestDesktopFlows::makeWindow(bool waitForModel, bool withModel, const QString &modelFile)
{
    const QString model = modelFile.isEmpty() ? m_models.chain() : modelFile;
    // Replaces the folder of any earlier call, so a test can have one window from here at a time.
    // An empty model path makes a folder without a model.
    m_appFolder = std::make_unique<AppFolder>(withModel ? model : QString(), true);
    auto window = std::make_unique<Tessaro>(TessaroEnvironment{m_appFolder->path()});
    // Loading starts with the first turn of the event loop, so a spy created after show() still
    // catches the finished signal.
    window->show();
    // A load that does not finish in time gives no window, which fails the calling test.
    if (waitForModel && !QSignalSpy(window.get(), &Tessaro::modelLoadFinished).wait(30000))
        return nullptr;
    return window;
}

void TestDesktopFlows::hintNamesBothHotkeys()
{
    // The hint is read without waiting for the model: it has to be right as soon as the window
    // exists.
    auto window = makeWindow(false);
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("hotkeyHintLabel"))->text(),
             QStringLiteral(
                 "Hotkeys: Ctrl+Shift+T Translate selection · Ctrl+Shift+O Screenshot OCR · Closing the window quits"));
}

void TestDesktopFlows::hotkeyHeldElsewhereIsNamedInTheHintAndTheOtherStillWorks()
{
    // Must come before the window, because whichever client asks first gets the key.
    OtherClientGrab other;
    auto window = makeWindow(false);
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("hotkeyHintLabel"))->text(),
             QStringLiteral(
                 "Hotkeys: Ctrl+Shift+T Translate selection · Ctrl+Shift+O Screenshot OCR · Closing the window quits"
                 " (some failed to register — possibly in use)"));
    StatusRecorder status(window->statusBar());
    // The refused combination must not take the other one down with it. Escape then closes the
    // overlay, which would otherwise still cover the screen in the next test.
    QVERIFY(press(QStringLiteral("ctrl+shift+o")));
    QTRY_VERIFY_WITH_TIMEOUT(window->screenshotCapture()->isCapturing(), 5000);
    QVERIFY(press(QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(status.messages.contains(QStringLiteral("Screenshot cancelled")), 5000);
    QVERIFY(!window->screenshotCapture()->isCapturing());
}

void TestDesktopFlows::selectionHotkeyTranslatesIntoThePopupWhileTheWindowStaysHidden()
{
    auto window = makeWindow();
    QVERIFY(window);
    // The languages the row records are the ones chosen when the request was sent.
    auto *target = window->findChild<QComboBox *>(QStringLiteral("targetLangCombo"));
    // The source language is left alone, so the row is expected to record "auto" to "de".
    target->setCurrentIndex(target->findText(QStringLiteral("German")));
    window->hide();
    // The selection has two blanks on each side, while the checks below expect "Good morning": the
    // text is trimmed before it is shown, sent and recorded.
    DesktopPeer peer({QStringLiteral("--select"), QStringLiteral("  Good morning  ")});
    QVERIFY(peer.ready());
    // Attached before the hotkey is pressed, or the first text, "Translating…", could be missed.
    PopupRecorder popup(window->popup());

    QVERIFY(press(QStringLiteral("ctrl+shift+t")));
    QTRY_COMPARE_WITH_TIMEOUT(window->popup()->resultText(), test::chainModelAnswer(), 30000);
    QCOMPARE(popup.results.first(), QStringLiteral("Translating…"));
    // The selected text shows from "Translating…" on, while the answer grows under it.
    QCOMPARE(popup.sources, QStringList(popup.results.size(), QStringLiteral("Good morning")));
    QCOMPARE(window->popup()->title(), QStringLiteral("Tessaro · Translate Selection"));
    QCOMPARE(window->popup()->sourceText(), QStringLiteral("Good morning"));
    QVERIFY(window->popup()->isVisible());
    QVERIFY(!window->popup()->showsNotice());
    // One request leaves one row, however many pieces its answer arrived in.
    QCOMPARE(window->history()->count(), 1);
    QCOMPARE(window->history()->recent(1).first().source, QStringLiteral("Good morning"));
    QCOMPARE(window->history()->recent(1).first().direction.sourceLanguage, QStringLiteral("auto"));
    QCOMPARE(window->history()->recent(1).first().direction.targetLanguage, QStringLiteral("de"));
    // Checked at the end, after the popup and the history have been updated, since none of those
    // steps may bring the window back.
    QVERIFY(!window->isVisible());
}

void TestDesktopFlows::popupResultIsCheckedForTheMatchedTerms()
{
    auto window = makeWindow();
    QVERIFY(window);
    // The chain model answers "Hé, 世界!": 'world' is applied, 'hello' is not.
    QVERIFY(window->glossary()->upsert({QStringLiteral("hello"), QStringLiteral("Hallo"), QString()}));
    QVERIFY(window->glossary()->upsert({QStringLiteral("world"), QStringLiteral("世界"), QString()}));
    // The source contains both terms, so both count as matched. The answer has "世界" but no
    // "Hallo", which gives 1 of 2 applied with 'hello' missing.
    DesktopPeer peer({QStringLiteral("--select"), QStringLiteral("hello world")});
    QVERIFY(peer.ready());
    StatusRecorder status(window->statusBar());

    QVERIFY(press(QStringLiteral("ctrl+shift+t")));
    QTRY_COMPARE_WITH_TIMEOUT(window->popup()->resultText(), test::chainModelAnswer(), 30000);
    QTRY_VERIFY2_WITH_TIMEOUT(
        status.messages.contains(QStringLiteral("Glossary: 1 of 2 terms applied; missing: 'hello'")),
        qPrintable(status.messages.join(QLatin1Char('|'))), 5000);
    // The glossary result takes the place of the plain completion message; the two are not shown
    // one after the other.
    QVERIFY(!status.messages.contains(QStringLiteral("Translation complete (local)")));
}

void TestDesktopFlows::closingOrEscapeInThePopupStopsItsRequest_data()
{
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("Close button") << true;
    QTest::newRow("Escape in the popup") << false;
}

// A popup request of the endless model (it answers "a" up to the 1,024-token cap) ends when the
// user closes the popup or presses Escape in it, which closes it as Close does: nothing is
// recorded, the status bar names the stop, and the next request runs.
void TestDesktopFlows::closingOrEscapeInThePopupStopsItsRequest()
{
    QFETCH(bool, byClosing);
    // The chain model could finish before the popup is closed. The endless one is still answering
    // when the stop arrives.
    auto window = makeWindow(true, true, m_models.endless());
    QVERIFY(window);
    window->hide();
    DesktopPeer peer({QStringLiteral("--select"), QStringLiteral("Keep going")});
    QVERIFY(peer.ready());
    // Messages are collected from here on, because the stop message may be replaced on the bar
    // before the test looks.
    StatusRecorder status(window->statusBar());
    FloatingResult *popup = window->popup();
    auto *pane = popup->findChild<QPlainTextEdit *>(QStringLiteral("resultPane"));
    auto clickClose = [popup] {
        QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    };

    QVERIFY(press(QStringLiteral("ctrl+shift+t")));
    // The answer grows in the popup while the request runs.
    QTRY_VERIFY_WITH_TIMEOUT(popup->resultText().startsWith(QLatin1Char('a')), 30000);
    if (byClosing) {
        clickClose();
    } else {
        // xdotool's Escape goes to the window with the keyboard focus, so the pane must really
        // have it first. The click on Close needs no such step, as QTest delivers it straight to
        // the button.
        popup->activateWindow();
        pane->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(pane->hasFocus(), 5000);
        QVERIFY(press(QStringLiteral("Escape")));
    }
    QTRY_VERIFY_WITH_TIMEOUT(status.messages.contains(QStringLiteral("Translation stopped")), 10000);
    // A stop the user asked for is told apart from an answer that failed.
    QVERIFY(!status.messages.contains(QStringLiteral("Translation not completed")));
    // The part of the answer that had already arrived is not saved.
    QCOMPARE(window->history()->count(), 0);
    // Closed by the user: the popup does not come back to say why the answer ended.
    QVERIFY(!popup->isVisible());
    // qWaitFor() returns true as soon as the popup shows, so this passes after 300 ms in which it
    // stayed away. The other negated waits in these tests work the same way.
    QVERIFY(!QTest::qWaitFor([popup] { return popup->isVisible(); }, 300));

    // The engine is free at once: the next selection is translated, and closed in its turn.
    QVERIFY(press(QStringLiteral("ctrl+shift+t")));
    // Visibility is part of the condition because the pane may still hold the first answer, which
    // also starts with "a".
    QTRY_VERIFY2_WITH_TIMEOUT(popup->isVisible() && popup->resultText().startsWith(QLatin1Char('a')),
                              qPrintable(popup->resultText()), 30000);
    // Shows that the second request is running before it is closed; without this, the later wait
    // for an idle engine could succeed at once and prove nothing.
    QVERIFY(window->engine()->isBusy());
    // The first stop's message may still be up, and the same message shown again is no change.
    window->statusBar()->clearMessage();
    // Drops the first round's messages, so the "Translation stopped" found below can belong to the
    // second stop alone.
    status.messages.clear();
    clickClose();
    QTRY_VERIFY_WITH_TIMEOUT(!window->engine()->isBusy(), 10000);
    // Whatever else the status bar says meanwhile (the OCR engine's ready message comes when it comes).
    QTRY_VERIFY2_WITH_TIMEOUT(status.messages.contains(QStringLiteral("Translation stopped")),
                              qPrintable(status.messages.join(QLatin1Char('|'))), 10000);
    QVERIFY(!status.messages.contains(QStringLiteral("Translation not completed")));
    QCOMPARE(window->history()->count(), 0);
}

void TestDesktopFlows::nothingSelectedShowsTheReasonAndSendsNothing()
{
    // The model is loaded on purpose, which leaves the missing selection as the reason for not
    // translating.
    auto window = makeWindow();
    QVERIFY(window);
    // The other application runs but selects nothing, so the copy brings no text.
    DesktopPeer peer({QStringLiteral("--select"), QString()});
    QVERIFY(peer.ready());
    StatusRecorder status(window->statusBar());
    QVERIFY(press(QStringLiteral("ctrl+shift+t")));
    // The title is the plain program name here, not the "Translate Selection" one that a real
    // request gives the popup.
    QTRY_COMPARE_WITH_TIMEOUT(window->popup()->title(), QStringLiteral("Tessaro"), 5000);
    QCOMPARE(window->popup()->resultText(),
             QStringLiteral("No selected text captured (select some text first, then press the hotkey)"));
    QCOMPARE(window->popup()->sourceText(), QString());
    // The reason is no translation: Copy leaves the clipboard alone.
    QVERIFY(window->popup()->showsNotice());
    QVERIFY(!window->popup()->findChild<QPushButton *>(QStringLiteral("copyButton"))->isEnabled());
    // No translation was started, so none completes or fails in the moments after.
    QVERIFY(!QTest::qWaitFor(
        [&] {
            return status.messages.contains(QStringLiteral("Translation complete (local)")) ||
                   status.messages.contains(QStringLiteral("Translation not completed")) ||
                   window->history()->count() != 0;
        },
        300));
    // The conditions of the wait are checked again one by one, so that a failure names the one
    // that was broken.
    QVERIFY(!status.messages.contains(QStringLiteral("Translation complete (local)")));
    QVERIFY(!status.messages.contains(QStringLiteral("Translation not completed")));
    QCOMPARE(window->history()->count(), 0);
}

void TestDesktopFlows::selectionQuickActionMinimisesBeforeItCopies()
{
    // The other application starts first and the window is activated after it, as when a user
    // selects text elsewhere and then turns to Tessaro.
    DesktopPeer peer({QStringLiteral("--select"), QStringLiteral("quick action text")});
    QVERIFY(peer.ready());
    auto window = makeWindow();
    QVERIFY(window);
    window->activateWindow();
    // The window must hold the focus at the click. The test then shows that minimising gives the
    // focus back to the other application, where the copy finds its selection.
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 5000);

    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("selectionHintButton")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window->isMinimized(), 5000);
    // The answer alone would not show which text was copied, since the model's reply is fixed; the
    // source check that follows does.
    QTRY_COMPARE_WITH_TIMEOUT(window->popup()->resultText(), test::chainModelAnswer(), 30000);
    QCOMPARE(window->popup()->sourceText(), QStringLiteral("quick action text"));
}

void TestDesktopFlows::screenshotHotkeyRecognisesTranslatesAndShowsTheWindowUnactivated()
{
    auto window = makeWindow();
    QVERIFY(window);
    StatusRecorder status(window->statusBar());
    // The recognition engine becomes ready on its own, apart from the translation model that
    // makeWindow() waited for.
    QTRY_VERIFY_WITH_TIMEOUT(window->ocrEngine()->isReady(), 60000);
    window->hide();
    // Puts known text on the screen, large enough to be read by the recognition models.
    DesktopPeer peer({QStringLiteral("--show"), QStringLiteral("Offline translation"), QStringLiteral("--pixel-size"),
                      QStringLiteral("32")});
    QVERIFY(peer.ready());
    QString geometry;
    // The window manager decides where the other window goes, so its place is asked for and not
    // assumed. With --shell the answer comes as lines such as "WIDTH=300".
    QVERIFY(runXTool(QStringLiteral("xdotool"),
                     {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(peer.window())},
                     &geometry));
    // Picks one number out of that answer: "WIDTH" gives 300 for the line above. A key that is not
    // found gives 0, because an empty capture converts to 0.
    const auto value = [&geometry](const char *key) {
        return QRegularExpression(QStringLiteral("%1=(\\d+)").arg(QLatin1String(key))).match(geometry).captured(1).toInt();
    };
    const QRect peerRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
    // A failed reading leaves the width at 0 and stops the test here, with the raw answer in the
    // message, before the mouse is dragged over the wrong area.
    QVERIFY2(peerRect.width() > 100, qPrintable(geometry));

    PopupRecorder popup(window->popup());
    QVERIFY(press(QStringLiteral("ctrl+shift+o")));
    QTRY_VERIFY_WITH_TIMEOUT(window->screenshotCapture()->isCapturing(), 5000);
    // The drag stays 4 pixels inside the window. For a window at (100, 50) of 400 by 80,
    // bottomRight() is (499, 129), so the drag runs from (104, 54) to (495, 125).
    const QPoint from = peerRect.topLeft() + QPoint(4, 4);
    const QPoint to = peerRect.bottomRight() - QPoint(4, 4);
    // One xdotool call carries the whole drag: move to the start, press, move to the end, release.
    // The order matters, as the selected area is spanned between press and release.
    QVERIFY(runXTool(QStringLiteral("xdotool"),
                     {QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                      QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                      QString::number(to.x()), QString::number(to.y()), QStringLiteral("mouseup"), QStringLiteral("1")}));

    auto *source = window->findChild<QPlainTextEdit *>(QStringLiteral("sourceEdit"));
    QTRY_VERIFY_WITH_TIMEOUT(!source->toPlainText().isEmpty(), 30000);
    // Blanks and letter case are taken out of the comparison, since recognition may differ in them
    // without being wrong about the text. The later checks use the text exactly as recognised.
    QCOMPARE(source->toPlainText().remove(QLatin1Char(' ')).toLower(), QStringLiteral("offlinetranslation"));
    // This message has been replaced or cleared by now, so it is looked up in the record and not
    // on the bar.
    QVERIFY(status.messages.contains(QStringLiteral("Running local OCR…")));
    QTRY_COMPARE_WITH_TIMEOUT(window->popup()->resultText(), test::chainModelAnswer(), 30000);
    // A screenshot's translation keeps the screenshot's title to the end, and its recognised text
    // shows all along.
    QCOMPARE(window->popup()->title(), QStringLiteral("Tessaro · Screenshot Translate"));
    QCOMPARE(window->popup()->sourceText(), source->toPlainText());
    QCOMPARE(popup.results.first(), QStringLiteral("Translating…"));
    // One equal entry for each text change: the source pane was filled before "Translating…"
    // appeared and did not change afterwards.
    QCOMPARE(popup.sources, QStringList(popup.results.size(), source->toPlainText()));
    QVERIFY(!window->popup()->showsNotice());
    QCOMPARE(window->history()->recent(1).first().source, source->toPlainText());
    // Back from the tray in its normal state, but not taking the focus from the popup.
    QVERIFY(window->isVisible());
    QVERIFY(!window->isMinimized());
    QVERIFY(!QTest::qWaitFor([&] { return window->isActiveWindow(); }, 300));
}

void TestDesktopFlows::screenshotBeforeOcrIsReadyShowsTheNotReadyTexts()
{
    // No waiting of any kind may be added between this line and the emit below, because a turn of
    // the event loop could start the loading.
    auto window = makeWindow(false);
    window->hide();
    StatusRecorder status(window->statusBar());
    // Before the first turn of the event loop nothing has started loading.
    QPixmap shot(120, 40);
    // A new pixmap has undefined contents until it is filled.
    shot.fill(Qt::white);
    // Emits the capture's own signal in place of a drag on the overlay. The connected slots run
    // inside this call, so the popup and the status bar can be read right after it.
    emit window->screenshotCapture()->captured(shot);
    QCOMPARE(window->popup()->title(), QStringLiteral("Tessaro · Screenshot OCR"));
    QCOMPARE(window->popup()->resultText(),
             QStringLiteral("OCR not ready yet; please retry shortly, or check the models/ocr model files."));
    QVERIFY(window->popup()->showsNotice());
    QCOMPARE(status.messages.last(), QStringLiteral("OCR not completed"));
    QVERIFY(window->isVisible());
    // Here the window does take the focus, unlike after a screenshot that was recognised and
    // translated.
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 5000);
    QCOMPARE(window->findChild<QPlainTextEdit *>(QStringLiteral("sourceEdit"))->toPlainText(), QString());
}

void TestDesktopFlows::recognisedTextWithoutAModelLeavesNoRunningNotice()
{
    // The finished signal comes even when there is no model to load, so waiting for it works here
    // too.
    auto window = makeWindow(true, false);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->ocrEngine()->isReady(), 60000);
    test::OcrRenderStyle style;
    style.pixelSize = 24;
    // A rendered line of text stands in for the screenshot, which keeps the window manager and the
    // mouse out of this test.
    emit window->screenshotCapture()->captured(QPixmap::fromImage(test::renderOcrLine(QStringLiteral("Hello"), style)));
    // Read directly after the emit, so the notice has to be set before the recognition returns its
    // text.
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Running local OCR…"));
    auto *source = window->findChild<QPlainTextEdit *>(QStringLiteral("sourceEdit"));
    QTRY_COMPARE_WITH_TIMEOUT(source->toPlainText(), QStringLiteral("Hello"), 30000);
    // The box is expected to be recorded by the time the recognised text is in the source pane, as
    // nothing is waited for in between.
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, QStringLiteral("Model not ready"));
    QCOMPARE(window->popup()->resultText(), QStringLiteral("Translating…"));
    // The recognition is over, whatever became of the translation.
    QCOMPARE(window->statusBar()->currentMessage(), QString());
}

void TestDesktopFlows::cancelledScreenshotLeavesAMinimisedWindowMinimised()
{
    auto window = makeWindow(false);
    StatusRecorder status(window->statusBar());
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("ocrButton")), Qt::LeftButton);
    // The window gets out of the way before the overlay opens, so both states are awaited in that
    // order.
    QTRY_VERIFY_WITH_TIMEOUT(window->isMinimized(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(window->screenshotCapture()->isCapturing(), 5000);
    QVERIFY(press(QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(status.messages.contains(QStringLiteral("Screenshot cancelled")), 5000);
    // Cancelling must leave the window as the screenshot flow put it; the wait gives a late
    // restore 200 ms to show itself.
    QVERIFY(!QTest::qWaitFor([&] { return !window->isMinimized(); }, 200));
}

void TestDesktopFlows::speakWithNothingToSayShowsWhy()
{
    auto window = makeWindow(false);
    // Three blanks and not an empty string: text of blanks alone counts as nothing to say.
    window->popup()->setResultText(QStringLiteral("   "));
    window->popup()->showNearCursor();
    QTest::mouseClick(window->popup()->findChild<QPushButton *>(QStringLiteral("speakButton")), Qt::LeftButton);
    // Read without waiting, so the reason has to appear within the click itself.
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("No text to speak"));
}

// The user presses the translate hotkey inside Settings' OCR field: the field records it instead of
// our hotkey firing (whose synthetic Ctrl+C would land there), OK refuses the duplicate, and once the
// dialog is gone Ctrl+C still copies in another application while both hotkeys work again.
void TestDesktopFlows::hotkeyEditorRecordsTheTranslateHotkeyAndCopyingStillWorks()
{
    auto window = makeWindow(false);
    // The dialog's focus handling needs a window that is really active, so the test waits for this
    // one before it opens Settings.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // The handler writes these four and the checks follow once the dialog is gone. QVERIFY returns
    // without a value on failure, which a lambda returning an int cannot do.
    QString recorded;
    bool suspendedWhileEditing = false;
    bool openAfterOk = false;
    QList<MessageBox::Shown> shown;
    // Takes the place of the dialog's own modal run: it shows the dialog, works it as a user would
    // and returns its result to the caller.
    MessageBox::setDialogHandler([&](QDialog &dialog) {
        auto *ocr = dialog.findChild<QKeySequenceEdit *>(QStringLiteral("ocrHotkey"));
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        dialog.show();
        // If a widget is missing or the dialog does not become active, the handler gives up here.
        // suspendedWhileEditing is then still false, and the first check after the dialog fails.
        if (!ocr || !buttons || !QTest::qWaitForWindowActive(&dialog))
            return int(QDialog::Rejected);
        ocr->setFocus();
        // The hotkeys are suspended as a consequence of the focus, so this has to hold before the
        // keys are pressed. Otherwise our own grab would swallow the combination and the field
        // would record nothing.
        suspendedWhileEditing = QTest::qWaitFor([&] { return window->hotkeys()->isSuspended(); }, 5000);
        press(QStringLiteral("ctrl+shift+t"));
        // What the field holds is compared after the dialog: a field that never changes fails there.
        (void)QTest::qWaitFor(
            [&] {
                return !ocr->keySequence().isEmpty() &&
                       ocr->keySequence() != QKeySequence(QStringLiteral("Ctrl+Shift+O"));
            },
            5000);
        recorded = ocr->keySequence().toString(QKeySequence::PortableText);
        // The field shows the keys at once but finishes editing a moment later, after a pause for
        // further keys. OK is pressed after that, so it judges a finished entry.
        QSignalSpy finished(ocr, &QKeySequenceEdit::editingFinished);
        finished.wait(5000);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // Collected directly after OK, which shows that the refusal came from this click.
        shown = MessageBox::takeShown();
        openAfterOk = dialog.isVisible();
        // OK has left the dialog open, so Cancel closes it and its result can be returned.
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        return dialog.result();
    });
    // The handler refers to locals of this function, so it must be removed on each way out,
    // including the early return of a failed check.
    auto noHandler = qScopeGuard([] { MessageBox::setDialogHandler({}); });
    // The handler runs inside this call; when it returns, the dialog is over and the four
    // variables hold their final values.
    window->onOpenSettings();

    QVERIFY(suspendedWhileEditing);
    QCOMPARE(recorded, QStringLiteral("Ctrl+Shift+T"));
    QVERIFY(openAfterOk);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text,
             QStringLiteral("Both hotkeys are Ctrl+Shift+T. Choose a different combination for each."));
    // The refused combination has not reached the settings: the default from init() is still in
    // force.
    QCOMPARE(AppSettings::instance().ocrHotkey, defaultOcrHotkey());
    QVERIFY(!window->hotkeys()->isSuspended());

    // Puts a known text on the clipboard, so the comparison below can succeed only after a new
    // copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("before the copy"));
    DesktopPeer peer({QStringLiteral("--select"), QStringLiteral("Copied in another application")});
    QVERIFY(peer.ready());
    QVERIFY(press(QStringLiteral("ctrl+c")));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("Copied in another application"),
                              5000);

    StatusRecorder status(window->statusBar());
    // Shows that the hotkey grabs, given up while the field had the focus, are in place again
    // after the dialog.
    QVERIFY(press(QStringLiteral("ctrl+shift+o")));
    QTRY_VERIFY_WITH_TIMEOUT(window->screenshotCapture()->isCapturing(), 5000);
    QVERIFY(press(QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(status.messages.contains(QStringLiteral("Screenshot cancelled")), 5000);
}

TESSARO_TEST_MAIN(TestDesktopFlows)
#include "tst_desktop_flows.moc"
