// The single-instance hand-over of the real `tessaro` executable under hostile local conditions:
// another user who takes the shared temporary folder's names first or connects to our socket, two
// starts at the same moment, a running instance that is stopped (and taken over from) or killed
// while a start waits for it, and floods (a 1 GiB line, 2,000 idle clients, a low descriptor limit)
// that must leave the instance answering.
#include "desktop_peer_process.h"
#include "other_local_user.h"
#include "test_environment.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using tessaro::test::DesktopPeer;
using tessaro::test::OtherLocalUser;

namespace {

const QString kMainWindowTitle = QStringLiteral("Tessaro · AI Translator");

QStringList visibleWindowNamesOf(qint64 pid)
{
    QString ids;
    tessaro::test::runXTool(
        QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)},
        &ids);
    QStringList names;
    for (const QString &id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString name;
        tessaro::test::runXTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}, &name);
        names.append(name.trimmed());
    }
    return names;
}

QString mainWindowIdOf(qint64 pid)
{
    QString ids;
    tessaro::test::runXTool(QStringLiteral("xdotool"),
                            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                             QString::number(pid), QStringLiteral("--name"), QStringLiteral("AI Translator")},
                            &ids);
    return ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
}

// The display's part of the socket's name, as the program makes it.
QString sessionName()
{
    return qEnvironmentVariable("DISPLAY").replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")),
                                                   QStringLiteral("_"));
}

// Top-level window ids (decimal, as xdotool gives them) from the top of the stack down; the test
// display has no window manager, so these are the programs' own windows.
QStringList stackingOrder()
{
    // Under a window manager the top-level windows are its frames; it lists its clients from the
    // bottom up in _NET_CLIENT_LIST_STACKING. Without one, the root's children are the clients.
    QString clients;
    if (tessaro::test::runXTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")},
                                &clients) &&
        clients.contains(QLatin1Char('#'))) {
        QStringList ids;
        const QRegularExpression id(QStringLiteral("0x([0-9a-f]+)"));
        for (auto it = id.globalMatch(clients); it.hasNext();)
            ids.prepend(QString::number(it.next().captured(1).toULong(nullptr, 16)));
        return ids;
    }
    QString tree;
    tessaro::test::runXTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")}, &tree);
    QStringList ids;
    const QRegularExpression child(QStringLiteral("^\\s+0x([0-9a-f]+) "));
    for (const QString &line : tree.split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch match = child.match(line); match.hasMatch())
            ids.append(QString::number(match.captured(1).toULong(nullptr, 16)));
    }
    return ids;
}

bool isAbove(const QString &window, const QString &other)
{
    const QStringList order = stackingOrder();
    const qsizetype at = order.indexOf(window);
    const qsizetype otherAt = order.indexOf(other);
    return at >= 0 && otherAt >= 0 && at < otherAt;
}

// The inode a name stands for; -1 when nothing is there.
qint64 inodeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_ino) : -1;
}

// A request that no Tessaro knows is answered "unknown" once the instance's event loop runs.
QByteArray answerToUnknownRequest(const QString &socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(5000))
        return QByteArray();
    socket.write("no-such-request\n");
    const QDeadlineTimer bound(20000);
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState && !bound.hasExpired())
        socket.waitForReadyRead(int(bound.remainingTime()));
    return socket.readLine();
}

