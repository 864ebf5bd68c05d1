// Selection capture against another X client of our own: a line edit whose text is selected and
// which copies on Ctrl+C (at once, late, while hanging, or a whole file's text), with the clipboard
// owned before by xclip, by this process, by the other client (an image) or by a client that never
// answers, checked afterwards through xclip as any other program would see it.
#include "desktop_peer_process.h"
#include "global_hotkey.h"
#include "selection_capture.h"
#include "test_environment.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace tessaro;
using tessaro::test::DesktopPeer;
using tessaro::test::runXTool;

namespace {

// What another program reads from the clipboard for `target`; the pipe keeps binary data intact.
QString clipboardAs(const QString &target)
{
    QString out;
    // The hash is taken inside the shell pipeline, so only the digest reaches this process as
    // text. md5sum prints the digest, blanks and a file name, and the first field is kept. An
    // empty string means that the command itself failed.
    if (!runXTool(QStringLiteral("sh"),
                  {QStringLiteral("-c"), QStringLiteral("xclip -o -selection clipboard -t '%1' | md5sum").arg(target)},
                  &out))
        return QString();
    return out.section(QLatin1Char(' '), 0, 0);
}

// The targets another program is offered for the clipboard; empty when it has no owner.
QStringList clipboardTargets()
{
    QString out;
    // Asking for TARGETS makes the owner list the formats it offers, one per line, without
    // transferring any content.
    if (!runXTool(QStringLiteral("xclip"),
                  {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                   QStringLiteral("TARGETS")},
                  &out, 3000))
        return {};
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Counts only MIME-style names, so {"TARGETS", "image/png"} gives {"image/png"}, and other X
// target names for pictures are left out.
QStringList imageTypes(const QStringList &targets)
{
    QStringList images;
    for (const QString &target : targets) {
        if (target.startsWith(QLatin1String("image/")))
            images.append(target);
    }
    return images;
}

// toHex() writes lower-case digits as md5sum does, so the result compares directly with that of
// clipboardAs().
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
        // A started process does not yet have to own the clipboard. Callers therefore poll
        // clipboardAs() until the expected content is served before they start a capture.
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

// Qt Test runs the private slots in order of declaration and calls a slot ending in _data first,
// to fill the rows for the slot of the same name. The clipboard outlives a single test, so each
// test that depends on its earlier content sets that content up itself.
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
    void clipboardOwnerThatNeverAnswersCostsOnlyTheDeadline();
    void onlyTheTextAndOneImageFormPresentArePutBack_data();
    void onlyTheTextAndOneImageFormPresentArePutBack();
    void selectionBeyondTheModelsLimitIsReportedAsTooLarge_data();
    void selectionBeyondTheModelsLimitIsReportedAsTooLarge();
    void heldModifiersDoNotTurnTheCopyIntoAnotherCommand();
    void captureFromInsideTheHotkeyWhileItsKeysAreHeld();

private:
    // Holds the files that are put on the clipboard or copied by the peer, and is deleted with
    // them when the test object goes. Tests use different file names; selection.txt is rewritten
    // for each row.
    QTemporaryDir m_dir;
};

void TestSelectionCapture::initTestCase()
{
    // A skip in initTestCase() skips the whole suite, so no other test has to check the platform.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
}

void TestSelectionCapture::selectedTextIsCapturedTrimmed()
{
    DesktopPeer peer({QStringLiteral("--select"), QStringLiteral("  Guten Morgen, Welt \t")});
    QVERIFY(peer.ready());
    SelectionCapture capture;
    // Both spies have to exist before the capture, because the outcome is checked directly after
    // the call returns, with no event loop run in between.
    QSignalSpy captured(&capture, &SelectionCapture::captured);
    QSignalSpy failed(&capture, &SelectionCapture::captureFailed);
    // The two leading spaces and the trailing space and tab go, while the spaces between the words
    // stay. The signal has to carry the same trimmed text as the return value.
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
    // The encoded file bytes are the reference, not the pixels, so a picture that was decoded and
    // encoded differently on its way back would not match.
    const QByteArray pngBytes = file.readAll();

    std::unique_ptr<XclipOwner> xclip;
    if (imageFromAnotherClient) {
        xclip = std::make_unique<XclipOwner>(png, QStringLiteral("image/png"));
        // Waits until xclip really serves the picture; a capture begun earlier could find nothing
        // to save, and the final comparison would then fail for the wrong reason.
        QTRY_COMPARE_WITH_TIMEOUT(clipboardAs(QStringLiteral("image/png")), md5Of(pngBytes), 5000);
    } else {
        QGuiApplication::clipboard()->setText(QStringLiteral("kept text"));
    }

    DesktopPeer peer({QStringLiteral("--select"), QStringLiteral("selected words")});
    QVERIFY(peer.ready());
    SelectionCapture capture;
    QCOMPARE(capture.captureSelection(), QStringLiteral("selected words"));

    // The check goes through a separate xclip process, so it sees what is really served to other
    // programs and not merely what Qt holds in this one.
    if (imageFromAnotherClient)
        QCOMPARE(clipboardAs(QStringLiteral("image/png")), md5Of(pngBytes));
    else
        QCOMPARE(clipboardAs(QStringLiteral("UTF8_STRING")), md5Of("kept text"));
}

void TestSelectionCapture::nothingSelectedFailsAndLeavesTheClipboardEmpty()
{
    QGuiApplication::clipboard()->clear();
    // The selection consists of white space alone, which trims to nothing and so has to be treated
    // like no selection at all.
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
    // The expectation is reversed here: xclip fails when the clipboard has no owner, so success
    // means that something was left behind. Its output then names the offered formats in the
    // failure message.
    QVERIFY2(!runXTool(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                 QStringLiteral("clipboard"), QStringLiteral("-t"),
                                                 QStringLiteral("TARGETS")},
                       &targets, 3000),
             qPrintable(QStringLiteral("the clipboard is not empty: ") + targets));
}

