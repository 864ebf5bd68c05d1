// Another application on the test display, as a user's editor or chat window would be:
//   desktop_peer --select TEXT [--late-ms N]   a line edit holding TEXT, all of it selected; Ctrl+C
//                                             copies it (after N ms with --late-ms; with
//                                             --stall-ms N it copies at once but then stops
//                                             answering for N ms, as a hung program would)
//   desktop_peer --show TEXT [--pixel-size N]  a window that shows TEXT in large black letters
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

#include <cstdio>

namespace {

// A line edit whose copy command can be slow in either of two ways.
class PeerLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    int lateMs = 0;
    int stallMs = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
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

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("select"), QStringLiteral("Selected text."), QStringLiteral("text")});
    parser.addOption({QStringLiteral("late-ms"), QStringLiteral("Copy this late."), QStringLiteral("ms")});
    parser.addOption({QStringLiteral("stall-ms"), QStringLiteral("Hang after copying."), QStringLiteral("ms")});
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
        layout->addWidget(edit);
        focus = edit;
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
