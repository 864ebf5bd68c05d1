// The floating result popup on a real X display with openbox: where it lands beside the real
// cursor (read back from the X server), its buttons pressed with real pointer clicks, the clipboard
// read back by another client (xclip), and its texts under a translator.
#include "desktop_peer_process.h"
#include "floating_result.h"
#include "test_environment.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <optional>

using tessaro::FloatingResult;
using tessaro::test::DesktopPeer;
using tessaro::test::runXTool;

namespace {

// What the X server says about a window, as any other client would read it.
struct XWindowInfo {
    QRect geometry;
    // True only when the window and all its ancestors are mapped; xwininfo reports a hidden window
    // with another map state.
    bool viewable = false;
};

// Runs xwininfo once for the window id and picks the fields out of its text output. Gives nullopt
// when the tool fails, so callers can tell "no answer" from a window at 0,0.
std::optional<XWindowInfo> xWindowInfo(WId window)
{
    QString out;
    if (!runXTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}, &out))
        return std::nullopt;
    // Finds the first "<name>: <number>" in the output, with an optional minus sign for positions
    // left of or above the origin. A label that is not there yields an empty capture and so 0, not
    // an error. The match is case-sensitive, so "Width" does not hit xwininfo's "Border width"
    // line.
    auto field = [&out](const char *name) {
        const QRegularExpression re(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)));
        return re.match(out).captured(1).toInt();
    };
    XWindowInfo info;
    // The absolute position is relative to the root window, which is what makes it comparable with
    // QCursor::pos() and with QWidget::geometry() of a frameless top-level window.
    info.geometry =
        QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    info.viewable = out.contains(QStringLiteral("Map State: IsViewable"));
    return info;
}

// A failed query gives a null rectangle. That equals no expected geometry in the tests, so a
// QTRY_COMPARE on it just asks again until its timeout.
QRect xGeometry(WId window)
{
    const std::optional<XWindowInfo> info = xWindowInfo(window);
    return info ? info->geometry : QRect();
}

// A failed query counts as not viewable, the same as an unmapped window.
bool xViewable(WId window)
{
    const std::optional<XWindowInfo> info = xWindowInfo(window);
    return info && info->viewable;
}

// The clipboard as another X client reads it.
QString clipboardFromXclip()
{
    QString out;
    // Asks for the UTF8_STRING target so that Chinese and Cyrillic text comes back intact. The
    // test process itself owns the selection here, so xclip gets its answer only while this
    // process handles X events. The marker text returned on failure differs from every expected
    // clipboard text, the empty one included.
    if (!runXTool(QStringLiteral("xclip"),
                  {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                   QStringLiteral("-t"), QStringLiteral("UTF8_STRING")},
                  &out))
        return QStringLiteral("<xclip failed>");
    return out;
}

// Returns the tool's whole line, such as "NAME(TYPE) = value", without the trailing newline, so it
// can be compared as a whole. The tool's success is not checked here; callers compare or search
// the text.
QString xprop(WId window, const char *property)
{
    QString out;
    runXTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QLatin1String(property)}, &out);
    return out.trimmed();
}

// A real pointer click in the middle of `widget`, through the X server.
bool clickReally(QWidget *widget)
{
    // The point is computed at the moment of the click from where Qt believes the widget is, so
    // the popup must already be shown and placed. The returned bool only tells whether xdotool
    // ran; the click arrives later through the event loop, and callers have to wait for its
    // effect.
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return runXTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Moves the pointer and waits until the position reads back as asked. Without the wait, a popup
// shown right afterwards could still be placed at the old position.
bool moveCursor(const QPoint &to)
{
    QCursor::setPos(to);
    return QTest::qWaitFor([&to] { return QCursor::pos() == to; }, 5000);
}

// German texts in the popup's translation context only, so that a text translated here proves the
// context too; no .qm file is needed.
class GermanTranslator : public QTranslator {
public:
    // A QTranslator with no file loaded reports itself empty; installTranslator() then returns
    // false and sends no LanguageChange event, so this override is what makes the translator
    // usable.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        // A null string tells Qt that this translator has no entry, and Qt goes on to the next
        // translator or to the source text. Unknown source texts take the same way out, since
        // value() returns a null string for a missing key.
        if (qstrcmp(context, "tessaro::FloatingResult") != 0)
            return QString();
        static const QHash<QString, QString> texts = {
            {QStringLiteral("Tessaro"), QStringLiteral("Tessaro (de)")},
            {QStringLiteral("Source"), QStringLiteral("Quelle")},
            {QStringLiteral("Result"), QStringLiteral("Ergebnis")},
            {QStringLiteral("Speak"), QStringLiteral("Vorlesen")},
            {QStringLiteral("Copy"), QStringLiteral("Kopieren")},
            {QStringLiteral("Close"), QStringLiteral("Schließen")},
        };
        return texts.value(QString::fromUtf8(sourceText));
    }
};

