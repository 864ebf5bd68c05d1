#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <memory>

namespace tessaro {

// The platform side of SelectionCapture: sends the copy command to the focused application and
// reads what it puts on the clipboard, each within a real time bound.
class SyntheticCopy {
public:
    virtual ~SyntheticCopy() = default;

    // Called before each change of the clipboard through Qt: an X server refuses a new clipboard
    // owner whose timestamp is older than the current owner's, and Qt's clock only advances with
    // the events its windows receive.
    virtual void prepareClipboardChange() = 0;
    // Called right after the clipboard was cleared: remembers who owns it now, so that only a new
    // owner counts as an answer.
    virtual void noteClearedClipboard() = 0;
    // Ctrl+C to whatever window has the keyboard focus.
    virtual void sendCopy() = 0;
    // The clipboard's text if a new owner has put one there, waiting for its answer no later than
    // `deadline`; empty otherwise.
    virtual QString readNewText(const QDeadlineTimer &deadline) = 0;

    // The X11 implementation on an X11 display, otherwise one that sends nothing and reads the
    // clipboard through Qt.
    static std::unique_ptr<SyntheticCopy> create();
};

}  // namespace tessaro