void TestSelectionCapture::slowCopyCountsAsNothingAndFreesTheThreadInTime_data()
{
    QTest::addColumn<QStringList>("peerArguments");
    // 600 ms lies just past the capture's 500 ms wait, so the copy does happen, but too late to
    // count.
    QTest::newRow("copies after 600 ms") << QStringList{QStringLiteral("--late-ms"), QStringLiteral("600")};
    // The 4000 ms stall is well above the 1500 ms bound checked below, so a capture that waited
    // for the peer to recover would fail.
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
    // A null and an empty QString compare equal, so this asks only that no text came back.
    QCOMPARE(capture.captureSelection(), QString());
    // The wait is 500 ms; Qt's own clipboard read would hold the thread for seconds here. The bound
    // leaves room for a loaded machine.
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(failed.size(), 1);
}

void TestSelectionCapture::clipboardOwnerThatNeverAnswersCostsOnlyTheDeadline()
{
    DesktopPeer peer({QStringLiteral("--select"), QStringLiteral("past a hung owner"),
                      QStringLiteral("--mute-clipboard-owner")});
    QVERIFY(peer.ready());

    // The largest gap between the ticks of a timer of this thread while the capture runs: Qt's own
    // clipboard read would hold the thread for its five-second time-out.
    QElapsedTimer sinceTick;
    qint64 largestGapMs = 0;
    QTimer ticks;
    ticks.setInterval(10);
    connect(&ticks, &QTimer::timeout, this, [&] {
        // restart() returns the time since the last tick and begins the next interval in one step.
        // The timer can fire only while the capture lets this thread process events.
        largestGapMs = std::max(largestGapMs, sinceTick.restart());
    });
    SelectionCapture capture;
    QElapsedTimer clock;
    clock.start();
    // Started before the tick timer, since restart() needs a running clock.
    sinceTick.start();
    ticks.start();
    const QString text = capture.captureSelection();
    // Adds the stretch after the last tick. If the last tick came at 20 ms and the thread then
    // blocked until 5020 ms, no tick would record those 5000 ms; only this line does.
    largestGapMs = std::max(largestGapMs, sinceTick.elapsed());
    ticks.stop();
    QCOMPARE(text, QStringLiteral("past a hung owner"));
    // The save's 500 ms and the copy's; the bounds leave room for a loaded machine.
    QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(largestGapMs < 1000, qPrintable(QString::number(largestGapMs)));
    // Nothing of the hung owner's content could be saved, so nothing is put back.
    QCOMPARE(clipboardTargets(), QStringList());
}

