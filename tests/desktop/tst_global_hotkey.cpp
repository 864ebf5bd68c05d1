// Global hotkeys on the real X server: keys pressed with xdotool, combinations held by another X
// client, lock keys, and a keyboard mapping changed under the grabs.
#include "desktop_peer_process.h"
#include "global_hotkey.h"
#include "test_environment.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include <xcb/xcb.h>

#include <memory>

using namespace tessaro;
using tessaro::test::runXTool;

namespace {

// A second X client, as another program holding a hotkey would be.
class OtherClient {
public:
    OtherClient()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~OtherClient() { xcb_disconnect(m_c); }

    // Grabs the combination (modifier bits, keycode of `keysymName`) as the other program would;
    // true when the server granted it.
    bool grab(uint16_t modifiers, xcb_keycode_t code)
    {
        xcb_generic_error_t *error = xcb_request_check(
            m_c, xcb_grab_key_checked(m_c, 0, m_root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        free(error);
        return error == nullptr;
    }
    void ungrab(uint16_t modifiers, xcb_keycode_t code)
    {
        xcb_ungrab_key(m_c, code, m_root, modifiers);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_root = 0;
};

constexpr uint16_t kCtrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

// The keycode of a key name in the display's current mapping, as xmodmap prints it.
xcb_keycode_t keycodeOf(const QString &keysym)
{
    QString table;
    if (!runXTool(QStringLiteral("xmodmap"), {QStringLiteral("-pke")}, &table))
        return 0;
    for (const QString &line : table.split(QLatin1Char('\n'))) {
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        if (parts.size() > 3 && parts[0] == QLatin1String("keycode") && parts[3] == keysym)
            return xcb_keycode_t(parts[1].toInt());
    }
    return 0;
}

bool press(const QString &combination)
{
    return runXTool(QStringLiteral("xdotool"), {QStringLiteral("key"), combination});
}

// Whether NumLock is on, from the server's keyboard state.
bool numLockOn()
{
    QString state;
    runXTool(QStringLiteral("xset"), {QStringLiteral("q")}, &state);
    return state.contains(QRegularExpression(QStringLiteral("Num Lock:\\s+on")));
}

}  // namespace

class TestGlobalHotkey : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pressEmitsTheIdInEveryLockState_data();
    void pressEmitsTheIdInEveryLockState();
    void reRegisteringAnIdFreesItsEarlierCombination();
    void combinationHeldByAnotherClientFailsAndTheOtherIdStillWorks();
    void sameCombinationForASecondIdIsRefused();
    void keysWithoutAGrabbableKeyFail_data();
    void keysWithoutAGrabbableKeyFail();
    void grabsFollowAChangedKeyboardMapping();
    void unregisterAllReleasesEverything();
    void suspendingReleasesTheGrabsAndResumingTakesThemAgain_data();
    void suspendingReleasesTheGrabsAndResumingTakesThemAgain();
    void aCombinationTakenWhileSuspendedIsLostOnResume();
};

void TestGlobalHotkey::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
    QVERIFY(GlobalHotkey().isSupported());
}

void TestGlobalHotkey::pressEmitsTheIdInEveryLockState_data()
{
    QTest::addColumn<QString>("lockKey");
    QTest::newRow("no lock key") << QString();
    QTest::newRow("NumLock on") << QStringLiteral("Num_Lock");
    QTest::newRow("CapsLock on") << QStringLiteral("Caps_Lock");
}

void TestGlobalHotkey::pressEmitsTheIdInEveryLockState()
{
    QFETCH(QString, lockKey);
    GlobalHotkey hotkeys;
    QSignalSpy activated(&hotkeys, &GlobalHotkey::activated);
    QVERIFY(hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T));
    QVERIFY(hotkeys.registerHotkey(2, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O));
    if (!lockKey.isEmpty())
        QVERIFY(press(lockKey));
    auto unlock = qScopeGuard([&] {
        if (!lockKey.isEmpty())
            press(lockKey);
    });
    if (lockKey == QLatin1String("Num_Lock"))
        QVERIFY(numLockOn());

    QVERIFY(press(QStringLiteral("ctrl+shift+t")));
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, 5000);
    QCOMPARE(activated.first().first().toInt(), 1);
    QVERIFY(press(QStringLiteral("ctrl+shift+o")));
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 2, 5000);
    QCOMPARE(activated.last().first().toInt(), 2);
    // The bare letter and other modifier sets are not the hotkey.
    QVERIFY(press(QStringLiteral("t")));
    QVERIFY(press(QStringLiteral("ctrl+t")));
    QVERIFY(press(QStringLiteral("ctrl+alt+shift+t")));
    QVERIFY(press(QStringLiteral("ctrl+shift+o")));
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 3, 5000);
    QCOMPARE(activated.last().first().toInt(), 2);
}

