#pragma once

class QApplication;

namespace tessaro {

// Identity and process policy that must be in place before anything opens the settings store:
// organisation and application "Tessaro", version "0.1.0-mvp", quit-on-last-window-closed off
// (the program lives on in the tray), and the application-wide window icon.
void configureApplication(QApplication &app);

// Starts the program inside an existing application object and runs its event loop: settings,
// interface translation, main window, theme. Returns the event loop's exit code.
int runTessaro(QApplication &app);

}  // namespace tessaro