void TestSelectionCapture::onlyTheTextAndOneImageFormPresentArePutBack_data()
{
    QTest::addColumn<bool>("fromXclip");
    // A 3840 x 2880 screenshot-sized picture, large enough that xclip hands it over in INCR chunks.
    QTest::newRow("a large PNG served by xclip") << true;
    // Qt offers its image in every encoding it can write.
    QTest::newRow("a picture of a Qt application") << false;
}

void TestSelectionCapture::onlyTheTextAndOneImageFormPresentArePutBack()
{
    QFETCH(bool, fromXclip);
    // Both owners are declared outside the branches so that they live through the capture, which
    // has to read the picture from them.
    std::unique_ptr<XclipOwner> xclip;
    std::unique_ptr<DesktopPeer> owner;
    QString pngBefore;
    if (fromXclip) {
        QImage image(3840, 2880, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        // The fixed seed gives the same picture on every run. Random pixels barely compress: 1200
        // x 1200 pixels of three random bytes are about 4.3 million bytes, above the 2 MiB
        // required below, while the plain rest adds little. The alpha byte is forced to ff, as
        // Format_RGB32 expects.
        QRandomGenerator noise(7);
        for (int y = 0; y < 1200; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < 1200; ++x)
                line[x] = noise.generate() | 0xff000000u;
        }
        const QString png = m_dir.filePath(QStringLiteral("large.png"));
        QVERIFY(image.save(png));
        QFile file(png);
        QVERIFY(file.open(QIODevice::ReadOnly));
        pngBefore = md5Of(file.readAll());
        QVERIFY2(file.size() > 2 * 1024 * 1024, "the picture must be large enough for an incremental transfer");
        xclip = std::make_unique<XclipOwner>(png, QStringLiteral("image/png"));
        QTRY_COMPARE_WITH_TIMEOUT(clipboardAs(QStringLiteral("image/png")), pngBefore, 5000);
    } else {
        owner = std::make_unique<DesktopPeer>(QStringList{QStringLiteral("--select"), QStringLiteral("unused"),
                                                          QStringLiteral("--own-image"), QStringLiteral("1024x768")});
        QVERIFY(owner->ready());
        // More than one image form has to be on offer beforehand, or finding a single one
        // afterwards would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(imageTypes(clipboardTargets()).size() > 1, 5000);
        // There is no file to compare with in this row, so the owner's own PNG is the reference.
        pngBefore = clipboardAs(QStringLiteral("image/png"));
        QVERIFY(!pngBefore.isEmpty());
    }

    DesktopPeer peer({QStringLiteral("--select"), QStringLiteral("words beside a picture")});
    QVERIFY(peer.ready());
    SelectionCapture capture;
    QCOMPARE(capture.captureSelection(), QStringLiteral("words beside a picture"));

    const QStringList after = clipboardTargets();
    QCOMPARE(imageTypes(after), QStringList{QStringLiteral("image/png")});
    // The picture came without text, so a text target here would mean that the copied selection
    // was still on the clipboard.
    QVERIFY2(!after.contains(QStringLiteral("UTF8_STRING")), qPrintable(after.join(QLatin1Char(' '))));
    QCOMPARE(clipboardAs(QStringLiteral("image/png")), pngBefore);
}