void TestGlobalHotkey::reRegisteringAnIdFreesItsEarlierCombination()
{
    GlobalHotkey hotkeys;
    QSignalSpy activated(&hotkeys, &GlobalHotkey::activated);
    QVERIFY(hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T));
    QVERIFY(hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::AltModifier, Qt::Key_K));

    OtherClient other;
    const xcb_keycode_t t = keycodeOf(QStringLiteral("t"));
    QVERIFY(t != 0);
    QVERIFY2(other.grab(kCtrlShift, t), "Ctrl+Shift+T is still held");
    other.ungrab(kCtrlShift, t);

    QVERIFY(press(QStringLiteral("ctrl+shift+t")));
    QVERIFY(press(QStringLiteral("ctrl+alt+k")));
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, 5000);
    QCOMPARE(activated.first().first().toInt(), 1);
    // The press of Ctrl+Shift+T came before and went elsewhere: nothing more arrives.
    QTest::qWait(200);
    QCOMPARE(activated.size(), 1);
}

void TestGlobalHotkey::combinationHeldByAnotherClientFailsAndTheOtherIdStillWorks()
{
    OtherClient other;
    const xcb_keycode_t y = keycodeOf(QStringLiteral("y"));
    QVERIFY(y != 0);
    QVERIFY(other.grab(kCtrlShift, y));

    GlobalHotkey hotkeys;
    QSignalSpy activated(&hotkeys, &GlobalHotkey::activated);
    QVERIFY(!hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Y));
    QVERIFY(hotkeys.registerHotkey(2, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O));
    QVERIFY(press(QStringLiteral("ctrl+shift+y")));
    QVERIFY(press(QStringLiteral("ctrl+shift+o")));
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, 5000);
    QCOMPARE(activated.first().first().toInt(), 2);

    // The failed attempt left nothing of itself behind: once the other program lets go, the same id
    // takes a free combination, and the released one as well.
    other.ungrab(kCtrlShift, y);
    QVERIFY(hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Y));
    QVERIFY(press(QStringLiteral("ctrl+shift+y")));
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 2, 5000);
    QCOMPARE(activated.last().first().toInt(), 1);
}

void TestGlobalHotkey::sameCombinationForASecondIdIsRefused()
{
    GlobalHotkey hotkeys;
    QSignalSpy activated(&hotkeys, &GlobalHotkey::activated);
    QVERIFY(hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T));
    QVERIFY(!hotkeys.registerHotkey(2, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T));
    // Unregistering the refused id must not release the first id's grab.
    hotkeys.unregisterHotkey(2);
    QVERIFY(press(QStringLiteral("ctrl+shift+t")));
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, 5000);
    QCOMPARE(activated.first().first().toInt(), 1);
}

void TestGlobalHotkey::keysWithoutAGrabbableKeyFail_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Home is outside the key table") << int(Qt::Key_Home);
    QTest::newRow("unknown key") << int(Qt::Key_unknown);
    // This keyboard has no F13 key: grabbing keycode 0 would take every key instead.
    QTest::newRow("F13 has no key here") << int(Qt::Key_F13);
}

void TestGlobalHotkey::keysWithoutAGrabbableKeyFail()
{
    QFETCH(int, key);
    if (key == Qt::Key_F13)
        QCOMPARE(keycodeOf(QStringLiteral("F13")), xcb_keycode_t(0));
    GlobalHotkey hotkeys;
    QSignalSpy activated(&hotkeys, &GlobalHotkey::activated);
    QVERIFY(!hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, key));
    QVERIFY(press(QStringLiteral("ctrl+shift+a")));
    QTest::qWait(200);
    QCOMPARE(activated.size(), 0);
}

void TestGlobalHotkey::grabsFollowAChangedKeyboardMapping()
{
    // F20 sits on a spare keycode, then moves to another one; the spare keys differ by layout.
    auto restore = qScopeGuard([] {
        runXTool(QStringLiteral("xmodmap"), {QStringLiteral("-e"), QStringLiteral("keycode 93 ="), QStringLiteral("-e"),
                                             QStringLiteral("keycode 97 =")});
    });
    QVERIFY(runXTool(QStringLiteral("xmodmap"), {QStringLiteral("-e"), QStringLiteral("keycode 93 = F20")}));
    GlobalHotkey hotkeys;
    QSignalSpy activated(&hotkeys, &GlobalHotkey::activated);
    QTRY_VERIFY_WITH_TIMEOUT(hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F20), 5000);

    QVERIFY(runXTool(QStringLiteral("xmodmap"), {QStringLiteral("-e"), QStringLiteral("keycode 93 = F21"),
                                                 QStringLiteral("-e"), QStringLiteral("keycode 97 = F20")}));
    QCOMPARE(keycodeOf(QStringLiteral("F20")), xcb_keycode_t(97));
    QVERIFY(press(QStringLiteral("ctrl+shift+F20")));
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, 5000);
    // The old key is no longer the hotkey.
    QVERIFY(press(QStringLiteral("ctrl+shift+F21")));
    QTest::qWait(200);
    QCOMPARE(activated.size(), 1);
}

