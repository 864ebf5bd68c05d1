// The real window in a Wayland session as a program on XWayland sees it (XDG_SESSION_TYPE wayland,
// on the real X display): hotkeys through the GlobalShortcuts portal and screenshots through the
// Screenshot portal (fake_desktop_portal.py on a private session bus), the selection read from
// the primary selection in place, and the command options of the `tessaro` executable handed to
// the running instance. The real engine on the chain fixture model, the real PP-OCRv4 models.
#include "app_settings.h"
#include "app_test_fixtures.h"
#include "command_action.h"
#include "composite_ocr_engine.h"
#include "desktop_peer_process.h"
#include "engine_fixture_models.h"
#include "fake_portal_process.h"
#include "floating_result.h"
#include "global_hotkey.h"
#include "message_box.h"
#include "model_locator.h"
#include "ocr_image_renderer.h"
#include "screenshot_capture.h"
#include "screenshot_overlay.h"
#include "session_bus.h"
#include "single_instance.h"
#include "tessaro_window.h"
#include "test_environment.h"

#include <QApplication>
#include <QClipboard>
#include <QStatusBar>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace tessaro;
using tessaro::test::AppFolder;
using tessaro::test::EngineFixtureModels;
using tessaro::test::FakePortal;

namespace {

// Both places are filled by one two-argument arg() call, and each expected hint then appends its
// own bracketed state. The literals appended for the refused and missing cases carry a separate
// %1, which is filled before the strings are joined, so the two sets of places never mix.
const QString kHintKeys =
    // The session here has no tray, so a close quits.
    QStringLiteral("Hotkeys: %1 Translate selection · %2 Screenshot OCR · Closing the window quits");
// The advice shared by the two outcomes in which the desktop bound nothing.
const QString kBindCommand = QStringLiteral(
    "bind the command tessaro --translate-selection or tessaro --screenshot-ocr in your desktop's keyboard settings");

// The caller owns the portal and keeps it in a local declared before the window, so the window is
// destroyed first and never outlives the portal it talks to.
std::unique_ptr<FakePortal> startPortal(const QStringList &arguments)
{
    return std::make_unique<FakePortal>(arguments, FakePortal::Kind::ShortcutsAndScreenshot);
}

// Looks the label up by object name. The callers dereference the result at once, so renaming the
// label in the window means renaming it here too.
QLabel *hintOf(Tessaro &window)
{
    return window.findChild<QLabel *>(QStringLiteral("hotkeyHintLabel"));
}

// Searches the application's top-level widgets, so a test needs no pointer to the overlay. An
// overlay that exists but is hidden does not count.
bool overlayVisible()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<ScreenshotOverlay *>(widget) && widget->isVisible())
            return true;
    }
    return false;
}

// Another X client owning the primary selection, as the application whose text the user has just
// selected; XWayland's PRIMARY is the compositor's primary selection.
class PrimaryOwner {
public:
    // Returns once a second xclip reads back exactly the text given, spaces included. The -quiet
    // option keeps xclip in the foreground, so m_process stays the process that owns the
    // selection. The wait is bounded at 100 turns; if the text never appears the constructor still
    // returns, and the test's own comparison then fails.
    explicit PrimaryOwner(const QString &text)
    {
        m_process.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                                  QStringLiteral("primary"), QStringLiteral("-i")});
        m_process.waitForStarted(5000);
        m_process.write(text.toUtf8());
        // xclip reads its input to the end before it takes the selection. Without this end of file
        // the loop below would never see the text.
        m_process.closeWriteChannel();
        // Owned once xclip can hand the text out.
        for (int turn = 0; turn < 100; ++turn) {
            QString out;
            if (test::runXTool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                        QStringLiteral("primary")},
                               &out) &&
                out == text)
                break;
            QTest::qWait(20);
        }
    }
    ~PrimaryOwner()
    {
        // In the foreground xclip goes on serving the selection until another client takes it, so
        // it has to be killed. Its X connection closes with it, which leaves no selection behind
        // for the next test.
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

}  // namespace

// Qt Test runs the private slots in declaration order, with init() and cleanup() around each data
// row. The models are written once and shared, while the portal and the window are locals of each
// test and the application folder is a member that cleanup() releases.
class TestWaylandSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hintNamesWhatTheDesktopDid_data();
    void hintNamesWhatTheDesktopDid();
    void screenshotShortcutGoesThroughThePortalAndTheOverlayToOcr();
    void refusedScreenshotSaysWhy();
    void selectionShortcutTranslatesThePrimarySelection();
    void nothingSelectedKeepsItsReason();
    void commandOptionsReachTheRunningInstance_data();
    void commandOptionsReachTheRunningInstance();

