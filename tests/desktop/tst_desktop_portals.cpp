// The Wayland session's channels behind GlobalHotkey and ScreenshotCapture: the desktop's
// GlobalShortcuts and Screenshot portals, played by fake_desktop_portal.py on a private session bus.
// The test runs on the real X display as a program on XWayland would: XDG_SESSION_TYPE says
// wayland, so the portals are the route; the screenshot overlay is dragged with xdotool. A second
// run does the same at device-pixel ratio 2 (QT_SCALE_FACTOR=2).
#include "desktop_peer_process.h"
#include "fake_portal_process.h"
#include "global_hotkey.h"
#include "screenshot_capture.h"
#include "screenshot_overlay.h"
#include "session_bus.h"
#include "session_route.h"
#include "test_environment.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace tessaro;
using tessaro::test::FakePortal;

namespace {

std::unique_ptr<FakePortal> startPortal(const QStringList &arguments)
{
    return std::make_unique<FakePortal>(arguments, FakePortal::Kind::ShortcutsAndScreenshot);
}

// Waits, bounded, until the portal state is `state`.
bool waitForState(GlobalHotkey &hotkeys, GlobalHotkey::PortalState state)
{
    QSignalSpy changed(&hotkeys, &GlobalHotkey::portalStateChanged);
    for (int turn = 0; turn < 50 && hotkeys.portalState() != state; ++turn)
        changed.wait(100);
    return hotkeys.portalState() == state;
}

QStringList linesStartingWith(FakePortal &portal, const QString &prefix)
{
    QStringList found;
    for (const QString &line : portal.lines()) {
        if (line.startsWith(prefix))
            found.append(line);
    }
    return found;
}

QList<ScreenshotOverlay *> visibleOverlays()
{
    QList<ScreenshotOverlay *> overlays;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *overlay = qobject_cast<ScreenshotOverlay *>(widget); overlay && overlay->isVisible())
            overlays.append(overlay);
    }
    return overlays;
}

bool drag(const QPoint &from, const QPoint &to)
{
    return test::runXTool(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                           QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                           QString::number(to.x()), QString::number(to.y()), QStringLiteral("mouseup"),
                           QStringLiteral("1")});
}

}  // namespace

class TestDesktopPortals : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theSessionRouteIsWayland();
    void bothShortcutsAreBoundInOneSessionWithDescriptionsAndPreferredTriggers();
    void activationEmitsTheShortcutsId_data();
    void activationEmitsTheShortcutsId();
    void aNewCombinationClosesTheOldSessionAndBindsInANewOne();
    void triggersChangedInTheDesktopAreTakenOver();
    void activationsWhileSuspendedAreIgnored();
    void aRefusedBindingIsReported();
    void aMissingPortalIsReported();
    void thePortalsPictureGoesUnderTheOverlayAndTheDragCropsIt();
    void aScreenshotThePortalDoesNotGiveIsACancelWithItsReason_data();
    void aScreenshotThePortalDoesNotGiveIsACancelWithItsReason();
};

void TestDesktopPortals::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
}

void TestDesktopPortals::theSessionRouteIsWayland()
{
    QCOMPARE(currentSessionRoute(), SessionRoute::Wayland);
    GlobalHotkey hotkeys;
    QCOMPARE(hotkeys.route(), GlobalHotkey::Route::Portal);
}

void TestDesktopPortals::bothShortcutsAreBoundInOneSessionWithDescriptionsAndPreferredTriggers()
{
    auto portal = startPortal({QStringLiteral("--trigger-prefix"), QStringLiteral("desktop:")});
    QVERIFY(portal->ready());
    GlobalHotkey hotkeys;
    QVERIFY(hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T));
    QVERIFY(hotkeys.registerHotkey(2, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O));
    QCOMPARE(hotkeys.portalState(), GlobalHotkey::PortalState::Waiting);
    QVERIFY(waitForState(hotkeys, GlobalHotkey::PortalState::Bound));

    QCOMPARE(linesStartingWith(*portal, QStringLiteral("create-session")).size(), 1);
    QCOMPARE(linesStartingWith(*portal, QStringLiteral("bind ")),
             QStringList({QStringLiteral("bind translate-selection description=Translate selection preferred=CTRL+SHIFT+t"),
                          QStringLiteral("bind screenshot-ocr description=Screenshot OCR preferred=CTRL+SHIFT+o")}));
    // What the desktop says the keys are is what the hint shows.
    QCOMPARE(hotkeys.portalTriggers().value(1), QStringLiteral("desktop:CTRL+SHIFT+t"));
    QCOMPARE(hotkeys.portalTriggers().value(2), QStringLiteral("desktop:CTRL+SHIFT+o"));
}

