// The settings record against the real QSettings file of a temporary HOME
// (~/.config/Tessaro/Tessaro.conf), as the program itself reads and writes it.
#include "app_settings.h"
#include "test_environment.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>

using tessaro::AppSettings;
using tessaro::HotkeyBinding;

namespace {
// Qt's Shift (0x02000000) and Control (0x04000000) modifier bits together. Alt has the next bit,
// 0x08000000.
constexpr int kCtrlShift = 0x06000000;
constexpr int kAlt = 0x08000000;

// chmod sets exactly the mode given; unlike the mode of a newly created file, it is not reduced by
// the umask.
bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}
}

// The tests share one AppSettings instance and one settings file. init() resets both before each
// test, so none depends on what another left behind.
class TestAppSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void freshProfileLoadsTheDefaults();
    void storedValuesAreClamped_data();
    void storedValuesAreClamped();
    void unknownKeyCodeGivesTheDefaultBinding();
    void keyWithoutStoredModifiersTakesTheDefaultModifiers();
    void bindingWithoutModifiersIsKeptAsStored();
    void saveThenLoadGivesTheSameRecord();
    void saveWritesTheNativeFileUnderTheDocumentedKeys();
    void combinationSplitsAlongTheMasks();
    void dataDirectoryIsCreatedAndStable();
    void settingsAndDataFoldersArePrivate_data();
    void settingsAndDataFoldersArePrivate();

private:
    QString m_file;
};

void TestAppSettings::initTestCase()
{
    // A default-constructed QSettings takes its file from these two names, so they have to be set
    // before the first one is made.
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    m_file = QDir::homePath() + QStringLiteral("/.config/Tessaro/Tessaro.conf");
    // The temporary HOME must be what QSettings uses, or these tests would touch a real profile.
    QCOMPARE(QSettings().fileName(), m_file);
}

void TestAppSettings::init()
{
    // Empties the stored settings; the assignments below then spoil the record in memory. Only a
    // load() that really sets a field can bring it back to an expected value.
    QSettings().clear();
    AppSettings &s = AppSettings::instance();
    s.gpuLayers = -1;  // values no load would leave untouched by accident
    s.translateStyle = -1;
    s.theme = -1;
    s.language = QStringLiteral("unset");
    s.translateHotkey = {1, 1};
    s.ocrHotkey = {1, 1};
    s.engineMode = AppSettings::EngineMode::InferenceServer;
    s.serverBaseUrl = QStringLiteral("unset");
    s.serverModel = QStringLiteral("unset");
    // The opposite of the default, so that a load() that skips this field is noticed.
    s.serverAllowUnencrypted = true;
    s.serverCaFile = QStringLiteral("unset");
}

void TestAppSettings::freshProfileLoadsTheDefaults()
{
    AppSettings &s = AppSettings::instance();
    s.load();
    QCOMPARE(s.gpuLayers, 0);
    QCOMPARE(s.translateStyle, 0);
    QCOMPARE(s.theme, 2);
    QCOMPARE(s.language, QStringLiteral("auto"));
    // 0x54 is the key code of T and 0x4F that of O, so the defaults are Ctrl+Shift+T and
    // Ctrl+Shift+O.
    QCOMPARE(s.translateHotkey, (HotkeyBinding{kCtrlShift, 0x54}));
    QCOMPARE(s.ocrHotkey, (HotkeyBinding{kCtrlShift, 0x4F}));
    // The local model: no server, no network.
    QCOMPARE(s.engineMode, AppSettings::EngineMode::LocalModel);
    QCOMPARE(s.serverBaseUrl, QString());
    QCOMPARE(s.serverModel, QString());
    QCOMPARE(s.serverAllowUnencrypted, false);
    QCOMPARE(s.serverCaFile, QString());
}

