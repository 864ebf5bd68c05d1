// The theme as the user sees it: every dialog and box of the program, the window and the tray's
// notice, shown on a real X display with openbox and read back from the screen. A dark theme must
// leave no large light area and keep texts and links readable; the light theme stays light.
#include "app_settings.h"
#include "message_box.h"
#include "settings_dialog.h"
#include "term_base.h"
#include "term_base_dialog.h"
#include "tessaro_window.h"
#include "theme.h"
#include "app_test_fixtures.h"

#include <QApplication>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

using namespace tessaro;

namespace {

constexpr int kDark = 1;
constexpr int kLight = 0;
// Lighter than every background and border of the dark palette (the brightest, the primary
// button's accent fill, has lightness 131), darker than Qt's light greys and white (239..255).
constexpr int kLightLightness = 180;
// A light square this large is a surface, not a glyph: text at 13px never fills one.
constexpr int kLargeSide = 14;
// The least contrast ratio for text (WCAG AA for normal text).
constexpr double kReadableContrast = 4.5;

// What the screen shows where the widget's window is: read from the root window, as the tray's
// notice is a shaped window whose own contents X does not hand out.
QImage grabOnScreen(QWidget *widget)
{
    const QRect area = widget->window()->geometry();
    return widget->screen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Whether some kLargeSide square of `image` is light in every pixel.
bool hasLargeLightArea(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    // Summed-area table of the light pixels.
    std::vector<int> sums(size_t(w + 1) * size_t(h + 1), 0);
    const auto at = [&](int x, int y) -> int & { return sums[size_t(y) * size_t(w + 1) + size_t(x)]; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int light = QColor(image.pixel(x, y)).lightness() >= kLightLightness ? 1 : 0;
            at(x + 1, y + 1) = light + at(x, y + 1) + at(x + 1, y) - at(x, y);
        }
    }
    const int full = kLargeSide * kLargeSide;
    for (int y = kLargeSide; y <= h; ++y) {
        for (int x = kLargeSide; x <= w; ++x) {
            if (at(x, y) - at(x - kLargeSide, y) - at(x, y - kLargeSide) + at(x - kLargeSide, y - kLargeSide) == full)
                return true;
        }
    }
    return false;
}

double relativeLuminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast any pixel of `area` has to the area's most common colour (its
// background): the text's own colour, as anti-aliasing only blends it towards the background.
double textContrast(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrastRatio(QColor(it.key()), QColor(background)));
    return best;
}

// The area of `child` within the grab of its window.
QRect areaInWindow(QWidget *child)
{
    return QRect(child->mapTo(child->window(), QPoint(0, 0)), child->size());
}

QWidget *visibleTopLevelOfClass(const char *className)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qstrcmp(w->metaObject()->className(), className) == 0 && w->isVisible())
            return w;
    }
    return nullptr;
}

// Whether the window has been painted: at a point beside its controls (the dialogs' margin, the
// main window's side bar) the screen shows the background colour of the widget found there.
bool painted(QWidget *window)
{
    const QPoint point(4, window->height() / 2);
    QWidget *under = window->childAt(point);
    if (!under)
        under = window;
    const QImage image = grabOnScreen(window);
    const QColor expected = under->palette().color(under->backgroundRole());
    return !image.isNull() && QColor(image.pixel(point)) == expected;
}

QString aboutText()
{
    return QStringLiteral("<h3>Tessaro</h3><p>Version 0.1.0</p><p><a href=\"https://example.org\">example.org</a>"
                          " · <a href=\"mailto:help@example.org\">help@example.org</a></p>");
}

void saveShot(const QImage &image, const QString &name, int theme)
{
    // Where the screenshots are wanted, e.g. to look at them after a change of the palette.
    const QString folder = qEnvironmentVariable("TESSARO_SHOTS_DIR");
    if (!folder.isEmpty())
        image.save(QStringLiteral("%1/%2-%3.png")
                       .arg(folder, QString(name).replace(QLatin1Char(' '), QLatin1Char('-')),
                            theme == kDark ? QStringLiteral("dark") : QStringLiteral("light")));
}

} // namespace

class TestThemeOnScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void everyDialogIsThemedThroughout_data();
    void everyDialogIsThemedThroughout();
    void aboutBoxLinksAreReadable_data();
    void aboutBoxLinksAreReadable();
    void lineUnderTheSourceEditorIsDarkInDark();
    void trayNoticeIsThemedAndReadable_data();
    void trayNoticeIsThemedAndReadable();