int openDescriptorsOf(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

// A figure in kB from /proc/<pid>/status (VmHWM: the most memory it has ever had resident).
qint64 statusKb(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Connections waiting in the accept queue of the local socket that process `pid` listens on
// (ss's Recv-Q); -1 when it listens on none.
int queuedConnections(qint64 pid)
{
    QProcess ss;
    ss.start(QStringLiteral("ss"), {QStringLiteral("-xlnpH")});
    if (!ss.waitForFinished(5000))
        return -1;
    const QString owner = QStringLiteral("pid=%1,").arg(pid);
    for (const QString &line : QString::fromUtf8(ss.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // u_str LISTEN <Recv-Q> <Send-Q> <path> <inode> * 0 users:(("tessaro",pid=<pid>,fd=<fd>))
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (line.contains(owner) && fields.size() > 2)
            return fields.at(2).toInt();
    }
    return -1;
}

// A connected local socket of this test process (the raw descriptor, so that thousands are cheap).
class RawClient {
public:
    explicit RawClient(const QString &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A full accept queue holds connect() back; never for longer than this.
        const timeval bound{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(address.sun_path, native.constData(),
                    size_t(qMin<qsizetype>(native.size(), sizeof address.sun_path - 1)));
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawClient(RawClient &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;
    bool isConnected() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }

private:
    int m_fd = -1;
};

// A profile of its own for each start: home, a shared temporary folder (1777, like /tmp) and a
// runtime folder. The temporary folder's parent is opened to 0711 so that the other user can reach
// the shared folder inside it (QTemporaryDir makes 0700 folders).
class Profile {
public:
    Profile()
        : m_root(QDir::tempPath() + QStringLiteral("/tsi-XXXXXX"))
    {
        ::chmod(QFile::encodeName(m_root.path()).constData(), 0711);
        QDir root(m_root.path());
        root.mkpath(QStringLiteral("home/.config/Tessaro"));
        root.mkpath(QStringLiteral("home/.cache"));
        root.mkpath(QStringLiteral("tmp"));
        root.mkpath(QStringLiteral("run"));
        ::chmod(QFile::encodeName(temporaryFolder()).constData(), 01777);
        ::chmod(QFile::encodeName(runtimeFolder()).constData(), 0700);
        // The first-run welcome box is no part of these runs.
        QSettings profile(home() + QStringLiteral("/.config/Tessaro/Tessaro.conf"), QSettings::NativeFormat);
        profile.setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    }
    QString home() const { return m_root.path() + QStringLiteral("/home"); }
    QString temporaryFolder() const { return m_root.path() + QStringLiteral("/tmp"); }
    QString runtimeFolder() const { return m_root.path() + QStringLiteral("/run"); }
    // Where the program puts its socket when it has the runtime folder.
    QString runtimeSocket() const
    {
        return runtimeFolder() + QStringLiteral("/tessaro/instance-%1.socket").arg(sessionName());
    }
    QString runtimeLock() const
    {
        return runtimeFolder() + QStringLiteral("/tessaro/instance-%1.lock").arg(sessionName());
    }

    QProcessEnvironment environment(bool withRuntimeFolder) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("TMPDIR"), temporaryFolder());
        if (withRuntimeFolder)
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        else
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return env;
    }

private:
    QTemporaryDir m_root;
};

// The `tessaro` executable, killed at the end if still running (and woken first if stopped).
class Tessaro {
public:
    // `waitForStart` false: the process may still be on its way (two starts at the same moment).
    Tessaro(const QProcessEnvironment &env, const QStringList &arguments = {}, bool waitForStart = true)
    {
        m_process.setProcessEnvironment(env);
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tessaro"), arguments);
        if (waitForStart)
            m_process.waitForStarted(10000);
    }
    ~Tessaro()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGCONT);
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    QProcess &process() { return m_process; }
    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    bool showsMainWindow() const { return visibleWindowNamesOf(pid()).contains(kMainWindowTitle); }
    QByteArray standardError()
    {
        m_standardError += m_process.readAllStandardError();
        return m_standardError;
    }

private:
    QProcess m_process;
    QByteArray m_standardError;
};

// Answers "ok" to whatever comes, as a squatter would to take the starts' requests; prints one
// line per connection.
const char *const kSquatter = R"(
import os, select, socket, sys
servers = []
for path in sys.argv[1:]:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(path)
    os.chmod(path, 0o777)
    s.listen(16)
    servers.append(s)
print("ready", flush=True)
while True:
    for s in select.select(servers, [], [])[0]:
        c = s.accept()[0]
        c.settimeout(2)
        try:
            line = c.recv(4096)
        except OSError:
            line = b""
        print("got", line.decode(errors="replace").strip(), flush=True)
        try:
            c.sendall(b"ok\n")
        except OSError:
            pass
        c.close()
)";

// Sends "show" and prints what comes back before the server hangs up (or 5 s pass).
const char *const kForeignClient = R"(
import socket, sys
c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
c.settimeout(5)
c.connect(sys.argv[1])
c.sendall(b"show\n")
data = b""
try:
    while True:
        chunk = c.recv(100)
        if not chunk:
            break
        data += chunk
except OSError:
    pass
sys.stdout.write("answer:" + data.decode(errors="replace"))
)";

