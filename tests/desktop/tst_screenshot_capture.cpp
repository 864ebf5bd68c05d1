// Screenshot capture on the real X display (Xvfb with openbox): a window of known pixels on screen,
// rectangles dragged and keys pressed with xdotool, the crop compared with those pixels. The same
// executable runs on three desktops, chosen by its first arguments:
//   (none)                   one 1920x1080 screen at device-pixel ratio 1;
//   --desktop scaled         the same screen at device-pixel ratio 2 (QT_SCALE_FACTOR=2);
//   --desktop two-monitors   the screen split into two monitors side by side with xrandr for the
//                            length of a child run of this program (--desktop split), then
//                            restored.
#include "desktop_peer_process.h"
#include "screenshot_capture.h"
#include "screenshot_overlay.h"
#include "test_environment.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using tessaro::ScreenshotCapture;
using tessaro::ScreenshotOverlay;
using tessaro::test::runXTool;

namespace {

const QColor kAccent(11, 61, 74);

// Pixels that differ from their neighbours in every direction (red along x, green along y) under a
// checkerboard of blue blocks, so that a crop shifted or scaled by a single pixel cannot match.
QImage patternImage(const QSize &devicePixels)
{
    QImage image(devicePixels, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 3) & 0xff, (y * 5) & 0xff, ((x / 40 + y / 40) % 2) ? 0xd0 : 0x30);
    }
    return image;
}

// A window of our own with the pattern at an exact place: it bypasses the window manager, so
// openbox neither moves nor decorates it.
class PatternWindow : public QWidget {
public:
    explicit PatternWindow(const QRect &geometry)
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setGeometry(geometry);
    }
    // The pattern in device pixels, as the screen shows it.
    QImage pixels() const { return patternImage(size() * devicePixelRatioF()); }
    // The device-pixel rectangle that the window covers on the desktop.
    QRect deviceRect() const
    {
        const qreal r = devicePixelRatioF();
        return QRect(geometry().topLeft() * r, size() * r);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QImage image = pixels();
        image.setDevicePixelRatio(devicePixelRatioF());
        QPainter(this).drawImage(QPoint(0, 0), image);
    }
};