private:
    std::unique_ptr<QWidget> makeSubject(const QString &kind);
    QTemporaryDir m_folder;
    std::unique_ptr<TermBase> m_glossary;
    std::unique_ptr<test::TrayHost> m_trayHost;
    std::unique_ptr<QSystemTrayIcon> m_tray;
};

void TestThemeOnScreen::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QVERIFY(m_folder.isValid());
    QVERIFY(QDir(m_folder.path()).mkpath(QStringLiteral("models")));
    m_glossary = std::make_unique<TermBase>();
    QVERIFY(m_glossary->open(m_folder.filePath(QStringLiteral("glossary.db"))));
    MessageBox::setNonInteractive(true);
}

void TestThemeOnScreen::init()
{
    QSettings().clear();
    QSettings().setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    AppSettings::instance().load();
}

void TestThemeOnScreen::cleanupTestCase()
{
    m_tray.reset();
    m_trayHost.reset();
    AppSettings::instance().theme = kLight;
    applyTheme();
}

std::unique_ptr<QWidget> TestThemeOnScreen::makeSubject(const QString &kind)
{
    if (kind == QLatin1String("settings dialog"))
        return std::make_unique<SettingsDialog>(nullptr, m_folder.path());
    if (kind == QLatin1String("glossary dialog"))
        return std::make_unique<TermBaseDialog>(m_glossary.get());
    if (kind == QLatin1String("message box"))
        return std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Tessaro"),
                                             QStringLiteral("The file could not be read."),
                                             QMessageBox::Yes | QMessageBox::No);
    if (kind == QLatin1String("about box")) {
        auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QStringLiteral("About Tessaro"), aboutText(),
                                                 QMessageBox::Ok);
        box->setIconPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64));
        return box;
    }
    if (kind == QLatin1String("progress dialog")) {
        auto dialog = std::make_unique<QProgressDialog>(QStringLiteral("Translating report.docx…"),
                                                        QStringLiteral("Cancel"), 0, 100);
        dialog->setMinimumDuration(0);
        dialog->setValue(40);
        return dialog;
    }
    if (kind == QLatin1String("password prompt")) {
        // The prompt of the encrypted history export.
        auto prompt = std::make_unique<QInputDialog>();
        prompt->setWindowTitle(QStringLiteral("Export history"));
        prompt->setLabelText(QStringLiteral("Password:"));
        prompt->setTextEchoMode(QLineEdit::Password);
        return prompt;
    }
    if (kind == QLatin1String("scrolled text")) {
        // Scroll bars of both directions, as every editor and list of the program shows them.
        auto dialog = std::make_unique<QDialog>();
        auto *edit = new QPlainTextEdit(dialog.get());
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        QStringList lines;
        for (int i = 0; i < 200; ++i)
            lines << QStringLiteral("A long line of source text that is wider than the editor, number %1").arg(i);
        edit->setPlainText(lines.join(QLatin1Char('\n')));
        (new QVBoxLayout(dialog.get()))->addWidget(edit);
        dialog->resize(320, 240);
        return dialog;
    }
    if (kind == QLatin1String("main window"))
        return std::make_unique<Tessaro>(TessaroEnvironment{m_folder.path()});
    return nullptr;
}

void TestThemeOnScreen::everyDialogIsThemedThroughout_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("lightAreaExpected");
    for (const char *kind : {"settings dialog", "glossary dialog", "message box", "about box", "progress dialog",
                             "password prompt", "scrolled text", "main window"}) {
        QTest::addRow("%s, dark", kind) << QString::fromLatin1(kind) << kDark << false;
        // The light theme keeps its light surfaces; this also shows that the check sees them.
        QTest::addRow("%s, light", kind) << QString::fromLatin1(kind) << kLight << true;
    }
}

void TestThemeOnScreen::everyDialogIsThemedThroughout()
{
    QFETCH(QString, kind);
    QFETCH(int, theme);
    QFETCH(bool, lightAreaExpected);
    AppSettings::instance().theme = theme;
    applyTheme();
    std::unique_ptr<QWidget> subject = makeSubject(kind);
    QVERIFY(subject);
    subject->show();
    QVERIFY(QTest::qWaitForWindowExposed(subject.get()));
    QTRY_VERIFY_WITH_TIMEOUT(painted(subject.get()), 5000);
    const QImage image = grabOnScreen(subject.get());
    saveShot(image, kind, theme);
    QCOMPARE(hasLargeLightArea(image), lightAreaExpected);
}