enum class Squat { OldSocketPath, FolderName, FolderNameAsLink };
enum class Flood { BigLine, IdleClients, LowDescriptorLimit };

bool runAs(const OtherLocalUser &user, const QString &program, const QStringList &arguments)
{
    const OtherLocalUser::Run run = user.run(program, arguments);
    if (!run.finished || run.exitCode != 0)
        qWarning("%s failed: %s", qPrintable(program), run.standardError.constData());
    return run.finished && run.exitCode == 0;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void withoutARuntimeFolderAStartKeepsToAFolderOfItsOwn_data();
    void withoutARuntimeFolderAStartKeepsToAFolderOfItsOwn();
    void anotherUsersRequestIsRefused();
    void twoStartsAtOnceLeaveOneInstance();
    void aStoppedInstanceIsTakenOverFrom();
    void twoStartsAgainstAStoppedInstanceLeaveOneNewInstance();
    void aStartWhoseInstanceDiesWhileItWaitsBecomesTheInstance();
    void aFloodLeavesTheInstanceAnswering_data();
    void aFloodLeavesTheInstanceAnswering();
};

void TestSingleInstance::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
    // The flood holds 2,000 connections of this process at once.
    rlimit files{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &files) == 0);
    files.rlim_cur = files.rlim_max;
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &files) == 0);
    QVERIFY2(files.rlim_cur > 2200, "the descriptor limit is too low for 2,000 clients");
}

void TestSingleInstance::withoutARuntimeFolderAStartKeepsToAFolderOfItsOwn_data()
{
    QTest::addColumn<int>("squat");
    QTest::newRow("the socket path of earlier versions") << int(Squat::OldSocketPath);
    QTest::newRow("our folder's name") << int(Squat::FolderName);
    QTest::newRow("our folder's name as a link") << int(Squat::FolderNameAsLink);
}

void TestSingleInstance::withoutARuntimeFolderAStartKeepsToAFolderOfItsOwn()
{
    QFETCH(int, squat);
    OtherLocalUser other;
    if (!other.isReady())
        QSKIP(qPrintable(other.error()));
    Profile profile;
    const QString tmp = profile.temporaryFolder();
    const QString ours = tmp + QStringLiteral("/tessaro-%1").arg(::getuid());
    QStringList listenOn;
    switch (Squat(squat)) {
    case Squat::OldSocketPath:
        // Where earlier versions put the socket without XDG_RUNTIME_DIR: Qt's own fallback runtime
        // folder, or the temporary folder itself when that one is not ours.
        QVERIFY(runAs(other, QStringLiteral("mkdir"),
                      {QStringLiteral("-m"), QStringLiteral("0777"), tmp + QStringLiteral("/runtime-root")}));
        listenOn << tmp + QStringLiteral("/runtime-root/tessaro-%1.socket").arg(sessionName())
                 << tmp + QStringLiteral("/tessaro-%1.socket").arg(sessionName());
        break;
    case Squat::FolderName:
        QVERIFY(runAs(other, QStringLiteral("mkdir"), {QStringLiteral("-m"), QStringLiteral("0777"), ours}));
        listenOn << ours + QStringLiteral("/instance-%1.socket").arg(sessionName());
        break;
    case Squat::FolderNameAsLink:
        QVERIFY(runAs(other, QStringLiteral("mkdir"),
                      {QStringLiteral("-m"), QStringLiteral("0777"), tmp + QStringLiteral("/elsewhere")}));
        QVERIFY(runAs(other, QStringLiteral("ln"), {QStringLiteral("-s"), tmp + QStringLiteral("/elsewhere"), ours}));
        listenOn << tmp + QStringLiteral("/elsewhere/instance-%1.socket").arg(sessionName());
        break;
    }
    QProcess squatter;
    other.prepare(squatter, QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral("-c"), QString::fromLatin1(kSquatter)} + listenOn);
    squatter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    squatter.start();
    QVERIFY(squatter.waitForStarted(10000));
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += squatter.readAllStandardOutput()).contains("ready") ||
                                 squatter.state() == QProcess::NotRunning,
                             10000);
    QVERIFY2(said == "ready\n", said.constData());

    Tessaro first(profile.environment(false));
    QVERIFY(QTest::qWaitFor([&] { return first.showsMainWindow() || !first.isRunning(); }, 20000));
    QVERIFY2(first.isRunning(), "the first start handed itself over and ended without a window");
    // A second start of ours finds the first, not the squatter.
    Tessaro second(profile.environment(false));
    QTRY_VERIFY_WITH_TIMEOUT(!second.isRunning(), 20000);
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    QVERIFY(first.isRunning());

    squatter.kill();
    squatter.waitForFinished(5000);
    QCOMPARE(squatter.readAllStandardOutput(), QByteArray()); // nobody came
}

