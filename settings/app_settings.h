#pragma once

#include <QString>

#include <cstdint>

namespace tessaro {

// One global hotkey: Qt keyboard-modifier flags and a Qt key code. A Qt key combination is
// `modifiers | key`; it splits back along the masks below.
struct HotkeyBinding {
    int32_t modifiers = 0;
    int32_t key = 0;

    static constexpr int32_t kModifierMask = int32_t(0xFE000000u);
    static constexpr int32_t kKeyMask = 0x01FFFFFF;
    static constexpr int32_t kUnknownKey = 0x01FFFFFF;  // Qt::Key_unknown

    int32_t combination() const { return modifiers | key; }
    static HotkeyBinding fromCombination(int32_t combination)
    {
        return {combination & kModifierMask, combination & kKeyMask};
    }
    friend bool operator==(const HotkeyBinding &a, const HotkeyBinding &b)
    {
        return a.modifiers == b.modifiers && a.key == b.key;
    }
    friend bool operator!=(const HotkeyBinding &a, const HotkeyBinding &b) { return !(a == b); }
};

// Ctrl+Shift+T and Ctrl+Shift+O.
HotkeyBinding defaultTranslateHotkey();
HotkeyBinding defaultOcrHotkey();

// Reads one binding stored under `prefix` + "/modifiers" and "/key". Missing values take the
// default's; a stored key of Qt's unknown-key code gives the whole default binding back.
HotkeyBinding loadHotkey(const QString &prefix, const HotkeyBinding &defaultBinding);
void saveHotkey(const QString &prefix, const HotkeyBinding &binding);

// The user's persistent choices, one record for the whole process. Reads and writes go to the
// platform settings store (organisation and application "Tessaro"); they never fail visibly:
// a missing key gives its default, a value of the wrong type reads as 0 before the clamps.
// All present callers are on the main thread; the record itself is not locked.
class AppSettings {
public:
    static AppSettings &instance();

    void load();
    void save() const;

    int gpuLayers = 0;       // layers offloaded to the GPU; its users clamp it to 0..999
    int translateStyle = 0;  // 0 General, 1 Technical, 2 Business
    int targetLanguage = 2;  // a language table code, 0 for Auto; its users fall back to Auto
    int theme = 2;           // 0 Light, 1 Dark, 2 Follow system
    QString language = QStringLiteral("auto");
    HotkeyBinding translateHotkey = defaultTranslateHotkey();
    HotkeyBinding ocrHotkey = defaultOcrHotkey();

    // What translates: the local model (the default, which makes no network request) or an
    // OpenAI-compatible inference server. The server's API key is not here: it lives in the
    // desktop's secret store (SecretStore), never in the settings file.
    enum class EngineMode { LocalModel, InferenceServer };
    EngineMode engineMode = EngineMode::LocalModel;
    QString serverBaseUrl;               // e.g. http://127.0.0.1:8080/v1
    QString serverModel;                 // the model name the server is asked for
    bool serverAllowUnencrypted = false; // plain http:// to a host that is not this computer
    QString serverCaFile;                // a PEM file of extra trusted CAs; empty: the system's

private:
    AppSettings() = default;
};

// The per-user folder of the history and glossary databases (the application configuration
// location), created with its parents. It and the organisation's folder above it (which holds the
// settings file) are made 0700; the folders above are left as they are. The path is returned even
// when creation fails; the stores that open files there report that failure themselves.
QString dataDirectory();

}  // namespace tessaro
