#include "selection_capture.h"

#include "session_route.h"
#include "synthetic_copy.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

namespace tessaro {

namespace {

constexpr int kPolls = 20;
constexpr int kPollIntervalMs = 25;

// Without any display to send keys on (the offscreen platform), nothing is sent and the clipboard
// is read through Qt: the capture then reports that nothing was selected.
class ClipboardOnlyCopy : public SyntheticCopy {
public:
    void prepareClipboardChange() override {}
    void noteClearedClipboard() override {}
    void sendCopy() override {}
    QString readNewText(const QDeadlineTimer &) override { return QGuiApplication::clipboard()->text(); }
};

// A copy of every format of the clipboard's current content; null when it holds nothing.
QMimeData *copyOfClipboard(QClipboard *clipboard)
{
    const QMimeData *current = clipboard->mimeData(QClipboard::Clipboard);
    if (!current)
        return nullptr;
    const QStringList formats = current->formats();
    if (formats.isEmpty())
        return nullptr;
    auto *saved = new QMimeData;
    for (const QString &format : formats)
        saved->setData(format, current->data(format));
    return saved;
}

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

QString SelectionCapture::captureSelection()
{
    if (m_readInPlace) {
        const QString text = readInPlace().trimmed();
        if (text.isEmpty()) {
            emit captureFailed(failureReason());
            return QString();
        }
        emit captured(text);
        return text;
    }

    QClipboard *clipboard = QGuiApplication::clipboard();
    QMimeData *saved = copyOfClipboard(clipboard);

    // Whatever is read from now on comes from the copy command.
    m_copy->prepareClipboardChange();
    clipboard->clear(QClipboard::Clipboard);
    m_copy->noteClearedClipboard();
    m_copy->sendCopy();

    // At most 20 polls of 25 ms; a clipboard owner that is slow to answer is not waited for beyond
    // the same 500 ms.
    const QDeadlineTimer deadline(kPolls * kPollIntervalMs);
    QString text;
    for (int poll = 0; poll < kPolls && text.isEmpty() && !deadline.hasExpired(); ++poll) {
        QThread::msleep(kPollIntervalMs);
        text = m_copy->readNewText(deadline);
    }

    m_copy->prepareClipboardChange();
    if (saved)
        clipboard->setMimeData(saved, QClipboard::Clipboard);  // the clipboard takes ownership
    else
        clipboard->clear(QClipboard::Clipboard);

    text = text.trimmed();
    if (text.isEmpty()) {
        emit captureFailed(failureReason());
        return QString();
    }
    emit captured(text);
    return text;
}

}  // namespace tessaro
