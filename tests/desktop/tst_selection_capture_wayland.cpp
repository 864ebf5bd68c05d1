// Selection capture as a native Wayland client of Debian's weston: another Wayland client
// (wl-copy) owns the selection, the capture has a window of ours take the focus (weston offers
// selections only to the focused client) and reads it in place, and wl-paste, as any other client,
// finds the selection untouched afterwards. weston offers no primary selection, so the capture
// falls back to the clipboard here, as it must on such a compositor.
#include "selection_capture.h"
#include "session_route.h"
#include "test_environment.h"
#include "weston_compositor.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <memory>

using namespace tessaro;

namespace {

tessaro::test::WestonCompositor *compositor = nullptr;

// What another Wayland client reads from the clipboard; empty when nothing is there.
QString pasted()
{
    QProcess paste;
    paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
    if (!paste.waitForStarted(5000))
        return QString();
    // The event loop keeps turning: this process may be the one asked for the data.
    const QDeadlineTimer deadline(10000);
    while (paste.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    if (paste.state() != QProcess::NotRunning) {
        paste.kill();
        paste.waitForFinished(5000);
        return QString();
    }
    return paste.exitCode() == 0 ? QString::fromUtf8(paste.readAllStandardOutput()) : QString();
}

// wl-copy owning the clipboard with `text` until the object goes.
class SelectionOwner {
public:
    explicit SelectionOwner(const QString &text)
    {
        m_process.start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), QStringLiteral("--"), text});
        m_process.waitForStarted(5000);
    }
    ~SelectionOwner()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

}  // namespace

class TestSelectionCaptureWayland : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void runsAsANativeWaylandClient();
    void anotherClientsSelectionIsCapturedWithTheFocusTakenFirst_data();
    void anotherClientsSelectionIsCapturedWithTheFocusTakenFirst();
    void aBlankSelectionIsNothingCaptured();

private:
    void makeCapture();

    std::unique_ptr<SelectionCapture> m_capture;
    std::unique_ptr<QWidget> m_popup;
    int m_focusTaken = 0;
};

void TestSelectionCaptureWayland::initTestCase()
{
    QVERIFY2(compositor && compositor->ready(),
             qPrintable(QStringLiteral("weston did not start: ") + (compositor ? compositor->log() : QString())));
}

void TestSelectionCaptureWayland::cleanup()
{
    m_capture.reset();
    m_popup.reset();
    m_focusTaken = 0;
}

void TestSelectionCaptureWayland::makeCapture()
{
    m_capture = std::make_unique<SelectionCapture>();
    // As the main window's popup does.
    m_popup = std::make_unique<QWidget>();
    m_popup->resize(320, 120);
    m_capture->setFocusTaker([this] {
        ++m_focusTaken;
        m_popup->show();
        m_popup->activateWindow();
    });
}

void TestSelectionCaptureWayland::runsAsANativeWaylandClient()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    QCOMPARE(currentSessionRoute(), SessionRoute::Wayland);
    SelectionCapture capture;
    QVERIFY(capture.readsInPlace());
}

void TestSelectionCaptureWayland::anotherClientsSelectionIsCapturedWithTheFocusTakenFirst_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a phrase") << QStringLiteral("  Good morning  ") << QStringLiteral("Good morning");
    QTest::newRow("lines and other scripts") << QStringLiteral("Grüße\n你好，世界\n") << QStringLiteral("Grüße\n你好，世界");
}

void TestSelectionCaptureWayland::anotherClientsSelectionIsCapturedWithTheFocusTakenFirst()
{
    QFETCH(QString, selected);
    QFETCH(QString, expected);
    SelectionOwner owner(selected);
    QTRY_COMPARE_WITH_TIMEOUT(pasted(), selected, 10000);
    makeCapture();
    QCOMPARE(QGuiApplication::focusWindow(), nullptr);

    QSignalSpy captured(m_capture.get(), &SelectionCapture::captured);
    QSignalSpy failed(m_capture.get(), &SelectionCapture::captureFailed);
    QCOMPARE(m_capture->captureSelection(), expected);
    QCOMPARE(m_focusTaken, 1);
    QCOMPARE(captured.size(), 1);
    QCOMPARE(captured.first().first().toString(), expected);
    QCOMPARE(failed.size(), 0);
    // Nothing was cleared or replaced.
    m_popup->hide();
    QCOMPARE(pasted(), selected);
}

void TestSelectionCaptureWayland::aBlankSelectionIsNothingCaptured()
{
    SelectionOwner owner(QStringLiteral(" \n\t "));
    QTRY_COMPARE_WITH_TIMEOUT(pasted(), QStringLiteral(" \n\t "), 10000);
    makeCapture();
    QSignalSpy failed(m_capture.get(), &SelectionCapture::captureFailed);
    QCOMPARE(m_capture->captureSelection(), QString());
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(),
             QStringLiteral("No selected text captured (select some text first, then press the hotkey)"));
}

int main(int argc, char *argv[])
{
    tessaro::test::TemporaryHome home;
    // The compositor runs on the test's X display; this process is its native Wayland client.
    tessaro::test::WestonCompositor weston;
    compositor = &weston;
    if (weston.ready()) {
        qputenv("WAYLAND_DISPLAY", weston.socketPath().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "wayland");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");  // initTestCase reports why
    }
    qputenv("XDG_SESSION_TYPE", "wayland");
    QApplication app(argc, argv);
    TestSelectionCaptureWayland test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_selection_capture_wayland.moc"