// What the whole desktop shows now, in device pixels, put together from every screen's grab.
QImage desktopImage()
{
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    QImage image(desktop.size() * ratio, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    for (QScreen *screen : QGuiApplication::screens()) {
        QImage grab = screen->grabWindow(0).toImage();
        grab.setDevicePixelRatio(1.0);
        painter.drawImage((screen->geometry().topLeft() - desktop.topLeft()) * ratio, grab);
    }
    return image;
}

// Empty when `actual` equals `expected` pixel for pixel, otherwise where and how they differ.
QString differences(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage e = expected.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != e.pixel(x, y))
                return QStringLiteral("pixel (%1, %2) is #%3, expected #%4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'))
                    .arg(e.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'));
    return {};
}

bool near(QRgb actual, const QColor &expected, int tolerance)
{
    return qAbs(qRed(actual) - expected.red()) <= tolerance && qAbs(qGreen(actual) - expected.green()) <= tolerance &&
           qAbs(qBlue(actual) - expected.blue()) <= tolerance;
}

// `colour` under black at alpha 110, as the overlay dims everything outside the selection.
QColor dimmed(QRgb colour)
{
    return QColor(qRed(colour) * 145 / 255, qGreen(colour) * 145 / 255, qBlue(colour) * 145 / 255);
}

// xdotool with a space-separated command line, e.g. "mousemove 10 20 mousedown 1".
bool xdotool(const QString &commands)
{
    return runXTool(QStringLiteral("xdotool"), commands.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

// A left-button drag from `from` to `to` (X pixels) through a point between them, as a hand moves.
QString dragCommands(const QPoint &from, const QPoint &to, bool release = true)
{
    const QPoint middle = (from + to) / 2;
    QString commands = QStringLiteral("mousemove %1 %2 mousedown 1 mousemove %3 %4 mousemove %5 %6")
                           .arg(from.x())
                           .arg(from.y())
                           .arg(middle.x())
                           .arg(middle.y())
                           .arg(to.x())
                           .arg(to.y());
    if (release)
        commands += QStringLiteral(" mouseup 1");
    return commands;
}

QList<QPointer<ScreenshotOverlay>> visibleOverlays()
{
    QList<QPointer<ScreenshotOverlay>> overlays;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *overlay = qobject_cast<ScreenshotOverlay *>(widget); overlay && overlay->isVisible())
            overlays.append(overlay);
    return overlays;
}

bool anyOverlayExists()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<ScreenshotOverlay *>(widget))
            return true;
    return false;
}

bool allGone(const QList<QPointer<ScreenshotOverlay>> &overlays)
{
    for (const QPointer<ScreenshotOverlay> &overlay : overlays)
        if (overlay)
            return false;
    return true;
}

bool allExposed(const QList<QPointer<ScreenshotOverlay>> &overlays)
{
    for (const QPointer<ScreenshotOverlay> &overlay : overlays)
        if (!overlay || !QTest::qWaitForWindowExposed(overlay.data()))
            return false;
    return true;
}

// The signals of one capture object, counted.
struct Outcomes {
    explicit Outcomes(ScreenshotCapture *capture)
        : captured(capture, &ScreenshotCapture::captured)
        , cancelled(capture, &ScreenshotCapture::cancelled)
    {
    }
    QPixmap crop() const { return captured.isEmpty() ? QPixmap() : captured.first().first().value<QPixmap>(); }

    QSignalSpy captured;
    QSignalSpy cancelled;
};

// Starts a run and waits until its overlays are on screen; returns them (empty on failure).
QList<QPointer<ScreenshotOverlay>> startAndShow(ScreenshotCapture &capture)
{
    capture.startCapture();
    const QList<QPointer<ScreenshotOverlay>> overlays = visibleOverlays();
    return allExposed(overlays) ? overlays : QList<QPointer<ScreenshotOverlay>>();
}

// A mouse button left down by a failed row would turn the next row's moves into a drag.
void releaseAfterFailure()
{
    if (QTest::currentTestFailed())
        xdotool(QStringLiteral("mouseup 1"));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// One screen at device-pixel ratio 1.

class TestScreenshotCapture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { releaseAfterFailure(); }

    void cropRectForAddsTheMarginInDevicePixels_data();
    void cropRectForAddsTheMarginInDevicePixels();
    void dragGivesTheCropOfWhatIsOnScreen_data();
    void dragGivesTheCropOfWhatIsOnScreen();
    void overlayPaintsTheDimmedGrabAndTheOutlinedSelection();
    void cancels_data();
    void cancels();
    void enterConfirmsOnlyASelectionOfFourByFour_data();
    void enterConfirmsOnlyASelectionOfFourByFour();
    void firstOverlayTakesTheKeyboardFromAnotherApplication();
    void heldHotkeyOpensOneRun();
    void modalDialogCancelsAtOnceAndShowsNothing();
    void destroyingTheCaptureClosesItsOverlaysSilently();
    void overlayClosedFromOutsideEndsTheRun();

private:
    std::unique_ptr<PatternWindow> m_pattern;
};

void TestScreenshotCapture::initTestCase()
{
    QCOMPARE(QGuiApplication::screens().size(), 1);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.0);
    // At the top-left corner, so that a selection there is clipped by the screen edge.
    m_pattern = std::make_unique<PatternWindow>(QRect(0, 0, 1000, 500));
    m_pattern->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pattern.get()));
}

void TestScreenshotCapture::init()
{
    // Every run grabs the screen anew; the pattern must be what it finds there.
    QTRY_VERIFY(desktopImage().copy(m_pattern->deviceRect()) == m_pattern->pixels());
}

