// Another application on the test display, as a user's editor or chat window would be:
//   desktop_peer --select TEXT [--late-ms N]   a line edit holding TEXT, all of it selected; Ctrl+C
//                                             copies it (after N ms with --late-ms)
//   desktop_peer --show TEXT [--pixel-size N]  a window that shows TEXT in large black letters
// It asks for the keyboard focus and prints "ready <window id>" once its window has it.
#include <QApplication>
#include <QCommandLineParser>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QClipboard>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("select"), QStringLiteral("Selected text."), QStringLiteral("text")});
    parser.addOption({QStringLiteral("late-ms"), QStringLiteral("Copy this late."), QStringLiteral("ms")});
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
        auto *edit = new QLineEdit(parser.value(QStringLiteral("select")));
        layout->addWidget(edit);
        focus = edit;
        const int lateMs = parser.value(QStringLiteral("late-ms")).toInt();
        if (lateMs > 0) {
            // Answers the copy command, but only after the delay.
            edit->setContextMenuPolicy(Qt::NoContextMenu);
            auto *copy = new QShortcut(QKeySequence::Copy, edit);
            copy->setContext(Qt::WidgetShortcut);
            QObject::connect(copy, &QShortcut::activated, edit, [edit, lateMs] {
                const QString text = edit->selectedText();
                QTimer::singleShot(lateMs, edit, [text] { QGuiApplication::clipboard()->setText(text); });
            });
        }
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
