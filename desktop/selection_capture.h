#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace tessaro {

class SyntheticCopy;

// Fetches the text selected in whatever application has the keyboard focus, without its
// cooperation: saves the clipboard, clears it, sends a synthetic Ctrl+C, waits at most 500 ms for
// text to arrive, and puts the saved clipboard back. Blocks the main thread for that wait.
class SelectionCapture : public QObject {
    Q_OBJECT
public:
    explicit SelectionCapture(QObject *parent = nullptr);
    ~SelectionCapture() override;

    // The captured text, trimmed; empty (after captureFailed) when nothing arrived in time.
    QString captureSelection();

    static QString failureReason();

signals:
    void captured(QString text);
    void captureFailed(QString reason);

private:
    std::unique_ptr<SyntheticCopy> m_copy;
};

}  // namespace tessaro