// Each row stores a single key but expects values for all three fields. The two that are not
// stored must come out as their defaults: style 0, theme 2, GPU layers 0.
void TestAppSettings::storedValuesAreClamped_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("gpuLayers");

    QTest::newRow("style 7 -> 2") << "engine/translateStyle" << QVariant(7) << 2 << 2 << 0;
    QTest::newRow("style -3 -> 0") << "engine/translateStyle" << QVariant(-3) << 0 << 2 << 0;
    QTest::newRow("style 1 kept") << "engine/translateStyle" << QVariant(1) << 1 << 2 << 0;
    // Text that is not a number reads as 0.
    QTest::newRow("style text -> 0") << "engine/translateStyle" << QVariant("fast") << 0 << 2 << 0;
    QTest::newRow("theme 7 -> 2") << "ui/theme" << QVariant(7) << 0 << 2 << 0;
    QTest::newRow("theme -3 -> 0") << "ui/theme" << QVariant(-3) << 0 << 0 << 0;
    QTest::newRow("theme 1 kept") << "ui/theme" << QVariant(1) << 0 << 1 << 0;
    // Text gives 0 here as well, and not the default 2: the default applies when the key is
    // absent, not when its value cannot be read as a number.
    QTest::newRow("theme text -> 0") << "ui/theme" << QVariant("dark") << 0 << 0 << 0;
    // This value is passed on as stored, even when it is negative, so code that uses gpuLayers
    // cannot rely on a range.
    QTest::newRow("gpu layers 5000 unclamped") << "engine/gpuLayers" << QVariant(5000) << 0 << 2 << 5000;
    QTest::newRow("gpu layers -4 unclamped") << "engine/gpuLayers" << QVariant(-4) << 0 << 2 << -4;
}

void TestAppSettings::storedValuesAreClamped()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    {
        // The inner block ends the life of this object before load() runs, and its destructor
        // writes the value to the file.
        QSettings settings;
        settings.setValue(key, stored);
    }
    AppSettings &s = AppSettings::instance();
    s.load();
    QTEST(s.translateStyle, "style");
    QTEST(s.theme, "theme");
    QTEST(s.gpuLayers, "gpuLayers");
}

void TestAppSettings::unknownKeyCodeGivesTheDefaultBinding()
{
    {
        QSettings settings;
        settings.setValue(QStringLiteral("hotkey/ocr/modifiers"), kAlt);
        // 33554431 is 0x01FFFFFF, Qt::Key_unknown. The Alt stored beside it is dropped as well:
        // the binding falls back as a whole, not just its key. Alt+B (0x42), stored for the other
        // action, shows that a known key is kept.
        settings.setValue(QStringLiteral("hotkey/ocr/key"), 33554431);
        settings.setValue(QStringLiteral("hotkey/translate/modifiers"), kAlt);
        settings.setValue(QStringLiteral("hotkey/translate/key"), 0x42);
    }
    AppSettings &s = AppSettings::instance();
    s.load();
    QCOMPARE(s.ocrHotkey, (HotkeyBinding{kCtrlShift, 0x4F}));
    QCOMPARE(s.translateHotkey, (HotkeyBinding{kAlt, 0x42}));
}

void TestAppSettings::keyWithoutStoredModifiersTakesTheDefaultModifiers()
{
    {
        QSettings settings;
        // Only half a binding is stored. The key is kept and the missing modifiers come from the
        // default of the same action, giving Ctrl+Shift+A. The other action has nothing stored and
        // gets its full default.
        settings.setValue(QStringLiteral("hotkey/translate/key"), 0x41);
    }
    AppSettings &s = AppSettings::instance();
    s.load();
    QCOMPARE(s.translateHotkey, (HotkeyBinding{kCtrlShift, 0x41}));
    QCOMPARE(s.ocrHotkey, (HotkeyBinding{kCtrlShift, 0x4F}));
}

void TestAppSettings::bindingWithoutModifiersIsKeptAsStored()
{
    // A stored 0 is not the same as an absent key: {0, 0} comes back unchanged, although the
    // default passed to loadHotkey is a real combination.
    tessaro::saveHotkey(QStringLiteral("hotkey/translate"), {0, 0});
    QCOMPARE(tessaro::loadHotkey(QStringLiteral("hotkey/translate"), tessaro::defaultTranslateHotkey()),
             (HotkeyBinding{0, 0}));
}

