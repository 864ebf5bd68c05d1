// The settings dialog as a user drives it: values typed and keys pressed into the real widgets, OK
// and Cancel clicked, the settings file of a temporary HOME (~/.config/Tessaro/Tessaro.conf) read
// back with QSettings. Message boxes go through the seam, which answers them; "Open app folder"
// hands its URL to a recorder instead of a file manager. The GPU probe looks into folders made
// here: an empty one (no backend) and one holding libggml-vulkan.so (a backend). The test has a
// session bus of its own with no Secret Service on it, so the API key stays in memory and no
// keyring of the machine is touched.
#include "app_settings.h"
#include "gpu_backend_probe.h"
#include "message_box.h"
#include "secret_store.h"
#include "session_bus.h"
#include "settings_dialog.h"
#include "test_environment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <memory>

using tessaro::AppSettings;
using tessaro::HotkeyBinding;
using tessaro::MessageBox;
using tessaro::SettingsDialog;

namespace {

// These equal Qt's Control, Shift and Alt modifier bits, written as plain ints because the
// settings file holds modifiers as numbers. Ctrl+Shift is 0x04000000 | 0x02000000 = 0x06000000.
constexpr int kCtrl = 0x04000000;
constexpr int kShift = 0x02000000;
constexpr int kAlt = 0x08000000;
constexpr int kCtrlShift = kCtrl | kShift;

// Compared with the shown box character for character, line breaks included, so a change to the
// dialog's wording has to be made here too.
const QString kNoBackendText =
    QStringLiteral("No libggml-cuda.so / libggml-vulkan.so detected; layers > 0 will likely have no effect.\n"
                   "Save this setting anyway?\n\nChoose \"No\" to revert to 0.");

// Reads the binding straight from the settings rather than from the AppSettings record, so a test
// sees what was really stored. A missing entry reads as 0, which makes a binding that was not
// written come out as {0, 0}.
HotkeyBinding storedHotkey(const QString &prefix)
{
    QSettings settings;
    return {settings.value(prefix + QStringLiteral("/modifiers")).toInt(),
            settings.value(prefix + QStringLiteral("/key")).toInt()};
}

// Writes a profile as a previous run of the program left it, and loads it into the record the
// dialog edits.
void storeProfile(int gpuLayers, int theme, const QString &language, HotkeyBinding translate, HotkeyBinding ocr)
{
    {
        // The inner scope matters: the QSettings destructor writes pending changes out, so the
        // file is complete before load() runs and before a test takes a snapshot with
        // settingsFileBytes().
        QSettings settings;
        // Removes whatever an earlier test stored, including the engine/server entries that are
        // not written below, so those are absent when the record is loaded.
        settings.clear();
        settings.setValue(QStringLiteral("engine/gpuLayers"), gpuLayers);
        // The dialog has no widget for this value. It is set to 1 so that
        // eachFlagFollowsItsOwnChange can see it survive a save.
        settings.setValue(QStringLiteral("engine/translateStyle"), 1);
        settings.setValue(QStringLiteral("ui/theme"), theme);
        settings.setValue(QStringLiteral("ui/language"), language);
        settings.setValue(QStringLiteral("hotkey/translate/modifiers"), translate.modifiers);
        settings.setValue(QStringLiteral("hotkey/translate/key"), translate.key);
        settings.setValue(QStringLiteral("hotkey/ocr/modifiers"), ocr.modifiers);
        settings.setValue(QStringLiteral("hotkey/ocr/key"), ocr.key);
    }
    // The dialog works on the in-memory record, so writing the file alone would leave it showing
    // the previous test's values.
    AppSettings::instance().load();
}

void storeDefaultProfile()
{
    // CPU only, theme index 2 ("Follow system"), automatic language and the default hotkeys.
    // init() stores this before each test, and tests that need other values overwrite it.
    storeProfile(0, 2, QStringLiteral("auto"), tessaro::defaultTranslateHotkey(), tessaro::defaultOcrHotkey());
}

// Returns the raw file so that "nothing was stored" can be checked byte for byte. A file that
// cannot be opened gives an empty array, which is why cancelStoresNothing first checks that its
// snapshot is not empty.
QByteArray settingsFileBytes()
{
    QFile file(QSettings().fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The flags the dialog set, by name, so a failure says which ones differ.
QStringList flagsSet(const SettingsDialog &dialog)
{
    // The names are appended in a fixed order, so the result can be compared directly with an
    // expected list. An untouched dialog gives an empty list.
    QStringList flags;
    if (dialog.gpuLayersChanged)
        flags << QStringLiteral("gpuLayers");
    if (dialog.hotkeysChanged)
        flags << QStringLiteral("hotkeys");
    if (dialog.themeChanged)
        flags << QStringLiteral("theme");
    if (dialog.languageChanged)
        flags << QStringLiteral("language");
    if (dialog.engineChanged)
        flags << QStringLiteral("engine");
    return flags;
}

// The dialog, open (window-modal, as exec would show it, but without a nested event loop) and
// its widgets by name.
struct OpenDialog {
    // Passes the probe folder to the dialog, which lets a test choose between a machine with a GPU
    // backend and one without. The lookups go by object name, so renaming a widget in the dialog
    // leaves a null pointer here.
    explicit OpenDialog(const QString &probeFolder)
        : dialog(nullptr, probeFolder)
    {
        dialog.open();
        gpuLayers = dialog.findChild<QSpinBox *>(QStringLiteral("gpuLayers"));
        theme = dialog.findChild<QComboBox *>(QStringLiteral("theme"));
        language = dialog.findChild<QComboBox *>(QStringLiteral("language"));
        info = dialog.findChild<QLabel *>(QStringLiteral("infoBox"));
        hint = dialog.findChild<QLabel *>(QStringLiteral("faintHint"));
        applySuggested = dialog.findChild<QPushButton *>(QStringLiteral("applySuggestedLayers"));
        openAppFolder = dialog.findChild<QPushButton *>(QStringLiteral("openAppFolder"));
        translateHotkey = dialog.findChild<QKeySequenceEdit *>(QStringLiteral("translateHotkey"));
        ocrHotkey = dialog.findChild<QKeySequenceEdit *>(QStringLiteral("ocrHotkey"));
        // Found by type, not by name, so this expects the dialog to hold a single button box.
        buttons = dialog.findChild<QDialogButtonBox *>();
        tabs = dialog.findChild<QTabWidget *>(QStringLiteral("settingsTabs"));
        localModel = dialog.findChild<QRadioButton *>(QStringLiteral("engineLocalModel"));
        inferenceServer = dialog.findChild<QRadioButton *>(QStringLiteral("engineInferenceServer"));
        serverUrl = dialog.findChild<QLineEdit *>(QStringLiteral("serverBaseUrl"));
        serverModel = dialog.findChild<QComboBox *>(QStringLiteral("serverModel"));
        listModels = dialog.findChild<QPushButton *>(QStringLiteral("listServerModels"));
        apiKey = dialog.findChild<QLineEdit *>(QStringLiteral("serverApiKey"));
        keyNotice = dialog.findChild<QLabel *>(QStringLiteral("apiKeyNotice"));
        allowUnencrypted = dialog.findChild<QCheckBox *>(QStringLiteral("allowUnencrypted"));
        unencryptedWarning = dialog.findChild<QLabel *>(QStringLiteral("unencryptedWarning"));
        caFile = dialog.findChild<QLineEdit *>(QStringLiteral("serverCaFile"));
        browseCaFile = dialog.findChild<QPushButton *>(QStringLiteral("browseCaFile"));
        testConnection = dialog.findChild<QPushButton *>(QStringLiteral("testConnection"));
        connectionResult = dialog.findChild<QLabel *>(QStringLiteral("connectionResult"));
    }
    // Tells whether every lookup succeeded. The two tests that examine the General and the Engine
    // tab check it first; the other tests use the pointers directly.
    bool complete() const
    {
        return gpuLayers && theme && language && info && hint && applySuggested && openAppFolder && translateHotkey &&
               ocrHotkey && buttons && tabs && localModel && inferenceServer && serverUrl && serverModel &&
               listModels && apiKey && keyNotice && allowUnencrypted && unencryptedWarning && caFile && browseCaFile &&
               testConnection && connectionResult;
    }
    // The server's fields, in the order of the tab, for checks that go over all of them.
    QList<QWidget *> serverFields() const
    {
        // The list and test buttons are left out because they depend on more than the chosen
        // engine: they also need a provider or tester function to be set.
        return {serverUrl, serverModel, apiKey, allowUnencrypted, caFile, browseCaFile};
    }
    // Index 1 is the Engine tab. It has to be the current page before its widgets are clicked, as
    // a page in the background is not on screen.
    void showEngineTab() const { tabs->setCurrentIndex(1); }
    void chooseServer() const
    {
        showEngineTab();
        QTest::mouseClick(inferenceServer, Qt::LeftButton);
    }
    // Selecting everything first makes the typed text replace the old one. With empty text no key
    // is sent and the field keeps its content, so the "empty" address row relies on a field that
    // opens empty.
    void typeInto(QLineEdit *edit, const QString &text) const
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Maps the editor names used in the test tables to widgets. Anything other than "translate"
    // means the OCR editor.
    QKeySequenceEdit *hotkeyEditor(const QString &which) const
    {
        return which == QLatin1String("translate") ? translateHotkey : ocrHotkey;
    }
    void typeLayers(const QString &digits) const
    {
        QTest::keyClick(gpuLayers, Qt::Key_A, Qt::ControlModifier); // select what is there
        // Typed rather than set with setValue(), so the digits pass through the spin box's own
        // input check as they would for a user.
        QTest::keyClicks(gpuLayers, digits);
    }
    void clickOk() const { QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton); }
    void clickCancel() const { QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton); }

    // Owns all the widgets the pointers below refer to, so those pointers are valid only while
    // this object lives. Their null initialisers run before the constructor body fills them in.
    SettingsDialog dialog;
    QSpinBox *gpuLayers = nullptr;
    QComboBox *theme = nullptr;
    QComboBox *language = nullptr;
    QLabel *info = nullptr;
    QLabel *hint = nullptr;
    QPushButton *applySuggested = nullptr;
    QPushButton *openAppFolder = nullptr;
    QKeySequenceEdit *translateHotkey = nullptr;
    QKeySequenceEdit *ocrHotkey = nullptr;
    QDialogButtonBox *buttons = nullptr;
    QTabWidget *tabs = nullptr;
    QRadioButton *localModel = nullptr;
    QRadioButton *inferenceServer = nullptr;
    QLineEdit *serverUrl = nullptr;
    QComboBox *serverModel = nullptr;
    QPushButton *listModels = nullptr;
    QLineEdit *apiKey = nullptr;
    QLabel *keyNotice = nullptr;
    QCheckBox *allowUnencrypted = nullptr;
    QLabel *unencryptedWarning = nullptr;
    QLineEdit *caFile = nullptr;
    QPushButton *browseCaFile = nullptr;
    QPushButton *testConnection = nullptr;
    QLabel *connectionResult = nullptr;
};

// Presses one combination into a key-sequence editor and waits, bounded, until the editor
// finishes editing on its own (one second after the key is released).
bool typeHotkey(QKeySequenceEdit *editor, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // The spy has to exist before the key is pressed, otherwise an early signal would be missed.
    QSignalSpy finished(editor, &QKeySequenceEdit::editingFinished);
    QTest::keyClick(editor, key, modifiers);
    // wait() reports only signals that arrive while it waits. The count covers one that came
    // before, and five seconds leave ample room for the editor's one-second delay.
    return finished.wait(5000) || finished.count() > 0;
}

// Clicks the clear button at the editor's right edge, as a user empties it.
bool clearHotkey(QKeySequenceEdit *editor)
{
    // The key-sequence editor wraps a line edit, and the clear button is a tool button inside
    // that, so both levels have to be looked up.
    auto *lineEdit = editor->findChild<QLineEdit *>();
    auto *clearButton = lineEdit ? lineEdit->findChild<QToolButton *>() : nullptr;
    // The button is not visible when there is nothing to clear, so calling this on an empty editor
    // returns false rather than passing unnoticed.
    if (!clearButton || !clearButton->isVisible())
        return false;
    QTest::mouseClick(clearButton, Qt::LeftButton);
    // Confirms that the click took effect; a click that missed the button also gives false.
    return editor->keySequence().isEmpty();
}

} // namespace