// A copy of the six visible texts at one moment, so they can be compared after the translator has
// changed again.
struct PopupTexts {
    // textsOf() fills these by position, so the order here and the order of its initializer must
    // stay the same.
    QString title, sourceCaption, resultCaption, speak, copy, close;
};

} // namespace

// Qt Test calls the private slots in declaration order: initTestCase() once, then init() before
// each test function and before each of its data rows. A slot with the suffix _data supplies the
// rows that the slot of the same name reads with QFETCH. Each test builds its own popup on the
// stack, so no window state passes from one to the next; the pointer and the clipboard are shared,
// and tests set them before relying on them.
class TestFloatingResult : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void buildsTheWidgetsInOrderWithTheirTexts();
    void windowManagerSeesAFramelessToolWindowAboveOthers();
    void settersFillAndEmptyTextsClearThePanes();
    void placementFor_data();
    void placementFor();
    void showNearCursorStaysInsideTheAvailableArea_data();
    void showNearCursorStaysInsideTheAvailableArea();
    void showingAgainFollowsTheCursor();
    void speakEmitsTheResultText_data();
    void speakEmitsTheResultText();
    void copyPutsTheResultTextOnTheClipboard_data();
    void copyPutsTheResultTextOnTheClipboard();
    void noticeIsNeverCopied_data();
    void noticeIsNeverCopied();
    void closeOrEscapeHidesThePopup_data();
    void closeOrEscapeHidesThePopup();
    void builtUnderATranslatorEveryTextIsTranslated();
    void languageChangeRetranslatesButtonsAndCaptionsOnly_data();
    void languageChangeRetranslatesButtonsAndCaptionsOnly();

private:
    // Finds a child by object name and type, so renaming a widget in the popup breaks these tests.
    // A missing widget ends the whole run through qFatal, which lets callers use the pointer
    // unchecked; QVERIFY is no option here because it leaves the function without a return value.
    template <typename T> static T *part(FloatingResult &popup, const char *name)
    {
        T *found = popup.findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("missing widget %s", name);
        return found;
    }
    static PopupTexts textsOf(FloatingResult &popup);
    static bool showAndWait(FloatingResult &popup);

    // The primary screen's area without the space reserved by panels. Set once in initTestCase();
    // cursor positions in the tests are derived from it rather than from fixed screen coordinates.
    QRect m_available;
};

void TestFloatingResult::initTestCase()
{
    QVERIFY(QGuiApplication::primaryScreen());
    // The tests hand winId() to X tools as an X window id, which holds only on the xcb platform.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_available = QGuiApplication::primaryScreen()->availableGeometry();
    // The fixed offsets used below need this much room. The widest unpulled case puts the cursor
    // at x = 700, and 700 + 16 + 440 = 1156 still fits in 1280; a cursor 700 pixels above the
    // bottom edge is at y = 20 in an area 720 high.
    QVERIFY(m_available.width() >= 1280 && m_available.height() >= 720);
}

void TestFloatingResult::init()
{
    // Each test starts with the pointer over the open desktop, away from any earlier popup.
    QVERIFY(moveCursor(m_available.topLeft() + QPoint(300, 200)));
}

PopupTexts TestFloatingResult::textsOf(FloatingResult &popup)
{
    return {part<QLabel>(popup, "popupTitle")->text(),      part<QLabel>(popup, "sourceCaption")->text(),
            part<QLabel>(popup, "resultCaption")->text(),   part<QPushButton>(popup, "speakButton")->text(),
            part<QPushButton>(popup, "copyButton")->text(), part<QPushButton>(popup, "closeButton")->text()};
}

// Shows the popup at the cursor and waits twice: first until Qt has seen the window exposed, then
// until the X server reports it viewable. Clicks and X queries made before that could miss the
// window.
bool TestFloatingResult::showAndWait(FloatingResult &popup)
{
    popup.showNearCursor();
    return QTest::qWaitForWindowExposed(&popup) && QTest::qWaitFor([&popup] { return xViewable(popup.winId()); });
}

