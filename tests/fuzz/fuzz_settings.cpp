// Settings loading on an arbitrary settings file: the record comes out within its ranges.
#include "app_settings.h"
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QSettings>

using namespace tessaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    // A folder of its own per input: QSettings keeps a parsed file cached by path within a process.
    static int round = 0;
    const QString folder = QDir(fuzz::scratchFolder()).filePath(QStringLiteral("settings-%1").arg(round++));
    QDir().mkpath(folder + QStringLiteral("/Tessaro"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    const QString file = QSettings().fileName();
    fuzz::require(file.startsWith(folder), "settings file outside the scratch folder");
    QFile out(file);
    fuzz::require(out.open(QIODevice::WriteOnly | QIODevice::Truncate), "settings file cannot be written");
    out.write(reinterpret_cast<const char *>(data), qint64(size));
    out.close();

    AppSettings &settings = AppSettings::instance();
    settings.load();
    fuzz::require(settings.translateStyle >= 0 && settings.translateStyle <= 2, "style out of range");
    fuzz::require(settings.theme >= 0 && settings.theme <= 2, "theme out of range");
    fuzz::require(settings.translateHotkey.key != HotkeyBinding::kUnknownKey, "translate hotkey without a key");
    fuzz::require(settings.ocrHotkey.key != HotkeyBinding::kUnknownKey, "OCR hotkey without a key");
    QFile::remove(file);
    QDir(folder).removeRecursively();
    return 0;
}
