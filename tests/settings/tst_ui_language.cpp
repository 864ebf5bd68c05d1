// The interface languages against the program's compiled catalogs (":/i18n/tessaro_<code>.qm"):
// which one is installed shows in how the settings dialog's title text is translated. Codes
// without a catalog (Italian, Chinese as written in Taiwan) stay English, and English in every form
// gets the English catalog of plural forms ("1 entry").
//
// What "auto" follows is the system locale of the session: those cases run this executable again
// as a child process with LC_ALL set, as a user's session sets it, because Qt reads the locale
// from the environment once per process.
#include "app_settings.h"
#include "settings_dialog.h"
#include "test_environment.h"
#include "ui_language.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QTranslator>
#include <QtTest>

#include <cstdio>
#include <memory>

using tessaro::AppSettings;

namespace {

const char *const kMarkerContext = "tessaro::SettingsDialog";
const char *const kMarker = "Settings · Tessaro";
const QString kEnglish = QStringLiteral("en");     // the English plural forms only
const QString kNoCatalog = QStringLiteral("none"); // nothing installed

// The file code of the catalog that translates the marker as the application does now.
QString installedCatalog()
{
    const QString shown = QCoreApplication::translate(kMarkerContext, kMarker);
    for (const char *code : {"zh_cn", "ja", "ko", "es", "pt_br", "de", "fr"}) {
        QTranslator catalog;
        if (catalog.load(QStringLiteral(":/i18n/tessaro_%1.qm").arg(QLatin1String(code))) &&
            catalog.translate(kMarkerContext, kMarker) == shown)
            return QLatin1String(code);
    }
    if (QCoreApplication::translate("LocalHistory", "History · %n entries · local only", nullptr, 1) ==
        QStringLiteral("History · 1 entry · local only"))
        return kEnglish;
    return kNoCatalog;
}

QString missingWarning(const QString &candidate)
{
    return QStringLiteral("[i18n] translation file not found: \":/i18n/tessaro_%1.qm\"").arg(candidate);
}

QStringList missingWarnings(const QStringList &candidates)
{
    QStringList warnings;
    for (const QString &candidate : candidates)
        warnings.append(missingWarning(candidate));
    return warnings;
}

// Collects the "[i18n]" warnings in the order they are written; everything else goes on to the
// test framework's handler.
class I18nWarnings {
public:
    I18nWarnings()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&I18nWarnings::handle);
    }
    ~I18nWarnings()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList messages;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.startsWith(QLatin1String("[i18n]"))) {
            s_current->messages.append(type == QtWarningMsg ? message : QStringLiteral("not a warning: ") + message);
            return;
        }
        s_current->m_previous(type, context, message);
    }
    static inline I18nWarnings *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// A window that re-applies its text on the language-change event, as the program's windows do.
class TranslatedLabel : public QLabel {
public:
    TranslatedLabel() { retranslate(); }
    int languageChanges = 0;

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange) {
            ++languageChanges;
            retranslate();
        }
        QLabel::changeEvent(event);
    }

private:
    void retranslate() { setText(installedCatalog()); }
};

// What the child process reports: installUiTranslator's result, the installed catalog and the
// "[i18n]" lines of its log.
struct ChildRun {
    bool finished = false;
    QString result;
    QString catalog;
    QString systemLocale;
    QStringList warnings;
};

ChildRun runChild(const QString &mode, const QString &localeVariable, const QString &language)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The locale comes from LC_ALL alone; LANGUAGE could override its language part.
    for (const char *name : {"LANGUAGE", "LC_MESSAGES", "LANG", "QT_MESSAGE_PATTERN"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LC_ALL"), localeVariable);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {mode, language});
    ChildRun run;
    run.finished = child.waitForFinished(30000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : out) {
        if (line.startsWith(QLatin1String("result=")))
            run.result = line.mid(7);
        else if (line.startsWith(QLatin1String("catalog=")))
            run.catalog = line.mid(8);
        else if (line.startsWith(QLatin1String("system=")))
            run.systemLocale = line.mid(7);
    }
    const QStringList err = QString::fromUtf8(child.readAllStandardError()).split(QLatin1Char('\n'));
    for (const QString &line : err) {
        if (line.contains(QLatin1String("[i18n]")))
            run.warnings.append(line.trimmed());
    }
    return run;
}

// The child's side: "--child-gui" installs inside a QApplication, "--child-core" inside a bare
// QCoreApplication, "--child-none" before any application object exists.
int childMain(int argc, char *argv[])
{
    const QByteArray mode = argv[1];
    AppSettings::instance().language = QString::fromUtf8(argv[2]);
    std::unique_ptr<QCoreApplication> app;
    if (mode == "--child-gui")
        app = std::make_unique<QApplication>(argc, argv);
    else if (mode == "--child-core")
        app = std::make_unique<QCoreApplication>(argc, argv);
    const bool result = tessaro::installUiTranslator();
    std::printf("result=%s\n", result ? "true" : "false");
    std::printf("catalog=%s\n", installedCatalog().toUtf8().constData());
    std::printf("system=%s\n", QLocale::system().name().toUtf8().constData());
    return 0;
}

} // namespace

