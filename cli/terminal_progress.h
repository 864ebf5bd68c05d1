#pragma once

#include <QElapsedTimer>
#include <QString>

namespace tessaro {

struct PipelineProgress;

// The progress display on standard error: one line redrawn in place with a carriage return, shown
// only while that stream is a terminal (a log file or a pipe gets nothing of it), and gone from the
// screen again at the end. Messages of their own (a file's failure) go to the stream in every case,
// above the line.
class TerminalProgress {
public:
    // `fd` is the stream (2); `enabled` false (--quiet) shows nothing but the messages.
    TerminalProgress(int fd, bool enabled);
    // Clears the line.
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress &) = delete;
    TerminalProgress &operator=(const TerminalProgress &) = delete;

    bool isShown() const { return m_shown; }

    // Redraws the line for `progress`; a change within a tenth of a second of the last drawing is
    // left out, unless the file, the page or the reading phase changed or a file is complete.
    void show(const PipelineProgress &progress);
    // Shows a plain status ("loading the model …") in the line's place.
    void showStatus(const QString &text);
    // Removes the line from the screen.
    void clear();
    // Writes `line` and a line feed, above the progress line (which the next show() draws again).
    void printLine(const QString &line);

private:
    void draw(const QString &line);
    void write(const QByteArray &bytes) const;
    int width() const;

    int m_fd;
    bool m_shown;
    bool m_lineDrawn = false;
    QElapsedTimer m_sinceDrawn;
    QString m_lastKey;
};

} // namespace tessaro