void TestSingleInstance::anotherUsersRequestIsRefused()
{
    OtherLocalUser other;
    if (!other.isReady())
        QSKIP(qPrintable(other.error()));
    Profile profile;
    // A first start for a shortcut's action becomes the instance with its window in the tray.
    Tessaro instance(profile.environment(true), {QStringLiteral("--translate-selection")});
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(profile.runtimeSocket()); }, 20000));
    QVERIFY(!instance.showsMainWindow());

    // The private folder keeps other users away from the socket; opened up here (as a careless
    // chmod would), the instance itself must still refuse them.
    const QString folder = QFileInfo(profile.runtimeSocket()).path();
    for (const QString &path : {profile.runtimeFolder(), folder})
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0711) == 0);
    QVERIFY(::chmod(QFile::encodeName(profile.runtimeSocket()).constData(), 0666) == 0);
    const OtherLocalUser::Run run =
        other.run(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"), QString::fromLatin1(kForeignClient), profile.runtimeSocket()});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.standardOutput, QByteArray("answer:"));
    QVERIFY(!instance.showsMainWindow());
    // A runtime folder that others may enter is none to the program: closed again for our start.
    QVERIFY(::chmod(QFile::encodeName(profile.runtimeFolder()).constData(), 0700) == 0);

    // Our own start still reaches it, and makes the folder private again.
    Tessaro second(profile.environment(true));
    QTRY_VERIFY_WITH_TIMEOUT(!second.isRunning(), 20000);
    QCOMPARE(second.process().exitCode(), 0);
    QVERIFY(QTest::qWaitFor([&] { return instance.showsMainWindow(); }, 10000));
    QCOMPARE(QFileInfo(folder).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                  QFileDevice::ExeUser);
}