class TestUiLanguage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();
    void tableHoldsTheNineLanguagesInOrder();
    void installTriesTheCandidatesInOrder_data();
    void installTriesTheCandidatesInOrder();
    void autoFollowsTheSystemLocale_data();
    void autoFollowsTheSystemLocale();
    void withoutGuiApplicationNothingIsInstalled_data();
    void withoutGuiApplicationNothingIsInstalled();
    void applyLanguageRetranslatesEveryWindowAtOnce();
    void dialogBuiltAfterASwitchShowsTheNewLanguage();
};

void TestUiLanguage::init()
{
    // Every case starts with a catalog installed, so a case that ends in English also shows that
    // the previous catalog was taken out.
    AppSettings::instance().language = QStringLiteral("zh_CN");
    QVERIFY(tessaro::installUiTranslator());
    QCOMPARE(installedCatalog(), QStringLiteral("zh_cn"));
}

void TestUiLanguage::cleanupTestCase()
{
    AppSettings::instance().language = QStringLiteral("en");
    tessaro::installUiTranslator();
}

void TestUiLanguage::tableHoldsTheNineLanguagesInOrder()
{
    const QList<tessaro::UiLanguage> &languages = tessaro::uiLanguages();
    QStringList codes;
    QStringList names;
    for (const tessaro::UiLanguage &language : languages) {
        codes.append(language.code);
        names.append(language.nativeName);
    }
    QCOMPARE(codes, (QStringList{"auto", "en", "zh_CN", "ja", "ko", "es", "pt_BR", "de", "fr"}));
    QCOMPARE(names, (QStringList{"", "English", "简体中文", "日本語", "한국어", "Español", "Português (Brasil)",
                                 "Deutsch", "Français"}));
    // Built once: every caller sees the same table.
    QCOMPARE(&tessaro::uiLanguages(), &languages);
}

void TestUiLanguage::installTriesTheCandidatesInOrder_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("missing"); // candidates logged as missing, in order
    QTest::addColumn<QString>("catalog");

    QTest::newRow("de loads its catalog") << QStringLiteral("de") << QStringList{} << QStringLiteral("de");
    QTest::newRow("ZH_cn is lower-cased") << QStringLiteral("ZH_cn") << QStringList{} << QStringLiteral("zh_cn");
    QTest::newRow("pt-BR uses an underscore") << QStringLiteral("pt-BR") << QStringList{} << QStringLiteral("pt_br");
    QTest::newRow("blanks around the code are ignored")
        << QStringLiteral("  de\t") << QStringList{} << QStringLiteral("de");
    QTest::newRow("de-AT falls back to de") << QStringLiteral("de-AT") << QStringList{"de_at"} << QStringLiteral("de");
    QTest::newRow("zh_TW has neither zh_tw nor zh")
        << QStringLiteral("zh_TW") << QStringList{"zh_tw", "zh"} << kEnglish;
    QTest::newRow("it without a catalog stays English") << QStringLiteral("it") << QStringList{"it"} << kEnglish;
    QTest::newRow("fr_CA tries fr_ca, then loads fr") << QStringLiteral("fr_CA") << QStringList{"fr_ca"}
                                                      << QStringLiteral("fr");
    QTest::newRow("ja loads its catalog") << QStringLiteral("ja") << QStringList{} << QStringLiteral("ja");
    QTest::newRow("en is built in") << QStringLiteral("en") << QStringList{} << kEnglish;
    QTest::newRow("en_GB is built in") << QStringLiteral("en_GB") << QStringList{} << kEnglish;
    QTest::newRow("EN-us is built in") << QStringLiteral("EN-us") << QStringList{} << kEnglish;
    QTest::newRow("the C locale reads English") << QStringLiteral("C") << QStringList{} << kEnglish;
}

void TestUiLanguage::installTriesTheCandidatesInOrder()
{
    QFETCH(QString, language);
    QFETCH(QStringList, missing);
    QFETCH(QString, catalog);

    AppSettings::instance().language = language;
    I18nWarnings log;
    QVERIFY(tessaro::installUiTranslator());
    QCOMPARE(log.messages, missingWarnings(missing));
    QCOMPARE(installedCatalog(), catalog);
}

