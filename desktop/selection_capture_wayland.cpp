// The selection in a Wayland session (natively, or through XWayland, whose PRIMARY the compositor
// bridges): read where it is, the primary selection first, then the clipboard.
#include "selection_capture.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>

namespace tessaro {

namespace {

constexpr int kPolls = 20;
constexpr int kPollIntervalMs = 25;

QString currentSelectionText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    QString text;
    if (clipboard->supportsSelection())
        text = clipboard->text(QClipboard::Selection);
    if (text.trimmed().isEmpty())
        text = clipboard->text(QClipboard::Clipboard);
    return text;
}

}  // namespace

QString SelectionCapture::readInPlace()
{
    // With the focus elsewhere, what Qt holds is the offer of the last time we had it: stale, or
    // nothing. The compositor sends the current one as the focus arrives.
    if (QGuiApplication::focusWindow() == nullptr && m_takeFocus) {
        m_takeFocus();
        const QDeadlineTimer deadline(kPolls * kPollIntervalMs);
        while (QGuiApplication::focusWindow() == nullptr && !deadline.hasExpired())
            QEventLoop().processEvents(QEventLoop::ExcludeUserInputEvents, kPollIntervalMs);
    }
    QString text = currentSelectionText();
    // An owner that has just taken the selection may still be announcing it: the same 20 polls of
    // 25 ms as the synthetic copy, with the event loop turning so that the offer can arrive.
    const QDeadlineTimer deadline(kPolls * kPollIntervalMs);
    for (int poll = 0; poll < kPolls && text.trimmed().isEmpty() && !deadline.hasExpired(); ++poll) {
        QEventLoop().processEvents(QEventLoop::ExcludeUserInputEvents, kPollIntervalMs);
        QThread::msleep(1);
        text = currentSelectionText();
    }
    return text;
}

}  // namespace tessaro