void TestThemeOnScreen::aboutBoxLinksAreReadable_data()
{
    QTest::addColumn<int>("theme");
    QTest::newRow("dark") << kDark;
    QTest::newRow("light") << kLight;
}

void TestThemeOnScreen::aboutBoxLinksAreReadable()
{
    QFETCH(int, theme);
    AppSettings::instance().theme = theme;
    applyTheme();
    // The link line alone, so that the strongest colour in it is the links' own.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("About Tessaro"),
                    QStringLiteral("<a href=\"https://example.org\">example.org</a>"), QMessageBox::Ok);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTRY_VERIFY_WITH_TIMEOUT(painted(&box), 5000);
    QLabel *link = nullptr;
    for (QLabel *label : box.findChildren<QLabel *>()) {
        if (label->text().contains(QStringLiteral("<a href")))
            link = label;
    }
    QVERIFY(link);
    QTRY_VERIFY2_WITH_TIMEOUT(
        textContrast(grabOnScreen(&box), areaInWindow(link)) >= kReadableContrast,
        qPrintable(QStringLiteral("contrast %1").arg(textContrast(grabOnScreen(&box), areaInWindow(link)))), 3000);
}

void TestThemeOnScreen::lineUnderTheSourceEditorIsDarkInDark()
{
    AppSettings::instance().theme = kDark;
    applyTheme();
    Tessaro window(TessaroEnvironment{m_folder.path()});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(painted(&window), 5000);
    auto *line = window.findChild<QFrame *>(QStringLiteral("separator"));
    QVERIFY(line);
    QVERIFY(line->isVisible());
    const QImage image = grabOnScreen(&window);
    const QRect area = areaInWindow(line);
    QVERIFY(!area.isEmpty());
    int brightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            brightest = std::max(brightest, QColor(image.pixel(x, y)).lightness());
    // The line keeps to the dark palette: no light pixel in it.
    QVERIFY2(brightest < kLightLightness, qPrintable(QString::number(brightest)));
}

void TestThemeOnScreen::trayNoticeIsThemedAndReadable_data()
{
    aboutBoxLinksAreReadable_data();
}

void TestThemeOnScreen::trayNoticeIsThemedAndReadable()
{
    QFETCH(int, theme);
    AppSettings::instance().theme = theme;
    applyTheme();
    // One host and icon for both rows: with a host stopped and a new one started in between, the
    // icon moved over while the second row looked for its notice, which was gone.
    if (!m_trayHost) {
        m_trayHost = std::make_unique<test::TrayHost>();
        m_tray = std::make_unique<QSystemTrayIcon>(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
        m_tray->show();
    }
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    // A notice waits for the host to embed the icon: before that it has no place to point at.
    QTRY_VERIFY_WITH_TIMEOUT(!m_tray->geometry().isEmpty(), 10000);
    m_tray->showMessage(QStringLiteral("Tessaro"),
                        QStringLiteral("Minimized to the tray. Click \"Quit Completely\" to actually exit."),
                        QSystemTrayIcon::Information, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevelOfClass("QBalloonTip") != nullptr, 5000);
    // The notice deletes itself when it closes.
    const QPointer<QWidget> balloon = visibleTopLevelOfClass("QBalloonTip");
    QLabel *message = nullptr;
    for (QLabel *label : balloon->findChildren<QLabel *>()) {
        if (label->text().startsWith(QStringLiteral("Minimized")))
            message = label;
    }
    QVERIFY(message);
    QVERIFY(balloon && QTest::qWaitForWindowExposed(balloon.data()));
    // The notice is drawn a moment after it is shown: its message text tells when.
    QTRY_VERIFY_WITH_TIMEOUT(textContrast(grabOnScreen(balloon), areaInWindow(message)) > 1.0, 3000);
    saveShot(grabOnScreen(balloon), QStringLiteral("tray notice"), theme);
    QVERIFY2(textContrast(grabOnScreen(balloon), areaInWindow(message)) >= kReadableContrast,
             qPrintable(QStringLiteral("contrast %1").arg(textContrast(grabOnScreen(balloon), areaInWindow(message)))));
    if (theme == kDark)
        QVERIFY(!hasLargeLightArea(grabOnScreen(balloon)));
    balloon->close();
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestThemeOnScreen tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_theme_on_screen.moc"