void TestDesktopPortals::activationEmitsTheShortcutsId_data()
{
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<int>("id");
    QTest::newRow("translate selection") << QStringLiteral("translate-selection") << 1;
    QTest::newRow("screenshot OCR") << QStringLiteral("screenshot-ocr") << 2;
}

void TestDesktopPortals::activationEmitsTheShortcutsId()
{
    QFETCH(QString, shortcut);
    QFETCH(int, id);
    auto portal = startPortal({});
    QVERIFY(portal->ready());
    GlobalHotkey hotkeys;
    hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T);
    hotkeys.registerHotkey(2, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O);
    QVERIFY(waitForState(hotkeys, GlobalHotkey::PortalState::Bound));
    QSignalSpy activated(&hotkeys, &GlobalHotkey::activated);
    portal->send(QStringLiteral("activate ") + shortcut);
    QVERIFY(activated.wait(5000));
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.first().first().toInt(), id);
}

void TestDesktopPortals::aNewCombinationClosesTheOldSessionAndBindsInANewOne()
{
    auto portal = startPortal({});
    QVERIFY(portal->ready());
    GlobalHotkey hotkeys;
    hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T);
    hotkeys.registerHotkey(2, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O);
    QVERIFY(waitForState(hotkeys, GlobalHotkey::PortalState::Bound));

    // As after the settings dialog: everything released, then the new set.
    hotkeys.unregisterAll();
    QVERIFY(hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::AltModifier, Qt::Key_K));
    QTRY_COMPARE_WITH_TIMEOUT(linesStartingWith(*portal, QStringLiteral("bound ")).size(), 2, 5000);
    QVERIFY(waitForState(hotkeys, GlobalHotkey::PortalState::Bound));
    QCOMPARE(linesStartingWith(*portal, QStringLiteral("closed ")).size(), 1);
    QCOMPARE(linesStartingWith(*portal, QStringLiteral("create-session")).size(), 2);
    const QStringList binds = linesStartingWith(*portal, QStringLiteral("bind "));
    QCOMPARE(binds.size(), 3);
    QCOMPARE(binds.last(), QStringLiteral("bind translate-selection description=Translate selection preferred=CTRL+ALT+k"));

    // The released id no longer fires, the kept one does.
    QSignalSpy activated(&hotkeys, &GlobalHotkey::activated);
    portal->send(QStringLiteral("activate screenshot-ocr"));
    portal->send(QStringLiteral("activate translate-selection"));
    QVERIFY(activated.wait(5000));
    QTest::qWait(100);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.first().first().toInt(), 1);
}

void TestDesktopPortals::triggersChangedInTheDesktopAreTakenOver()
{
    auto portal = startPortal({});
    QVERIFY(portal->ready());
    GlobalHotkey hotkeys;
    hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T);
    QVERIFY(waitForState(hotkeys, GlobalHotkey::PortalState::Bound));
    QSignalSpy changed(&hotkeys, &GlobalHotkey::portalStateChanged);
    portal->send(QStringLiteral("change translate-selection LOGO+y"));
    QVERIFY(changed.wait(5000));
    QCOMPARE(hotkeys.portalTriggers().value(1), QStringLiteral("LOGO+y"));
}