void TestScreenshotCapture::cropRectForAddsTheMarginInDevicePixels_data()
{
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QRect>("crop");

    const QRect hd(0, 0, 1920, 1080);
    QTest::newRow("ratio 1") << QRect(100, 100, 50, 30) << 1.0 << hd << QRect(98, 98, 54, 34);
    QTest::newRow("ratio 2, 100 x 50 at (10, 10)")
        << QRect(10, 10, 100, 50) << 2.0 << QRect(0, 0, 3840, 2160) << QRect(16, 16, 208, 108);
    QTest::newRow("ratio 1.5 encloses half pixels")
        << QRect(11, 7, 20, 10) << 1.5 << QRect(0, 0, 2880, 1620) << QRect(13, 7, 37, 22);
    QTest::newRow("ratio 1.25 encloses quarter pixels")
        << QRect(3, 3, 10, 10) << 1.25 << QRect(0, 0, 2400, 1350) << QRect(1, 1, 18, 18);
    QTest::newRow("top-left corner clipped") << QRect(0, 0, 30, 20) << 1.0 << hd << QRect(0, 0, 32, 22);
    QTest::newRow("top-left corner clipped, ratio 2")
        << QRect(0, 0, 30, 20) << 2.0 << QRect(0, 0, 3840, 2160) << QRect(0, 0, 64, 44);
    QTest::newRow("bottom-right corner clipped") << QRect(1900, 1060, 20, 20) << 1.0 << hd << QRect(1898, 1058, 22, 22);
    QTest::newRow("ratio 0 counts as 1") << QRect(100, 100, 50, 30) << 0.0 << hd << QRect(98, 98, 54, 34);
    QTest::newRow("negative ratio counts as 1") << QRect(100, 100, 50, 30) << -2.0 << hd << QRect(98, 98, 54, 34);
    QTest::newRow("2 x 2 is cropped") << QRect(100, 100, 2, 2) << 1.0 << hd << QRect(98, 98, 6, 6);
    QTest::newRow("1 pixel wide: none") << QRect(100, 100, 1, 50) << 1.0 << hd << QRect();
    QTest::newRow("1 pixel high: none") << QRect(100, 100, 50, 1) << 1.0 << hd << QRect();
    QTest::newRow("clipped to one column: none") << QRect(1921, 100, 10, 10) << 1.0 << hd << QRect();
    QTest::newRow("outside the grab: none") << QRect(2000, 100, 10, 10) << 1.0 << hd << QRect();
}

void TestScreenshotCapture::cropRectForAddsTheMarginInDevicePixels()
{
    QFETCH(QRect, selection);
    QFETCH(qreal, ratio);
    QFETCH(QRect, bounds);
    QFETCH(QRect, crop);
    const QRect actual = ScreenshotOverlay::cropRectFor(selection, ratio, bounds);
    QCOMPARE(actual.isNull(), crop.isNull());
    if (!crop.isNull())
        QCOMPARE(actual, crop);
}

void TestScreenshotCapture::dragGivesTheCropOfWhatIsOnScreen_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("crop"); // on the screen, device pixels

    // A drag spans both end pixels: from 200 to 299 selects 100 pixels.
    QTest::newRow("down and right") << QPoint(200, 150) << QPoint(299, 199) << QRect(198, 148, 104, 54);
    QTest::newRow("up and left") << QPoint(299, 199) << QPoint(200, 150) << QRect(198, 148, 104, 54);
    QTest::newRow("smallest accepted, 4 x 4") << QPoint(300, 300) << QPoint(303, 303) << QRect(298, 298, 8, 8);
    QTest::newRow("top-left corner, clipped") << QPoint(0, 0) << QPoint(29, 19) << QRect(0, 0, 32, 22);
}

void TestScreenshotCapture::dragGivesTheCropOfWhatIsOnScreen()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, crop);
    ScreenshotCapture capture;
    Outcomes outcomes(&capture);
    const auto overlays = startAndShow(capture);
    QCOMPARE(overlays.size(), 1);
    QCOMPARE(overlays.first()->geometry(), QRect(0, 0, 1920, 1080));
    QVERIFY(capture.isCapturing());

    QVERIFY(xdotool(dragCommands(from, to)));
    QTRY_COMPARE(outcomes.captured.size(), 1);
    const QPixmap pixmap = outcomes.crop();
    QCOMPARE(pixmap.devicePixelRatio(), 1.0);
    const QString wrong = differences(pixmap.toImage(), m_pattern->pixels().copy(crop));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QTRY_VERIFY(allGone(overlays));
    QVERIFY(!capture.isCapturing());
    QCOMPARE(outcomes.captured.size(), 1);
    QCOMPARE(outcomes.cancelled.size(), 0);
}

