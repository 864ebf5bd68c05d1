#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tessaro {

class SyntheticCopy;

// Fetches the text selected in whatever application has the keyboard focus, without its
// cooperation: saves the clipboard, clears it, sends a synthetic Ctrl+C, waits at most 500 ms for
// text to arrive, and puts the saved clipboard back. Blocks the main thread for that wait.
// In a Wayland session no program may send keys to another: the capture reads the primary
// selection (the text just selected) in place, falling back to the clipboard, and leaves both as
// they are. Compositors offer them only to the window with the keyboard focus, so without the
// focus the capture first has a window of ours take it (setFocusTaker), for at most the same wait.
class SelectionCapture : public QObject {
    Q_OBJECT
public:
    explicit SelectionCapture(QObject *parent = nullptr);
    ~SelectionCapture() override;

    // The captured text, trimmed; empty (after captureFailed) when nothing arrived in time.
    QString captureSelection();

    static QString failureReason();

    // Shows and activates a window of the caller's (the popup) when the selection must be read
    // with the focus.
    void setFocusTaker(std::function<void()> takeFocus) { m_takeFocus = std::move(takeFocus); }
    bool readsInPlace() const { return m_readInPlace; }

signals:
    void captured(QString text);
    void captureFailed(QString reason);

private:
    QString readInPlace();

    std::unique_ptr<SyntheticCopy> m_copy;
    std::function<void()> m_takeFocus;
    bool m_readInPlace = false;
};

}  // namespace tessaro
