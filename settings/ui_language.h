#pragma once

#include <QList>
#include <QString>

// The name looks like a uic output to CMake's AUTOUIC, which then looks for a language.ui and fails:
// a target with AUTOUIC on needs SKIP_AUTOUIC on each source that includes this header.

namespace tessaro {

// One interface language the user can pick. `nativeName` is shown as it is, never translated; it is
// empty for the "auto" entry, whose text is the translated "Auto (system)".
struct UiLanguage {
    QString code;
    QString nativeName;
};

// The fixed table, in the order the settings dialog and the Language menu show it: "auto" (follow
// the system locale), English (built in), then the seven languages with a catalog in the resources
// at ":/i18n/tessaro_<lower-cased code>.qm".
const QList<UiLanguage> &uiLanguages();

// Installs the catalog that `AppSettings::language` asks for, replacing the one installed before.
// The code is tried as a whole, then by its language part (zh_tw, then zh); each catalog that is
// missing is logged as a Qt warning and the next is tried, and when none loads the interface stays
// English, with the English catalog of plural forms (":/i18n/tessaro_en.qm", "1 entry") installed;
// English codes and the C locale go there without looking for a catalog. Returns false only when no GUI application object exists yet; true otherwise, whether
// or not a catalog was found.
bool installUiTranslator();

// Switches the running interface: installs the chosen catalog and then sends a language-change
// event synchronously to every top-level widget, whose handlers re-apply their texts. Does nothing
// without a GUI application object.
void applyLanguage();

} // namespace tessaro