void TestScreenshotCapture::overlayPaintsTheDimmedGrabAndTheOutlinedSelection()
{
    ScreenshotCapture capture;
    Outcomes outcomes(&capture);
    QCOMPARE(startAndShow(capture).size(), 1);
    // From near the top edge, so that the size label is pushed down to y = 0 rather than off the
    // screen; right of the hint, so that the two do not overlap.
    const QRect selection(600, 5, 200, 100);
    QVERIFY(xdotool(dragCommands(selection.topLeft(), selection.bottomRight(), false)));

    const QImage pattern = m_pattern->pixels();
    const QPoint inside(700, 60);
    const QPoint outside(100, 300);
    QImage screen;
    const auto painted = [&] {
        screen = desktopImage();
        return screen.pixel(inside) == pattern.pixel(inside) &&
               near(screen.pixel(outside), dimmed(pattern.pixel(outside)), 2);
    };
    QTRY_VERIFY(painted());
    // Inside the selection, below its label, the grab shows undimmed, all of it.
    const QRect interior = selection.adjusted(3, 20, -3, -3);
    const QString wrong = differences(screen.copy(interior), pattern.copy(interior));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // Just outside it, dimmed.
    for (const QPoint &p :
         {QPoint(selection.left() - 3, 60), QPoint(selection.right() + 3, 60), QPoint(700, selection.bottom() + 3)})
        QVERIFY2(near(screen.pixel(p), dimmed(pattern.pixel(p)), 2),
                 qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
    // The outline, on the selection's edges.
    QCOMPARE(QColor(screen.pixel(selection.left(), 60)), kAccent);
    QCOMPARE(QColor(screen.pixel(selection.right(), 60)), kAccent);
    QCOMPARE(QColor(screen.pixel(700, selection.bottom())), kAccent);
    // The size label's box, left of its text: from y = 0 (over the dimmed grab above the selection)
    // down to y = 19 (over the selection), and no further.
    for (const QPoint &p : {QPoint(602, 0), QPoint(602, 19)}) {
        const QColor under = p.y() < selection.top() ? dimmed(pattern.pixel(p)) : QColor(pattern.pixel(p));
        const QColor label((kAccent.red() * 220 + under.red() * 35) / 255,
                           (kAccent.green() * 220 + under.green() * 35) / 255,
                           (kAccent.blue() * 220 + under.blue() * 35) / 255);
        QVERIFY2(near(screen.pixel(p), label, 3),
                 qPrintable(QStringLiteral("label at (%1, %2)").arg(p.x()).arg(p.y())));
    }
    QCOMPARE(screen.pixel(602, 20), pattern.pixel(602, 20));
    // The hint: white text on the baseline y = 32 from x = 20, where the dimmed pattern is never
    // brighter than 145.
    int white = 0;
    for (int y = 18; y < 36; ++y)
        for (int x = 20; x < 400; ++x)
            white += near(screen.pixel(x, y), Qt::white, 10) ? 1 : 0;
    QVERIFY2(white > 50, qPrintable(QString::number(white)));

    QVERIFY(xdotool(QStringLiteral("key Escape mouseup 1")));
    QTRY_COMPARE(outcomes.cancelled.size(), 1);
}

void TestScreenshotCapture::cancels_data()
{
    QTest::addColumn<QString>("commands");

    QTest::newRow("Escape") << QStringLiteral("key Escape");
    QTest::newRow("Escape during a drag") << dragCommands({200, 200}, {300, 260}, false) + " key Escape mouseup 1";
    QTest::newRow("right click") << QStringLiteral("mousemove 500 500 click 3");
    QTest::newRow("right click during a drag") << dragCommands({200, 200}, {300, 260}, false) + " click 3 mouseup 1";
    QTest::newRow("3 x 50 drag") << dragCommands({200, 200}, {202, 249});
    QTest::newRow("50 x 3 drag") << dragCommands({200, 200}, {249, 202});
    QTest::newRow("click without a drag") << QStringLiteral("mousemove 500 500 click 1");
}

void TestScreenshotCapture::cancels()
{
    QFETCH(QString, commands);
    ScreenshotCapture capture;
    Outcomes outcomes(&capture);
    const auto overlays = startAndShow(capture);
    QCOMPARE(overlays.size(), 1);
    QVERIFY(xdotool(commands));
    QTRY_COMPARE(outcomes.cancelled.size(), 1);
    QTRY_VERIFY(allGone(overlays));
    QVERIFY(!capture.isCapturing());
    QCOMPARE(outcomes.cancelled.size(), 1);
    QCOMPARE(outcomes.captured.size(), 0);
}

void TestScreenshotCapture::enterConfirmsOnlyASelectionOfFourByFour_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QPoint>("to");  // the drag goes from (200, 200) to here, button held
    QTest::addColumn<QSize>("crop"); // none: Enter does nothing

    QTest::newRow("Return without a selection") << QStringLiteral("Return") << QPoint() << QSize();
    QTest::newRow("Return on 3 x 50") << QStringLiteral("Return") << QPoint(202, 249) << QSize();
    QTest::newRow("keypad Enter on 50 x 3") << QStringLiteral("KP_Enter") << QPoint(249, 202) << QSize();
    QTest::newRow("Return on 60 x 40") << QStringLiteral("Return") << QPoint(259, 239) << QSize(64, 44);
    QTest::newRow("keypad Enter on 4 x 4") << QStringLiteral("KP_Enter") << QPoint(203, 203) << QSize(8, 8);
}