namespace tessaro {
// How QCOMPARE prints a binding when it fails.
char *toString(const HotkeyBinding &binding)
{
    // QCOMPARE finds this overload through the namespace of its argument, which is why it stands
    // in tessaro and not with the helpers above.
    const QString text = QKeySequence(QKeyCombination::fromCombined(binding.combination())).toString();
    // Shows the readable form next to the raw numbers, since two bindings may look alike as text.
    // Ctrl+Shift+K prints as "Ctrl+Shift+K (0x06000000 | 0x4b)". The returned array is allocated
    // for Qt Test, which frees it.
    return QTest::toString(QStringLiteral("%1 (0x%2 | 0x%3)")
                               .arg(text)
                               .arg(uint(binding.modifiers), 8, 16, QLatin1Char('0'))
                               .arg(uint(binding.key), 0, 16));
}
} // namespace tessaro

// Lets a binding be used as a column type in the test tables and fetched again with QFETCH.
Q_DECLARE_METATYPE(tessaro::HotkeyBinding)

class TestSettingsDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each test and each data row, so a row does not
    // inherit the profile or the hooks of the row before.
    void init();
    void cleanup();

    void buildsTheRowsInOrder();
    void probeTextAndSuggestionComeFromTheProbe_data();
    void probeTextAndSuggestionComeFromTheProbe();
    void storedLayersShowWithinTheSpinRange_data();
    void storedLayersShowWithinTheSpinRange();
    void storedLayers200AreStoredAs99();
    void layersWithoutBackendAskBeforeStoring_data();
    void layersWithoutBackendAskBeforeStoring();
    void layersWithBackendAreStoredWithoutQuestion();
    void opensWithTheStoredThemeAndHotkeys();
    void typedHotkeyIsStored_data();
    void typedHotkeyIsStored();
    void clearedHotkeyStoresTheDefault_data();
    void clearedHotkeyStoresTheDefault();
    void editorKeepsOnlyTheFirstCombination();
    void refusedHotkeysKeepTheDialogOpenAndStoreNothing_data();
    void refusedHotkeysKeepTheDialogOpenAndStoreNothing();
    void focusInAHotkeyEditorIsReported();
    void eachFlagFollowsItsOwnChange_data();
    void eachFlagFollowsItsOwnChange();
    void languageComboListsTheTable();
    void languageComboSelectsTheStoredCode_data();
    void languageComboSelectsTheStoredCode();
    void languageIsStoredAsTheItemCode_data();
    void languageIsStoredAsTheItemCode();
    void cancelStoresNothing();
    void applySuggestedWithoutBackendExplains();
    void applySuggestedWithBackendSets99();
    void openAppFolderOpensTheApplicationFolder();

    // Test slots run in the order of declaration. This one has to stay ahead of the tests that
    // choose the server, because they switch the secret store to memory for the rest of the
    // process and it checks that this has not happened yet.
    void engineTabOpensOnTheLocalModel();
    void dialogFitsASmallScreen_data();
    void dialogFitsASmallScreen();
    void choosingTheServerEnablesItsFields();
    void tickingUnencryptedShowsTheWarning();
    void refusedServerAddressKeepsTheDialogOpen_data();
    void refusedServerAddressKeepsTheDialogOpen();
    void acceptedServerIsStoredWithoutTheKey_data();
    void acceptedServerIsStoredWithoutTheKey();
    void localModelStoresWithoutCheckingTheAddress();
    void storedServerOpensAsStored();
    void listModelsAndTestConnectionShowTheAnswers();
    void listModelsIsNotAskedForARefusedAddress();

private:
    // Both folders live as long as the test object and are shared by all tests, which only read
    // them. A test that put a file into one would change the probe's answer for those after it.
    QTemporaryDir m_noBackend;
    QTemporaryDir m_vulkanBackend;
};

void TestSettingsDialog::initTestCase()
{
    // A default-constructed QSettings takes its file path from these two names, so they must be
    // set before the first one is created.
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    // Guards the whole run: the tests clear and rewrite this file, so it has to lie below the
    // temporary home.
    QCOMPARE(QSettings().fileName(), QDir::homePath() + QStringLiteral("/.config/Tessaro/Tessaro.conf"));
    QVERIFY(m_noBackend.isValid());
    QVERIFY(m_vulkanBackend.isValid());
    // An empty file is enough, because the probe goes by the name.
    QFile library(m_vulkanBackend.filePath(QStringLiteral("libggml-vulkan.so")));
    QVERIFY(library.open(QIODevice::WriteOnly));
    // Checks the two folders up front. If the probe misjudged one, many later tests would fail for
    // a reason that is hard to see from their messages.
    QVERIFY(tessaro::GpuBackendProbe::probe(m_vulkanBackend.path()).backendFound);
    QVERIFY(!tessaro::GpuBackendProbe::probe(m_noBackend.path()).backendFound);
}

void TestSettingsDialog::init()
{
    // Also resets the in-memory record, since storing a profile loads it again. Tests with other
    // needs store their own profile before they open the dialog.
    storeDefaultProfile();
    // A box the dialog shows unexpectedly is answered No and shows up in takeShown().
    MessageBox::setNonInteractive(true, QMessageBox::No);
}

void TestSettingsDialog::cleanup()
{
    // The message box mode and the three hooks are static and outlive the dialog. Several tests
    // install lambdas that capture local variables by reference, and those variables are gone once
    // the test has returned, so the hooks must be emptied here.
    MessageBox::setNonInteractive(false);
    SettingsDialog::setUrlOpener({});
    SettingsDialog::setModelListProvider({});
    SettingsDialog::setConnectionTester({});
}

