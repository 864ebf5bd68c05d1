// Another application on the test display, as a user's editor or chat window would be:
//   desktop_peer --select TEXT [--late-ms N]   a line edit holding TEXT, all of it selected; Ctrl+C
//                                             copies it (after N ms with --late-ms; with
//                                             --stall-ms N it copies at once but then stops
//                                             answering for N ms, as a hung program would)
//   desktop_peer --show TEXT [--pixel-size N]  a window that shows TEXT in large black letters
// With --select, the clipboard can be prepared before it reports ready:
//   --copy-file PATH        Ctrl+C copies the UTF-8 text of PATH instead (a selection larger than a
//                           line edit holds, as an editor's whole document would be)
//   --own-image WxH         owns the clipboard with a W x H picture, in every form Qt offers
//   --mute-clipboard-owner  owns the clipboard through a second X connection that never reads
//                           its events, so that no request for the clipboard is ever answered
//                           (as a hung program would); Ctrl+C in the line edit still works
// It asks for the keyboard focus and prints "ready <window id>" once its window has it.
#include <QApplication>
#include <QCommandLineParser>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QClipboard>
#include <QFile>
#include <QImage>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A line edit whose copy command can be slow in either of two ways.
class PeerLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    int lateMs = 0;
    int stallMs = 0;
    QString copyFile;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Copy) && !copyFile.isEmpty()) {
            QFile file(copyFile);
            if (file.open(QIODevice::ReadOnly))
                QGuiApplication::clipboard()->setText(QString::fromUtf8(file.readAll()));
            return;
        }
        if (!event->matches(QKeySequence::Copy) || (lateMs <= 0 && stallMs <= 0)) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        const QString text = selectedText();
        if (lateMs > 0) {
            QTimer::singleShot(lateMs, this, [text] { QGuiApplication::clipboard()->setText(text); });
            return;
        }
        QGuiApplication::clipboard()->setText(text);
        QThread::msleep(stallMs);
    }
};

// The picture of --own-image: fine detail, so that its encodings are not trivially small.
QImage testImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x * 7) & 0xff, (y * 13) & 0xff, ((x ^ y) * 3) & 0xff);
    }
    return image;
}

// Takes the clipboard on a connection of its own and never reads from it again: every request
// for the clipboard stays in the server's queue for this connection. Null when it cannot.
xcb_connection_t *ownClipboardMutely()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return nullptr;
    const char name[] = "CLIPBOARD";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return nullptr;
    const xcb_atom_t clipboard = atom->atom;
    std::free(atom);
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, 0, 0,
                      1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    const bool owns = owner && owner->owner == window;
    std::free(owner);
    return owns ? c : nullptr;
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("select"), QStringLiteral("Selected text."), QStringLiteral("text")});
    parser.addOption({QStringLiteral("late-ms"), QStringLiteral("Copy this late."), QStringLiteral("ms")});
    parser.addOption({QStringLiteral("stall-ms"), QStringLiteral("Hang after copying."), QStringLiteral("ms")});
    parser.addOption({QStringLiteral("copy-file"), QStringLiteral("Copy this file's text."), QStringLiteral("path")});
    parser.addOption({QStringLiteral("own-image"), QStringLiteral("Own an image on the clipboard."), QStringLiteral("WxH")});
    parser.addOption({QStringLiteral("mute-clipboard-owner"), QStringLiteral("Own the clipboard, never answer.")});
    parser.addOption({QStringLiteral("show"), QStringLiteral("Text to show."), QStringLiteral("text")});
    parser.addOption({QStringLiteral("pixel-size"), QStringLiteral("Letter size."), QStringLiteral("px")});
    parser.process(app);

    QWidget window;
    window.setWindowTitle(QStringLiteral("desktop peer"));
    auto *layout = new QVBoxLayout(&window);
    QWidget *focus = nullptr;
    if (parser.isSet(QStringLiteral("show"))) {
        auto *label = new QLabel(parser.value(QStringLiteral("show")));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(parser.isSet(QStringLiteral("pixel-size")) ? parser.value(QStringLiteral("pixel-size")).toInt()
                                                                        : 28);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("QLabel { color: black; background: white; padding: 24px; }"));
        layout->addWidget(label);
        focus = label;
        label->setFocusPolicy(Qt::StrongFocus);
    } else {
        auto *edit = new PeerLineEdit(parser.value(QStringLiteral("select")));
        edit->lateMs = parser.value(QStringLiteral("late-ms")).toInt();
        edit->stallMs = parser.value(QStringLiteral("stall-ms")).toInt();
        edit->copyFile = parser.value(QStringLiteral("copy-file"));
        layout->addWidget(edit);
        focus = edit;
    }
    if (parser.isSet(QStringLiteral("own-image"))) {
        const QStringList size = parser.value(QStringLiteral("own-image")).split(QLatin1Char('x'));
        QGuiApplication::clipboard()->setImage(testImage(size.value(0).toInt(), size.value(1).toInt()));
    }
    if (parser.isSet(QStringLiteral("mute-clipboard-owner")) && !ownClipboardMutely()) {
        std::fprintf(stderr, "desktop_peer: cannot take the clipboard\n");
        return 1;
    }
    window.resize(520, 160);
    window.move(200, 200);
    window.show();
    window.activateWindow();
    focus->setFocus();
    if (auto *edit = qobject_cast<QLineEdit *>(focus))
        edit->selectAll();

    // Reports once the window really holds the keyboard focus, so that a test's key press lands here.
    auto *poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll] {
        if (!window.isActiveWindow()) {
            window.activateWindow();
            return;
        }
        std::printf("ready %llu\n", static_cast<unsigned long long>(window.winId()));
        std::fflush(stdout);
        poll->stop();
    });
    poll->start(20);
    return app.exec();
}