void TestFloatingResult::buildsTheWidgetsInOrderWithTheirTexts()
{
    FloatingResult popup;
    QVERIFY(!popup.isVisible());
    // A top-level window without a parent: nothing else deletes it, so whoever creates it owns it.
    QVERIFY(popup.isWindow());
    QCOMPARE(popup.parentWidget(), nullptr);

    auto *title = part<QLabel>(popup, "popupTitle");
    auto *sourceCaption = part<QLabel>(popup, "sourceCaption");
    auto *source = part<QPlainTextEdit>(popup, "sourcePane");
    auto *resultCaption = part<QLabel>(popup, "resultCaption");
    auto *result = part<QPlainTextEdit>(popup, "resultPane");
    auto *speak = part<QPushButton>(popup, "speakButton");
    auto *copy = part<QPushButton>(popup, "copyButton");
    auto *close = part<QPushButton>(popup, "closeButton");

    // No translator is installed here, so the source texts themselves appear.
    const PopupTexts texts = textsOf(popup);
    QCOMPARE(texts.title, QStringLiteral("Tessaro"));
    QCOMPARE(texts.sourceCaption, QStringLiteral("Source"));
    QCOMPARE(texts.resultCaption, QStringLiteral("Result"));
    QCOMPARE(texts.speak, QStringLiteral("Speak"));
    QCOMPARE(texts.copy, QStringLiteral("Copy"));
    QCOMPARE(texts.close, QStringLiteral("Close"));
    QCOMPARE(popup.title(), QStringLiteral("Tessaro"));
    QCOMPARE(title->font().pointSize(), 11);
    QVERIFY(title->font().bold());
    QVERIFY(source->isReadOnly());
    QVERIFY(result->isReadOnly());
    // The source pane's ceiling lies below the result pane's floor, so the result pane is the
    // taller of the two.
    QCOMPARE(source->maximumHeight(), 80);
    QCOMPARE(result->minimumHeight(), 120);

    // Equal minimum and maximum make the width fixed. The placement rows further down count on
    // 440.
    QCOMPARE(popup.minimumWidth(), 440);
    QCOMPARE(popup.maximumWidth(), 440);
    // The popup is meant to become active when shown, which keyboard use such as Escape depends
    // on.
    QVERIFY(!popup.testAttribute(Qt::WA_ShowWithoutActivating));
    const Qt::WindowFlags flags = popup.windowFlags();
    // Window types share bits: Qt::SplashScreen contains all bits of Qt::Tool, so
    // testFlag(Qt::Tool) would accept it too. Masking and comparing the whole type does not.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));

    // The vertical box: the five parts, then the button row of Speak, a stretch, Copy and Close.
    auto *layout = qobject_cast<QVBoxLayout *>(popup.layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(12, 12, 12, 12));
    QCOMPARE(layout->spacing(), 8);
    QCOMPARE(layout->count(), 6);
    const QList<QWidget *> column = {title, sourceCaption, source, resultCaption, result};
    for (int i = 0; i < column.size(); ++i)
        QCOMPARE(layout->itemAt(i)->widget(), column[i]);
    // layout() is null for an item that holds a widget, and qobject_cast passes that null on, so
    // the next check catches both a missing row and a row of another kind.
    auto *row = qobject_cast<QHBoxLayout *>(layout->itemAt(5)->layout());
    QVERIFY(row);
    QCOMPARE(row->count(), 4);
    QCOMPARE(row->itemAt(0)->widget(), speak);
    QVERIFY(row->itemAt(1)->spacerItem());
    QCOMPARE(row->itemAt(2)->widget(), copy);
    QCOMPARE(row->itemAt(3)->widget(), close);

    // As shown: 440 pixels wide on the X server, the parts stacked from the top, Speak at the left
    // margin and Close at the right one.
    QVERIFY(showAndWait(popup));
    // The window manager handles the new window on its own time, hence the retry.
    QTRY_COMPARE(xGeometry(popup.winId()).width(), 440);
    QCOMPARE(popup.height(), popup.sizeHint().height());
    // QRect::bottom() is the last row inside the rectangle, so a strictly greater top means that
    // neighbours do not share a pixel row.
    for (int i = 1; i < column.size(); ++i)
        QVERIFY2(column[i]->geometry().top() > column[i - 1]->geometry().bottom(), column[i]->objectName().toLatin1());
    QVERIFY(speak->geometry().top() > result->geometry().bottom());
    QCOMPARE(speak->geometry().left(), 12);
    QVERIFY(copy->geometry().left() > speak->geometry().right() + 8);
    QVERIFY(close->geometry().left() > copy->geometry().right());
    // right() is the last column inside the button: 440 - 12 - 1 = 427, leaving columns 428 to 439
    // as the 12 pixel margin.
    QCOMPARE(close->geometry().right(), 440 - 12 - 1);
    QCOMPARE(copy->geometry().top(), speak->geometry().top());
    QCOMPARE(close->geometry().top(), speak->geometry().top());
}