void TestSettingsDialog::buildsTheRowsInOrder()
{
    OpenDialog d(m_noBackend.path());
    QVERIFY(d.complete());
    QCOMPARE(d.dialog.windowTitle(), QStringLiteral("Settings · Tessaro"));
    QCOMPARE(d.dialog.minimumWidth(), 520);

    QCOMPARE(d.tabs->count(), 2);
    QCOMPARE(d.tabs->tabText(0), QStringLiteral("General"));
    QCOMPARE(d.tabs->tabText(1), QStringLiteral("Engine"));
    QCOMPARE(d.tabs->currentIndex(), 0);
    QWidget *general = d.tabs->widget(0);
    // The form is found by type inside the first page, so the search cannot pick up the form of
    // the Engine tab.
    auto *form = general->findChild<QFormLayout *>();
    QVERIFY(form);
    QStringList labels;
    QList<QObject *> fields;
    // Flattens the form into a list of labels and a list of fields, so that order and pairing are
    // checked together: index n in one belongs to index n in the other.
    for (int row = 0; row < form->rowCount(); ++row) {
        // Each row of this form is expected to have a label item, even the row of GPU buttons,
        // whose label text is empty.
        auto *label = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        labels.append(label ? label->text() : QStringLiteral("<no label>"));
        QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole);
        // A field is either a widget or a nested layout. The cast gives both branches the common
        // type QObject*, without which the conditional would not compile.
        fields.append(field->widget() ? static_cast<QObject *>(field->widget()) : field->layout());
    }
    QCOMPARE(labels, (QStringList{"GPU layers (n_gpu_layers)", "Theme", "Language", "GPU backend detection", "",
                                  "Translate selection", "Screenshot OCR"}));
    QCOMPARE(fields.at(0), d.gpuLayers);
    QCOMPARE(fields.at(1), d.theme);
    QCOMPARE(fields.at(2), d.language);
    QCOMPARE(fields.at(3), d.info);
    // The fifth row holds two buttons side by side, so its field is a layout and not a widget.
    auto *gpuButtons = qobject_cast<QBoxLayout *>(fields.at(4));
    QVERIFY(gpuButtons);
    QCOMPARE(gpuButtons->itemAt(0)->widget(), d.applySuggested);
    QCOMPARE(gpuButtons->itemAt(1)->widget(), d.openAppFolder);
    // The stretch after the buttons takes up the spare width and keeps them at the left.
    QVERIFY(gpuButtons->itemAt(2)->spacerItem());
    QCOMPARE(fields.at(5), d.translateHotkey);
    QCOMPARE(fields.at(6), d.ocrHotkey);

    QCOMPARE(d.gpuLayers->minimum(), 0);
    // The upper limit equals the 99 layers the probe suggests for a backend, so applying the
    // suggestion is not cut off.
    QCOMPARE(d.gpuLayers->maximum(), 99);
    QCOMPARE(d.gpuLayers->toolTip(), QStringLiteral("0 = CPU only; >0 tries to offload that many layers to the GPU "
                                                    "(requires a backend like ggml-cuda)"));
    QCOMPARE(d.theme->count(), 3);
    QCOMPARE(d.theme->itemText(0), QStringLiteral("Light"));
    QCOMPARE(d.theme->itemText(1), QStringLiteral("Dark"));
    QCOMPARE(d.theme->itemText(2), QStringLiteral("Follow system"));
    // The theme items carry no data, so the index itself is what gets stored: 0 light, 1 dark, 2
    // follow the system. Reordering the items would change the meaning of stored profiles.
    QCOMPARE(d.theme->itemData(0), QVariant());
    QVERIFY(d.info->wordWrap());
    QCOMPARE(d.openAppFolder->text(), QStringLiteral("Open app folder"));

    QVERIFY(d.hint->wordWrap());
    QCOMPARE(d.hint->text(), QStringLiteral("Settings are stored locally only. Changing GPU layers reloads the "
                                            "translation model.\nHotkeys should include Ctrl/Shift to avoid "
                                            "conflicts with the system."));
    // The hint sits below the form on the first tab, the buttons below the tabs.
    auto *page = qobject_cast<QVBoxLayout *>(general->layout());
    QVERIFY(page);
    // A vertical layout's item holds either a layout or a widget: the form is the first kind, the
    // hint the second, hence the different accessors.
    QCOMPARE(page->itemAt(0)->layout(), form);
    QCOMPARE(page->itemAt(1)->widget(), d.hint);
    auto *layout = qobject_cast<QVBoxLayout *>(d.dialog.layout());
    QVERIFY(layout);
    QCOMPARE(layout->itemAt(0)->widget(), d.tabs);
    QCOMPARE(layout->itemAt(1)->widget(), d.buttons);
    QCOMPARE(d.buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

void TestSettingsDialog::probeTextAndSuggestionComeFromTheProbe_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("suggested");
    // The suggested number is written out rather than taken from the probe, so the test fails if
    // the probe itself starts to answer differently.
    QTest::newRow("no backend") << m_noBackend.path() << 0;
    QTest::newRow("Vulkan backend") << m_vulkanBackend.path() << 99;
    // What the program does: the application's own folder, which holds no GPU backend here.
    QTest::newRow("application folder") << QString() << 0;
}

void TestSettingsDialog::probeTextAndSuggestionComeFromTheProbe()
{
    QFETCH(QString, folder);
    QFETCH(int, suggested);
    // The expected text comes from a separate probe of the same folder. This checks that the
    // dialog shows the details unaltered, while their wording is tested with the probe itself.
    const tessaro::GpuProbeResult probe = tessaro::GpuBackendProbe::probe(folder);
    QCOMPARE(int(probe.suggestedLayers), suggested);

    OpenDialog d(folder);
    QCOMPARE(d.info->text(), probe.details);
    // An empty folder argument stands for the executable's folder, so that path has to appear at
    // the end in its place.
    QVERIFY(d.info->text().endsWith(
        QDir::toNativeSeparators(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder)));
    QCOMPARE(d.applySuggested->text(), QStringLiteral("Apply suggested layers (%1)").arg(suggested));
}

void TestSettingsDialog::storedLayersShowWithinTheSpinRange_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    // The column pairs are the value in the file and the value in the spin box, whose range is 0
    // to 99. Values outside it land on the nearer end.
    QTest::newRow("200 shows as 99") << 200 << 99;
    QTest::newRow("99") << 99 << 99;
    QTest::newRow("20") << 20 << 20;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("-5 shows as 0") << -5 << 0;
}

void TestSettingsDialog::storedLayersShowWithinTheSpinRange()
{
    QFETCH(int, stored);
    QFETCH(int, shown);
    // The number is written as it is, so a value such as 200 or -5 really reaches the dialog
    // through the loaded record.
    storeProfile(stored, 2, QStringLiteral("auto"), tessaro::defaultTranslateHotkey(), tessaro::defaultOcrHotkey());
    OpenDialog d(m_vulkanBackend.path());
    QCOMPARE(d.gpuLayers->value(), shown);
}

void TestSettingsDialog::storedLayers200AreStoredAs99()
{
    storeProfile(200, 2, QStringLiteral("auto"), tessaro::defaultTranslateHotkey(), tessaro::defaultOcrHotkey());
    // With a backend present no question is asked about layers above 0, so the result depends on
    // the clamping alone.
    OpenDialog d(m_vulkanBackend.path());
    d.clickOk();
    QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(QSettings().value(QStringLiteral("engine/gpuLayers")).toInt(), 99);
    // The flag is set although nobody touched the field: the record held 200, the spin box cut it
    // to 99, and OK stored a number different from the one loaded.
    QCOMPARE(flagsSet(d.dialog), QStringList{"gpuLayers"});
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void TestSettingsDialog::layersWithoutBackendAskBeforeStoring_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("flags");
    // The default profile holds 0 layers, so storing 20 counts as a change, while going back to 0
    // does not and leaves the flags empty.
    QTest::newRow("Yes keeps 20") << QMessageBox::Yes << 20 << QStringList{"gpuLayers"};
    QTest::newRow("No stores 0") << QMessageBox::No << 0 << QStringList{};
    // NoButton stands for a box closed without an answer. It has to end like No, not like Yes.
    QTest::newRow("closing the box stores 0") << QMessageBox::NoButton << 0 << QStringList{};
}

void TestSettingsDialog::layersWithoutBackendAskBeforeStoring()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(int, stored);
    QFETCH(QStringList, flags);
    // Replaces the answer No that init() installed, and must happen before OK is clicked, because
    // the box is answered as soon as it is shown.
    MessageBox::setNonInteractive(true, answer);

    OpenDialog d(m_noBackend.path());
    d.typeLayers(QStringLiteral("20"));
    QCOMPARE(d.gpuLayers->value(), 20);
    d.clickOk();

    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    // Exactly one box: the question must not be repeated or followed by another message.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, QMessageBox::Question);
    QCOMPARE(shown.first().title, QStringLiteral("GPU backend not ready"));
    QCOMPARE(shown.first().text, kNoBackendText);
    QCOMPARE(shown.first().buttons, QMessageBox::Yes | QMessageBox::No);
    // NoButton here means that the dialog names no default button when it asks.
    QCOMPARE(shown.first().defaultButton, QMessageBox::NoButton);

    // All three answers close the dialog with OK. Declining gives up the layer count and nothing
    // else, so the other settings are still saved.
    QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(d.gpuLayers->value(), stored); // the spin box shows what was stored
    QCOMPARE(QSettings().value(QStringLiteral("engine/gpuLayers")).toInt(), stored);
    // The file and the in-memory record are checked separately, since the running program reads
    // the record and the next start reads the file.
    QCOMPARE(AppSettings::instance().gpuLayers, stored);
    QCOMPARE(flagsSet(d.dialog), flags);
}

void TestSettingsDialog::layersWithBackendAreStoredWithoutQuestion()
{
    OpenDialog d(m_vulkanBackend.path());
    d.typeLayers(QStringLiteral("20"));
    d.clickOk();
    // The same 20 layers raise a question in the test above; the backend library in the folder is
    // the only difference.
    QVERIFY(MessageBox::takeShown().isEmpty());
    QCOMPARE(QSettings().value(QStringLiteral("engine/gpuLayers")).toInt(), 20);
    QCOMPARE(flagsSet(d.dialog), QStringList{"gpuLayers"});
}

void TestSettingsDialog::opensWithTheStoredThemeAndHotkeys()
{
    // Theme and both hotkeys differ from the default profile, so a dialog that ignored the record
    // and showed defaults would fail.
    storeProfile(0, 1, QStringLiteral("auto"), {kAlt, Qt::Key_Q}, {kCtrl | kAlt, Qt::Key_W});
    OpenDialog d(m_noBackend.path());
    QCOMPARE(d.theme->currentIndex(), 1);
    // The stored pair of modifiers and key is joined into one combination for the editor: Alt
    // (0x08000000) with Q opens as Alt+Q.
    QCOMPARE(d.translateHotkey->keySequence(), QKeySequence(Qt::ALT | Qt::Key_Q));
    QCOMPARE(d.ocrHotkey->keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W));
}

void TestSettingsDialog::typedHotkeyIsStored_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<HotkeyBinding>("stored");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // A key typed without any modifier gets Ctrl+Shift added when it is stored, so a bare F8 does
    // not become a global hotkey.
    QTest::newRow("translate: F8 becomes Ctrl+Shift+F8")
        << QStringLiteral("translate") << int(Qt::Key_F8) << none << HotkeyBinding{kCtrlShift, Qt::Key_F8};
    QTest::newRow("ocr: F8 becomes Ctrl+Shift+F8")
        << QStringLiteral("ocr") << int(Qt::Key_F8) << none << HotkeyBinding{kCtrlShift, Qt::Key_F8};
    QTest::newRow("translate: plain K becomes Ctrl+Shift+K")
        << QStringLiteral("translate") << int(Qt::Key_K) << none << HotkeyBinding{kCtrlShift, Qt::Key_K};
    // Alt alone is enough for a hotkey, so nothing is added. The expected modifiers are kAlt and
    // not kAlt with kCtrlShift.
    QTest::newRow("translate: Alt+F9 is kept")
        << QStringLiteral("translate") << int(Qt::Key_F9) << Qt::KeyboardModifiers(Qt::AltModifier)
        << HotkeyBinding{kAlt, Qt::Key_F9};
    // With two modifiers typed, both must be stored exactly as given.
    QTest::newRow("ocr: Ctrl+Alt+P is kept")
        << QStringLiteral("ocr") << int(Qt::Key_P) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)
        << HotkeyBinding{kCtrl | kAlt, Qt::Key_P};
    // C with Ctrl and Alt copies nowhere, and Meta counts as much as Ctrl.
    QTest::newRow("translate: Ctrl+Alt+C is kept")
        << QStringLiteral("translate") << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)
        << HotkeyBinding{kCtrl | kAlt, Qt::Key_C};
    // There is no short constant for Meta above, so Qt's own value is converted to int to fit the
    // binding.
    QTest::newRow("ocr: Meta+Shift+F8 is kept")
        << QStringLiteral("ocr") << int(Qt::Key_F8) << Qt::KeyboardModifiers(Qt::MetaModifier | Qt::ShiftModifier)
        << HotkeyBinding{int(Qt::MetaModifier) | kShift, Qt::Key_F8};
}