void TestAppSettings::saveThenLoadGivesTheSameRecord()
{
    AppSettings &s = AppSettings::instance();
    // Every value here differs from its default, so a field that is not saved would come back as
    // something else and fail.
    s.gpuLayers = 33;
    s.translateStyle = 2;
    s.theme = 1;
    s.language = QStringLiteral("zh_CN");
    s.translateHotkey = {kAlt, 0x01000030};  // Alt+F1
    s.ocrHotkey = {0x10000000, 0x20};        // Meta+Space
    s.engineMode = AppSettings::EngineMode::InferenceServer;
    s.serverBaseUrl = QStringLiteral("https://mt.example.org/v1");
    s.serverModel = QStringLiteral("hy-mt-7b");
    s.serverAllowUnencrypted = true;
    s.serverCaFile = QStringLiteral("/opt/lab-ca.pem");
    s.save();

    // The record is overwritten between save() and load(), so the comparisons below can only
    // succeed with values that were read back from storage.
    s.gpuLayers = 0;
    s.translateStyle = 0;
    s.theme = 0;
    s.language.clear();
    s.translateHotkey = {};
    s.ocrHotkey = {};
    s.engineMode = AppSettings::EngineMode::LocalModel;
    s.serverBaseUrl.clear();
    s.serverModel.clear();
    s.serverAllowUnencrypted = false;
    s.serverCaFile.clear();
    s.load();
    QCOMPARE(s.engineMode, AppSettings::EngineMode::InferenceServer);
    QCOMPARE(s.serverBaseUrl, QStringLiteral("https://mt.example.org/v1"));
    QCOMPARE(s.serverModel, QStringLiteral("hy-mt-7b"));
    QCOMPARE(s.serverAllowUnencrypted, true);
    QCOMPARE(s.serverCaFile, QStringLiteral("/opt/lab-ca.pem"));
    QCOMPARE(s.gpuLayers, 33);
    QCOMPARE(s.translateStyle, 2);
    QCOMPARE(s.theme, 1);
    QCOMPARE(s.language, QStringLiteral("zh_CN"));
    QCOMPARE(s.translateHotkey, (HotkeyBinding{kAlt, 0x01000030}));
    QCOMPARE(s.ocrHotkey, (HotkeyBinding{0x10000000, 0x20}));
}

void TestAppSettings::saveWritesTheNativeFileUnderTheDocumentedKeys()
{
    AppSettings &s = AppSettings::instance();
    // Replaces the values set by init() with the defaults, so the file written below holds
    // defaults everywhere except for the style.
    s.load();
    s.translateStyle = 1;
    s.save();
    QVERIFY(QFile::exists(m_file));
    // Read back as a plain INI file, independent of the record's own reader.
    QSettings file(m_file, QSettings::IniFormat);
    // Values are compared as text, the way they stand in the file. The keys checked from here on
    // are 14, and the total at the end has to match, so a newly stored key fails this test until
    // it is added.
    QCOMPARE(file.value(QStringLiteral("engine/gpuLayers")).toString(), QStringLiteral("0"));
    QCOMPARE(file.value(QStringLiteral("engine/translateStyle")).toString(), QStringLiteral("1"));
    QCOMPARE(file.value(QStringLiteral("engine/targetLanguage")).toString(), QStringLiteral("2"));
    QCOMPARE(file.value(QStringLiteral("ui/theme")).toString(), QStringLiteral("2"));
    QCOMPARE(file.value(QStringLiteral("ui/language")).toString(), QStringLiteral("auto"));
    // Stored in decimal: 100663296 is 0x06000000 (Ctrl+Shift), and the keys 84 and 79 are 0x54 and
    // 0x4F.
    QCOMPARE(file.value(QStringLiteral("hotkey/translate/modifiers")).toString(), QStringLiteral("100663296"));
    QCOMPARE(file.value(QStringLiteral("hotkey/translate/key")).toString(), QStringLiteral("84"));
    QCOMPARE(file.value(QStringLiteral("hotkey/ocr/modifiers")).toString(), QStringLiteral("100663296"));
    QCOMPARE(file.value(QStringLiteral("hotkey/ocr/key")).toString(), QStringLiteral("79"));
    QCOMPARE(file.value(QStringLiteral("engine/mode")).toString(), QStringLiteral("local"));
    QCOMPARE(file.value(QStringLiteral("engine/serverBaseUrl")).toString(), QString());
    QCOMPARE(file.value(QStringLiteral("engine/serverModel")).toString(), QString());
    QCOMPARE(file.value(QStringLiteral("engine/serverAllowUnencrypted")).toString(), QStringLiteral("false"));
    QCOMPARE(file.value(QStringLiteral("engine/serverCaFile")).toString(), QString());
    // No API key: that lives in the desktop's secret store.
    QCOMPARE(file.allKeys().size(), 14);
}