void TestFloatingResult::windowManagerSeesAFramelessToolWindowAboveOthers()
{
    FloatingResult popup;
    popup.setResultText(QStringLiteral("Good morning"));
    QVERIFY(showAndWait(popup));
    const WId popupWindow = popup.winId();
    QTRY_VERIFY2(xprop(popupWindow, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_ABOVE")),
                 qPrintable(xprop(popupWindow, "_NET_WM_STATE")));
    // Qt writes this property itself before the window is mapped, so one read is enough, unlike
    // the state and frame extents, which the window manager maintains.
    QVERIFY2(xprop(popupWindow, "_NET_WM_WINDOW_TYPE").contains(QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY")),
             qPrintable(xprop(popupWindow, "_NET_WM_WINDOW_TYPE")));
    // No frame: the window manager's frame extents are all zero.
    QTRY_COMPARE(xprop(popupWindow, "_NET_FRAME_EXTENTS"), QStringLiteral("_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0"));

    // Another application that comes up afterwards and takes the focus still stacks below it.
    DesktopPeer peer({QStringLiteral("--show"), QStringLiteral("Another application")});
    QVERIFY(peer.ready());
    // Reads the stacking order afresh on each call, so QTRY_VERIFY can poll it while the window
    // manager restacks. If xprop gives no output, the list stays empty and the answer is false.
    auto popupAbovePeer = [&] {
        QString stacking;
        runXTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")},
                 &stacking);
        // "... window id # 0x600006, 0x400006": bottom to top.
        QList<qulonglong> ids;
        QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("0x[0-9a-fA-F]+")).globalMatch(stacking);
        // toULongLong() with base 16 accepts the "0x" prefix, so the captured text needs no
        // trimming.
        while (it.hasNext())
            ids.append(it.next().captured().toULongLong(nullptr, 16));
        // indexOf() gives -1 for a window that is not listed yet, so both must be found before the
        // order counts. With the list "0x600006, 0x400006" a popup 0x400006 has index 1, above a
        // peer 0x600006 at index 0.
        const qsizetype popupAt = ids.indexOf(popupWindow);
        const qsizetype peerAt = ids.indexOf(peer.window());
        return popupAt >= 0 && peerAt >= 0 && popupAt > peerAt;
    };
    QTRY_VERIFY(popupAbovePeer());
    // Losing the focus to another application must not hide the popup.
    QVERIFY(popup.isVisible());
}

void TestFloatingResult::settersFillAndEmptyTextsClearThePanes()
{
    FloatingResult popup;
    popup.setTitle(QStringLiteral("Screenshot translation"));
    popup.setSourceText(QStringLiteral("早上好\nline two"));
    popup.setResultText(QStringLiteral("Good morning\nline two"));
    QCOMPARE(popup.title(), QStringLiteral("Screenshot translation"));
    QCOMPARE(popup.sourceText(), QStringLiteral("早上好\nline two"));
    QCOMPARE(popup.resultText(), QStringLiteral("Good morning\nline two"));
    // The getters and the panes must agree, so a getter that returned a separately stored text
    // would not be enough.
    QCOMPARE(part<QPlainTextEdit>(popup, "sourcePane")->toPlainText(), popup.sourceText());
    QCOMPARE(part<QPlainTextEdit>(popup, "resultPane")->toPlainText(), popup.resultText());

    popup.setSourceText(QString());
    popup.setResultText(QString());
    // QString treats null and empty as equal, so this accepts either from the getter.
    QCOMPARE(popup.sourceText(), QString());
    QCOMPARE(popup.resultText(), QString());
    QVERIFY(part<QPlainTextEdit>(popup, "sourcePane")->document()->isEmpty());
}