void TestSettingsDialog::typedHotkeyIsStored()
{
    QFETCH(QString, editor);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(HotkeyBinding, stored);

    OpenDialog d(m_noBackend.path());
    // Waits until the editor has finished, because it goes on recording for about a second and OK
    // should see the final combination.
    QVERIFY(typeHotkey(d.hotkeyEditor(editor), Qt::Key(key), modifiers));
    d.clickOk();

    const QString other = editor == QLatin1String("translate") ? QStringLiteral("ocr") : QStringLiteral("translate");
    // The other editor is left alone in each row, so its default must come back unchanged. This
    // catches the two bindings being swapped or stored to the same place.
    const HotkeyBinding otherDefault =
        other == QLatin1String("ocr") ? tessaro::defaultOcrHotkey() : tessaro::defaultTranslateHotkey();
    QCOMPARE(storedHotkey(QStringLiteral("hotkey/") + editor), stored);
    QCOMPARE(storedHotkey(QStringLiteral("hotkey/") + other), otherDefault);
    QCOMPARE(flagsSet(d.dialog), QStringList{"hotkeys"});
}

void TestSettingsDialog::clearedHotkeyStoresTheDefault_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<HotkeyBinding>("stored");
    // The default is the expected result, not an empty binding, so an emptied editor does not
    // leave the action without a hotkey.
    QTest::newRow("translate") << QStringLiteral("translate") << tessaro::defaultTranslateHotkey();
    QTest::newRow("ocr") << QStringLiteral("ocr") << tessaro::defaultOcrHotkey();
}

void TestSettingsDialog::clearedHotkeyStoresTheDefault()
{
    QFETCH(QString, editor);
    QFETCH(HotkeyBinding, stored);
    // Both bindings differ from the defaults, so storing the previous one would show.
    storeProfile(0, 2, QStringLiteral("auto"), {kAlt, Qt::Key_Q}, {kAlt, Qt::Key_W});

    OpenDialog d(m_noBackend.path());
    // Fails when the button is missing or hidden, so the test cannot go on with an editor that
    // still holds its combination.
    QVERIFY(clearHotkey(d.hotkeyEditor(editor)));
    d.clickOk();
    QCOMPARE(storedHotkey(QStringLiteral("hotkey/") + editor), stored);
    // The flag is set because the default differs from the Alt combination in the profile. Had the
    // profile held the default already, there would be no change to report.
    QCOMPARE(flagsSet(d.dialog), QStringList{"hotkeys"});
}

void TestSettingsDialog::editorKeepsOnlyTheFirstCombination()
{
    OpenDialog d(m_noBackend.path());
    // Created before the first key so that the count covers the whole editing, from the first
    // press on.
    QSignalSpy finished(d.ocrHotkey, &QKeySequenceEdit::editingFinished);
    // Two combinations in quick succession: Qt's editor records both.
    QTest::keyClick(d.ocrHotkey, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    // Has to follow within the editor's delay, otherwise the first combination would be finished
    // on its own and the count of 2 below would not be reached.
    QTest::keyClick(d.ocrHotkey, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(d.ocrHotkey->keySequence().count(), 2);
    // The dialog cuts the sequence when editing finishes, so the test waits for that signal and
    // then expects the first combination, Ctrl+Alt+A, alone.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
    QCOMPARE(d.ocrHotkey->keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
    d.clickOk();
    // The braced value is in parentheses because the macro would otherwise split it at the comma.
    QCOMPARE(storedHotkey(QStringLiteral("hotkey/ocr")), (HotkeyBinding{kCtrl | kAlt, Qt::Key_A}));
}

void TestSettingsDialog::refusedHotkeysKeepTheDialogOpenAndStoreNothing_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("message");

    // Builds the expected message for a combination whose only modifier is Shift; the name is the
    // label of the hotkey's row.
    const auto shiftOnly = [](const QString &name) {
        return QStringLiteral("The hotkey for \"%1\" needs Ctrl, Alt or Meta: Shift alone would take a key away "
                              "from typing.")
            .arg(name);
    };
    // Builds the expected message for reserved editing keys. Both values go into one arg() call,
    // so the text of the first is not searched for the second placeholder.
    const auto editingKey = [](const QString &keys, const QString &name) {
        return QStringLiteral("%1 is an editing key that every application needs. Choose another combination for "
                              "\"%2\".")
            .arg(keys, name);
    };
    const QString translate = QStringLiteral("Translate selection");
    const QString ocr = QStringLiteral("Screenshot OCR");
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

    // Shift+F8 is refused, while a bare F8 is accepted: the bare key gets Ctrl+Shift added, but a
    // modifier the user chose is not extended.
    QTest::newRow("translate: Shift+F8") << QStringLiteral("translate") << int(Qt::Key_F8)
                                         << Qt::KeyboardModifiers(Qt::ShiftModifier) << shiftOnly(translate);
    QTest::newRow("ocr: Shift+K") << QStringLiteral("ocr") << int(Qt::Key_K) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << shiftOnly(ocr);
    // The editing keys are spread over both editors so that each message is checked with the label
    // it belongs to.
    QTest::newRow("translate: Ctrl+C") << QStringLiteral("translate") << int(Qt::Key_C) << ctrl
                                       << editingKey(QStringLiteral("Ctrl+C"), translate);
    QTest::newRow("ocr: Ctrl+C") << QStringLiteral("ocr") << int(Qt::Key_C) << ctrl
                                 << editingKey(QStringLiteral("Ctrl+C"), ocr);
    QTest::newRow("ocr: Ctrl+V") << QStringLiteral("ocr") << int(Qt::Key_V) << ctrl
                                 << editingKey(QStringLiteral("Ctrl+V"), ocr);
    QTest::newRow("translate: Ctrl+X") << QStringLiteral("translate") << int(Qt::Key_X) << ctrl
                                       << editingKey(QStringLiteral("Ctrl+X"), translate);
    QTest::newRow("translate: Ctrl+Z") << QStringLiteral("translate") << int(Qt::Key_Z) << ctrl
                                       << editingKey(QStringLiteral("Ctrl+Z"), translate);
    QTest::newRow("ocr: Ctrl+A") << QStringLiteral("ocr") << int(Qt::Key_A) << ctrl
                                 << editingKey(QStringLiteral("Ctrl+A"), ocr);
    QTest::newRow("translate: Ctrl+S") << QStringLiteral("translate") << int(Qt::Key_S) << ctrl
                                       << editingKey(QStringLiteral("Ctrl+S"), translate);
    // Adding Shift does not free an editing key by itself: the Shift forms of Z and V are refused
    // as well, though Ctrl+Shift is accepted for K and F8.
    QTest::newRow("ocr: Ctrl+Shift+Z") << QStringLiteral("ocr") << int(Qt::Key_Z) << ctrlShift
                                       << editingKey(QStringLiteral("Ctrl+Shift+Z"), ocr);
    QTest::newRow("translate: Ctrl+Shift+V") << QStringLiteral("translate") << int(Qt::Key_V) << ctrlShift
                                             << editingKey(QStringLiteral("Ctrl+Shift+V"), translate);
    // The translate hotkey is still at its default, Ctrl+Shift+T, so typing the same into the OCR
    // editor makes the two collide.
    QTest::newRow("ocr: the translate combination")
        << QStringLiteral("ocr") << int(Qt::Key_T) << ctrlShift
        << QStringLiteral("Both hotkeys are Ctrl+Shift+T. Choose a different combination for each.");
    // The comparison has to use the completed combination: a bare O turns into Ctrl+Shift+O, which
    // is the OCR default. Comparing what was typed would find no clash.
    QTest::newRow("translate: a bare O, which becomes the OCR combination")
        << QStringLiteral("translate") << int(Qt::Key_O) << Qt::KeyboardModifiers(Qt::NoModifier)
        << QStringLiteral("Both hotkeys are Ctrl+Shift+O. Choose a different combination for each.");
}

// OK with a combination that cannot be a global hotkey says why and keeps the dialog open with
// nothing stored, before the GPU question (layers without a backend) would be asked.
void TestSettingsDialog::refusedHotkeysKeepTheDialogOpenAndStoreNothing()
{
    QFETCH(QString, editor);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, message);

    // Taken after init() has stored the default profile and before the dialog opens, so any write
    // by the dialog shows up as a difference.
    const QByteArray before = settingsFileBytes();
    OpenDialog d(m_noBackend.path());
    // A widget can hold the keyboard focus only in the active window, and the focus is checked at
    // the end.
    QVERIFY(QTest::qWaitForWindowActive(&d.dialog));
    // Sets up the GPU question on purpose: 20 layers without a backend would ask. As just one box
    // is expected below, the hotkey check must come first and stop the saving.
    d.typeLayers(QStringLiteral("20"));
    QVERIFY(typeHotkey(d.hotkeyEditor(editor), Qt::Key(key), modifiers));
    d.clickOk();

    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, QMessageBox::Warning);
    QCOMPARE(shown.first().title, QStringLiteral("Hotkey not saved"));
    QCOMPARE(shown.first().text, message);
    // Needed beside the next check, because result() is also Rejected for a dialog that has not
    // been closed yet. Visibility is what shows that it stayed open.
    QVERIFY(d.dialog.isVisible());
    QCOMPARE(d.dialog.result(), int(QDialog::Rejected));
    QCOMPARE(settingsFileBytes(), before);
    QCOMPARE(flagsSet(d.dialog), QStringList{});
    // The editor to fix has the focus (which also keeps the hotkeys out of its way).
    // A duplicate sends the user to the OCR editor, the second of the two.
    const bool duplicate = message.startsWith(QLatin1String("Both"));
    // In the row with the bare O the translate editor was the one changed, yet the focus still
    // goes to the OCR editor. The wait allows for focus changes that arrive through the event
    // loop.
    QTRY_VERIFY_WITH_TIMEOUT(d.hotkeyEditor(duplicate ? QStringLiteral("ocr") : editor)->hasFocus(), 5000);
    QVERIFY(d.dialog.isEditingHotkey());
}