void TestScreenshotCapture::enterConfirmsOnlyASelectionOfFourByFour()
{
    QFETCH(QString, key);
    QFETCH(QPoint, to);
    QFETCH(QSize, crop);
    ScreenshotCapture capture;
    Outcomes outcomes(&capture);
    const auto overlays = startAndShow(capture);
    QCOMPARE(overlays.size(), 1);
    const QString drag = to.isNull() ? QString() : dragCommands({200, 200}, to, false) + QLatin1Char(' ');
    QVERIFY(xdotool(drag + QStringLiteral("key ") + key));
    if (crop.isValid()) {
        QTRY_COMPARE(outcomes.captured.size(), 1);
        QCOMPARE(outcomes.crop().size(), crop);
    } else {
        // Escape reaches the overlay after Enter did; had Enter ended the run, this would not cancel.
        QVERIFY(xdotool(QStringLiteral("key Escape")));
        QTRY_COMPARE(outcomes.cancelled.size(), 1);
        QCOMPARE(outcomes.captured.size(), 0);
    }
    QTRY_VERIFY(allGone(overlays));
    QCOMPARE(outcomes.captured.size() + outcomes.cancelled.size(), 1);
    if (!to.isNull())
        QVERIFY(xdotool(QStringLiteral("mouseup 1")));
}

void TestScreenshotCapture::firstOverlayTakesTheKeyboardFromAnotherApplication()
{
    tessaro::test::DesktopPeer peer({QStringLiteral("--show"), QStringLiteral("another application")});
    QVERIFY(peer.ready());
    ScreenshotCapture capture;
    Outcomes outcomes(&capture);
    const auto overlays = startAndShow(capture);
    QCOMPARE(overlays.size(), 1);
    QCOMPARE(QWidget::keyboardGrabber(), overlays.first().data());
    QTRY_VERIFY(overlays.first()->isActiveWindow());
    // By the time the outcome is out, the keyboard is the user's again.
    QWidget *grabberAtOutcome = overlays.first();
    connect(&capture, &ScreenshotCapture::cancelled, this, [&] { grabberAtOutcome = QWidget::keyboardGrabber(); });
    QVERIFY(xdotool(QStringLiteral("key Escape")));
    QTRY_COMPARE(outcomes.cancelled.size(), 1);
    QCOMPARE(grabberAtOutcome, nullptr);
    QTRY_VERIFY(allGone(overlays));
}

void TestScreenshotCapture::heldHotkeyOpensOneRun()
{
    ScreenshotCapture capture;
    Outcomes outcomes(&capture);
    const auto overlays = startAndShow(capture);
    QCOMPARE(overlays.size(), 1);
    // A held hotkey repeats: the later starts must not cover the open run with more overlays.
    capture.startCapture();
    capture.startCapture();
    const auto open = visibleOverlays();
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.first(), overlays.first());
    QVERIFY(capture.isCapturing());
    QVERIFY(xdotool(QStringLiteral("key Escape")));
    QTRY_VERIFY(allGone(overlays));
    QVERIFY(!anyOverlayExists());
    QCOMPARE(outcomes.cancelled.size(), 1);
    QCOMPARE(outcomes.captured.size(), 0);

    // Once the run has ended, the next start opens a new one.
    const auto next = startAndShow(capture);
    QCOMPARE(next.size(), 1);
    QVERIFY(xdotool(dragCommands({200, 150}, {299, 199})));
    QTRY_COMPARE(outcomes.captured.size(), 1);
    QCOMPARE(outcomes.crop().size(), QSize(104, 54));
    QTRY_VERIFY(allGone(next));
    QCOMPARE(outcomes.cancelled.size(), 1);
}