// The rows spell out the rule: start 16 pixels right of and below the cursor; on an axis where the
// popup would pass the far edge, use far edge - size - 8 instead. Each axis is decided by itself,
// and the result does not depend on a real screen.
void TestFloatingResult::placementFor_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("available"); // a null rectangle: no screen at the point
    QTest::addColumn<QPoint>("expected");

    // With this area and popup size the pulled-back position is 1920 - 440 - 8 = 1472 across and
    // 1080 - 300 - 8 = 772 down.
    const QRect hd(0, 0, 1920, 1080);
    const QSize popup(440, 300);
    QTest::newRow("open area: 16 right and 16 down") << QPoint(100, 100) << popup << hd << QPoint(116, 116);
    // 1464 + 16 + 440 = 1920: the popup's last column is the area's last one.
    QTest::newRow("exactly fits at the right edge") << QPoint(1464, 100) << popup << hd << QPoint(1480, 116);
    // 1465 + 16 + 440 = 1921 is one more than 1920, so x jumps from 1480 in the row above to 1472:
    // the 8 pixel gap applies only once the popup is pulled back.
    QTest::newRow("one pixel past the right edge") << QPoint(1465, 100) << popup << hd << QPoint(1472, 116);
    QTest::newRow("100 pixels from the right edge") << QPoint(1820, 100) << popup << hd << QPoint(1472, 116);
    // 764 + 16 + 300 = 1080, the vertical counterpart of the exact fit.
    QTest::newRow("exactly fits at the bottom edge") << QPoint(100, 764) << popup << hd << QPoint(116, 780);
    QTest::newRow("one pixel past the bottom edge") << QPoint(100, 765) << popup << hd << QPoint(116, 772);
    QTest::newRow("bottom-right corner") << QPoint(1910, 1070) << popup << hd << QPoint(1472, 772);
    // The far edges include the area's own origin: 1920 + 1280 = 3200 and 40 + 984 = 1024, which
    // gives 3200 - 440 - 8 = 2752 and 1024 - 300 - 8 = 716.
    QTest::newRow("area offset by panels and a left monitor")
        << QPoint(3100, 1000) << popup << QRect(1920, 40, 1280, 984) << QPoint(2752, 716);
    // 0 + 16 stays 16 on both axes although the area starts at 100, 50; only the far edges are
    // tested.
    QTest::newRow("left and top are never corrected")
        << QPoint(0, 0) << popup << QRect(100, 50, 800, 600) << QPoint(16, 16);
    // 10 + 16 + 440 = 466 passes 400, so x = 400 - 440 - 8 = -48; likewise y = 300 - 320 - 8 =
    // -28. There is no second correction back to the origin.
    QTest::newRow("popup larger than the area ends past its left and top")
        << QPoint(10, 10) << QSize(440, 320) << QRect(0, 0, 400, 300) << QPoint(-48, -28);
    QTest::newRow("no screen at the point") << QPoint(5000, 5000) << popup << QRect() << QPoint(5016, 5016);
}

void TestFloatingResult::placementFor()
{
    QFETCH(QPoint, cursor);
    QFETCH(QSize, size);
    QFETCH(QRect, available);
    QFETCH(QPoint, expected);
    // Turns the table's null rectangle into an empty optional. The other branch needs the explicit
    // std::optional, since nullopt and a plain QRect have no common type for the conditional.
    const std::optional<QRect> area = available.isNull() ? std::nullopt : std::optional<QRect>(available);
    QCOMPARE(FloatingResult::placementFor(cursor, size, area), expected);
}

void TestFloatingResult::showNearCursorStaysInsideTheAvailableArea_data()
{
    // The cursor as distances from the available area's right and bottom edges (its first pixel
    // outside); whether the popup must be pulled back on each axis. Within 16 pixels of the edge the
    // starting point lies off every screen; the screen under the cursor still holds the popup.
    QTest::addColumn<int>("fromRight");
    QTest::addColumn<int>("fromBottom");
    QTest::addColumn<bool>("pulledLeft");
    QTest::addColumn<bool>("pulledUp");
    QTest::newRow("open area") << 1000 << 700 << false << false;
    // The popup needs 16 + 440 = 456 pixels to the right of the cursor, far more than 100.
    QTest::newRow("100 pixels from the right edge") << 100 << 700 << true << false;
    QTest::newRow("near the bottom edge") << 1000 << 60 << false << true;
    QTest::newRow("near the bottom-right corner") << 40 << 40 << true << true;
    // The uncorrected start would be 6 pixels outside the area on both axes, so the screen has to
    // be looked up from the cursor and not from the popup's corner.
    QTest::newRow("10 pixels from the bottom-right corner") << 10 << 10 << true << true;
}