// The owner of the global hotkeys suspends them while either editor has the focus; moving between
// the editors keeps them suspended, and closing the dialog ends it.
void TestSettingsDialog::focusInAHotkeyEditorIsReported()
{
    OpenDialog d(m_noBackend.path());
    QSignalSpy changed(&d.dialog, &SettingsDialog::hotkeyEditingChanged);
    QVERIFY(QTest::qWaitForWindowActive(&d.dialog));
    // Turns the recorded signals into a plain list of their values, so the whole history is
    // compared each time and an extra signal is noticed.
    const auto reported = [&changed] {
        QList<bool> values;
        // as_const keeps the range loop from detaching the spy's list and copying it.
        for (const QList<QVariant> &arguments : std::as_const(changed))
            values.append(arguments.first().toBool());
        return values;
    };
    // Starts from a field that is no hotkey editor, so the first report below is caused by the
    // move into one.
    d.gpuLayers->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(d.gpuLayers->hasFocus(), 5000);
    QCOMPARE(reported(), QList<bool>{});

    d.ocrHotkey->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(reported(), QList<bool>{true}, 5000);
    QVERIFY(d.dialog.isEditingHotkey());
    d.translateHotkey->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(d.translateHotkey->hasFocus(), 5000);
    // Still a single true: going from one editor to the other must not report false and then true,
    // which would switch the global hotkeys on for a moment.
    QCOMPARE(reported(), QList<bool>{true});
    d.theme->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(reported(), (QList<bool>{true, false}), 5000);
    QVERIFY(!d.dialog.isEditingHotkey());

    // Enters an editor again so that the dialog is closed while one has the focus.
    d.translateHotkey->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(reported(), (QList<bool>{true, false, true}), 5000);
    d.dialog.reject();
    // Compared at once, without waiting, so the closing false has to be sent before reject()
    // returns. Without it the owner would keep the global hotkeys suspended.
    QCOMPARE(reported(), (QList<bool>{true, false, true, false}));
}

void TestSettingsDialog::eachFlagFollowsItsOwnChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("flags");
    QTest::newRow("nothing") << QStringLiteral("nothing") << QStringList{};
    QTest::newRow("GPU layers") << QStringLiteral("gpuLayers") << QStringList{"gpuLayers"};
    QTest::newRow("theme") << QStringLiteral("theme") << QStringList{"theme"};
    QTest::newRow("language") << QStringLiteral("language") << QStringList{"language"};
    QTest::newRow("translate hotkey") << QStringLiteral("translateHotkey") << QStringList{"hotkeys"};
    QTest::newRow("OCR hotkey only") << QStringLiteral("ocrHotkey") << QStringList{"hotkeys"};
    // Typing into an editor is not a change in itself; the flag depends on the old and new
    // bindings being different.
    QTest::newRow("both hotkeys typed as they were") << QStringLiteral("sameHotkeys") << QStringList{};
}

void TestSettingsDialog::eachFlagFollowsItsOwnChange()
{
    QFETCH(QString, change);
    QFETCH(QStringList, flags);
    // Starts from values that differ from the defaults where possible, so an untouched setting
    // that was reset on saving would be noticed. The folder with a backend keeps the GPU question
    // out of the way.
    storeProfile(10, 0, QStringLiteral("de"), tessaro::defaultTranslateHotkey(), tessaro::defaultOcrHotkey());

    OpenDialog d(m_vulkanBackend.path());
    if (change == QLatin1String("gpuLayers")) {
        d.typeLayers(QStringLiteral("30"));
    } else if (change == QLatin1String("theme")) {
        // The profile has theme 0, so one step down selects index 1, Dark.
        QTest::keyClick(d.theme, Qt::Key_Down);
        QCOMPARE(d.theme->currentText(), QStringLiteral("Dark"));
    } else if (change == QLatin1String("language")) {
        d.language->setCurrentIndex(d.language->findText(QStringLiteral("Español")));
    } else if (change == QLatin1String("translateHotkey")) {
        // Ctrl+F8 already has a modifier that is accepted, so it is stored without additions and
        // can be compared exactly below.
        QVERIFY(typeHotkey(d.translateHotkey, Qt::Key_F8, Qt::ControlModifier));
    } else if (change == QLatin1String("ocrHotkey")) {
        QVERIFY(typeHotkey(d.ocrHotkey, Qt::Key_F9, Qt::ControlModifier));
    } else if (change == QLatin1String("sameHotkeys")) {
        // These are the default combinations the profile already holds. Both editors go through a
        // full edit, and still no flag may be set.
        QVERIFY(typeHotkey(d.translateHotkey, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier));
        QVERIFY(typeHotkey(d.ocrHotkey, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier));
    }
    QCOMPARE(flagsSet(d.dialog), QStringList{}); // nothing is reported before OK
    d.clickOk();
    QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(flagsSet(d.dialog), flags);

    QSettings settings;
    // Each setting is checked in every row: the changed one for its new value, the others for the
    // value of the profile. In the theme row, for example, the layers must still be 10.
    QCOMPARE(settings.value(QStringLiteral("engine/gpuLayers")).toInt(),
             change == QLatin1String("gpuLayers") ? 30 : 10);
    QCOMPARE(settings.value(QStringLiteral("ui/theme")).toInt(), change == QLatin1String("theme") ? 1 : 0);
    QCOMPARE(settings.value(QStringLiteral("ui/language")).toString(),
             change == QLatin1String("language") ? QStringLiteral("es") : QStringLiteral("de"));
    const HotkeyBinding translate = change == QLatin1String("translateHotkey") ? HotkeyBinding{kCtrl, Qt::Key_F8}
                                                                               : tessaro::defaultTranslateHotkey();
    const HotkeyBinding ocr =
        change == QLatin1String("ocrHotkey") ? HotkeyBinding{kCtrl, Qt::Key_F9} : tessaro::defaultOcrHotkey();
    QCOMPARE(storedHotkey(QStringLiteral("hotkey/translate")), translate);
    // The two hotkeys share one flag, so the flag cannot tell which was changed; the stored values
    // do.
    QCOMPARE(storedHotkey(QStringLiteral("hotkey/ocr")), ocr);
    // The style is not the dialog's; it is written back as it was.
    QCOMPARE(settings.value(QStringLiteral("engine/translateStyle")).toInt(), 1);
}

void TestSettingsDialog::languageComboListsTheTable()
{
    OpenDialog d(m_noBackend.path());
    QStringList texts;
    QStringList codes;
    // Collects the shown text and the code behind it by the same index, so the two lists below
    // pair up entry by entry.
    for (int i = 0; i < d.language->count(); ++i) {
        texts.append(d.language->itemText(i));
        codes.append(d.language->itemData(i).toString());
    }
    QCOMPARE(texts, (QStringList{"Auto (system)", "English", "简体中文", "日本語", "한국어", "Español",
                                 "Português (Brasil)", "Deutsch", "Français"}));
    // The code is kept as the item's data and is what gets stored, so the names may be changed
    // without affecting existing profiles. The codes may not.
    QCOMPARE(codes, (QStringList{"auto", "en", "zh_CN", "ja", "ko", "es", "pt_BR", "de", "fr"}));
}

void TestSettingsDialog::languageComboSelectsTheStoredCode_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("current");
    QTest::newRow("de") << QStringLiteral("de") << QStringLiteral("Deutsch");
    // The match ignores case over the whole code, including the region part in the two rows after
    // this one.
    QTest::newRow("DE ignores case") << QStringLiteral("DE") << QStringLiteral("Deutsch");
    QTest::newRow("zh_cn ignores case") << QStringLiteral("zh_cn") << QStringLiteral("简体中文");
    QTest::newRow("PT_br ignores case") << QStringLiteral("PT_br") << QStringLiteral("Português (Brasil)");
    QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("English");
    QTest::newRow("auto") << QStringLiteral("auto") << QStringLiteral("Auto (system)");
    QTest::newRow("AUTO") << QStringLiteral("AUTO") << QStringLiteral("Auto (system)");
    // Text that matches no entry selects the first one, so the combo does not open without a
    // selection.
    QTest::newRow("empty falls back to the first") << QString() << QStringLiteral("Auto (system)");
    QTest::newRow("unknown falls back to the first") << QStringLiteral("xx") << QStringLiteral("Auto (system)");
    // The whole code has to match. A language with an unlisted region is not shortened to "de" but
    // falls back to the first entry.
    QTest::newRow("de-AT is no entry") << QStringLiteral("de-AT") << QStringLiteral("Auto (system)");
}

void TestSettingsDialog::languageComboSelectsTheStoredCode()
{
    QFETCH(QString, stored);
    QFETCH(QString, current);
    storeProfile(0, 2, stored, tessaro::defaultTranslateHotkey(), tessaro::defaultOcrHotkey());
    OpenDialog d(m_noBackend.path());
    QCOMPARE(d.language->currentText(), current);
}

void TestSettingsDialog::languageIsStoredAsTheItemCode_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("choose"); // item text, or empty to leave the combo as it opened
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("changed");
    // The four columns are the stored code, the entry to pick, the code expected after OK and
    // whether a change is reported.
    QTest::newRow("the active entry kept") << QStringLiteral("de") << QString() << QStringLiteral("de") << false;
    QTest::newRow("the active entry chosen again")
        << QStringLiteral("de") << QStringLiteral("Deutsch") << QStringLiteral("de") << false;
    QTest::newRow("Auto chosen stores auto")
        << QStringLiteral("de") << QStringLiteral("Auto (system)") << QStringLiteral("auto") << true;
    QTest::newRow("auto kept") << QStringLiteral("auto") << QString() << QStringLiteral("auto") << false;
    // Opening ignores case and selects Deutsch, but saving writes the entry's own code. The change
    // is judged with case, so "DE" to "de" sets the flag without any action by the user.
    QTest::newRow("a code in other case is rewritten")
        << QStringLiteral("DE") << QString() << QStringLiteral("de") << true;
    // An empty code opens on the first entry, and OK then writes that entry's code, "auto". This
    // too counts as a change.
    QTest::newRow("empty becomes auto") << QString() << QString() << QStringLiteral("auto") << true;
}