// The portal cannot hand the keys back to a hotkey editor, so while suspended its activations
// are dropped; the binding itself stays, and the next activation after the resume counts again.
void TestDesktopPortals::activationsWhileSuspendedAreIgnored()
{
    auto portal = startPortal({});
    QVERIFY(portal->ready());
    GlobalHotkey hotkeys;
    hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T);
    hotkeys.registerHotkey(2, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O);
    QVERIFY(waitForState(hotkeys, GlobalHotkey::PortalState::Bound));
    QSignalSpy activated(&hotkeys, &GlobalHotkey::activated);

    hotkeys.setSuspended(true);
    portal->send(QStringLiteral("activate screenshot-ocr"));
    QVERIFY(portal->waitForLine(QStringLiteral("emitted")));
    // A round trip to the portal on the same connection: its reply comes after the signal, so the
    // signal has been handed to this thread (while suspended) once the queued events are processed.
    const QDBusMessage ping = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    QVERIFY(ping.type() == QDBusMessage::ReplyMessage || ping.type() == QDBusMessage::ErrorMessage);
    QCoreApplication::processEvents();
    hotkeys.setSuspended(false);

    portal->send(QStringLiteral("activate translate-selection"));
    QVERIFY(activated.wait(5000));
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.first().first().toInt(), 1);
    QCOMPARE(hotkeys.portalState(), GlobalHotkey::PortalState::Bound);
}

void TestDesktopPortals::aRefusedBindingIsReported()
{
    auto portal = startPortal({QStringLiteral("--shortcuts"), QStringLiteral("refuse")});
    QVERIFY(portal->ready());
    GlobalHotkey hotkeys;
    hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T);
    QVERIFY(waitForState(hotkeys, GlobalHotkey::PortalState::Refused));
    QVERIFY(hotkeys.portalTriggers().isEmpty());
    QSignalSpy activated(&hotkeys, &GlobalHotkey::activated);
    portal->send(QStringLiteral("activate translate-selection"));
    QVERIFY(portal->waitForLine(QStringLiteral("emitted")));
    QTest::qWait(100);
    QCOMPARE(activated.size(), 0);
}

void TestDesktopPortals::aMissingPortalIsReported()
{
    // Nobody owns the portal's name on this bus, and the bus starts nothing on demand.
    GlobalHotkey hotkeys;
    hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T);
    QVERIFY(waitForState(hotkeys, GlobalHotkey::PortalState::Missing));
    QVERIFY(!hotkeys.isSupported());
    QVERIFY(!hotkeys.registerHotkey(2, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O));

    // A portal without the shortcuts interface is as good as none.
    auto portal = startPortal({QStringLiteral("--shortcuts"), QStringLiteral("absent")});
    QVERIFY(portal->ready());
    GlobalHotkey second;
    second.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T);
    QVERIFY(waitForState(second, GlobalHotkey::PortalState::Missing));
}

