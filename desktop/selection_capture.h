#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tessaro {

class SyntheticCopy;

// Fetches the text selected in whatever application has the keyboard focus, without its
// cooperation: saves the clipboard (its text, HTML, file list and one image, as far as the owner
// answers within 500 ms), clears it, sends a synthetic Ctrl+C, waits at most 500 ms for text to
// arrive, and puts the saved clipboard back. The call returns when that is done; during the waits
// the event loop turns, with user input held back until the capture is over.
// In a Wayland session no program may send keys to another: the capture reads the primary
// selection (the text just selected) in place, falling back to the clipboard, and leaves both as
// they are. Compositors offer them only to the window with the keyboard focus, so without the
// focus the capture first has a window of ours take it (setFocusTaker), for at most the same wait.
class SelectionCapture : public QObject {
    Q_OBJECT
public:
    explicit SelectionCapture(QObject *parent = nullptr);
    ~SelectionCapture() override;

    // The longest selection handed on for translation, in UTF-16 code units. The translation
    // model reads at most 4096 tokens, prompt and answer together, and no language's text averages
    // eight characters a token, so a longer selection cannot be translated whatever it holds; a
    // shorter one that still does not fit gets the engine's own message.
    static constexpr int kMaxTextLength = 4096 * 8;

    // The captured text, trimmed; empty (after captureFailed) when nothing arrived in time or the
    // text is longer than kMaxTextLength. Empty without a signal when called again while a capture
    // is under way.
    QString captureSelection();

    static QString failureReason();
    // The reason given for a selection longer than kMaxTextLength.
    static QString tooLargeReason();

    // Shows and activates a window of the caller's (the popup) when the selection must be read
    // with the focus.
    void setFocusTaker(std::function<void()> takeFocus) { m_takeFocus = std::move(takeFocus); }
    bool readsInPlace() const { return m_readInPlace; }

signals:
    void captured(QString text);
    void captureFailed(QString reason);

private:
    QString readInPlace();
    // Emits the outcome of a capture that received `received` and returns the captured text.
    QString report(const QString &received, bool tooLarge);

    std::unique_ptr<SyntheticCopy> m_copy;
    std::function<void()> m_takeFocus;
    bool m_readInPlace = false;
    bool m_capturing = false;
};

}  // namespace tessaro