void TestSelectionCapture::selectionBeyondTheModelsLimitIsReportedAsTooLarge_data()
{
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<bool>("tooLarge");
    // The limit applies to QString's 16-bit units, not to UTF-8 bytes. This row's text takes more
    // bytes than the limit and still has to pass.
    QTest::newRow("exactly the limit") << qsizetype(SelectionCapture::kMaxTextLength) << false;
    QTest::newRow("one character more") << qsizetype(SelectionCapture::kMaxTextLength + 1) << true;
    QTest::newRow("ten megabytes") << qsizetype(10 * 1024 * 1024) << true;
}

void TestSelectionCapture::selectionBeyondTheModelsLimitIsReportedAsTooLarge()
{
    QFETCH(qsizetype, length);
    QFETCH(bool, tooLarge);
    // Two-byte characters among one-byte ones, between white space that does not count.
    const QString words = QStringLiteral("Grüße aus Köln. ");
    QString text;
    text.reserve(length);
    // The phrase has 16 characters (19 bytes in UTF-8), so the loop may overshoot by up to 15,
    // which truncate() cuts off.
    while (text.size() < length)
        text += words;
    text.truncate(length);
    // A final space would be trimmed by the capture and shorten the text, turning "one character
    // more" into exactly the limit. Ten megabytes is 655360 whole phrases and does end in a space,
    // which becomes a full stop.
    if (text.endsWith(QLatin1Char(' ')))
        text[length - 1] = QLatin1Char('.');
    const QString path = m_dir.filePath(QStringLiteral("selection.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("\n  " + text.toUtf8() + "\n\n");
    // Closing flushes the data, so the peer finds the complete file when it copies.
    file.close();

    QGuiApplication::clipboard()->setText(QStringLiteral("kept text"));
    DesktopPeer peer({QStringLiteral("--select"), QStringLiteral("x"), QStringLiteral("--copy-file"), path});
    QVERIFY(peer.ready());
    SelectionCapture capture;
    QSignalSpy captured(&capture, &SelectionCapture::captured);
    QSignalSpy failed(&capture, &SelectionCapture::captureFailed);
    const QString result = capture.captureSelection();
    if (tooLarge) {
        QCOMPARE(result, QString());
        QCOMPARE(captured.size(), 0);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("selection too large to translate"));
    } else {
        // Sizes are compared first, and the texts through a plain QVERIFY, so a mismatch reports
        // two numbers instead of very long strings.
        QCOMPARE(result.size(), text.size());
        QVERIFY(result == text);
        QCOMPARE(failed.size(), 0);
    }
    // The earlier text has to be back in both outcomes, also after a selection refused for its
    // size.
    QCOMPARE(clipboardAs(QStringLiteral("UTF8_STRING")), md5Of("kept text"));
}

void TestSelectionCapture::heldModifiersDoNotTurnTheCopyIntoAnotherCommand()
{
    DesktopPeer peer({QStringLiteral("--select"), QStringLiteral("held shift")});
    QVERIFY(peer.ready());
    QVERIFY(runXTool(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("shift")}));
    // A failing check returns from the test early; the guard still releases Shift then, which
    // would otherwise stay down on the display for the following tests.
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
    // The capture runs inside the signal handler, with the hotkey's keys still down, since the
    // guard below releases them only when the test ends. The text arrives through the captured
    // reference, which is why it is polled afterwards.
    connect(&hotkeys, &GlobalHotkey::activated, this, [&] { text = capture.captureSelection(); });
    QVERIFY(runXTool(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("ctrl+shift+t")}));
    auto release = qScopeGuard(
        [] { runXTool(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("ctrl+shift+t")}); });
    QTRY_COMPARE_WITH_TIMEOUT(text, QStringLiteral("from the hotkey"), 5000);
}

// The class with Q_OBJECT is defined in this .cpp file, so the generated moc code has to be
// included here, after the definition.
TESSARO_TEST_MAIN(TestSelectionCapture)
#include "tst_selection_capture.moc"
