#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace tessaro {

// What a start of the program asks of the running Tessaro. A desktop's own keyboard-shortcut
// settings bind the options, where the session gives no program system-wide keys of its own:
//   tessaro --translate-selection   the "Translate selection" hotkey
//   tessaro --screenshot-ocr        the "Screenshot OCR" hotkey
//   tessaro --show                  the window, back from the tray (also a start without options)
enum class CommandAction {
    Show,
    TranslateSelection,
    ScreenshotOcr,
};

// The action the arguments ask for (the program's name first, Qt's own options already taken out
// by the application object). Without one of the three options: Show. Other arguments change
// nothing; of several of the options, the last counts.
CommandAction commandActionFor(const QStringList &arguments);

// One line on the running instance's socket, and back: the action's word, then, where the
// desktop started this process with one, its activation token (a Wayland compositor lets a window
// take the focus only with a token from the user's action).
QByteArray requestLineFor(CommandAction action);
std::optional<CommandAction> commandActionForLine(const QByteArray &line);
QByteArray activationTokenOfLine(const QByteArray &line);

}  // namespace tessaro