void TestScreenshotCapture::modalDialogCancelsAtOnceAndShowsNothing()
{
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QTRY_COMPARE(QApplication::activeModalWidget(), &dialog);
    ScreenshotCapture capture;
    Outcomes outcomes(&capture);
    capture.startCapture();
    QCOMPARE(outcomes.cancelled.size(), 1);
    QVERIFY(!capture.isCapturing());
    QVERIFY(!anyOverlayExists());
    dialog.close();

    // Without the dialog the same capture opens a run as usual.
    QVERIFY(!QApplication::activeModalWidget());
    const auto overlays = startAndShow(capture);
    QCOMPARE(overlays.size(), 1);
    QVERIFY(xdotool(QStringLiteral("key Escape")));
    QTRY_COMPARE(outcomes.cancelled.size(), 2);
    QCOMPARE(outcomes.captured.size(), 0);
}

void TestScreenshotCapture::destroyingTheCaptureClosesItsOverlaysSilently()
{
    auto capture = std::make_unique<ScreenshotCapture>();
    Outcomes outcomes(capture.get());
    const auto overlays = startAndShow(*capture);
    QCOMPARE(overlays.size(), 1);
    capture.reset();
    QTRY_VERIFY(allGone(overlays));
    QVERIFY(!anyOverlayExists());
    QCOMPARE(QWidget::keyboardGrabber(), nullptr);
    QCOMPARE(outcomes.cancelled.size(), 0);
    QCOMPARE(outcomes.captured.size(), 0);
}

void TestScreenshotCapture::overlayClosedFromOutsideEndsTheRun()
{
    ScreenshotCapture capture;
    Outcomes outcomes(&capture);
    const auto overlays = startAndShow(capture);
    QCOMPARE(overlays.size(), 1);
    // As the application's own shutdown might: the run must not stay open, blocking every later start.
    overlays.first()->close();
    QTRY_VERIFY(allGone(overlays));
    QCOMPARE(outcomes.cancelled.size(), 1);
    QVERIFY(!capture.isCapturing());
    QCOMPARE(startAndShow(capture).size(), 1);
    QVERIFY(xdotool(QStringLiteral("key Escape")));
    QTRY_COMPARE(outcomes.cancelled.size(), 2);
}

// ---------------------------------------------------------------------------------------------
// One screen at device-pixel ratio 2: 960x540 logical pixels over the 1920x1080 X screen.

class TestScreenshotCaptureScaled : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { releaseAfterFailure(); }
    void dragGivesTheCropInDevicePixels_data();
    void dragGivesTheCropInDevicePixels();
    void overlayShowsTheSelectionAtFullResolution();

private:
    std::unique_ptr<PatternWindow> m_pattern;
};

void TestScreenshotCaptureScaled::initTestCase()
{
    QCOMPARE(QGuiApplication::screens().size(), 1);
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 960, 540));
    m_pattern = std::make_unique<PatternWindow>(QRect(0, 0, 320, 200));
    m_pattern->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pattern.get()));
    QCOMPARE(m_pattern->deviceRect(), QRect(0, 0, 640, 400));
}

void TestScreenshotCaptureScaled::init()
{
    QTRY_VERIFY(desktopImage().copy(m_pattern->deviceRect()) == m_pattern->pixels());
}

void TestScreenshotCaptureScaled::dragGivesTheCropInDevicePixels_data()
{
    QTest::addColumn<QPoint>("from"); // X pixels, twice the logical ones
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("crop"); // device pixels

    QTest::newRow("100 x 50 at (10, 10)") << QPoint(20, 20) << QPoint(218, 118) << QRect(16, 16, 208, 108);
    QTest::newRow("top-left corner, clipped") << QPoint(0, 0) << QPoint(58, 38) << QRect(0, 0, 64, 44);
}

void TestScreenshotCaptureScaled::dragGivesTheCropInDevicePixels()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, crop);
    ScreenshotCapture capture;
    Outcomes outcomes(&capture);
    const auto overlays = startAndShow(capture);
    QCOMPARE(overlays.size(), 1);
    QCOMPARE(overlays.first()->geometry(), QRect(0, 0, 960, 540));
    QVERIFY(xdotool(dragCommands(from, to)));
    QTRY_COMPARE(outcomes.captured.size(), 1);
    const QPixmap pixmap = outcomes.crop();
    QCOMPARE(pixmap.size(), crop.size());
    QCOMPARE(pixmap.devicePixelRatio(), 1.0);
    const QString wrong = differences(pixmap.toImage(), m_pattern->pixels().copy(crop));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QTRY_VERIFY(allGone(overlays));
    QCOMPARE(outcomes.cancelled.size(), 0);
}

