// The hotkey hint under the quick actions: the two combinations, and what became of them. Where the
// desktop's shortcut portal binds them, its answer comes later and may name other keys (the user
// chooses in the desktop's dialog); where the desktop gives no program system-wide keys, the hint
// points at the command options that the desktop's own keyboard settings can bind.
#include "tessaro_window.h"

#include "app_settings.h"
#include "global_hotkey.h"
#include "ui_tessaro.h"

#include <QKeySequence>
#include <QSystemTrayIcon>

using namespace tessaro;

void Tessaro::updateHotkeyHint()
{
    const AppSettings &settings = AppSettings::instance();
    const auto keys = [](const HotkeyBinding &binding) {
        return QKeySequence(binding.combination()).toString(QKeySequence::NativeText);
    };
    QString translateKeys = keys(settings.translateHotkey);
    QString ocrKeys = keys(settings.ocrHotkey);
    QString remark;
    const bool allRegistered = m_translateHotkeyRegistered && m_ocrHotkeyRegistered;

    if (m_hotkeys->route() == GlobalHotkey::Route::Portal) {
        const QString bindCommand = tr("bind the command tessaro --translate-selection or tessaro --screenshot-ocr "
                                       "in your desktop's keyboard settings");
        const QHash<int, QString> triggers = m_hotkeys->portalTriggers();
        switch (m_hotkeys->portalState()) {
        case GlobalHotkey::PortalState::Waiting:
            remark = tr(" (waiting for the desktop to bind them)");
            break;
        case GlobalHotkey::PortalState::Bound:
            // The desktop's description of the keys is what they are now.
            if (!triggers.value(1).isEmpty())
                translateKeys = triggers.value(1);
            if (!triggers.value(2).isEmpty())
                ocrKeys = triggers.value(2);
            if (allRegistered && triggers.contains(1) && triggers.contains(2))
                remark = tr(" (bound by the desktop)");
            else
                remark = tr(" (the desktop bound only some of them; %1)").arg(bindCommand);
            break;
        case GlobalHotkey::PortalState::Refused:
            remark = tr(" (refused in the desktop's shortcut dialog; %1)").arg(bindCommand);
            break;
        case GlobalHotkey::PortalState::Missing:
            remark = tr(" (this desktop offers no global hotkeys; %1)").arg(bindCommand);
            break;
        }
    } else if (!allRegistered) {
        remark = tr(" (some failed to register — possibly in use)");
    }
    // The remarks that name the command options are long: wrapped, they keep the window's minimum
    // width within a laptop's screen.
    m_ui->hotkeyHintLabel->setWordWrap(true);
    // What a close does now: without a tray icon to come back from, it ends the program.
    const QString hint = m_tray && m_tray->isVisible()
                             ? tr("Hotkeys: %1 Translate selection · %2 Screenshot OCR · Close to tray")
                             : tr("Hotkeys: %1 Translate selection · %2 Screenshot OCR · Closing the window quits");
    m_ui->hotkeyHintLabel->setText(hint.arg(translateKeys, ocrKeys) + remark);
}
