#include "app_settings.h"

#include "private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace tessaro {

namespace {

constexpr int32_t kControlShift = 0x04000000 | 0x02000000;

const QString kGpuLayersKey = QStringLiteral("engine/gpuLayers");
const QString kTranslateStyleKey = QStringLiteral("engine/translateStyle");
const QString kTargetLanguageKey = QStringLiteral("engine/targetLanguage");
const QString kEngineModeKey = QStringLiteral("engine/mode");
const QString kServerBaseUrlKey = QStringLiteral("engine/serverBaseUrl");
const QString kServerModelKey = QStringLiteral("engine/serverModel");
const QString kServerAllowUnencryptedKey = QStringLiteral("engine/serverAllowUnencrypted");
const QString kServerCaFileKey = QStringLiteral("engine/serverCaFile");
// Stored as words, so that the file reads plainly; anything else is the local model.
const QString kLocalModelMode = QStringLiteral("local");
const QString kInferenceServerMode = QStringLiteral("server");
const QString kThemeKey = QStringLiteral("ui/theme");
const QString kLanguageKey = QStringLiteral("ui/language");
const QString kTranslateHotkeyPrefix = QStringLiteral("hotkey/translate");
const QString kOcrHotkeyPrefix = QStringLiteral("hotkey/ocr");

}  // namespace

HotkeyBinding defaultTranslateHotkey() { return {kControlShift, 0x54}; }
HotkeyBinding defaultOcrHotkey() { return {kControlShift, 0x4F}; }

HotkeyBinding loadHotkey(const QString &prefix, const HotkeyBinding &defaultBinding)
{
    QSettings settings;
    HotkeyBinding binding = defaultBinding;
    binding.modifiers = settings.value(prefix + QStringLiteral("/modifiers"), defaultBinding.modifiers).toInt();
    binding.key = settings.value(prefix + QStringLiteral("/key"), defaultBinding.key).toInt();
    if (binding.key == HotkeyBinding::kUnknownKey)
        binding = defaultBinding;
    return binding;
}

void saveHotkey(const QString &prefix, const HotkeyBinding &binding)
{
    QSettings settings;
    settings.setValue(prefix + QStringLiteral("/modifiers"), binding.modifiers);
    settings.setValue(prefix + QStringLiteral("/key"), binding.key);
}

AppSettings &AppSettings::instance()
{
    // A function-local static: created once, thread-safely, on first use; lives until exit.
    static AppSettings record;
    return record;
}

void AppSettings::load()
{
    // Before the first write of the run: the settings store keeps the mode of the file it
    // replaces, so a private file stays private through every later write from anywhere.
    protectSettingsFile();
    {
        QSettings settings;
        gpuLayers = settings.value(kGpuLayersKey, 0).toInt();
        translateStyle = std::clamp(settings.value(kTranslateStyleKey, 0).toInt(), 0, 2);
        targetLanguage = settings.value(kTargetLanguageKey, 2).toInt();
        theme = std::clamp(settings.value(kThemeKey, 2).toInt(), 0, 2);
        language = settings.value(kLanguageKey, QStringLiteral("auto")).toString();
        engineMode = settings.value(kEngineModeKey).toString() == kInferenceServerMode ? EngineMode::InferenceServer
                                                                                       : EngineMode::LocalModel;
        serverBaseUrl = settings.value(kServerBaseUrlKey).toString();
        serverModel = settings.value(kServerModelKey).toString();
        serverAllowUnencrypted = settings.value(kServerAllowUnencryptedKey, false).toBool();
        serverCaFile = settings.value(kServerCaFileKey).toString();
    }
    translateHotkey = loadHotkey(kTranslateHotkeyPrefix, defaultTranslateHotkey());
    ocrHotkey = loadHotkey(kOcrHotkeyPrefix, defaultOcrHotkey());
}

void AppSettings::save() const
{
    {
        QSettings settings;
        settings.setValue(kGpuLayersKey, gpuLayers);
        settings.setValue(kTranslateStyleKey, translateStyle);
        settings.setValue(kTargetLanguageKey, targetLanguage);
        settings.setValue(kThemeKey, theme);
        settings.setValue(kLanguageKey, language);
        settings.setValue(kEngineModeKey,
                          engineMode == EngineMode::InferenceServer ? kInferenceServerMode : kLocalModelMode);
        settings.setValue(kServerBaseUrlKey, serverBaseUrl);
        settings.setValue(kServerModelKey, serverModel);
        settings.setValue(kServerAllowUnencryptedKey, serverAllowUnencrypted);
        settings.setValue(kServerCaFileKey, serverCaFile);
    }
    saveHotkey(kTranslateHotkeyPrefix, translateHotkey);
    saveHotkey(kOcrHotkeyPrefix, ocrHotkey);
    // Written under whatever umask the session has; the file is made private whatever it was.
    protectSettingsFile();
}

QString dataDirectory()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // The organisation's folder (the settings file's, ~/.config/Tessaro) and the data folder in it
    // are ours and made 0700; the folders above them are the user's and keep their modes.
    const QString organisationFolder = QFileInfo(path).absolutePath();
    if (QFileInfo(organisationFolder).fileName() == QCoreApplication::organizationName())
        makePrivateFolder(organisationFolder);
    makePrivateFolder(path);
    return QDir(path).absolutePath();
}

}  // namespace tessaro