void TestFloatingResult::showNearCursorStaysInsideTheAvailableArea()
{
    QFETCH(int, fromRight);
    QFETCH(int, fromBottom);
    QFETCH(bool, pulledLeft);
    QFETCH(bool, pulledUp);
    // x + width and y + height of the area: QRect::right() and bottom() are one pixel less.
    const int rightEdge = m_available.x() + m_available.width();
    const int bottomEdge = m_available.y() + m_available.height();
    const QPoint cursor(rightEdge - fromRight, bottomEdge - fromBottom);
    QVERIFY(moveCursor(cursor));

    FloatingResult popup;
    popup.setSourceText(QStringLiteral("Bonjour"));
    popup.setResultText(QStringLiteral("Good morning"));
    QVERIFY(showAndWait(popup));
    const QSize size = popup.size();
    QCOMPARE(size.width(), 440);
    // The height depends on fonts and style, so the row's flags are checked against the real size
    // first. A row that no longer exercises the case it names fails here and not with a confusing
    // geometry mismatch.
    QCOMPARE(pulledLeft, cursor.x() + 16 + size.width() > rightEdge);
    QCOMPARE(pulledUp, cursor.y() + 16 + size.height() > bottomEdge);

    // Where the X server has the window, not only where Qt thinks it is.
    const QRect expected(pulledLeft ? rightEdge - size.width() - 8 : cursor.x() + 16,
                         pulledUp ? bottomEdge - size.height() - 8 : cursor.y() + 16, size.width(), size.height());
    // The move goes through the X server and the window manager, so the position is polled; Qt's
    // own geometry is compared once the server's has settled.
    QTRY_COMPARE(xGeometry(popup.winId()), expected);
    QCOMPARE(popup.geometry(), expected);
    if (pulledLeft)
        QCOMPARE(expected.x() + expected.width(), rightEdge - 8);
    if (pulledUp)
        QCOMPARE(expected.y() + expected.height(), bottomEdge - 8);
}

void TestFloatingResult::showingAgainFollowsTheCursor()
{
    FloatingResult popup;
    popup.setResultText(QStringLiteral("first"));
    const QPoint first = m_available.topLeft() + QPoint(200, 150);
    QVERIFY(moveCursor(first));
    QVERIFY(showAndWait(popup));
    // 200 + 16 + 440 = 656 is well inside the smallest accepted area, so the plain 16 pixel offset
    // applies.
    QTRY_COMPARE(xGeometry(popup.winId()).topLeft(), first + QPoint(16, 16));

    // The next use, while the popup is still up: new texts, the new cursor position.
    const QPoint second = m_available.topLeft() + QPoint(700, 400);
    QVERIFY(moveCursor(second));
    popup.setResultText(QStringLiteral("second"));
    // Called directly instead of through showAndWait(): the window is already mapped, so its waits
    // could succeed before the move. The position check below does the waiting.
    popup.showNearCursor();
    QTRY_COMPARE(xGeometry(popup.winId()).topLeft(), second + QPoint(16, 16));
    QCOMPARE(popup.resultText(), QStringLiteral("second"));
    QVERIFY(popup.isVisible());
}

void TestFloatingResult::speakEmitsTheResultText_data()
{
    QTest::addColumn<QString>("result");
    QTest::newRow("a translation") << QStringLiteral("Good morning, everyone.");
    // Leading and trailing spaces and the line break must arrive in the signal unchanged.
    QTest::newRow("several lines, as shown") << QStringLiteral("  first line\nsecond line  ");
    // An empty pane still emits the signal, with an empty text.
    QTest::newRow("empty result pane") << QString();
}

void TestFloatingResult::speakEmitsTheResultText()
{
    QFETCH(QString, result);
    FloatingResult popup;
    popup.setSourceText(QStringLiteral("source text stays out of it"));
    popup.setResultText(result);
    // The spy must exist before the click, as it records only signals emitted after its
    // construction.
    QSignalSpy spoken(&popup, &FloatingResult::speakRequested);
    QVERIFY(showAndWait(popup));
    QVERIFY(clickReally(part<QPushButton>(popup, "speakButton")));
    QTRY_COMPARE(spoken.count(), 1);
    QCOMPARE(spoken.first().first().toString(), result);
    // Speak leaves the popup open.
    QVERIFY(popup.isVisible());
}

void TestFloatingResult::copyPutsTheResultTextOnTheClipboard_data()
{
    QTest::addColumn<QString>("result");
    QTest::newRow("a translation") << QStringLiteral("Good morning, everyone.");
    QTest::newRow("several lines and scripts") << QStringLiteral("早上好\nДоброе утро\nGuten Morgen");
    QTest::newRow("empty result pane") << QString();
}