void TestSingleInstance::twoStartsAtOnceLeaveOneInstance()
{
    for (int round = 0; round < 8; ++round) {
        Profile profile;
        const QProcessEnvironment env = profile.environment(true);
        Tessaro a(env, {}, false);
        Tessaro b(env, {}, false);
        QVERIFY(a.process().waitForStarted(10000) && b.process().waitForStarted(10000));
        // One hands over to the other and ends; two that both listen never do.
        QTRY_VERIFY_WITH_TIMEOUT(!a.isRunning() || !b.isRunning(), 30000);
        Tessaro &ended = a.isRunning() ? b : a;
        Tessaro &instance = a.isRunning() ? a : b;
        QCOMPARE(ended.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(ended.process().exitCode(), 0);
        QVERIFY(QTest::qWaitFor([&] { return instance.showsMainWindow(); }, 20000));
        QVERIFY(instance.isRunning());
    }
}

void TestSingleInstance::aStoppedInstanceIsTakenOverFrom()
{
    Profile profile;
    const QProcessEnvironment env = profile.environment(true);
    // Started for a shortcut's action, its window stays in the tray: were it to come up later, that
    // could only be for a request it missed while it was stopped.
    Tessaro old(env, {QStringLiteral("--translate-selection")});
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(profile.runtimeSocket()); }, 20000));
    QCOMPARE(answerToUnknownRequest(profile.runtimeSocket()), QByteArray("unknown\n"));
    QVERIFY(!old.showsMainWindow());
    QVERIFY(::kill(pid_t(old.pid()), SIGSTOP) == 0);

    // It gets no answer and becomes the instance, with a main window of its own.
    Tessaro second(env);
    QVERIFY(QTest::qWaitFor([&] { return second.showsMainWindow() || !second.isRunning(); }, 40000));
    QVERIFY2(second.isRunning(), second.standardError().constData());
    const QString secondWindow = mainWindowIdOf(second.pid());
    QVERIFY(!secondWindow.isEmpty());
    const qint64 socketInode = inodeOf(profile.runtimeSocket());
    const qint64 lockInode = inodeOf(profile.runtimeLock());
    QVERIFY(socketInode > 0 && lockInode > 0);

    // A later start hands over to it: its window comes up over another program's, and the start ends.
    DesktopPeer cover({QStringLiteral("--show"), QStringLiteral("cover")});
    QVERIFY(cover.ready());
    const QString coverWindow = QString::number(cover.window());
    const auto handsOverToSecond = [&] {
        // Raised again on each poll: a window that has only just been mapped can still be put on
        // top by the window manager once after the first raise, on a loaded machine.
        const auto coverRaised = [&] {
            return tessaro::test::runXTool(QStringLiteral("xdotool"), {QStringLiteral("windowraise"), coverWindow}) &&
                   isAbove(coverWindow, secondWindow);
        };
        QTRY_VERIFY_WITH_TIMEOUT(coverRaised(), 10000);
        Tessaro later(env);
        QTRY_VERIFY_WITH_TIMEOUT(!later.isRunning(), 20000);
        QCOMPARE(later.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.process().exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(isAbove(secondWindow, coverWindow), 10000);
        QVERIFY(second.isRunning());
    };
    handsOverToSecond();
    if (QTest::currentTestFailed())
        return;

    // Woken, the old one drops the requests that waited for it (their senders gave up on it) and
    // does not take the names back.
    QVERIFY(::kill(pid_t(old.pid()), SIGCONT) == 0);
    QVERIFY(QTest::qWaitFor([&] { return queuedConnections(old.pid()) == 0; }, 10000));
    QVERIFY(!QTest::qWaitFor([&] { return old.showsMainWindow(); }, 3000));
    QCOMPARE(inodeOf(profile.runtimeSocket()), socketInode);
    QCOMPARE(inodeOf(profile.runtimeLock()), lockInode);
    handsOverToSecond();
    if (QTest::currentTestFailed())
        return;

    // Ended as a logout ends it, it leaves the new instance's socket and lock file alone.
    old.process().terminate();
    QVERIFY(old.process().waitForFinished(20000));
    QCOMPARE(old.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(inodeOf(profile.runtimeSocket()), socketInode);
    QCOMPARE(inodeOf(profile.runtimeLock()), lockInode);
    handsOverToSecond();
}

void TestSingleInstance::twoStartsAgainstAStoppedInstanceLeaveOneNewInstance()
{
    for (int round = 0; round < 3; ++round) {
        Profile profile;
        const QProcessEnvironment env = profile.environment(true);
        Tessaro old(env);
        QVERIFY(QTest::qWaitFor([&] { return old.showsMainWindow(); }, 20000));
        QVERIFY(::kill(pid_t(old.pid()), SIGSTOP) == 0);
        Tessaro a(env, {}, false);
        Tessaro b(env, {}, false);
        QVERIFY(a.process().waitForStarted(10000) && b.process().waitForStarted(10000));
        // One takes over, the other hands over to it and ends; two that both took over never do.
        QTRY_VERIFY_WITH_TIMEOUT(!a.isRunning() || !b.isRunning(), 60000);
        Tessaro &ended = a.isRunning() ? b : a;
        Tessaro &instance = a.isRunning() ? a : b;
        QCOMPARE(ended.process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(ended.process().exitCode() == 0, ended.standardError().constData());
        QVERIFY(QTest::qWaitFor([&] { return instance.showsMainWindow() || !instance.isRunning(); }, 20000));
        QVERIFY2(instance.isRunning(), instance.standardError().constData());
        // And the later starts reach it.
        Tessaro later(env);
        QTRY_VERIFY_WITH_TIMEOUT(!later.isRunning(), 20000);
        QCOMPARE(later.process().exitCode(), 0);
        QVERIFY(instance.isRunning());
    }
}

void TestSingleInstance::aStartWhoseInstanceDiesWhileItWaitsBecomesTheInstance()
{
    Profile profile;
    Tessaro instance(profile.environment(true));
    QVERIFY(QTest::qWaitFor([&] { return instance.showsMainWindow(); }, 20000));
    QVERIFY(::kill(pid_t(instance.pid()), SIGSTOP) == 0);
    Tessaro second(profile.environment(true));
    // Its request waits in the stopped instance's queue; then the instance is gone.
    QVERIFY(QTest::qWaitFor([&] { return queuedConnections(instance.pid()) >= 1; }, 20000));
    instance.process().kill();
    QVERIFY(instance.process().waitForFinished(10000));

    QVERIFY(QTest::qWaitFor([&] { return second.showsMainWindow() || !second.isRunning(); }, 30000));
    QVERIFY(second.isRunning());
    // And it listens: a third start hands over to it.
    Tessaro third(profile.environment(true));
    QTRY_VERIFY_WITH_TIMEOUT(!third.isRunning(), 20000);
    QCOMPARE(third.process().exitCode(), 0);
    QVERIFY(second.isRunning());
}

void TestSingleInstance::aFloodLeavesTheInstanceAnswering_data()
{
    QTest::addColumn<int>("flood");
    QTest::newRow("a 1 GiB line") << int(Flood::BigLine);
    QTest::newRow("2,000 idle clients") << int(Flood::IdleClients);
    QTest::newRow("a low descriptor limit") << int(Flood::LowDescriptorLimit);
}

void TestSingleInstance::aFloodLeavesTheInstanceAnswering()
{
    QFETCH(int, flood);
    Profile profile;
    Tessaro instance(profile.environment(true));
    QVERIFY(QTest::qWaitFor([&] { return instance.showsMainWindow(); }, 20000));
    const QString socket = profile.runtimeSocket();
    const int descriptorsBefore = openDescriptorsOf(instance.pid());
    const qint64 peakBefore = statusKb(instance.pid(), "VmHWM");
    QVERIFY(descriptorsBefore > 0 && peakBefore > 0);

    std::vector<RawClient> idle;
    switch (Flood(flood)) {
    case Flood::BigLine: {
        // Streamed in 1 MiB pieces of one line that never ends; the instance should hang up early.
        RawClient client(socket);
        QVERIFY(client.isConnected());
        const timeval bound{20, 0};
        ::setsockopt(client.descriptor(), SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        const QByteArray piece(1 << 20, 'x');
        qint64 sent = 0;
        while (sent < (qint64(1) << 30)) {
            const ssize_t n = ::send(client.descriptor(), piece.constData(), size_t(piece.size()), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        QVERIFY2(sent < (qint64(1) << 30), "the instance took the whole gigabyte");
        const qint64 grownKb = statusKb(instance.pid(), "VmHWM") - peakBefore;
        QVERIFY2(grownKb < 64 * 1024, qPrintable(QStringLiteral("the instance grew by %1 kB").arg(grownKb)));
        break;
    }
    case Flood::IdleClients: {
        const QDeadlineTimer bound(60000);
        while (idle.size() < 2000 && !bound.hasExpired()) {
            RawClient client(socket);
            if (client.isConnected())
                idle.push_back(std::move(client));
            else
                QTest::qWait(1); // the accept queue is full for a moment
        }
        QCOMPARE(idle.size(), size_t(2000));
        break;
    }
    case Flood::LowDescriptorLimit: {
        // Room for four more descriptors; twelve clients come.
        const int limit = openDescriptorsOf(instance.pid()) + 4;
        QCOMPARE(QProcess::execute(QStringLiteral("prlimit"), {QStringLiteral("--pid"), QString::number(instance.pid()),
                                                               QStringLiteral("--nofile=%1:%1").arg(limit)}),
                 0);
        for (int i = 0; i < 12; ++i) {
            idle.emplace_back(socket);
            QVERIFY(idle.back().isConnected());
        }
        QVERIFY(QTest::qWaitFor([&] { return openDescriptorsOf(instance.pid()) >= limit; }, 10000));
        // The flood ends; the instance must still be there to be found.
        idle.clear();
        break;
    }
    }

    // A legitimate start is answered: it ends at once and no second instance runs.
    Tessaro second(profile.environment(true));
    QTRY_VERIFY_WITH_TIMEOUT(!second.isRunning(), 30000);
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    QVERIFY(instance.isRunning());
    if (Flood(flood) == Flood::IdleClients) {
        // Of the 2,000 still connected, no more than a few are kept.
        const int kept = openDescriptorsOf(instance.pid()) - descriptorsBefore;
        QVERIFY2(kept <= 20, qPrintable(QStringLiteral("%1 descriptors more than before").arg(kept)));
    }
}

TESSARO_TEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