private:
    std::unique_ptr<Tessaro> makeWindow(bool waitForModel);

    QTemporaryDir m_fixtureDir;
    EngineFixtureModels m_models;
    // Set by makeWindow() and held here because the returned window works on its path.
    std::unique_ptr<AppFolder> m_appFolder;
};

// A skip or a failure here keeps all the test functions from running. The organization and
// application names must be set before init() uses a default-constructed QSettings, since they
// decide which store it opens.
void TestWaylandSession::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QString error;
    QVERIFY2(m_models.writeAll(m_fixtureDir.path(), kModelHeaderXorKey, &error), qPrintable(error));
    MessageBox::setNonInteractive(true);
}

// Each data row starts from an emptied store that holds only the welcome flag. load() comes last
// so that it runs on that store and not on what the previous row left.
void TestWaylandSession::init()
{
    QSettings().clear();
    QSettings().setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    AppSettings::instance().load();
    MessageBox::takeShown();
}

// Also runs after a failed check. A failing QVERIFY returns from the test function, so the local
// window is already destroyed when its folder goes.
void TestWaylandSession::cleanup()
{
    m_appFolder.reset();
}

// Call it once per test: a second call would replace m_appFolder and delete the folder under the
// first window. With waitForModel false it returns without waiting for the load, which is enough
// for tests that need no translation.
std::unique_ptr<Tessaro> TestWaylandSession::makeWindow(bool waitForModel)
{
    m_appFolder = std::make_unique<AppFolder>(m_models.chain(), true);
    auto window = std::make_unique<Tessaro>(TessaroEnvironment{m_appFolder->path()});
    window->show();
    if (waitForModel) {
        // The spy sees only signals emitted after it is connected, so the load has to finish from
        // the event loop that wait() runs. A timeout only warns; the caller's later checks then
        // decide the result.
        QSignalSpy loaded(window.get(), &Tessaro::modelLoadFinished);
        if (!loaded.wait(30000))
            qWarning("model load did not finish");
    }
    return window;
}

void TestWaylandSession::hintNamesWhatTheDesktopDid_data()
{
    QTest::addColumn<QStringList>("portalArguments");
    QTest::addColumn<QString>("hint");
    // Here the hint must show the trigger text reported by the desktop, "Desktop CTRL+SHIFT+t",
    // while the other rows keep the application's own spelling, "Ctrl+Shift+T".
    QTest::newRow("bound") << QStringList{QStringLiteral("--trigger-prefix"), QStringLiteral("Desktop ")}
                           << kHintKeys.arg(QStringLiteral("Desktop CTRL+SHIFT+t"), QStringLiteral("Desktop CTRL+SHIFT+o")) +
                                  QStringLiteral(" (bound by the desktop)");
    QTest::newRow("refused") << QStringList{QStringLiteral("--shortcuts"), QStringLiteral("refuse")}
                             << kHintKeys.arg(QStringLiteral("Ctrl+Shift+T"), QStringLiteral("Ctrl+Shift+O")) +
                                    QStringLiteral(" (refused in the desktop's shortcut dialog; %1)").arg(kBindCommand);
    // An empty list tells the test to start no portal at all, so a row that wants a portal needs
    // at least one argument.
    QTest::newRow("portal missing") << QStringList()
                                    << kHintKeys.arg(QStringLiteral("Ctrl+Shift+T"), QStringLiteral("Ctrl+Shift+O")) +
                                           QStringLiteral(" (this desktop offers no global hotkeys; %1)").arg(kBindCommand);
}

void TestWaylandSession::hintNamesWhatTheDesktopDid()
{
    QFETCH(QStringList, portalArguments);
    QFETCH(QString, hint);
    std::unique_ptr<FakePortal> portal;
    if (!portalArguments.isEmpty()) {
        portal = startPortal(portalArguments);
        QVERIFY(portal->ready());
    }
    auto window = makeWindow(false);
    // Compared at once and not with a retrying macro, because the waiting text lasts only until
    // the desktop's answer is handled.
    QCOMPARE(hintOf(*window)->text(),
             kHintKeys.arg(QStringLiteral("Ctrl+Shift+T"), QStringLiteral("Ctrl+Shift+O")) +
                 QStringLiteral(" (waiting for the desktop to bind them)"));
    QTRY_COMPARE_WITH_TIMEOUT(hintOf(*window)->text(), hint, 5000);
}