void TestFloatingResult::copyPutsTheResultTextOnTheClipboard()
{
    QFETCH(QString, result);
    // A known earlier content shows that the later text really came from the Copy button. Waiting
    // until xclip sees it also proves that the other client can read this process's clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
    QTRY_COMPARE(clipboardFromXclip(), QStringLiteral("held before"));

    FloatingResult popup;
    popup.setSourceText(QStringLiteral("source text stays out of it"));
    popup.setResultText(result);
    QVERIFY(showAndWait(popup));
    QVERIFY(clickReally(part<QPushButton>(popup, "copyButton")));
    // For the empty row, xclip has to succeed and return nothing; a failed run would give the
    // marker text and not match.
    QTRY_COMPARE(clipboardFromXclip(), result);
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), result);
}

void TestFloatingResult::noticeIsNeverCopied_data()
{
    QTest::addColumn<QString>("notice");
    QTest::newRow("recognition found nothing") << QStringLiteral("No text detected");
    QTest::newRow("capture failed")
        << QStringLiteral("No selected text captured (select some text first, then press the hotkey)");
    QTest::newRow("still translating") << QStringLiteral("Translating…");
}

// A notice in the result pane is no translation: Copy must leave the user's clipboard alone, and
// comes back once a translation replaces the notice.
void TestFloatingResult::noticeIsNeverCopied()
{
    QFETCH(QString, notice);
    QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
    QTRY_COMPARE(clipboardFromXclip(), QStringLiteral("held before"));

    FloatingResult popup;
    popup.setNoticeText(notice);
    QVERIFY(showAndWait(popup));
    QCOMPARE(popup.resultText(), notice);
    QVERIFY(popup.showsNotice());
    auto *copy = part<QPushButton>(popup, "copyButton");
    QVERIFY(!copy->isEnabled());
    // The return value says only that the pointer click was sent, not that the disabled button
    // reacted.
    QVERIFY(clickReally(copy));
    // Waits for a change and requires that none comes within 500 ms. A single comparison right
    // after the click would pass even if the click had not been processed yet. A failed xclip run
    // counts as a change as well.
    QVERIFY(!QTest::qWaitFor([] { return clipboardFromXclip() != QStringLiteral("held before"); }, 500));
    // The Copy handler itself refuses a notice too, whoever triggers it.
    emit copy->clicked();
    // No wait is needed: the emitted signal runs a directly connected handler in the same thread
    // before emit returns.
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), QStringLiteral("held before"));

    // A real result ends the notice state and enables Copy again, on the same popup and without
    // showing it anew.
    popup.setResultText(QStringLiteral("Good morning"));
    QVERIFY(!popup.showsNotice());
    QVERIFY(copy->isEnabled());
    QVERIFY(clickReally(copy));
    QTRY_COMPARE(clipboardFromXclip(), QStringLiteral("Good morning"));
}

void TestFloatingResult::closeOrEscapeHidesThePopup_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Close button") << false;
    QTest::newRow("Escape in the result pane") << true;
}

void TestFloatingResult::closeOrEscapeHidesThePopup()
{
    QFETCH(bool, byEscape);
    FloatingResult popup;
    popup.setResultText(QStringLiteral("Good morning"));
    QSignalSpy spoken(&popup, &FloatingResult::speakRequested);
    QSignalSpy closed(&popup, &FloatingResult::closed);
    QVERIFY(showAndWait(popup));
    if (byEscape) {
        // Wherever the focus is inside the popup.
        auto *pane = part<QPlainTextEdit>(popup, "resultPane");
        pane->setFocus();
        // A widget has the focus only once its window is active, and activation depends on the
        // window manager, so this has to be polled.
        QTRY_VERIFY(pane->hasFocus());
        // The key goes to the focused pane and not to the popup itself, so the popup has to react
        // to Escape although a child receives it.
        QTest::keyClick(pane, Qt::Key_Escape);
    } else {
        QVERIFY(clickReally(part<QPushButton>(popup, "closeButton")));
    }
    QTRY_VERIFY(!popup.isVisible());
    // Qt's visible flag changes first; the X server's state follows when the unmap has been
    // carried out.
    QTRY_VERIFY(!xViewable(popup.winId()));
    QCOMPARE(spoken.count(), 0);
    // Either way of closing reports closed exactly once and does not ask for speech.
    QCOMPARE(closed.count(), 1);

    // Only hidden: the next use shows it again with its texts.
    QVERIFY(showAndWait(popup));
    QCOMPARE(popup.resultText(), QStringLiteral("Good morning"));
}