void TestUiLanguage::autoFollowsTheSystemLocale_data()
{
    QTest::addColumn<QString>("localeVariable");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("systemLocale");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QString>("catalog");

    QTest::newRow("auto on pt_BR") << QStringLiteral("pt_BR.UTF-8") << QStringLiteral("auto") << QStringLiteral("pt_BR")
                                   << QStringList{} << QStringLiteral("pt_br");
    QTest::newRow("AUTO on pt_BR") << QStringLiteral("pt_BR.UTF-8") << QStringLiteral("AUTO") << QStringLiteral("pt_BR")
                                   << QStringList{} << QStringLiteral("pt_br");
    QTest::newRow("empty on pt_BR") << QStringLiteral("pt_BR.UTF-8") << QString() << QStringLiteral("pt_BR")
                                    << QStringList{} << QStringLiteral("pt_br");
    QTest::newRow("auto on en_GB") << QStringLiteral("en_GB.UTF-8") << QStringLiteral("auto") << QStringLiteral("en_GB")
                                   << QStringList{} << kEnglish;
    QTest::newRow("empty on en_GB") << QStringLiteral("en_GB.UTF-8") << QString() << QStringLiteral("en_GB")
                                    << QStringList{} << kEnglish;
    QTest::newRow("auto on de_AT") << QStringLiteral("de_AT.UTF-8") << QStringLiteral("auto") << QStringLiteral("de_AT")
                                   << QStringList{"de_at"} << QStringLiteral("de");
    QTest::newRow("auto without a language") << QStringLiteral("C") << QStringLiteral("auto") << QStringLiteral("C")
                                             << QStringList{} << kEnglish;
    QTest::newRow("auto on zh_TW") << QStringLiteral("zh_TW.UTF-8") << QStringLiteral("auto") << QStringLiteral("zh_TW")
                                   << QStringList{"zh_tw", "zh"} << kEnglish;
    QTest::newRow("a chosen code beats the system") << QStringLiteral("pt_BR.UTF-8") << QStringLiteral("de")
                                                    << QStringLiteral("pt_BR") << QStringList{} << QStringLiteral("de");
}

void TestUiLanguage::autoFollowsTheSystemLocale()
{
    QFETCH(QString, localeVariable);
    QFETCH(QString, language);
    QFETCH(QString, systemLocale);
    QFETCH(QStringList, missing);
    QFETCH(QString, catalog);

    const ChildRun run = runChild(QStringLiteral("--child-gui"), localeVariable, language);
    QVERIFY2(run.finished, "the child process did not finish in time or failed");
    QCOMPARE(run.systemLocale, systemLocale);
    QCOMPARE(run.result, QStringLiteral("true"));
    QCOMPARE(run.warnings, missingWarnings(missing));
    QCOMPARE(run.catalog, catalog);
}

void TestUiLanguage::withoutGuiApplicationNothingIsInstalled_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("before any application object") << QStringLiteral("--child-none");
    QTest::newRow("in a core application") << QStringLiteral("--child-core");
}

void TestUiLanguage::withoutGuiApplicationNothingIsInstalled()
{
    QFETCH(QString, mode);
    const ChildRun run = runChild(mode, QStringLiteral("de_DE.UTF-8"), QStringLiteral("de"));
    QVERIFY2(run.finished, "the child process did not finish in time or failed");
    QCOMPARE(run.result, QStringLiteral("false"));
    QCOMPARE(run.catalog, kNoCatalog);
    QCOMPARE(run.warnings, QStringList());
}

void TestUiLanguage::applyLanguageRetranslatesEveryWindowAtOnce()
{
    TranslatedLabel shown;
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    TranslatedLabel hidden;
    QCOMPARE(shown.text(), QStringLiteral("zh_cn"));
    QCoreApplication::processEvents(); // events posted while the windows were made are done with
    const int shownBefore = shown.languageChanges;
    const int hiddenBefore = hidden.languageChanges;

    // No event loop runs between the call and the checks: the event is sent, not posted.
    AppSettings::instance().language = QStringLiteral("de");
    tessaro::applyLanguage();
    QCOMPARE(shown.text(), QStringLiteral("de"));
    QCOMPARE(hidden.text(), QStringLiteral("de"));
    QVERIFY(shown.languageChanges > shownBefore);
    QVERIFY(hidden.languageChanges > hiddenBefore);

    // From Deutsch back to English: the catalog is taken out and the windows show English again.
    AppSettings::instance().language = QStringLiteral("en");
    tessaro::applyLanguage();
    QCOMPARE(shown.text(), kEnglish);
    QCOMPARE(hidden.text(), kEnglish);
}

void TestUiLanguage::dialogBuiltAfterASwitchShowsTheNewLanguage()
{
    AppSettings::instance().language = QStringLiteral("de");
    tessaro::applyLanguage();
    {
        tessaro::SettingsDialog dialog;
        QCOMPARE(dialog.windowTitle(), QCoreApplication::translate(kMarkerContext, kMarker));
        QVERIFY(dialog.windowTitle() != QStringLiteral("Settings · Tessaro"));
        QCOMPARE(installedCatalog(), QStringLiteral("de"));
        // Qt's own buttons speak the same language as the texts that name them.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
        auto *language = dialog.findChild<QComboBox *>(QStringLiteral("language"));
        QVERIFY(language);
        QVERIFY(language->itemText(0) != QStringLiteral("Auto (system)"));
        // Native names are never translated.
        QCOMPARE(language->itemText(7), QStringLiteral("Deutsch"));
    }
    AppSettings::instance().language = QStringLiteral("en");
    tessaro::applyLanguage();
    tessaro::SettingsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings · Tessaro"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
}

int main(int argc, char *argv[])
{
    if (argc == 3 && QByteArray(argv[1]).startsWith("--child-"))
        return childMain(argc, argv);
    tessaro::test::TemporaryHome home;
    QApplication app(argc, argv);
    TestUiLanguage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_language.moc"