void TestGlobalHotkey::unregisterAllReleasesEverything()
{
    const xcb_keycode_t t = keycodeOf(QStringLiteral("t"));
    const xcb_keycode_t o = keycodeOf(QStringLiteral("o"));
    {
        GlobalHotkey hotkeys;
        QVERIFY(hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T));
        QVERIFY(hotkeys.registerHotkey(2, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O));
        OtherClient other;
        QVERIFY(!other.grab(kCtrlShift | XCB_MOD_MASK_2, t));  // held in the NumLock state too
        hotkeys.unregisterAll();
        QVERIFY(other.grab(kCtrlShift | XCB_MOD_MASK_2, t));
        QVERIFY(other.grab(kCtrlShift, o));
    }
    // Destroying a registrar releases what it holds.
    OtherClient other;
    {
        GlobalHotkey hotkeys;
        QVERIFY(hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T));
        QVERIFY(!other.grab(kCtrlShift, t));
    }
    QVERIFY(other.grab(kCtrlShift, t));
}

void TestGlobalHotkey::suspendingReleasesTheGrabsAndResumingTakesThemAgain_data()
{
    QTest::addColumn<bool>("registerWhileSuspended");
    QTest::newRow("registered, then suspended") << false;
    QTest::newRow("registered while suspended") << true;
}

// A hotkey editor must receive the keys of our own hotkeys: while suspended, another client can take
// the combinations and their presses fire nothing; resuming holds them again.
void TestGlobalHotkey::suspendingReleasesTheGrabsAndResumingTakesThemAgain()
{
    QFETCH(bool, registerWhileSuspended);
    const xcb_keycode_t t = keycodeOf(QStringLiteral("t"));
    const xcb_keycode_t o = keycodeOf(QStringLiteral("o"));
    QVERIFY(t != 0 && o != 0);
    GlobalHotkey hotkeys;
    QSignalSpy activated(&hotkeys, &GlobalHotkey::activated);
    const auto registerBoth = [&hotkeys] {
        return hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T) &&
               hotkeys.registerHotkey(2, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O);
    };
    if (!registerWhileSuspended)
        QVERIFY(registerBoth());
    hotkeys.setSuspended(true);
    QVERIFY(hotkeys.isSuspended());
    if (registerWhileSuspended)
        QVERIFY(registerBoth());
    QVERIFY(hotkeys.isRegistered(1) && hotkeys.isRegistered(2));

    OtherClient other;
    QVERIFY2(other.grab(kCtrlShift, t), "Ctrl+Shift+T is still held while suspended");
    other.ungrab(kCtrlShift, t);
    QVERIFY2(other.grab(kCtrlShift | XCB_MOD_MASK_2, o), "Ctrl+Shift+O is still held while suspended");
    other.ungrab(kCtrlShift | XCB_MOD_MASK_2, o);
    QVERIFY(press(QStringLiteral("ctrl+shift+t")));

    hotkeys.setSuspended(false);
    QVERIFY(!hotkeys.isSuspended());
    QVERIFY(!other.grab(kCtrlShift, t));
    // X delivers the presses in order: had the one made while suspended fired, it would come first.
    QVERIFY(press(QStringLiteral("ctrl+shift+o")));
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, 5000);
    QCOMPARE(activated.first().first().toInt(), 2);
    QVERIFY(press(QStringLiteral("ctrl+shift+t")));
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 2, 5000);
    QCOMPARE(activated.last().first().toInt(), 1);
}

void TestGlobalHotkey::aCombinationTakenWhileSuspendedIsLostOnResume()
{
    const xcb_keycode_t t = keycodeOf(QStringLiteral("t"));
    QVERIFY(t != 0);
    GlobalHotkey hotkeys;
    QSignalSpy activated(&hotkeys, &GlobalHotkey::activated);
    QVERIFY(hotkeys.registerHotkey(1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T));
    QVERIFY(hotkeys.registerHotkey(2, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O));
    hotkeys.setSuspended(true);
    OtherClient other;
    QVERIFY(other.grab(kCtrlShift, t));
    hotkeys.setSuspended(false);

    QVERIFY(!hotkeys.isRegistered(1));
    QVERIFY(hotkeys.isRegistered(2));
    // Nothing of the lost one is held: once the other program lets go, it is free for anyone.
    other.ungrab(kCtrlShift, t);
    OtherClient third;
    QVERIFY(third.grab(kCtrlShift | XCB_MOD_MASK_LOCK, t));
    QVERIFY(press(QStringLiteral("ctrl+shift+o")));
    QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, 5000);
    QCOMPARE(activated.first().first().toInt(), 2);
}

TESSARO_TEST_MAIN(TestGlobalHotkey)
#include "tst_global_hotkey.moc"
