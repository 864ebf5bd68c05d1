// Selection capture against another X client of our own: a line edit whose text is selected and
// which copies on Ctrl+C (at once, late, or while hanging), with the clipboard owned before by xclip
// or by this process, checked afterwards through xclip as any other program would see it.
#include "desktop_peer_process.h"
#include "global_hotkey.h"
#include "selection_capture.h"
#include "test_environment.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

using namespace tessaro;
using tessaro::test::DesktopPeer;
using tessaro::test::runXTool;

namespace {

// What another program reads from the clipboard for `target`; the pipe keeps binary data intact.
QString clipboardAs(const QString &target)
{
    QString out;
    if (!runXTool(QStringLiteral("sh"),
                  {QStringLiteral("-c"), QStringLiteral("xclip -o -selection clipboard -t '%1' | md5sum").arg(target)},
                  &out))
        return QString();
    return out.section(QLatin1Char(' '), 0, 0);
}

QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// xclip serving a file on the clipboard as `target` until another owner takes over.
class XclipOwner {
public:
    XclipOwner(const QString &file, const QString &target)
    {
        m_process.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                  QStringLiteral("-t"), target, QStringLiteral("-i"), file});
        m_process.waitForStarted(5000);
    }
    ~XclipOwner()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

}  // namespace

class TestSelectionCapture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void selectedTextIsCapturedTrimmed();
    void clipboardContentIsBackAfterwards_data();
    void clipboardContentIsBackAfterwards();
    void nothingSelectedFailsAndLeavesTheClipboardEmpty();
    void slowCopyCountsAsNothingAndFreesTheThreadInTime_data();
    void slowCopyCountsAsNothingAndFreesTheThreadInTime();
    void heldModifiersDoNotTurnTheCopyIntoAnotherCommand();
    void captureFromInsideTheHotkeyWhileItsKeysAreHeld();

private:
    QTemporaryDir m_dir;
};

void TestSelectionCapture::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
}

void TestSelectionCapture::selectedTextIsCapturedTrimmed()
{
    DesktopPeer peer({QStringLiteral("--select"), QStringLiteral("  Guten Morgen, Welt \t")});
    QVERIFY(peer.ready());
    SelectionCapture capture;
    QSignalSpy captured(&capture, &SelectionCapture::captured);
    QSignalSpy failed(&capture, &SelectionCapture::captureFailed);
    QCOMPARE(capture.captureSelection(), QStringLiteral("Guten Morgen, Welt"));
    QCOMPARE(captured.size(), 1);
    QCOMPARE(captured.first().first().toString(), QStringLiteral("Guten Morgen, Welt"));
    QCOMPARE(failed.size(), 0);
}

void TestSelectionCapture::clipboardContentIsBackAfterwards_data()
{
    QTest::addColumn<bool>("imageFromAnotherClient");
    QTest::newRow("an image owned by another program") << true;
    QTest::newRow("a text of this application") << false;
}

void TestSelectionCapture::clipboardContentIsBackAfterwards()
{
    QFETCH(bool, imageFromAnotherClient);
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    const QString png = m_dir.filePath(QStringLiteral("before.png"));
    QVERIFY(image.save(png));
    QFile file(png);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pngBytes = file.readAll();

    std::unique_ptr<XclipOwner> xclip;
    if (imageFromAnotherClient) {
        xclip = std::make_unique<XclipOwner>(png, QStringLiteral("image/png"));
        QTRY_COMPARE_WITH_TIMEOUT(clipboardAs(QStringLiteral("image/png")), md5Of(pngBytes), 5000);
    } else {
        QGuiApplication::clipboard()->setText(QStringLiteral("kept text"));
    }

    DesktopPeer peer({QStringLiteral("--select"), QStringLiteral("selected words")});
    QVERIFY(peer.ready());
    SelectionCapture capture;
    QCOMPARE(capture.captureSelection(), QStringLiteral("selected words"));

    if (imageFromAnotherClient)
        QCOMPARE(clipboardAs(QStringLiteral("image/png")), md5Of(pngBytes));
    else
        QCOMPARE(clipboardAs(QStringLiteral("UTF8_STRING")), md5Of("kept text"));
}

void TestSelectionCapture::nothingSelectedFailsAndLeavesTheClipboardEmpty()
{
    QGuiApplication::clipboard()->clear();
    DesktopPeer peer({QStringLiteral("--select"), QStringLiteral(" \n  ")});
    QVERIFY(peer.ready());
    SelectionCapture capture;
    QSignalSpy captured(&capture, &SelectionCapture::captured);
    QSignalSpy failed(&capture, &SelectionCapture::captureFailed);
    QCOMPARE(capture.captureSelection(), QString());
    QCOMPARE(captured.size(), 0);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(),
             QStringLiteral("No selected text captured (select some text first, then press the hotkey)"));
    QString targets;
    QVERIFY2(!runXTool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                 QStringLiteral("clipboard"), QStringLiteral("-t"),
                                                 QStringLiteral("TARGETS")},
                       &targets, 3000),
             qPrintable(QStringLiteral("the clipboard is not empty: ") + targets));
}

void TestSelectionCapture::slowCopyCountsAsNothingAndFreesTheThreadInTime_data()
{
    QTest::addColumn<QStringList>("peerArguments");
    QTest::newRow("copies after 600 ms") << QStringList{QStringLiteral("--late-ms"), QStringLiteral("600")};
    QTest::newRow("takes the clipboard, then hangs") << QStringList{QStringLiteral("--stall-ms"), QStringLiteral("4000")};
}

void TestSelectionCapture::slowCopyCountsAsNothingAndFreesTheThreadInTime()
{
    QFETCH(QStringList, peerArguments);
    DesktopPeer peer(QStringList{QStringLiteral("--select"), QStringLiteral("too slow")} + peerArguments);
    QVERIFY(peer.ready());
    SelectionCapture capture;
    QSignalSpy failed(&capture, &SelectionCapture::captureFailed);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(capture.captureSelection(), QString());
    // The wait is 500 ms; Qt's own clipboard read would hold the thread for seconds here. The bound
    // leaves room for a loaded machine.
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(failed.size(), 1);
}

void TestSelectionCapture::heldModifiersDoNotTurnTheCopyIntoAnotherCommand()
{
    DesktopPeer peer({QStringLiteral("--select"), QStringLiteral("held shift")});
    QVERIFY(peer.ready());
    QVERIFY(runXTool(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("shift")}));
    auto release = qScopeGuard(
        [] { runXTool(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("shift")}); });
    SelectionCapture capture;
    QCOMPARE(capture.captureSelection(), QStringLiteral("held shift"));
}

void TestSelectionCapture::captureFromInsideTheHotkeyWhileItsKeysAreHeld()
{
    // As in the program: the hotkey fires on the key press, and its grab holds the keyboard while
    // Ctrl, Shift and T are still down.
    DesktopPeer peer({QStringLiteral("--select"), QStringLiteral("from the hotkey")});
    QVERIFY(peer.ready());
    GlobalHotkey hotkeys;
    QVERIFY(hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T));
    SelectionCapture capture;
    QString text;
    connect(&hotkeys, &GlobalHotkey::activated, this, [&] { text = capture.captureSelection(); });
    QVERIFY(runXTool(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("ctrl+shift+t")}));
    auto release = qScopeGuard(
        [] { runXTool(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("ctrl+shift+t")}); });
    QTRY_COMPARE_WITH_TIMEOUT(text, QStringLiteral("from the hotkey"), 5000);
}

TESSARO_TEST_MAIN(TestSelectionCapture)
#include "tst_selection_capture.moc"