void TestScreenshotCaptureScaled::overlayShowsTheSelectionAtFullResolution()
{
    ScreenshotCapture capture;
    Outcomes outcomes(&capture);
    QCOMPARE(startAndShow(capture).size(), 1);
    const QRect selection(50, 40, 100, 60); // logical
    QVERIFY(xdotool(dragCommands(selection.topLeft() * 2, selection.bottomRight() * 2, false)));

    // The undimmed selection is the grab's own device pixels, not a scaled-up logical copy.
    const QImage pattern = m_pattern->pixels();
    const QRect interior = QRect(selection.topLeft() * 2, selection.size() * 2).adjusted(6, 6, -6, -6);
    QTRY_VERIFY(differences(desktopImage().copy(interior), pattern.copy(interior)).isEmpty());
    const QImage screen = desktopImage();
    QVERIFY(near(screen.pixel(90, 70), dimmed(pattern.pixel(90, 70)), 2));
    QVERIFY(near(screen.pixel(310, 250), dimmed(pattern.pixel(310, 250)), 2));

    QVERIFY(xdotool(QStringLiteral("key Escape mouseup 1")));
    QTRY_COMPARE(outcomes.cancelled.size(), 1);
}

// ---------------------------------------------------------------------------------------------
// Two monitors side by side, each 960x1080, on the one X screen.

class TestScreenshotCaptureTwoMonitors : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { releaseAfterFailure(); }
    void oneOverlayPerScreenAndOneOutcome_data();
    void oneOverlayPerScreenAndOneOutcome();

private:
    std::unique_ptr<PatternWindow> m_pattern;
};

void TestScreenshotCaptureTwoMonitors::initTestCase()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    QCOMPARE(screens.at(0)->geometry(), QRect(0, 0, 960, 1080));
    QCOMPARE(screens.at(1)->geometry(), QRect(960, 0, 960, 1080));
    // Across the border between the monitors: each half comes from another screen's grab.
    m_pattern = std::make_unique<PatternWindow>(QRect(800, 100, 400, 300));
    m_pattern->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pattern.get()));
}

void TestScreenshotCaptureTwoMonitors::init()
{
    QTRY_VERIFY(desktopImage().copy(m_pattern->deviceRect()) == m_pattern->pixels());
}

void TestScreenshotCaptureTwoMonitors::oneOverlayPerScreenAndOneOutcome_data()
{
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QRect>("crop"); // on the desktop; none: the run is cancelled

    QTest::newRow("Escape") << QStringLiteral("key Escape") << QRect();
    QTest::newRow("right click on the second screen") << QStringLiteral("mousemove 1500 500 click 3") << QRect();
    QTest::newRow("3 x 50 drag on the second screen") << dragCommands({1300, 500}, {1302, 549}) << QRect();
    QTest::newRow("drag on the first screen") << dragCommands({820, 120}, {919, 169}) << QRect(818, 118, 104, 54);
    QTest::newRow("drag on the second screen") << dragCommands({1000, 150}, {1099, 199}) << QRect(998, 148, 104, 54);
}

