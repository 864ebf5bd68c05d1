// The progress display draws on a terminal only: on a pseudo-terminal each drawing returns to the
// start of the line and the end clears it, while a pipe gets the failure lines and nothing else.
#include "document_pipeline.h"
#include "terminal_progress.h"
#include "test_environment.h"

#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace tessaro;

namespace {

// Everything written to the far end so far, without waiting for more.
QByteArray drain(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

PipelineProgress blockProgress(int block, int blocks, int file = 0)
{
    PipelineProgress progress;
    progress.file = file;
    progress.files = 2;
    progress.fileName = QStringLiteral("notes.txt");
    progress.block = block;
    progress.blocks = blocks;
    return progress;
}

// A stream to write to and the other end to read what arrived, as a terminal or as a pipe.
struct Stream {
    int write = -1;
    int read = -1;
    ~Stream()
    {
        ::close(write);
        ::close(read);
    }
};

bool openStream(bool terminal, Stream *stream)
{
    int fds[2];
    if (terminal) {
        // A raw terminal, 60 columns wide: bytes arrive as written, without echo or translation.
        winsize size = {};
        size.ws_col = 60;
        size.ws_row = 24;
        if (::openpty(&fds[0], &fds[1], nullptr, nullptr, &size) != 0)
            return false;
        termios mode = {};
        ::tcgetattr(fds[1], &mode);
        ::cfmakeraw(&mode);
        ::tcsetattr(fds[1], TCSANOW, &mode);
        stream->read = fds[0];
        stream->write = fds[1];
    } else {
        if (::pipe(fds) != 0)
            return false;
        stream->read = fds[0];
        stream->write = fds[1];
    }
    ::fcntl(stream->read, F_SETFL, ::fcntl(stream->read, F_GETFL) | O_NONBLOCK);
    return true;
}

} // namespace

class TestTerminalProgress : public QObject {
    Q_OBJECT
private slots:
    void drawsOnlyOnATerminal_data();
    void drawsOnlyOnATerminal();
    void redrawsInPlaceAndClearsAtTheEnd();
    void leavesOutRedrawsWithinATenthOfASecond();
};

void TestTerminalProgress::drawsOnlyOnATerminal_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("terminal") << true << true << true;
    QTest::newRow("terminal, quiet") << true << false << false;
    QTest::newRow("pipe") << false << true << false;
}

void TestTerminalProgress::drawsOnlyOnATerminal()
{
    QFETCH(bool, terminal);
    QFETCH(bool, enabled);
    QFETCH(bool, drawn);
    Stream stream;
    QVERIFY(openStream(terminal, &stream));
    {
        TerminalProgress progress(stream.write, enabled);
        QCOMPARE(progress.isShown(), drawn);
        progress.showStatus(QStringLiteral("loading the model"));
        progress.show(blockProgress(1, 4));
        progress.printLine(QStringLiteral("broken.txt: cannot read"));
        progress.show(blockProgress(0, 3, 1));
    }
    const QByteArray out = drain(stream.read);
    QVERIFY2(out.contains("broken.txt: cannot read\n"), out.constData());
    QCOMPARE(out.contains("block 1/4"), drawn);
    QCOMPARE(out.contains("loading the model"), drawn);
    QCOMPARE(out.contains('\r'), drawn);
    if (!drawn)
        QCOMPARE(out, QByteArray("broken.txt: cannot read\n"));
}

void TestTerminalProgress::redrawsInPlaceAndClearsAtTheEnd()
{
    Stream stream;
    QVERIFY(openStream(true, &stream));
    {
        TerminalProgress progress(stream.write, true);
        progress.show(blockProgress(0, 2));
        progress.show(blockProgress(2, 2)); // the last block is drawn at once
        progress.printLine(QStringLiteral("notes.txt: empty text"));
        progress.show(blockProgress(0, 5, 1));
    }
    const QByteArray out = drain(stream.read);
    const QByteArray erase("\r\x1b[K");
    // Every drawing starts by erasing the line; the failure line stands on a line of its own; the
    // last thing written erases the line again.
    QVERIFY2(out.startsWith(erase + "file 1/2 notes.txt  [----------------] block 0/2"), out.constData());
    QVERIFY(out.contains(erase + "file 1/2 notes.txt  [################] block 2/2"));
    QVERIFY(out.contains(erase + "notes.txt: empty text\n" + erase + "file 2/2"));
    QVERIFY(out.endsWith(erase));
    QVERIFY(!out.contains("block 2/2  ETA --:--\n"));
    // No drawing is wider than the terminal's 60 columns, less the last.
    for (const QByteArray &piece : out.split('\r')) {
        const QByteArray drawing = piece.startsWith("\x1b[K") ? piece.mid(3) : piece;
        QVERIFY2(drawing.split('\n').last().size() <= 59, drawing.constData());
    }
}

void TestTerminalProgress::leavesOutRedrawsWithinATenthOfASecond()
{
    Stream stream;
    QVERIFY(openStream(true, &stream));
    TerminalProgress progress(stream.write, true);
    progress.show(blockProgress(1, 100));
    progress.show(blockProgress(2, 100));
    QByteArray out = drain(stream.read);
    QVERIFY(out.contains("block 1/100"));
    QVERIFY2(!out.contains("block 2/100"), out.constData());
    // A new file is drawn at once, however soon it comes.
    progress.show(blockProgress(0, 7, 1));
    QVERIFY(drain(stream.read).contains("file 2/2 notes.txt  [----------------] block 0/7"));
    // Once the interval has passed, the next change is drawn.
    QElapsedTimer timer;
    timer.start();
    int block = 1;
    QByteArray seen;
    QTRY_VERIFY_WITH_TIMEOUT(
        (progress.show(blockProgress(std::min(block++, 6), 7, 1)), seen += drain(stream.read), seen.contains("block")),
        2000);
    QVERIFY(timer.elapsed() >= 90);
}

TESSARO_TEST_GUILESS_MAIN(TestTerminalProgress)
#include "tst_terminal_progress.moc"