void TestSettingsDialog::languageIsStoredAsTheItemCode()
{
    QFETCH(QString, stored);
    QFETCH(QString, choose);
    QFETCH(QString, written);
    QFETCH(bool, changed);
    storeProfile(0, 2, stored, tessaro::defaultTranslateHotkey(), tessaro::defaultOcrHotkey());

    OpenDialog d(m_noBackend.path());
    if (!choose.isEmpty()) {
        const int index = d.language->findText(choose);
        // findText() gives -1 for a missing text, and setting that index would clear the
        // selection, so a wrong table entry is caught here.
        QVERIFY(index >= 0);
        d.language->setCurrentIndex(index);
    }
    d.clickOk();
    QCOMPARE(QSettings().value(QStringLiteral("ui/language")).toString(), written);
    QCOMPARE(d.dialog.languageChanged, changed);
}

void TestSettingsDialog::cancelStoresNothing()
{
    // All values differ from what is entered below, so storing any one of the edits would show.
    storeProfile(10, 0, QStringLiteral("de"), {kAlt, Qt::Key_Q}, {kAlt, Qt::Key_W});
    const QByteArray before = settingsFileBytes();
    // Without this, two failed reads would give two empty arrays and the comparison after Cancel
    // would prove nothing.
    QVERIFY(!before.isEmpty());

    OpenDialog d(m_noBackend.path());
    // Every kind of edit is made once. 42 layers without a backend would also bring up the
    // question on OK, which lets the test see that Cancel skips the checks as well.
    d.typeLayers(QStringLiteral("42"));
    QTest::keyClick(d.theme, Qt::Key_Down);
    d.language->setCurrentIndex(d.language->findText(QStringLiteral("Français")));
    QVERIFY(typeHotkey(d.translateHotkey, Qt::Key_F8, Qt::NoModifier));
    QVERIFY(clearHotkey(d.ocrHotkey));
    d.clickCancel();

    QCOMPARE(d.dialog.result(), int(QDialog::Rejected));
    QCOMPARE(flagsSet(d.dialog), QStringList{});
    QVERIFY(MessageBox::takeShown().isEmpty()); // not even the GPU question
    QCOMPARE(settingsFileBytes(), before);
    // The record must be untouched too: the dialog may not write edits into it before OK, or the
    // program would use values the user has cancelled.
    const AppSettings &record = AppSettings::instance();
    QCOMPARE(record.gpuLayers, 10);
    QCOMPARE(record.theme, 0);
    QCOMPARE(record.language, QStringLiteral("de"));
    QCOMPARE(record.translateHotkey, (HotkeyBinding{kAlt, Qt::Key_Q}));
    QCOMPARE(record.ocrHotkey, (HotkeyBinding{kAlt, Qt::Key_W}));
}

void TestSettingsDialog::applySuggestedWithoutBackendExplains()
{
    const QByteArray before = settingsFileBytes();
    OpenDialog d(m_noBackend.path());
    // Starts from 5 so that the suggested 0 is a visible change. From the default 0 the test could
    // not tell whether the button did anything.
    d.typeLayers(QStringLiteral("5"));
    QTest::mouseClick(d.applySuggested, Qt::LeftButton);

    QCOMPARE(d.gpuLayers->value(), 0);
    // The user is told why the number went down. With a backend the same button shows no box, as
    // the next test checks.
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, QMessageBox::Information);
    QCOMPARE(shown.first().title, QStringLiteral("GPU suggestion"));
    QCOMPARE(shown.first().text, QStringLiteral("No ggml backend shared object detected; suggested layers set to 0 "
                                                "(CPU).\nPlease build and copy the CUDA/Vulkan shared objects first."));
    QVERIFY(d.dialog.isVisible()); // the dialog stays open and nothing is stored yet
    QCOMPARE(settingsFileBytes(), before);
}

void TestSettingsDialog::applySuggestedWithBackendSets99()
{
    const QByteArray before = settingsFileBytes();
    OpenDialog d(m_vulkanBackend.path());
    QTest::mouseClick(d.applySuggested, Qt::LeftButton);
    // The button fills in the field and no more; the file is compared below before OK and read
    // again after it.
    QCOMPARE(d.gpuLayers->value(), 99);
    QVERIFY(MessageBox::takeShown().isEmpty());
    QCOMPARE(settingsFileBytes(), before);
    d.clickOk();
    QCOMPARE(QSettings().value(QStringLiteral("engine/gpuLayers")).toInt(), 99);
    // The flag comes from comparing 99 with the stored 0 on OK, the same way as for a typed
    // number.
    QCOMPARE(flagsSet(d.dialog), QStringList{"gpuLayers"});
}

void TestSettingsDialog::openAppFolderOpensTheApplicationFolder()
{
    QList<QUrl> opened;
    // Installed before the click so that no file manager is started. The lambda writes to a local
    // list, which is why cleanup() has to remove it.
    SettingsDialog::setUrlOpener([&opened](const QUrl &url) {
        opened.append(url);
        // Reports to the dialog that the folder was opened.
        return true;
    });
    OpenDialog d(m_noBackend.path()); // the probe's folder is not the one opened
    QTest::mouseClick(d.openAppFolder, Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.first().isLocalFile());
    // Compared with the executable's folder although the dialog was given another one to probe, so
    // using the probed folder by mistake would fail.
    QCOMPARE(opened.first(), QUrl::fromLocalFile(QCoreApplication::applicationDirPath()));
    QVERIFY(d.dialog.isVisible());
}

// Runs first of the Engine tests: the local model is the default, the server's fields are
// disabled, and the secret store has not been asked (it would have turned to memory: none runs).
void TestSettingsDialog::engineTabOpensOnTheLocalModel()
{
    OpenDialog d(m_noBackend.path());
    QVERIFY(d.complete());
    d.showEngineTab();
    QVERIFY(d.localModel->isChecked());
    QVERIFY(!d.inferenceServer->isChecked());
    QCOMPARE(d.localModel->text(), QStringLiteral("Local model"));
    QCOMPARE(d.inferenceServer->text(), QStringLiteral("Inference server"));
    for (QWidget *field : d.serverFields())
        QVERIFY2(!field->isEnabled(), qPrintable(field->objectName()));
    // These two are off for two reasons here: the local model is chosen, and no provider or tester
    // is set.
    QVERIFY(!d.listModels->isEnabled());
    QVERIFY(!d.testConnection->isEnabled());
    QCOMPARE(d.serverUrl->text(), QString());
    QCOMPARE(d.serverUrl->placeholderText(), QStringLiteral("http://127.0.0.1:8080/v1"));
    QVERIFY(d.serverModel->isEditable());
    QCOMPARE(d.apiKey->echoMode(), QLineEdit::Password);
    QCOMPARE(d.allowUnencrypted->text(), QStringLiteral("allow unencrypted connections on this network"));
    QVERIFY(!d.allowUnencrypted->isChecked());
    // isHidden() tells whether the label itself was hidden. It does not depend on whether the tab
    // is showing, which isVisible() does.
    QVERIFY(d.unencryptedWarning->isHidden());
    QVERIFY(d.keyNotice->isHidden());

    auto *form = qobject_cast<QFormLayout *>(d.tabs->widget(1)->layout());
    QVERIFY(form);
    QStringList labels;
    for (int row = 0; row < form->rowCount(); ++row) {
        // Some rows of this form have no label, such as a field that spans the row, so the item
        // may be null. Those rows are skipped and only the labelled ones are compared.
        QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
        auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
        if (label)
            labels << label->text();
    }
    QCOMPARE(labels, (QStringList{"Translate with", "Server address", "Model", "API key", "CA file"}));
    QCOMPARE(d.testConnection->text(), QStringLiteral("Test connection"));

    // Lets pending events run first, so that a request to the secret store put off by the dialog
    // would have had its chance before the check.
    QTest::qWait(0);
    // The flag turns true once the store has been used on a bus without a secret service, so false
    // here shows that opening the dialog did not ask for the key.
    QVERIFY(!tessaro::SecretStore::keptInMemoryOnly());
    d.clickOk();
    QCOMPARE(QSettings().value(QStringLiteral("engine/mode")).toString(), QStringLiteral("local"));
    QCOMPARE(flagsSet(d.dialog), QStringList{});
    // Checked again after OK: saving with the local model must leave the secret store alone as
    // well.
    QVERIFY(!tessaro::SecretStore::keptInMemoryOnly());
}

void TestSettingsDialog::dialogFitsASmallScreen_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("warning");
    QTest::newRow("local model") << false << false;
    QTest::newRow("server, unencrypted allowed, notice shown") << true << true;
}

// With its frame and a title bar, the dialog must fit a 1024 x 600 screen whichever tab is shown
// and whatever the Engine tab shows: the tallest state is the server with the warning and the
// key notice.
void TestSettingsDialog::dialogFitsASmallScreen()
{
    QFETCH(bool, server);
    QFETCH(bool, warning);
    // Added to the measured height, so on a screen 600 high the dialog with its frame may take at
    // most 560.
    constexpr int kTitleBarAllowance = 40;
    // A tester has to be set before the dialog opens to enable the test button. Its body is empty
    // because a refused address does not get as far as calling it.
    SettingsDialog::setConnectionTester(
        [](const tessaro::ServerConnectionFields &, SettingsDialog::ConnectionTestAnswer) {});
    OpenDialog d(m_noBackend.path());
    if (server) {
        d.chooseServer();
        // The notice appears after the secret store has answered, which happens later through the
        // event loop. Measuring before that would miss the tallest state.
        QTRY_VERIFY(!d.keyNotice->isHidden());
        // A refused address: the refusal is the longest text the result line shows of its own.
        d.typeInto(d.serverUrl, QStringLiteral("http://192.168.100.200:8080/v1"));
        QTest::mouseClick(d.testConnection, Qt::LeftButton);
        // No wait is needed: the refusal comes from a check of the address and is shown during the
        // click.
        QVERIFY(d.connectionResult->text().startsWith(QStringLiteral("192.168.100.200 is not this computer")));
    }
    if (warning)
        QTest::mouseClick(d.allowUnencrypted, Qt::LeftButton);
    for (int tab = 0; tab < d.tabs->count(); ++tab) {
        d.tabs->setCurrentIndex(tab);
        // Asks for the size that suits the current page, so each tab is measured by its own
        // content.
        d.dialog.adjustSize();
        const QSize size = d.dialog.frameGeometry().size();
        QVERIFY2(size.width() <= 1024 && size.height() + kTitleBarAllowance <= 600,
                 qPrintable(QStringLiteral("tab %1: %2 x %3").arg(tab).arg(size.width()).arg(size.height())));
        // Every wrapped text gets the height it needs at the width it is given.
        for (QLabel *label : d.tabs->widget(tab)->findChildren<QLabel *>()) {
            // Labels that are hidden, empty or on a single line have no wrapped text that could be
            // cut off.
            if (label->isHidden() || !label->wordWrap() || label->text().isEmpty())
                continue;
            // Retried because the layout may settle only after further events. The label has to be
            // at least as high as its text needs when wrapped at the label's current width.
            QTRY_VERIFY2(label->height() >= label->heightForWidth(label->width()),
                         qPrintable(QStringLiteral("%1: %2 < %3 at width %4")
                                        .arg(label->objectName())
                                        .arg(label->height())
                                        .arg(label->heightForWidth(label->width()))
                                        .arg(label->width())));
        }
    }
}

