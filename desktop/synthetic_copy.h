#pragma once

#include "clipboard_snapshot.h"

#include <QDeadlineTimer>
#include <QString>

#include <memory>

namespace tessaro {

// What the copy command put on the clipboard.
struct CopiedText {
    QString text;
    // The owner offered more than the reader's limit; `text` is then empty.
    bool tooLarge = false;
};

// The platform side of SelectionCapture: saves the clipboard, sends the copy command to the focused
// application and reads what it puts on the clipboard, each within a real time bound. Every wait
// turns the calling thread's event loop (user input stays queued), so that its timers and painting
// go on.
class SyntheticCopy {
public:
    virtual ~SyntheticCopy() = default;

    // The clipboard's current content, as far as its owner has answered by `deadline`: a form
    // whose answer is late, or larger than a bound, is left out, so an owner that does not answer
    // at all gives an empty snapshot.
    virtual ClipboardSnapshot saveClipboard(const QDeadlineTimer &deadline) = 0;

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
    // `deadline`; empty otherwise. A text of more than `maxBytes` UTF-8 bytes is not kept: it is
    // read only as far as needed to know that, and reported as too large.
    virtual CopiedText readNewText(const QDeadlineTimer &deadline, qsizetype maxBytes) = 0;

    // The X11 implementation on an X11 display, otherwise one that sends nothing and reads the
    // clipboard through Qt.
    static std::unique_ptr<SyntheticCopy> create();
};

}  // namespace tessaro