void TestFloatingResult::builtUnderATranslatorEveryTextIsTranslated()
{
    GermanTranslator german;
    // Installed before the popup is built, so the texts come from its construction and not from a
    // later language change.
    QVERIFY(QCoreApplication::installTranslator(&german));
    FloatingResult popup;
    const PopupTexts texts = textsOf(popup);
    // The texts were copied just before. Removing the translator sends another language change,
    // after which the popup could show the source texts again.
    QCoreApplication::removeTranslator(&german);
    QCOMPARE(texts.title, QStringLiteral("Tessaro (de)"));
    QCOMPARE(texts.sourceCaption, QStringLiteral("Quelle"));
    QCOMPARE(texts.resultCaption, QStringLiteral("Ergebnis"));
    QCOMPARE(texts.speak, QStringLiteral("Vorlesen"));
    QCOMPARE(texts.copy, QStringLiteral("Kopieren"));
    QCOMPARE(texts.close, QStringLiteral("Schließen"));
}

void TestFloatingResult::languageChangeRetranslatesButtonsAndCaptionsOnly_data()
{
    QTest::addColumn<QString>("title");          // empty: the popup keeps its initial title
    QTest::addColumn<bool>("untranslated");      // the title is given untranslated, as a PopupTitle
    QTest::addColumn<QString>("germanTitle");    // the title while German is installed; empty: as before
    QTest::newRow("initial title") << QString() << false << QString();
    QTest::newRow("title of a use") << QStringLiteral("Hotkey translation") << false << QString();
    // Without a translator this title reads "Tessaro", with the German one "Tessaro (de)", and
    // afterwards "Tessaro" again. The row above keeps "Hotkey translation" throughout.
    QTest::newRow("untranslated title of a use") << QStringLiteral("Tessaro") << true << QStringLiteral("Tessaro (de)");
}

void TestFloatingResult::languageChangeRetranslatesButtonsAndCaptionsOnly()
{
    QFETCH(QString, title);
    QFETCH(bool, untranslated);
    QFETCH(QString, germanTitle);
    // Guards the table itself: a row has a German title exactly when its title is given
    // untranslated.
    QVERIFY(untranslated == !germanTitle.isEmpty());
    FloatingResult popup;
    // The PopupTitle overload carries a translation context and a source text, so the title can be
    // worded again later; the QString overload gets a finished text. The context must be the one
    // GermanTranslator answers to.
    if (untranslated)
        popup.setTitle(tessaro::PopupTitle{"tessaro::FloatingResult", "Tessaro"});
    else if (!title.isEmpty())
        popup.setTitle(title);
    const QString shownTitle = popup.title();
    QVERIFY(showAndWait(popup));

    // Should a check below fail and leave the function early, the QTranslator destructor
    // uninstalls it, so later tests still start untranslated.
    GermanTranslator german;
    QVERIFY(QCoreApplication::installTranslator(&german));
    // The language change reaches the widgets through the event loop, so one button is polled
    // first; the snapshot taken after it then covers the other texts.
    QTRY_COMPARE(textsOf(popup).speak, QStringLiteral("Vorlesen"));
    PopupTexts texts = textsOf(popup);
    QCOMPARE(texts.copy, QStringLiteral("Kopieren"));
    QCOMPARE(texts.sourceCaption, QStringLiteral("Quelle"));
    QCOMPARE(texts.resultCaption, QStringLiteral("Ergebnis"));
    QCOMPARE(texts.close, QStringLiteral("Schließen"));
    // A title set as a text stays as it was set (the initial one too); an untranslated one is
    // worded again.
    QCOMPARE(texts.title, germanTitle.isEmpty() ? shownTitle : germanTitle);

    // Back to the untranslated texts when the translation goes away.
    QCoreApplication::removeTranslator(&german);
    // Removing a translator sends a language change too, so the same wait is needed before the
    // second snapshot.
    QTRY_COMPARE(textsOf(popup).speak, QStringLiteral("Speak"));
    texts = textsOf(popup);
    QCOMPARE(texts.copy, QStringLiteral("Copy"));
    QCOMPARE(texts.sourceCaption, QStringLiteral("Source"));
    QCOMPARE(texts.resultCaption, QStringLiteral("Result"));
    QCOMPARE(texts.close, QStringLiteral("Close"));
    QCOMPARE(texts.title, shownTitle);
}

// The .moc include below is needed because the Q_OBJECT class is declared in this .cpp and not in
// a header.
TESSARO_TEST_MAIN(TestFloatingResult)
#include "tst_floating_result.moc"