void TestSettingsDialog::choosingTheServerEnablesItsFields()
{
    OpenDialog d(m_noBackend.path());
    // Switches to the Engine tab and clicks the radio button, which is what makes the dialog ask
    // the secret store for the key.
    d.chooseServer();
    QVERIFY(d.inferenceServer->isChecked());
    for (QWidget *field : d.serverFields())
        QVERIFY2(field->isEnabled(), qPrintable(field->objectName()));
    // Without the functions of the next step, the buttons that need them stay off.
    QVERIFY(!d.listModels->isEnabled());
    // cleanup() emptied both hooks after the test before, so these buttons are off for want of a
    // function, not because of the chosen engine.
    QVERIFY(!d.testConnection->isEnabled());
    // No secret store on this bus: the user is told where the key goes.
    QTRY_VERIFY(!d.keyNotice->isHidden());
    QCOMPARE(d.keyNotice->text(),
             QStringLiteral("No secret store is available: the key is kept only until Tessaro quits."));
    // Stays true for the rest of the process, which is why engineTabOpensOnTheLocalModel has to
    // run earlier.
    QVERIFY(tessaro::SecretStore::keptInMemoryOnly());

    // Going back has to disable the fields again, so the state follows the choice in both
    // directions.
    QTest::mouseClick(d.localModel, Qt::LeftButton);
    for (QWidget *field : d.serverFields())
        QVERIFY2(!field->isEnabled(), qPrintable(field->objectName()));
}

void TestSettingsDialog::tickingUnencryptedShowsTheWarning()
{
    OpenDialog d(m_noBackend.path());
    d.chooseServer();
    QVERIFY(d.unencryptedWarning->isHidden());
    QTest::mouseClick(d.allowUnencrypted, Qt::LeftButton);
    QVERIFY(d.allowUnencrypted->isChecked());
    // isVisible() is the stronger check for the positive case: the label and the tab it lies on
    // must both be showing.
    QVERIFY(d.unencryptedWarning->isVisible());
    QCOMPARE(d.unencryptedWarning->text(),
             QStringLiteral("Plain http:// sends your texts and the API key unencrypted: anyone on this network can "
                            "read them. Allow it only on a network you trust."));
    QTest::mouseClick(d.allowUnencrypted, Qt::LeftButton);
    // Clicking again removes the warning, so it follows the box and does not stay once it has been
    // shown.
    QVERIFY(d.unencryptedWarning->isHidden());
}

void TestSettingsDialog::refusedServerAddressKeepsTheDialogOpen_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    const QString notHttp =
        QStringLiteral("The server address must start with http:// or https://, for example http://127.0.0.1:8080/v1.");
    // Builds the expected refusal for plain http to another machine; the host appears as the user
    // would recognise it, without port or path.
    const auto unencrypted = [](const QString &host) {
        return QStringLiteral("%1 is not this computer, and plain http:// would send your texts and the API key "
                              "unencrypted. Use https://, or tick \"allow unencrypted connections on this network\".")
            .arg(host);
    };
    QTest::newRow("empty") << QString() << notHttp;
    QTest::newRow("no scheme") << QStringLiteral("127.0.0.1:8080/v1") << notHttp;
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/v1") << notHttp;
    QTest::newRow("file") << QStringLiteral("file:///tmp/models") << notHttp;
    QTest::newRow("no host") << QStringLiteral("http:///v1") << notHttp;
    QTest::newRow("LAN address") << QStringLiteral("http://192.168.1.20:8080/v1") << unencrypted("192.168.1.20");
    QTest::newRow("a name") << QStringLiteral("http://gpu-box.lan:8080/v1") << unencrypted("gpu-box.lan");
    QTest::newRow("a name that starts like loopback")
        << QStringLiteral("http://127.0.0.1.example.com/v1") << unencrypted("127.0.0.1.example.com");
    // The brackets belong to the address syntax, not to the host, so the message shows fe80::1
    // without them.
    QTest::newRow("IPv6 not loopback") << QStringLiteral("http://[fe80::1]:8080/v1") << unencrypted("fe80::1");
    // The address itself would be accepted, so the refusal comes from the CA file alone. The bar
    // separates the two values and is split by the test below.
    QTest::newRow("CA file that is not there")
        << QStringLiteral("https://mt.example.org/v1|/nonexistent/tessaro-ca.pem")
        << QStringLiteral("The CA file /nonexistent/tessaro-ca.pem cannot be read.");
}

void TestSettingsDialog::refusedServerAddressKeepsTheDialogOpen()
{
    QFETCH(QString, address);
    QFETCH(QString, message);
    const QByteArray before = settingsFileBytes();
    OpenDialog d(m_noBackend.path());
    d.chooseServer();
    // "address|CA file"
    const QStringList parts = address.split(QLatin1Char('|'));
    // Rows without a bar give one part, the whole address, so the CA field stays empty for them.
    d.typeInto(d.serverUrl, parts.first());
    if (parts.size() > 1)
        d.typeInto(d.caFile, parts.at(1));
    // A key is entered too, so that the comparison of the file also covers it.
    d.typeInto(d.apiKey, QStringLiteral("sk-refused-1234"));
    d.tabs->setCurrentIndex(0); // the refusal brings the Engine tab back
    d.clickOk();

    QVERIFY(d.dialog.isVisible());
    QCOMPARE(d.dialog.result(), int(QDialog::Rejected));
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    // One box for one refusal, and nothing asked after it.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, QMessageBox::Warning);
    QCOMPARE(shown.first().title, QStringLiteral("Server not saved"));
    QCOMPARE(shown.first().text, message);
    QCOMPARE(d.tabs->currentIndex(), 1);
    // The focus goes to the address field in each row, also when the CA file was the cause. It is
    // awaited because focus may arrive through the event loop.
    QTRY_VERIFY(d.serverUrl->hasFocus());
    QCOMPARE(settingsFileBytes(), before);
    QCOMPARE(flagsSet(d.dialog), QStringList{});
    // The server was chosen in the dialog, but the record must still say local model: a refused OK
    // changes neither file nor record.
    QCOMPARE(AppSettings::instance().engineMode, AppSettings::EngineMode::LocalModel);
}

void TestSettingsDialog::acceptedServerIsStoredWithoutTheKey_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowUnencrypted");
    QTest::newRow("loopback IPv4") << QStringLiteral("http://127.0.0.1:8080/v1") << false;
    QTest::newRow("loopback 127/8") << QStringLiteral("http://127.3.4.5:8080/v1") << false;
    QTest::newRow("localhost") << QStringLiteral("http://localhost:8080/v1") << false;
    QTest::newRow("loopback IPv6") << QStringLiteral("http://[::1]:8080/v1") << false;
    // With https the host does not matter, and the tick box can stay off.
    QTest::newRow("https anywhere") << QStringLiteral("https://api.example.com/v1") << false;
    // The same address is refused in the table above; ticking the box is what makes it acceptable.
    QTest::newRow("LAN, allowed") << QStringLiteral("http://192.168.1.20:8080/v1") << true;
}

void TestSettingsDialog::acceptedServerIsStoredWithoutTheKey()
{
    QFETCH(QString, address);
    QFETCH(bool, allowUnencrypted);
    // Each row gets its own key, for example "sk-accepted-loopback-IPv4". Keys stay in memory from
    // one row to the next, so with a fixed key the last check could find the one left by an
    // earlier row.
    const QString key = QStringLiteral("sk-accepted-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), '-');
    OpenDialog d(m_noBackend.path());
    d.chooseServer();
    d.typeInto(d.serverUrl, address);
    // The model field is an editable combo box, so it takes the name as typed keys and need not
    // have any entries.
    d.serverModel->setFocus();
    QTest::keyClicks(d.serverModel, QStringLiteral("hy-mt-7b"));
    d.typeInto(d.apiKey, key);
    if (allowUnencrypted)
        QTest::mouseClick(d.allowUnencrypted, Qt::LeftButton);
    // The folder removes itself at the end of the test, so it has to be declared where it outlives
    // the OK click, which checks the file.
    QTemporaryDir caFolder;
    const QString caPath = caFolder.filePath(QStringLiteral("lab-ca.pem"));
    QFile ca(caPath);
    // The file stays empty: accepting the settings requires that it can be read, not that it holds
    // a certificate.
    QVERIFY(ca.open(QIODevice::WriteOnly));
    ca.close();
    d.typeInto(d.caFile, caPath);
    d.clickOk();

    QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
    QVERIFY(MessageBox::takeShown().isEmpty());
    // Address, model, CA file and the tick box all belong to one flag, so several changes give a
    // single entry.
    QCOMPARE(flagsSet(d.dialog), QStringList{"engine"});
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("engine/mode")).toString(), QStringLiteral("server"));
    QCOMPARE(settings.value(QStringLiteral("engine/serverBaseUrl")).toString(), address);
    QCOMPARE(settings.value(QStringLiteral("engine/serverModel")).toString(), QStringLiteral("hy-mt-7b"));
    QCOMPARE(settings.value(QStringLiteral("engine/serverAllowUnencrypted")).toBool(), allowUnencrypted);
    QCOMPARE(settings.value(QStringLiteral("engine/serverCaFile")).toString(), caPath);
    const QByteArray file = settingsFileBytes();
    // Makes the next check meaningful: an unreadable or empty file would also not contain the key.
    QVERIFY(file.contains("serverBaseUrl"));
    QVERIFY2(!file.contains(key.toUtf8()), file.constData());

    // Kept in memory for the run (this bus has no secret store): the next dialog finds it.
    OpenDialog again(m_noBackend.path());
    QVERIFY(again.inferenceServer->isChecked());
    // The dialog opens first and the key follows when the store answers, so the field is empty for
    // a moment and has to be awaited.
    QTRY_COMPARE(again.apiKey->text(), key);
    QVERIFY(!again.keyNotice->isHidden());
}