void TestScreenshotCaptureTwoMonitors::oneOverlayPerScreenAndOneOutcome()
{
    QFETCH(QString, commands);
    QFETCH(QRect, crop);
    ScreenshotCapture capture;
    Outcomes outcomes(&capture);
    const auto overlays = startAndShow(capture);
    QCOMPARE(overlays.size(), 2);
    QList<QRect> covered;
    for (const auto &overlay : overlays)
        covered.append(overlay->geometry());
    std::sort(covered.begin(), covered.end(), [](const QRect &a, const QRect &b) { return a.x() < b.x(); });
    QCOMPARE(covered, (QList<QRect>{QRect(0, 0, 960, 1080), QRect(960, 0, 960, 1080)}));

    QVERIFY(xdotool(commands));
    QTRY_COMPARE(outcomes.captured.size() + outcomes.cancelled.size(), 1);
    // Both overlays close at the first outcome, and the other one's close reports nothing.
    QTRY_VERIFY(allGone(overlays));
    QVERIFY(!capture.isCapturing());
    QCOMPARE(outcomes.captured.size(), crop.isNull() ? 0 : 1);
    QCOMPARE(outcomes.cancelled.size(), crop.isNull() ? 1 : 0);
    if (!crop.isNull()) {
        const QString wrong =
            differences(outcomes.crop().toImage(), m_pattern->pixels().copy(crop.translated(-QPoint(800, 100))));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

const QString kLeft = QStringLiteral("tessaro-shot-left");
const QString kRight = QStringLiteral("tessaro-shot-right");

bool xrandr(const QStringList &arguments, QString *output = nullptr)
{
    QProcess tool;
    tool.start(QStringLiteral("xrandr"), arguments);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit)
        return false;
    if (output)
        *output = QString::fromLocal8Bit(tool.readAllStandardOutput());
    return tool.exitCode() == 0;
}

void removeMonitors()
{
    xrandr({QStringLiteral("--delmonitor"), kLeft});
    xrandr({QStringLiteral("--delmonitor"), kRight});
}

// Splits the X screen into two monitors, runs this program on them as a child (the child's Qt reads
// the monitors at its start) and restores the single monitor whatever the child did, since the
// display is shared with the other tests.
int runOnTwoMonitors(const QStringList &arguments)
{
    removeMonitors(); // left over by a run that was killed
    QString layout;
    // The output goes with the left monitor, or it would stay a third, whole-screen monitor.
    const bool split = xrandr({QStringLiteral("--setmonitor"), kLeft, QStringLiteral("960/254x1080/286+0+0"),
                               QStringLiteral("screen")}) &&
                       xrandr({QStringLiteral("--setmonitor"), kRight, QStringLiteral("960/254x1080/286+960+0"),
                               QStringLiteral("none")}) &&
                       xrandr({QStringLiteral("--listmonitors")}, &layout) &&
                       layout.startsWith(QStringLiteral("Monitors: 2"));
    int status = 1;
    if (split) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--desktop"), QStringLiteral("split")} + arguments);
        // Well inside the test's time-out, so that the monitors are restored even after a hang.
        if (child.waitForStarted(10000) && child.waitForFinished(120000))
            status = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
        else
            std::fprintf(stderr, "the run on two monitors did not finish\n");
        child.kill();
        child.waitForFinished(5000);
    } else {
        std::fprintf(stderr, "could not split the screen into two monitors: %s\n", qPrintable(layout));
    }
    removeMonitors();
    QString restored;
    if (!xrandr({QStringLiteral("--listmonitors")}, &restored) || !restored.startsWith(QStringLiteral("Monitors: 1"))) {
        std::fprintf(stderr, "the single monitor was not restored: %s\n", qPrintable(restored));
        status = 1;
    }
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    // "--desktop NAME" picks the desktop; QtTest reads the remaining arguments.
    QString desktop;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (i + 1 < argc && qstrcmp(argv[i], "--desktop") == 0)
            desktop = QString::fromLocal8Bit(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    rest.push_back(nullptr);

    if (desktop == QLatin1String("two-monitors")) {
        // No display connection here: the xrandr changes must not reach a Qt that has read the screens.
        QCoreApplication app(restCount, rest.data());
        return runOnTwoMonitors(app.arguments().mid(1));
    }
    if (desktop == QLatin1String("scaled"))
        qputenv("QT_SCALE_FACTOR", "2");
    else if (!desktop.isEmpty() && desktop != QLatin1String("split")) {
        std::fprintf(stderr, "unknown desktop %s\n", qPrintable(desktop));
        return 2;
    }

    tessaro::test::TemporaryHome home;
    QApplication app(restCount, rest.data());
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QTEST_SET_MAIN_SOURCE_PATH
    if (desktop == QLatin1String("scaled")) {
        TestScreenshotCaptureScaled tc;
        return QTest::qExec(&tc, restCount, rest.data());
    }
    if (desktop == QLatin1String("split")) {
        TestScreenshotCaptureTwoMonitors tc;
        return QTest::qExec(&tc, restCount, rest.data());
    }
    TestScreenshotCapture tc;
    return QTest::qExec(&tc, restCount, rest.data());
}

#include "tst_screenshot_capture.moc"