void TestWaylandSession::screenshotShortcutGoesThroughThePortalAndTheOverlayToOcr()
{
    // The desktop's picture: the screen with a line of text at a known place.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QImage picture(screen.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    test::OcrRenderStyle style;
    style.pixelSize = 32;
    const QImage line = test::renderOcrLine(QStringLiteral("Offline translation"), style);
    const QPoint at(300, 400);
    {
        // The painter lives in its own block so that painting has ended before the picture is
        // saved.
        QPainter painter(&picture);
        painter.drawImage(at, line);
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("desktop.png"));
    QVERIFY(picture.save(file));
    auto portal = startPortal({QStringLiteral("--screenshot"), file});
    QVERIFY(portal->ready());

    auto window = makeWindow(true);
    QTRY_VERIFY_WITH_TIMEOUT(window->ocrEngine()->isReady(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(window->hotkeys()->portalState() == GlobalHotkey::PortalState::Bound, 5000);
    // Hidden so that the visibility check at the end proves the recognised text brought the window
    // back.
    window->hide();

    portal->send(QStringLiteral("activate screenshot-ocr"));
    QTRY_VERIFY_WITH_TIMEOUT(overlayVisible(), 5000);
    QTest::qWait(200);  // mapped and placed by the window manager
    // The drag stays just inside the drawn line. On a screen at (0, 0) it starts at (302, 402);
    // for a line image of 200 by 40 it would end at (497, 437).
    const QPoint from = screen.topLeft() + at + QPoint(2, 2);
    const QPoint to = screen.topLeft() + at + QPoint(line.width() - 3, line.height() - 3);
    QVERIFY(test::runXTool(QStringLiteral("xdotool"),
                           {QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                            QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                            QString::number(to.x()), QString::number(to.y()), QStringLiteral("mouseup"),
                            QStringLiteral("1")}));

    auto *source = window->findChild<QPlainTextEdit *>(QStringLiteral("sourceEdit"));
    QTRY_VERIFY_WITH_TIMEOUT(!source->toPlainText().isEmpty(), 30000);
    // Spaces and case are dropped, so the test depends on the letters read and not on how the
    // recogniser spaces them.
    QCOMPARE(source->toPlainText().remove(QLatin1Char(' ')).toLower(), QStringLiteral("offlinetranslation"));
    QTRY_COMPARE_WITH_TIMEOUT(window->popup()->resultText(), test::chainModelAnswer(), 30000);
    QCOMPARE(window->popup()->sourceText(), source->toPlainText());
    QVERIFY(window->isVisible());
}

void TestWaylandSession::refusedScreenshotSaysWhy()
{
    auto portal = startPortal({QStringLiteral("--screenshot"), QStringLiteral("refuse")});
    QVERIFY(portal->ready());
    auto window = makeWindow(false);
    QTRY_VERIFY_WITH_TIMEOUT(window->hotkeys()->portalState() == GlobalHotkey::PortalState::Bound, 5000);
    portal->send(QStringLiteral("activate screenshot-ocr"));
    QTRY_COMPARE_WITH_TIMEOUT(window->statusBar()->currentMessage(),
                              QStringLiteral("Screenshot cancelled: the desktop refused the screen capture"), 5000);
    // Checked after the status message has arrived, when the refusal has been handled and an
    // overlay would no longer be on its way.
    QVERIFY(!overlayVisible());
}

void TestWaylandSession::selectionShortcutTranslatesThePrimarySelection()
{
    auto portal = startPortal({});
    QVERIFY(portal->ready());
    auto window = makeWindow(true);
    window->hide();
    QTRY_VERIFY_WITH_TIMEOUT(window->hotkeys()->portalState() == GlobalHotkey::PortalState::Bound, 5000);
    PrimaryOwner owner(QStringLiteral("  Good morning  "));
    // The clipboard holds something else, which must stay where it is.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept on the clipboard"));

    portal->send(QStringLiteral("activate translate-selection"));
    QTRY_COMPARE_WITH_TIMEOUT(window->popup()->resultText(), test::chainModelAnswer(), 30000);
    // The owner offered the text with two spaces on each side, so this also checks that the
    // selection is trimmed.
    QCOMPARE(window->popup()->sourceText(), QStringLiteral("Good morning"));
    QCOMPARE(window->popup()->title(), QStringLiteral("Tessaro · Translate Selection"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept on the clipboard"));
    QVERIFY(!window->isVisible());
}

void TestWaylandSession::nothingSelectedKeepsItsReason()
{
    auto window = makeWindow(false);
    PrimaryOwner owner(QStringLiteral(" \n "));
    QGuiApplication::clipboard()->clear();
    // Calls the handler directly, so no portal is needed. The selection is only white space and
    // the clipboard is empty, and the popup must give its reason before the call returns.
    window->onHotkey(1);
    QCOMPARE(window->popup()->title(), QStringLiteral("Tessaro"));
    QCOMPARE(window->popup()->resultText(),
             QStringLiteral("No selected text captured (select some text first, then press the hotkey)"));
}

void TestWaylandSession::commandOptionsReachTheRunningInstance_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("action");
    QTest::newRow("show") << QStringLiteral("--show") << int(CommandAction::Show);
    QTest::newRow("translate selection") << QStringLiteral("--translate-selection")
                                         << int(CommandAction::TranslateSelection);
    QTest::newRow("screenshot OCR") << QStringLiteral("--screenshot-ocr") << int(CommandAction::ScreenshotOcr);
    // Starting the program without an option must act like --show.
    QTest::newRow("no option") << QString() << int(CommandAction::Show);
}

void TestWaylandSession::commandOptionsReachTheRunningInstance()
{
    QFETCH(QString, option);
    QFETCH(int, action);
    // This process is the running Tessaro, wired as the program wires it.
    auto portal = startPortal({QStringLiteral("--screenshot"), QStringLiteral("refuse")});
    QVERIFY(portal->ready());
    auto window = makeWindow(false);
    window->hide();
    SingleInstance instance;
    QCOMPARE(instance.start(CommandAction::Show), SingleInstance::Start::Instance);
    QObject::connect(&instance, &SingleInstance::showRequested, window.get(), &Tessaro::showFromTray);
    QObject::connect(&instance, &SingleInstance::actionRequested, window.get(), &Tessaro::onCommandAction);
    QSignalSpy requested(&instance, &SingleInstance::actionRequested);
    PrimaryOwner owner(QStringLiteral("from the shortcut"));

    QProcess second;
    second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tessaro"),
                 option.isEmpty() ? QStringList() : QStringList{option});
    QVERIFY(second.waitForStarted(10000));
    // The retry loop keeps this process's event loop running, so the running instance can take the
    // request while the second process is alive. A blocking waitForFinished() would stop that.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // Not retried: the request must have been delivered by the time the second process has ended.
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested.first().first().value<CommandAction>(), CommandAction(action));

    switch (CommandAction(action)) {
    case CommandAction::Show:
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 5000);
        break;
    case CommandAction::TranslateSelection:
        // The fixture model may already have answered by the time the popup is looked at; what
        // must hold is that the selection reached a request in the popup.
        QTRY_COMPARE_WITH_TIMEOUT(window->popup()->sourceText(), QStringLiteral("from the shortcut"), 5000);
        // The answer may also be streaming into it.
        QVERIFY2(window->popup()->resultText() == QStringLiteral("Translating…")
                     || (!window->popup()->resultText().isEmpty()
                         && test::chainModelAnswer().startsWith(window->popup()->resultText())),
                 qPrintable(window->popup()->resultText()));
        QVERIFY(!window->isVisible());
        break;
    case CommandAction::ScreenshotOcr:
        // The portal's own output shows that the request got as far as the desktop; its refusal
        // ends the action without an overlay.
        QVERIFY(portal->waitForLine(QStringLiteral("screenshot refused")));
        QVERIFY(!window->isVisible());
        break;
    }
}

// The order matters. The temporary home, the environment and the bus must exist before
// QApplication, which reads the platform variable as it is constructed, and child processes
// inherit the same values. Destruction runs in reverse, so the application goes before its bus and
// home.
int main(int argc, char *argv[])
{
    tessaro::test::TemporaryHome home;
    // As a program on XWayland sees its session; the `tessaro` processes the test starts see the same.
    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv("WAYLAND_DISPLAY", "wayland-tessaro-test");
    qputenv("QT_QPA_PLATFORM", "xcb");
    tessaro::test::PrivateSessionBus bus;
    QApplication app(argc, argv);
    TestWaylandSession test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland_session.moc"