void TestAppSettings::combinationSplitsAlongTheMasks()
{
    const HotkeyBinding b{kCtrlShift, 0x54};
    // Modifiers and key occupy separate bits, so the combination is simply both together:
    // 0x06000000 and 0x54 give 0x06000054.
    QCOMPARE(b.combination(), 0x06000054);
    QCOMPARE(HotkeyBinding::fromCombination(0x06000054), b);
    // The hard case: the combined value is 0x1F000031, and the bit 0x01000000 belongs to the key
    // (F2), not to the modifiers. Splitting off the whole top byte would give the modifiers
    // 0x1F000000 and the key 0x31.
    QCOMPARE(HotkeyBinding::fromCombination(int(0x1E000000u | 0x01000031u)),
             (HotkeyBinding{0x1E000000, 0x01000031}));
}

void TestAppSettings::dataDirectoryIsCreatedAndStable()
{
    const QString expected = QDir::homePath() + QStringLiteral("/.config/Tessaro/Tessaro");
    // Removes the folder first, so that its existence below is the work of dataDirectory(). The
    // name appears twice in the path because organization and application are both called Tessaro.
    QDir(expected).removeRecursively();
    QDir(QDir::homePath() + QStringLiteral("/.config/Tessaro")).rmdir(QStringLiteral("Tessaro"));
    const QString first = tessaro::dataDirectory();
    QCOMPARE(first, expected);
    QVERIFY(QFileInfo(first).isDir());
    // The second call finds the folder in place and must return the same path.
    QCOMPARE(tessaro::dataDirectory(), first);
}

void TestAppSettings::settingsAndDataFoldersArePrivate_data()
{
    QTest::addColumn<bool>("earlierProfile");
    QTest::newRow("fresh profile") << false;
    // What an earlier version left under a 022 umask: folders 0755, the file 0644.
    QTest::newRow("open profile of an earlier version") << true;
}

void TestAppSettings::settingsAndDataFoldersArePrivate()
{
    QFETCH(bool, earlierProfile);
    const QString config = QDir::homePath() + QStringLiteral("/.config");
    const QString organisation = config + QStringLiteral("/Tessaro");
    const QString data = organisation + QStringLiteral("/Tessaro");
    // Both rows start without the program's folder, whatever init() or an earlier test put there.
    QVERIFY(QDir(organisation).removeRecursively());
    // ~/.config is the user's: whatever mode it has, it keeps.
    QVERIFY(setMode(config, 0751));
    // The most open umask a session can have, so that no mode below comes from it.
    const mode_t previous = ::umask(0);
    if (earlierProfile) {
        QVERIFY(QDir().mkpath(data));
        // With the umask at 0, mkpath would leave the folders open to everyone, so their modes are
        // set explicitly.
        QVERIFY(setMode(organisation, 0755) && setMode(data, 0755));
        {
            // Writes a value so that there is a file whose mode can be opened up below.
            QSettings settings;
            settings.setValue(QStringLiteral("ui/theme"), 1);
        }
        QVERIFY(setMode(m_file, 0644));
    }
    AppSettings &s = AppSettings::instance();
    s.load();
    // Modes are noted here and compared after the umask is restored, because a failing QCOMPARE
    // leaves the function at once and would leave the open umask to the tests that follow.
    const int afterLoad = tessaro::test::fileModeOf(m_file);
    // Differs from both the default 2 and the 1 stored in the earlier profile, so the last check
    // can tell that this save reached the file.
    s.theme = 0;
    s.save();
    const int afterSave = tessaro::test::fileModeOf(m_file);
    // A write from elsewhere in the program (the welcome flag) replaces the file as well.
    {
        QSettings settings;
        settings.setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    }
    const int afterOtherWrite = tessaro::test::fileModeOf(m_file);
    const QString dataFolder = tessaro::dataDirectory();
    ::umask(previous);

    QCOMPARE(dataFolder, data);
    // Expected in both rows: load() alone has to leave a private file behind, before anything is
    // saved.
    QCOMPARE(afterLoad, 0600);
    QCOMPARE(afterSave, 0600);
    QCOMPARE(afterOtherWrite, 0600);
    QCOMPARE(tessaro::test::fileModeOf(organisation), 0700);
    QCOMPARE(tessaro::test::fileModeOf(data), 0700);
    // 0751 is neither 0700 nor the common 0755, so a change to either of those on the parent
    // folder would be seen.
    QCOMPARE(tessaro::test::fileModeOf(config), 0751);
    // Shows that the separate write of the welcome flag kept the value saved before it.
    QCOMPARE(QSettings().value(QStringLiteral("ui/theme")).toInt(), 0);
}

TESSARO_TEST_GUILESS_MAIN(TestAppSettings)
#include "tst_app_settings.moc"