void TestSettingsDialog::localModelStoresWithoutCheckingTheAddress()
{
    OpenDialog d(m_noBackend.path());
    d.showEngineTab();
    // Set directly because the field is disabled while the local model is chosen and would not
    // take typed keys.
    d.serverUrl->setText(QStringLiteral("http://192.168.1.20:8080/v1"));
    d.clickOk();
    QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
    QVERIFY(MessageBox::takeShown().isEmpty());
    QSettings settings;
    // The address would be refused for the server, as the table above shows, but it is not in use
    // here. It is kept as entered and OK goes through without a message.
    QCOMPARE(settings.value(QStringLiteral("engine/mode")).toString(), QStringLiteral("local"));
    QCOMPARE(settings.value(QStringLiteral("engine/serverBaseUrl")).toString(),
             QStringLiteral("http://192.168.1.20:8080/v1"));
    // The mode is still local, yet the flag is set, because the stored address changed.
    QCOMPARE(flagsSet(d.dialog), QStringList{"engine"});
}

void TestSettingsDialog::storedServerOpensAsStored()
{
    QTemporaryDir caFolder;
    const QString caPath = caFolder.filePath(QStringLiteral("ca.pem"));
    QFile ca(caPath);
    QVERIFY(ca.open(QIODevice::WriteOnly));
    ca.close();
    {
        // Written on top of the default profile from init(). The scope ends this object, and so
        // writes the entries out, before they are loaded.
        QSettings settings;
        settings.setValue(QStringLiteral("engine/mode"), QStringLiteral("server"));
        settings.setValue(QStringLiteral("engine/serverBaseUrl"), QStringLiteral("https://mt.example.org/v1"));
        settings.setValue(QStringLiteral("engine/serverModel"), QStringLiteral("qwen-mt"));
        settings.setValue(QStringLiteral("engine/serverAllowUnencrypted"), true);
        settings.setValue(QStringLiteral("engine/serverCaFile"), caPath);
    }
    AppSettings::instance().load();
    OpenDialog d(m_noBackend.path());
    QVERIFY(d.inferenceServer->isChecked());
    QCOMPARE(d.serverUrl->text(), QStringLiteral("https://mt.example.org/v1"));
    QCOMPARE(d.serverModel->currentText(), QStringLiteral("qwen-mt"));
    QVERIFY(d.allowUnencrypted->isChecked());
    // Checked with isHidden() because the dialog opens on the General tab, where a label of the
    // Engine tab is not visible even when it is switched on.
    QVERIFY(!d.unencryptedWarning->isHidden());
    QCOMPARE(d.caFile->text(), caPath);
    for (QWidget *field : d.serverFields())
        QVERIFY2(field->isEnabled(), qPrintable(field->objectName()));
    // OK with nothing changed reports nothing changed.
    d.clickOk();
    QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
    // The stored values must pass unchanged through the widgets and back. A difference, even in
    // the form of the address, would report a change the user did not make.
    QCOMPARE(flagsSet(d.dialog), QStringList{});

    // An unknown mode word is the local model.
    QSettings().setValue(QStringLiteral("engine/mode"), QStringLiteral("cloud"));
    // The record has to be loaded again, since writing the file does not change it. The word
    // "cloud" then replaces the server mode of the earlier load with the local model.
    AppSettings::instance().load();
    QCOMPARE(AppSettings::instance().engineMode, AppSettings::EngineMode::LocalModel);
}

void TestSettingsDialog::listModelsAndTestConnectionShowTheAnswers()
{
    QList<tessaro::ServerConnectionFields> listed;
    QList<tessaro::ServerConnectionFields> tested;
    // Keeps the dialog's callback so that the test can decide when the answer arrives, even after
    // the dialog has gone.
    SettingsDialog::ModelListAnswer pendingList;
    // Both functions are installed before the dialog is created, so that its buttons are enabled
    // once the server is chosen.
    SettingsDialog::setModelListProvider(
        [&](const tessaro::ServerConnectionFields &fields, SettingsDialog::ModelListAnswer answer) {
            listed << fields;
            pendingList = std::move(answer);
        });
    SettingsDialog::setConnectionTester(
        [&](const tessaro::ServerConnectionFields &fields, SettingsDialog::ConnectionTestAnswer answer) {
            tested << fields;
            // Answers from the event loop and not during the call, as a network reply would. The
            // callback is copied into the lambda, because the parameter is gone by then.
            QTimer::singleShot(0, [answer] { answer(QStringLiteral("Connected: 2 models, hy-mt-7b among them.")); });
        });
    OpenDialog d(m_noBackend.path());
    d.chooseServer();
    QVERIFY(d.listModels->isEnabled());
    QVERIFY(d.testConnection->isEnabled());
    d.typeInto(d.serverUrl, QStringLiteral("http://127.0.0.1:8080/v1"));
    d.typeInto(d.apiKey, QStringLiteral("sk-list"));

    QTest::mouseClick(d.listModels, Qt::LeftButton);
    // Checked without waiting, so the provider has to be called during the click.
    QCOMPARE(listed.size(), 1);
    // The values are the ones just typed and not yet saved, so a server can be tried before OK is
    // clicked.
    QCOMPARE(listed.first().baseUrl, QStringLiteral("http://127.0.0.1:8080/v1"));
    QCOMPARE(listed.first().apiKey, QStringLiteral("sk-list"));
    // An empty callback would throw when called, so it is checked before it is used.
    QVERIFY(pendingList);
    // The first argument fills the model list and the second is shown in the result line.
    pendingList({QStringLiteral("hy-mt-7b"), QStringLiteral("qwen-mt")}, QStringLiteral("2 models"));
    QCOMPARE(d.serverModel->count(), 2);
    QCOMPARE(d.serverModel->itemText(1), QStringLiteral("qwen-mt"));
    QCOMPARE(d.serverModel->currentText(), QStringLiteral("hy-mt-7b")); // nothing was typed
    QCOMPARE(d.connectionResult->text(), QStringLiteral("2 models"));

    // Picks the second entry so that the tester must receive a model other than the one selected
    // automatically.
    d.serverModel->setCurrentIndex(1);
    QTest::mouseClick(d.testConnection, Qt::LeftButton);
    QCOMPARE(tested.size(), 1);
    QCOMPARE(tested.first().model, QStringLiteral("qwen-mt"));
    QTRY_COMPARE(d.connectionResult->text(), QStringLiteral("Connected: 2 models, hy-mt-7b among them."));

    // An answer that comes after the dialog has gone is dropped.
    QTest::mouseClick(d.listModels, Qt::LeftButton);
    // This request is left without an answer. Its callback is replaced by that of the second
    // dialog below.
    QCOMPARE(listed.size(), 2);
    {
        // Created with new so that it can be destroyed in the middle of the test, while its
        // request is still open.
        OpenDialog *gone = new OpenDialog(m_noBackend.path());
        gone->chooseServer();
        gone->serverUrl->setText(QStringLiteral("http://localhost:1/v1"));
        QTest::mouseClick(gone->listModels, Qt::LeftButton);
        delete gone;
    }
    // Shows that the deleted dialog did send its request, so the callback called next is really
    // its own.
    QCOMPARE(listed.size(), 3);
    // The widgets this answer was meant for no longer exist, so the callback has to notice that
    // and do nothing. Reaching the end of the test is the check.
    pendingList({QStringLiteral("late")}, QStringLiteral("late"));
}

void TestSettingsDialog::listModelsIsNotAskedForARefusedAddress()
{
    // One counter serves both functions, as neither may be called.
    int asked = 0;
    SettingsDialog::setModelListProvider(
        [&](const tessaro::ServerConnectionFields &, SettingsDialog::ModelListAnswer) { ++asked; });
    SettingsDialog::setConnectionTester(
        [&](const tessaro::ServerConnectionFields &, SettingsDialog::ConnectionTestAnswer) { ++asked; });
    OpenDialog d(m_noBackend.path());
    d.chooseServer();
    // An address in a private network over plain http, with the tick box left off, is refused by
    // the same rule as on OK.
    d.typeInto(d.serverUrl, QStringLiteral("http://10.0.0.5:8080/v1"));
    QTest::mouseClick(d.listModels, Qt::LeftButton);
    QTest::mouseClick(d.testConnection, Qt::LeftButton);
    // Both buttons were clicked. A request at this point would already have sent the address,
    // texts or key unencrypted, so the check must come before it.
    QCOMPARE(asked, 0);
    // The same wording as on OK, but shown in the dialog's own result line. No message box appears
    // for these buttons.
    QCOMPARE(d.connectionResult->text(),
             QStringLiteral("10.0.0.5 is not this computer, and plain http:// would send your texts and the API key "
                            "unencrypted. Use https://, or tick \"allow unencrypted connections on this network\"."));
    QVERIFY(MessageBox::takeShown().isEmpty());
}

int main(int argc, char *argv[])
{
    // Before the application object: the session bus is opened once and kept. Nothing on it
    // offers a secret store.
    tessaro::test::PrivateSessionBus bus;
    // Has to exist before the application object and the first QSettings, so that the paths are
    // taken from the temporary home. Declared after the bus and before the application, it is also
    // removed after the application has ended.
    tessaro::test::TemporaryHome home;
    QApplication app(argc, argv);
    // Fixes the font resolution at 96 dpi, so the sizes measured in dialogFitsASmallScreen do not
    // vary with the display.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Created after the application object and so destroyed before it, which also removes its two
    // temporary folders.
    TestSettingsDialog tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_settings_dialog.moc"