void TestDesktopPortals::thePortalsPictureGoesUnderTheOverlayAndTheDragCropsIt()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // The portal's picture is in device pixels: at a device-pixel ratio of 2 (the scaled run) it is
    // twice the screen's logical size, and its parts must go under the overlay at that ratio.
    const qreal ratio = screen->devicePixelRatio();
    const QRect device(screen->geometry().topLeft() * ratio, screen->geometry().size() * ratio);
    // The desktop's picture: grey, with a block of colour that no real screen of the test shows.
    QImage picture(device.size(), QImage::Format_RGB32);
    picture.fill(QColor(90, 90, 90));
    const QRect block(QPoint(400, 300) * ratio, QSize(200, 100) * ratio);
    {
        QPainter painter(&picture);
        painter.fillRect(block, QColor(250, 20, 160));
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("desktop.png"));
    QVERIFY(picture.save(file));

    auto portal = startPortal({QStringLiteral("--screenshot"), file});
    QVERIFY(portal->ready());
    ScreenshotCapture capture;
    QSignalSpy captured(&capture, &ScreenshotCapture::captured);
    QSignalSpy cancelled(&capture, &ScreenshotCapture::cancelled);
    capture.startCapture();
    QVERIFY(capture.isCapturing());
    QTRY_COMPARE_WITH_TIMEOUT(visibleOverlays().size(), 1, 5000);
    const QStringList asked = linesStartingWith(*portal, QStringLiteral("screenshot "));
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().startsWith(QStringLiteral("screenshot interactive=false uri=file://")), qPrintable(asked.first()));
    // The portal's file was for this one picture.
    const QString portalFile = asked.first().section(QStringLiteral("uri=file://"), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(portalFile), 5000);
    QTest::qWait(200);  // the overlay mapped and placed by the window manager

    // A drag well inside the block (xdotool speaks device pixels): every pixel of the crop (the
    // selection plus its margin) is the block's colour, which only the portal's picture has.
    const QPoint from = device.topLeft() + block.topLeft() + QPoint(20, 20) * ratio;
    const QPoint to = device.topLeft() + block.bottomRight() - QPoint(20, 20) * ratio;
    QVERIFY(drag(from, to));
    QTRY_COMPARE_WITH_TIMEOUT(captured.size(), 1, 5000);
    QCOMPARE(cancelled.size(), 0);
    const QPixmap cropped = captured.first().first().value<QPixmap>();
    QCOMPARE(cropped.devicePixelRatio(), 1.0);
    const QImage crop = cropped.toImage();
    // The spanned rectangle includes both corners, plus the crop's margin of 2 logical pixels on
    // every side; at ratio 2 a logical pixel more or less comes from rounding the pointer.
    const QSize expected = QSize(to.x() - from.x() + 1, to.y() - from.y() + 1) + QSize(4, 4) * ratio;
    QVERIFY2(qAbs(crop.width() - expected.width()) <= 2 * (ratio - 1) &&
                 qAbs(crop.height() - expected.height()) <= 2 * (ratio - 1),
             qPrintable(QStringLiteral("%1x%2").arg(crop.width()).arg(crop.height())));
    for (const QPoint &p : {QPoint(0, 0), QPoint(crop.width() - 1, crop.height() - 1), QPoint(crop.width() / 2, 3)})
        QCOMPARE(QColor(crop.pixel(p)), QColor(250, 20, 160));
    QVERIFY(!capture.isCapturing());
}

void TestDesktopPortals::aScreenshotThePortalDoesNotGiveIsACancelWithItsReason_data()
{
    QTest::addColumn<QStringList>("portalArguments");
    QTest::addColumn<int>("reason");
    QTest::newRow("refused") << QStringList{QStringLiteral("--screenshot"), QStringLiteral("refuse")}
                             << int(ScreenshotCapture::CancelReason::Refused);
    QTest::newRow("portal without screenshots") << QStringList{QStringLiteral("--screenshot"), QStringLiteral("absent")}
                                                << int(ScreenshotCapture::CancelReason::Unavailable);
    QTest::newRow("no portal") << QStringList() << int(ScreenshotCapture::CancelReason::Unavailable);
    QTest::newRow("unreadable picture")
        << QStringList{QStringLiteral("--screenshot"), QStringLiteral("/etc/hostname")}
        << int(ScreenshotCapture::CancelReason::Unreadable);
}

void TestDesktopPortals::aScreenshotThePortalDoesNotGiveIsACancelWithItsReason()
{
    QFETCH(QStringList, portalArguments);
    QFETCH(int, reason);
    std::unique_ptr<FakePortal> portal;
    if (!portalArguments.isEmpty()) {
        portal = startPortal(portalArguments);
        QVERIFY(portal->ready());
    }
    ScreenshotCapture capture;
    QSignalSpy cancelled(&capture, &ScreenshotCapture::cancelled);
    capture.startCapture();
    QVERIFY(cancelled.wait(5000));
    QCOMPARE(cancelled.size(), 1);
    QCOMPARE(int(capture.cancelReason()), reason);
    QVERIFY(!capture.isCapturing());
    QVERIFY(visibleOverlays().isEmpty());
    // The next run starts afresh.
    capture.startCapture();
    QVERIFY(capture.isCapturing() || cancelled.size() == 2);
    QVERIFY(cancelled.size() == 2 || cancelled.wait(5000));
}

int main(int argc, char *argv[])
{
    tessaro::test::TemporaryHome home;
    // As a program on XWayland sees its session.
    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv("WAYLAND_DISPLAY", "wayland-tessaro-test");
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The portals and this test meet on a bus no other test uses.
    tessaro::test::PrivateSessionBus bus;
    QApplication app(argc, argv);
    TestDesktopPortals test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_portals.moc"
