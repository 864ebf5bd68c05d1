// The theme's style sheet and its application, on the real template resource and the real style
// engine. This process has no session bus at all, so following the system must fall back to light.
// The desktop portal itself is exercised in tst_theme_follow_system.
#include "app_settings.h"
#include "session_bus.h"
#include "test_environment.h"
#include "theme.h"

#include <QApplication>
#include <QColor>
#include <QSignalSpy>
#include <QPalette>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using tessaro::AppSettings;
using tessaro::ThemePalette;

namespace tessaro {
// Stands in for the desktop library's popup, which this test does not link: the style engine
// matches the class name with its namespace, and that is all the popup's rules depend on.
class FloatingResult : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};
} // namespace tessaro

namespace {

// Any name other than "dark" gives the light palette, so a misspelt row name would quietly test
// light. The result is a reference to the palette the theme code holds, not a copy, which lets a
// test compare addresses.
const ThemePalette &paletteNamed(const QString &name)
{
    return name == QLatin1String("dark") ? tessaro::darkThemePalette() : tessaro::lightThemePalette();
}

// The template's selectors, in their order.
const QStringList kSelectors = {
    QStringLiteral("*"),
    QStringLiteral("QMainWindow, QWidget#centralWidget"),
    QStringLiteral("QWidget#sideBar"),
    QStringLiteral("QWidget#mainPane"),
    QStringLiteral("QDialog"),
    QStringLiteral("tessaro--FloatingResult"),
    QStringLiteral("tessaro--FloatingResult QLabel"),
    QStringLiteral("tessaro--FloatingResult QPushButton:disabled"),
    QStringLiteral("QLabel"),
    QStringLiteral("QLabel#brandLabel"),
    QStringLiteral("QLabel#subtitleLabel"),
    QStringLiteral("QLabel#pageTitleLabel"),
    QStringLiteral("QLabel#quickTitle, QLabel#assistantTitle"),
    QStringLiteral("QLabel#assistantHint, QLabel#assistantFooter, QLabel#hotkeyHintLabel"),
    QStringLiteral("QLabel#statusLabel"),
    QStringLiteral("QLabel#infoBox"),
    QStringLiteral("QLabel#faintHint"),
    QStringLiteral("QLabel#errorText"),
    QStringLiteral("QLabel#successText"),
    QStringLiteral("QFrame#separator"),
    QStringLiteral("QSplitter#mainSplitter::handle"),
    QStringLiteral("QSplitter#mainSplitter::handle:hover, QSplitter#mainSplitter::handle:pressed"),
    QStringLiteral("QListWidget#navList"),
    QStringLiteral("QListWidget#navList::item"),
    QStringLiteral("QListWidget#navList::item:selected"),
    QStringLiteral("QListWidget#navList::item:hover"),
    QStringLiteral("QFrame#searchCard"),
    QStringLiteral("QPlainTextEdit"),
    QStringLiteral("QPlainTextEdit#resultEdit"),
    QStringLiteral("QListWidget"),
    QStringLiteral("QListWidget#wordBookList::item"),
    QStringLiteral("QListWidget#wordBookList::item:selected"),
    QStringLiteral("QComboBox"),
    QStringLiteral("QComboBox::drop-down"),
    QStringLiteral("QComboBox QAbstractItemView"),
    QStringLiteral("QLineEdit"),
    QStringLiteral("QPushButton"),
    QStringLiteral("QPushButton:hover"),
    QStringLiteral("QPushButton:pressed"),
    QStringLiteral("QPushButton#primaryButton"),
    QStringLiteral("QPushButton#primaryButton:hover"),
    QStringLiteral("QPushButton#selectionHintButton, QPushButton#dictHintButton, QPushButton#ocrButton"),
    QStringLiteral("QPushButton#selectionHintButton:hover, QPushButton#dictHintButton:hover, "
                   "QPushButton#ocrButton:hover"),
    // The keyboard focus: a 2-pixel frame, with the padding a pixel smaller so that nothing moves.
    QStringLiteral("QComboBox:focus"),
    QStringLiteral("QPlainTextEdit:focus, QListWidget:focus"),
    QStringLiteral("QListWidget#navList:focus"),
    QStringLiteral("QListWidget#navList::item:focus"),
    QStringLiteral("QLineEdit:focus"),
    QStringLiteral("QPushButton:focus"),
    QStringLiteral("QPushButton#selectionHintButton:focus, QPushButton#dictHintButton:focus, "
                   "QPushButton#ocrButton:focus"),
    QStringLiteral("QPushButton#primaryButton:focus"),
    QStringLiteral("QMenuBar"),
    QStringLiteral("QMenuBar::item:selected"),
    QStringLiteral("QMenu"),
    QStringLiteral("QMenu::item"),
    QStringLiteral("QMenu::item:selected"),
    QStringLiteral("QStatusBar"),
    QStringLiteral("QBalloonTip"),
};

// The declarations of the rule with exactly this selector, or a null string.
QString declarationsOf(const QString &sheet, const QString &selector)
{
    // The brace belongs to the search text, so a selector matches only as a whole and only at the
    // start of a line: "QLabel" finds neither "QLabel#brandLabel { " nor "tessaro--FloatingResult
    // QLabel { ".
    const QString opening = selector + QStringLiteral(" { ");
    for (const QString &line : sheet.split(QLatin1Char('\n'))) {
        if (line.startsWith(opening) && line.endsWith(QStringLiteral(" }")))
            return line.mid(opening.size(), line.size() - opening.size() - 2);
    }
    // A missing rule does not fail here. Callers notice it because they test for emptiness or
    // compare with a text that is not empty.
    return QString();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot it is named after. The tests share the process-wide theme
// setting, application style sheet and application palette, so each one sets the theme it needs
// before it applies it.
class TestTheme : public QObject {
    Q_OBJECT
private slots:
    void init();
    void palettesHoldTwentyFourUpperCaseColours_data();
    void palettesHoldTwentyFourUpperCaseColours();
    void sheetHasTheRulesInOrderOneALine_data();
    void sheetHasTheRulesInOrderOneALine();
    void sheetFillsEveryPlaceholder_data();
    void sheetFillsEveryPlaceholder();
    void coloursLandInTheirRules_data();
    void coloursLandInTheirRules();
    void applyingSetsTheMatchingSheet_data();
    void applyingSetsTheMatchingSheet();
    void appliedSheetStylesTheWidgets_data();
    void appliedSheetStylesTheWidgets();
    void darkSetsThePaletteOnceAndLightGivesQtsBack();
};

// Qt Test calls this before every test function and again before every data row. Only the style
// sheet is cleared; the theme setting and the application palette carry over from the row before.
void TestTheme::init()
{
    qApp->setStyleSheet(QString());
}

void TestTheme::palettesHoldTwentyFourUpperCaseColours_data()
{
    // The column name must stay the same as the one the tests fetch. Two other tests take their
    // rows from this function, so a palette added here is tested there as well.
    QTest::addColumn<QString>("palette");
    QTest::newRow("light") << "light";
    QTest::newRow("dark") << "dark";
}

void TestTheme::palettesHoldTwentyFourUpperCaseColours()
{
    QFETCH(QString, palette);
    // The anchors and the upper-case range make the form strict: "#15252B" passes, while "#15252b"
    // and "#FFF" do not. The expected declarations further down are compared case-sensitively and
    // rely on this spelling.
    const QRegularExpression colour(QStringLiteral("^#[0-9A-F]{6}$"));
    // This has to stay a reference. With a copy, the address comparison at the end would fail even
    // though the palette is built once.
    const ThemePalette &p = paletteNamed(palette);
    QCOMPARE(int(p.colors.size()), 24);
    for (const QString &c : p.colors)
        QVERIFY2(colour.match(c).hasMatch(), qPrintable(c));
    // Built once: every call hands out the same record.
    QCOMPARE(&paletteNamed(palette), &p);
}

void TestTheme::sheetHasTheRulesInOrderOneALine_data()
{
    palettesHoldTwentyFourUpperCaseColours_data();
}

void TestTheme::sheetHasTheRulesInOrderOneALine()
{
    QFETCH(QString, palette);
    // Skipping empty parts means a newline at the end of the sheet, or a blank line within it,
    // does not count as a rule.
    const QStringList lines =
        tessaro::buildStyleSheet(paletteNamed(palette)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A failed QCOMPARE returns from the test, so the loop below never indexes past the end of the
    // selector list.
    QCOMPARE(lines.size(), kSelectors.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        QVERIFY2(line.endsWith(QStringLiteral(" }")), qPrintable(line));
        // Order matters as well as presence: between selectors of equal weight, the later rule
        // wins in a Qt style sheet. A button that is both hovered and focused takes a clashing
        // border from "QPushButton:focus" because that rule comes after "QPushButton:hover".
        QCOMPARE(line.section(QStringLiteral(" { "), 0, 0), kSelectors[i]);
        QVERIFY2(!declarationsOf(line, kSelectors[i]).isEmpty(), qPrintable(line));
    }
}

void TestTheme::sheetFillsEveryPlaceholder_data()
{
    palettesHoldTwentyFourUpperCaseColours_data();
}

void TestTheme::sheetFillsEveryPlaceholder()
{
    QFETCH(QString, palette);
    const QString sheet = tessaro::buildStyleSheet(paletteNamed(palette));
    QVERIFY(!sheet.isEmpty());
    // A placeholder is a per cent sign followed by digits, such as %7 or %24. The search covers
    // the whole sheet, and a failure prints the first one left over.
    const QRegularExpressionMatch left = QRegularExpression(QStringLiteral("%\\d+")).match(sheet);
    QVERIFY2(!left.hasMatch(), qPrintable(left.captured()));
    // The search above shows only that no placeholder remains; this reads a value that was put in.
    // Sections count from zero, so number 2 is the third declaration, after background and border.
    // The button's text is white in both palettes, so one expected value serves both rows.
    QCOMPARE(declarationsOf(sheet, QStringLiteral("QPushButton#primaryButton")).section(QStringLiteral("; "), 2, 2),
             QStringLiteral("color: #FFFFFF"));
}

void TestTheme::coloursLandInTheirRules_data()
{
    QTest::addColumn<QString>("palette");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("declarations");

    // Between them, the rows reach all 24 colours of both palettes.
    struct Rule {
        const char *selector;
        const char *light;
        const char *dark;
    };
    // Each entry holds the full declarations, so a changed padding, radius or font size fails the
    // test just as a changed colour does. The text must match the sheet to the character,
    // including the order of the declarations and the final semicolon.
    const Rule rules[] = {
        {"QMainWindow, QWidget#centralWidget", "background: #F4F6F8;", "background: #1E2429;"},
        {"QWidget#sideBar", "background: #EEF1F4; border-right: 1px solid #E0E5EA;",
         "background: #181D21; border-right: 1px solid #2A323A;"},
        {"QWidget#mainPane", "background: #F7F9FB;", "background: #1E2429;"},
        {"QDialog", "background: #F4F6F8;", "background: #1E2429;"},
        {"tessaro--FloatingResult", "background: #FFFFFF; border: 1px solid #D5DEE4; border-radius: 10px;",
         "background: #242C33; border: 1px solid #33404A; border-radius: 10px;"},
        {"tessaro--FloatingResult QLabel", "color: #0B3D4A; font-weight: 600;", "color: #4FA8B8; font-weight: 600;"},
        // The popup's Copy is off while a notice shows: it must look so.
        {"tessaro--FloatingResult QPushButton:disabled", "color: #6B7C85; border-color: #E0E5EA;",
         "color: #9FB0BA; border-color: #33404A;"},
        {"QLabel", "color: #15252B;", "color: #E6EDF3;"},
        {"QLabel#statusLabel", "color: #6B7C85; font-size: 11px; padding-top: 8px;",
         "color: #9FB0BA; font-size: 11px; padding-top: 8px;"},
        {"QLabel#faintHint", "color: #3D4F56;", "color: #6E7F8A;"},
        {"QLabel#infoBox", "color: #3D5A4C; background: #EEF5F1; padding: 8px; border-radius: 6px;",
         "color: #7CC4A8; background: #1F2D28; padding: 8px; border-radius: 6px;"},
        {"QLabel#errorText", "color: #C0392B;", "color: #E07070;"},
        {"QLabel#successText", "color: #27AE60;", "color: #4FB880;"},
        {"QListWidget#navList::item:hover", "background: #E4EAEE;", "background: #2C363F;"},
        {"QPlainTextEdit",
         "background: #FFFFFF; border: 1px solid #E2E8ED; border-radius: 10px; padding: 8px; color: #15252B; "
         "selection-background-color: #D9EBEF;",
         "background: #1A2026; border: 1px solid #33404A; border-radius: 10px; padding: 8px; color: #E6EDF3; "
         "selection-background-color: #234B55;"},
        {"QPushButton:hover", "background: #F0F5F6; border-color: #D5DEE4;",
         "background: #2C363F; border-color: #33404A;"},
        {"QPushButton:pressed", "background: #E4EEF0;", "background: #33404A;"},
        {"QPushButton#primaryButton",
         "background: #0B3D4A; border: 1px solid #0B3D4A; color: #FFFFFF; font-weight: 600; min-width: 88px;",
         "background: #4FA8B8; border: 1px solid #4FA8B8; color: #FFFFFF; font-weight: 600; min-width: 88px;"},
        {"QPushButton#primaryButton:hover", "background: #125566; border-color: #125566;",
         "background: #5FC0D0; border-color: #5FC0D0;"},
        {"QStatusBar", "background: #FFFFFF; border-top: 1px solid #E0E5EA; color: #6B7C85;",
         "background: #242C33; border-top: 1px solid #33404A; color: #9FB0BA;"},
        // The tray's notice (Qt's own balloon) would keep its fixed pale yellow under light text.
        {"QBalloonTip", "background: #FFFFFF; color: #15252B;", "background: #242C33; color: #E6EDF3;"},
    };
    // Every entry becomes two rows, one for each palette, with names such as "dark QDialog" so
    // that a failure shows which rule and palette differ. Qt Test stores the plain character
    // strings as QString, which is what the columns expect.
    for (const Rule &rule : rules) {
        QTest::addRow("light %s", rule.selector) << "light" << rule.selector << rule.light;
        QTest::addRow("dark %s", rule.selector) << "dark" << rule.selector << rule.dark;
    }
}

void TestTheme::coloursLandInTheirRules()
{
    QFETCH(QString, palette);
    QFETCH(QString, selector);
    // The sheet is built directly from the palette, so neither the theme setting nor the
    // application's own sheet affects the result. QTEST compares it with this row's "declarations"
    // column.
    QTEST(declarationsOf(tessaro::buildStyleSheet(paletteNamed(palette)), selector), "declarations");
}

void TestTheme::applyingSetsTheMatchingSheet_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("palette");
    QTest::newRow("light (0)") << 0 << "light";
    QTest::newRow("dark (1)") << 1 << "dark";
    // This row depends on main() having taken the session bus away before the application object
    // was created.
    QTest::newRow("follow system without a session bus (2)") << 2 << "light";
    QTest::newRow("unknown value (5) counts as light") << 5 << "light";
    QTest::newRow("unknown value (-1) counts as light") << -1 << "light";
}

void TestTheme::applyingSetsTheMatchingSheet()
{
    QFETCH(int, theme);
    QFETCH(QString, palette);
    // The value stays in the shared settings object after the row ends. applyTheme() takes no
    // argument and picks the sheet from this setting, so the assignment must come first.
    AppSettings::instance().theme = theme;
    tessaro::applyTheme();
    // Since init() emptied the application's sheet, a match must come from the call just made and
    // cannot be left over from the previous row.
    QCOMPARE(qApp->styleSheet(), tessaro::buildStyleSheet(paletteNamed(palette)));
}

void TestTheme::appliedSheetStylesTheWidgets_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QColor>("sideBar");
    QTest::addColumn<QColor>("popup");
    QTest::addColumn<QColor>("popupLabel");
    QTest::addColumn<QColor>("label");
    // QColor takes these numbers as red, green and blue and makes the colour opaque, so 0xEEF1F4
    // equals the sheet's #EEF1F4.
    QTest::newRow("light") << 0 << QColor(0xEEF1F4) << QColor(0xFFFFFF) << QColor(0x0B3D4A) << QColor(0x15252B);
    QTest::newRow("dark") << 1 << QColor(0x181D21) << QColor(0x242C33) << QColor(0x4FA8B8) << QColor(0xE6EDF3);
}

void TestTheme::appliedSheetStylesTheWidgets()
{
    QFETCH(int, theme);
    // A rule the style engine cannot read is only a warning; here it fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("[Ss]tyle ?[Ss]heet")));
    // The warning filter above must already be in place here, because it catches only messages
    // that arrive after it is set, and both applying the sheet and polishing the widgets can
    // produce them.
    AppSettings::instance().theme = theme;
    tessaro::applyTheme();

    QWidget window;
    auto *sideBar = new QWidget(&window);
    // The "#sideBar" selector matches on the object name, so the name has to be set before the
    // widget is polished.
    sideBar->setObjectName(QStringLiteral("sideBar"));
    auto *label = new QLabel(QStringLiteral("text"), &window);
    auto *primary = new QPushButton(QStringLiteral("Translate"), &window);
    primary->setObjectName(QStringLiteral("primaryButton"));
    tessaro::FloatingResult popup;
    auto *popupTitle = new QLabel(QStringLiteral("title"), &popup);
    // Widgets are normally polished when first shown, and these never are. Without this call their
    // palettes would not yet carry the rules' colours. The list names its element type because the
    // pointers are of different widget classes.
    for (QWidget *w : std::initializer_list<QWidget *>{sideBar, label, primary, &popup, popupTitle})
        w->ensurePolished();

    // The style engine hands a rule's colours to the widget's palette when it polishes it.
    QTEST(sideBar->palette().color(QPalette::Window), "sideBar");
    QTEST(popup.palette().color(QPalette::Window), "popup");
    // Two rules match this label, "QLabel" and "tessaro--FloatingResult QLabel", and the more
    // specific one must win. In the light theme that means #0B3D4A here, against #15252B for the
    // plain label checked next.
    QTEST(popupTitle->palette().color(QPalette::WindowText), "popupLabel");
    QTEST(label->palette().color(QPalette::WindowText), "label");
    QCOMPARE(primary->palette().color(QPalette::ButtonText), QColor(0xFFFFFF));
}

void TestTheme::darkSetsThePaletteOnceAndLightGivesQtsBack()
{
    // The rows before this test end with the dark theme, and init() does not undo its palette.
    // Light is therefore applied first, so that the palette recorded below is Qt's own.
    AppSettings::instance().theme = 0;
    tessaro::applyTheme();
    const QPalette qtsOwn = QApplication::palette();
    // The spy starts after the first switch to light, so a palette change caused by that switch is
    // not counted.
    QSignalSpy changes(qApp, &QGuiApplication::paletteChanged);

    AppSettings::instance().theme = 1;
    tessaro::applyTheme();
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0x1E2429));
    QCOMPARE(QApplication::palette().color(QPalette::Base), QColor(0x1A2026));
    QCOMPARE(QApplication::palette().color(QPalette::Link), QColor(0x4FA8B8));
    // One switch must give exactly one signal, although several palette roles change. The count is
    // read straight after the call with no event loop in between, so the signal has to be sent
    // during applyTheme().
    QCOMPARE(changes.size(), 1);
    // The window applies the theme again on every palette change: a repeat must change nothing, or
    // the two would call each other without end.
    tessaro::applyTheme();
    QCOMPARE(changes.size(), 1);

    AppSettings::instance().theme = 0;
    tessaro::applyTheme();
    QCOMPARE(changes.size(), 2);
    // The whole palette is compared, so a role that dark had set and light did not give back would
    // fail here.
    QVERIFY(QApplication::palette() == qtsOwn);
    // Repeating light must be as quiet as repeating dark, so the count stays at 2.
    tessaro::applyTheme();
    QCOMPARE(changes.size(), 2);
}

int main(int argc, char *argv[])
{
    // The test has its own main() because this line and the next must run before QApplication
    // exists; QTEST_MAIN would create the application first. As locals are destroyed in reverse
    // order, the temporary home also outlives the application and the test object.
    tessaro::test::leaveWithoutSessionBus();
    tessaro::test::TemporaryHome home;
    QApplication app(argc, argv);
    TestTheme tc;
    // The source path has to be set before qExec() starts. That call returns the number of failed
    // tests, which becomes the exit code, so zero means success.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_theme.moc"
