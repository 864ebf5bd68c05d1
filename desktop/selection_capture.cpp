#include "selection_capture.h"

#include "event_loop_wait.h"
#include "session_route.h"
#include "synthetic_copy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScopeGuard>

namespace tessaro {

namespace {

constexpr int kPolls = 20;
constexpr int kPollIntervalMs = 25;
// A text within the length limit takes at most three UTF-8 bytes per UTF-16 code unit; the rest
// leaves room for white space around it, which is trimmed before the text is measured.
constexpr qsizetype kMaxTextBytes = qsizetype(SelectionCapture::kMaxTextLength) * 4;

// Without any display to send keys on (the offscreen platform), nothing is sent and the clipboard
// is read through Qt: the capture then reports that nothing was selected.
class ClipboardOnlyCopy : public SyntheticCopy {
public:
    ClipboardSnapshot saveClipboard(const QDeadlineTimer &) override
    {
        return ClipboardSnapshot::fromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
    }
    void prepareClipboardChange() override {}
    void noteClearedClipboard() override {}
    void sendCopy() override {}
    CopiedText readNewText(const QDeadlineTimer &, qsizetype maxBytes) override
    {
        CopiedText copied;
        copied.text = QGuiApplication::clipboard()->text();
        if (copied.text.size() > maxBytes) {
            copied.text.clear();
            copied.tooLarge = true;
        }
        return copied;
    }
};

}  // namespace

std::unique_ptr<SyntheticCopy> createX11SyntheticCopy();

std::unique_ptr<SyntheticCopy> SyntheticCopy::create()
{
    if (std::unique_ptr<SyntheticCopy> x11 = createX11SyntheticCopy())
        return x11;
    return std::make_unique<ClipboardOnlyCopy>();
}

SelectionCapture::SelectionCapture(QObject *parent)
    : QObject(parent)
    , m_readInPlace(currentSessionRoute() == SessionRoute::Wayland)
{
    if (!m_readInPlace)
        m_copy = SyntheticCopy::create();
}

SelectionCapture::~SelectionCapture() = default;

QString SelectionCapture::failureReason()
{
    return QStringLiteral("No selected text captured (select some text first, then press the hotkey)");
}

QString SelectionCapture::tooLargeReason()
{
    return QStringLiteral("selection too large to translate");
}

QString SelectionCapture::captureSelection()
{
    // The waits below turn the event loop; whatever it delivers meanwhile that asks for another
    // capture (a command from a second instance) finds this one under way and is left to it.
    if (m_capturing)
        return QString();
    m_capturing = true;
    const auto captureEnded = qScopeGuard([this] { m_capturing = false; });

    if (m_readInPlace)
        return report(readInPlace(), false);

    QClipboard *clipboard = QGuiApplication::clipboard();
    // An owner that does not answer, or answers slowly, has the same time as the copy command.
    const ClipboardSnapshot saved = m_copy->saveClipboard(QDeadlineTimer(kPolls * kPollIntervalMs));

    // Whatever is read from now on comes from the copy command.
    m_copy->prepareClipboardChange();
    clipboard->clear(QClipboard::Clipboard);
    m_copy->noteClearedClipboard();
    m_copy->sendCopy();

    // At most 20 polls of 25 ms; a clipboard owner that is slow to answer is not waited for beyond
    // the same 500 ms.
    const QDeadlineTimer deadline(kPolls * kPollIntervalMs);
    CopiedText copied;
    for (int poll = 0; poll < kPolls && copied.text.isEmpty() && !copied.tooLarge && !deadline.hasExpired(); ++poll) {
        turnEventLoopFor(kPollIntervalMs);
        copied = m_copy->readNewText(deadline, kMaxTextBytes);
    }

    // What the owner did not hand over in time cannot be put back: the clipboard is then left
    // empty rather than holding a part of it.
    m_copy->prepareClipboardChange();
    if (QMimeData *restored = saved.toMimeData())
        clipboard->setMimeData(restored, QClipboard::Clipboard);  // the clipboard takes ownership
    else
        clipboard->clear(QClipboard::Clipboard);

    return report(copied.text, copied.tooLarge);
}

QString SelectionCapture::report(const QString &received, bool tooLarge)
{
    const QString text = received.trimmed();
    if (tooLarge || text.size() > kMaxTextLength) {
        emit captureFailed(tooLargeReason());
        return QString();
    }
    if (text.isEmpty()) {
        emit captureFailed(failureReason());
        return QString();
    }
    emit captured(text);
    return text;
}

}  // namespace tessaro
