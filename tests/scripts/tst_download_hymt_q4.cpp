// scripts/download_hymt_q4 against a loopback HTTP server that serves a fixture file with byte
// ranges, can drop the first connection halfway, or can ignore ranges. The fixture's checksum is
// computed here, independently of the sha256sum the script uses.
#include "test_environment.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

namespace {

// The fixture is served under this name and the finished download is expected under it too; its
// content is made up in initTestCase.
const QString kModelName = QStringLiteral("Hy-MT2-1.8B-Q4_K_M.gguf");
// 3145745 bytes. The extra 17 make the size odd, so the transfer ends in a short block.
constexpr int kFixtureSize = 3 * 1024 * 1024 + 17;
// 1048576 bytes, less than the fixture, so 2097169 bytes remain for the resumed download.
constexpr int kCutAfter = 1024 * 1024;

QString sourcePath(const QString &relative)
{
    return QStringLiteral(TESSARO_SOURCE_DIR "/") + relative;
}

// Returns an empty array for a missing file. RangeServer depends on this: no port file reads as
// port 0, and no log as no requests.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One run of the download script: its exit code and everything it printed.
struct ScriptRun {
    int exitCode = -1;
    QString output;
};

// Waits for the script to end, at most two minutes. On a failed start or a timeout the exit code
// keeps its -1 and output says why, so a test that prints output shows the reason.
ScriptRun runScript(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(sourcePath(QStringLiteral("scripts/download_hymt_q4")), arguments);
    ScriptRun run;
    if (!process.waitForStarted(10000) || !process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        run.output = QStringLiteral("the script did not finish: ") + process.errorString();
        return run;
    }
    run.output = QString::fromUtf8(process.readAll());
    // A crashed script has no meaningful exit code and is reported as -1. That counts as a failure
    // in the tests, which also check the message where they expect one.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// The loopback server: serves `root`, logs each request's Range header, ends when its standard
// input closes (at destruction).
class RangeServer {
public:
    // Returns true only once the server has written the port it listens on, so url() can be used
    // right after it. Options are appended to the fixed arguments and select the faults a test
    // wants.
    bool start(const QString &root, const QString &workFolder, const QStringList &options)
    {
        m_portFile = workFolder + QStringLiteral("/port");
        m_log = workFolder + QStringLiteral("/requests.log");
        // The wait below ends as soon as this file exists. One left over from an earlier start
        // would end it at once and give an old port.
        QFile::remove(m_portFile);
        QFile::remove(m_log);
        m_process.start(QStringLiteral("python3"),
                        QStringList{sourcePath(QStringLiteral("tests/tools/range_http_server.py")),
                                    QStringLiteral("--root"), root, QStringLiteral("--port-file"), m_portFile,
                                    QStringLiteral("--log"), m_log} +
                            options);
        if (!m_process.waitForStarted(10000))
            return false;
        const QDeadlineTimer deadline(20000);
        // Also ends when the server process exits, so a broken start does not use up the full 20
        // seconds. qWait keeps events running, which lets the process state change.
        while (!QFile::exists(m_portFile) && !deadline.hasExpired() && m_process.state() == QProcess::Running)
            QTest::qWait(20);
        // An empty or missing file gives 0, which the next line turns into a failed start.
        m_port = readAll(m_portFile).trimmed().toInt();
        return m_port > 0;
    }
    ~RangeServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            // Closing its standard input tells the server to end by itself. It is killed only if
            // it is still there after ten seconds, and the last wait collects the killed process.
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // An empty name gives the address with a trailing slash, which failures() cuts off to get the
    // bare base.
    QString url(const QString &name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(name);
    }
    // One entry per request in order of arrival, such as "GET /name range=-", where "-" stands for
    // a request without a Range header.
    QStringList requests() const
    {
        return QString::fromUtf8(readAll(m_log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QProcess m_process;
    QString m_portFile;
    QString m_log;
    // Stays 0 until start() has succeeded; a URL built before that leads nowhere.
    int m_port = 0;
};

} // namespace

class TestDownloadHymtQ4 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void completeDownloadGetsItsName();
    void interruptedDownloadResumesWhereItStopped();
    void serverWithoutRangesStartsOver();
    void wrongChecksumLeavesNothing();
    void failures_data();
    void failures();
    void presentModelIsKept();

private:
    // These three paths lie inside m_work, so they are valid only after init() and name a new
    // place for every test. The models folder itself is not created by init().
    QString models() const { return m_work->path() + QStringLiteral("/models"); }
    QString target() const { return models() + QLatin1Char('/') + kModelName; }
    QString partial() const { return target() + QStringLiteral(".part"); }

    // Holds the served file for the whole run; the tests only read from it.
    QTemporaryDir m_served;
    QByteArray m_fixture;
    QString m_sha256;
    // Replaced before every test, which also deletes the previous test's folder. A test's
    // RangeServer is a local variable and has ended by then, so its port and log files are no
    // longer in use.
    std::unique_ptr<QTemporaryDir> m_work;
};

void TestDownloadHymtQ4::initTestCase()
{
    QVERIFY(m_served.isValid());
    // The fixed seed gives the same bytes in every run. Varied bytes matter for the resume test: a
    // piece joined at the wrong offset changes the content, which a file of equal bytes would
    // hide.
    QRandomGenerator generator(19);
    m_fixture.resize(kFixtureSize);
    for (char &byte : m_fixture)
        byte = char(generator.bounded(256));
    QFile file(m_served.filePath(kModelName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(m_fixture), qint64(m_fixture.size()));
    // Closed so that all bytes are on disk before the server process reads the file.
    file.close();
    // toHex() gives lower-case digits, the spelling that the mismatch message is compared with
    // later.
    m_sha256 = QString::fromLatin1(QCryptographicHash::hash(m_fixture, QCryptographicHash::Sha256).toHex());
}

void TestDownloadHymtQ4::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
}

void TestDownloadHymtQ4::completeDownloadGetsItsName()
{
    RangeServer server;
    QVERIFY(server.start(m_served.path(), m_work->path(), {}));
    // The checksum as a user might paste it, in capitals.
    const ScriptRun run = runScript({QStringLiteral("--dir"), models(), server.url(kModelName), m_sha256.toUpper()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(readAll(target()) == m_fixture, "the downloaded model differs from the served file");
    QVERIFY(!QFile::exists(partial()));
    // The test does not create this folder, so the script has to. Hidden files are listed too,
    // which would show any leftover working file.
    QCOMPARE(QDir(models()).entryList(QDir::Files | QDir::Hidden), QStringList{kModelName});
    QVERIFY2(run.output.contains(QLatin1Char('#')), qPrintable(run.output)); // the progress bar
    // Exactly one request, and without a range, since there was nothing to resume.
    QCOMPARE(server.requests(), QStringList{QStringLiteral("GET /%1 range=-").arg(kModelName)});
}

void TestDownloadHymtQ4::interruptedDownloadResumesWhereItStopped()
{
    RangeServer server;
    QVERIFY(server.start(m_served.path(), m_work->path(),
                         {QStringLiteral("--cut-after"), QString::number(kCutAfter)}));
    const QStringList arguments{QStringLiteral("--dir"), models(), server.url(kModelName), m_sha256};

    const ScriptRun broken = runScript(arguments);
    QVERIFY2(broken.exitCode != 0, qPrintable(broken.output));
    QVERIFY2(broken.output.contains(QStringLiteral("network error: the connection broke off")), qPrintable(broken.output));
    QVERIFY2(broken.output.contains(QStringLiteral("run the same command again to resume")), qPrintable(broken.output));
    // Half a model never carries the model's name.
    QVERIFY(!QFile::exists(target()));
    // The part that arrived has to stay, byte for byte in length, because the second run derives
    // its start position from it.
    QCOMPARE(QFileInfo(partial()).size(), qint64(kCutAfter));

    const ScriptRun resumed = runScript(arguments);
    QVERIFY2(resumed.exitCode == 0, qPrintable(resumed.output));
    QVERIFY2(resumed.output.contains(QStringLiteral("resuming %1 after %2 bytes").arg(kModelName).arg(kCutAfter)),
             qPrintable(resumed.output));
    QVERIFY2(readAll(target()) == m_fixture, "the resumed model differs from the served file");
    QVERIFY(!QFile::exists(partial()));
    // Byte positions count from 0, so 1048576 bytes on disk cover 0 to 1048575 and the second
    // request starts at 1048576.
    QCOMPARE(server.requests(), (QStringList{QStringLiteral("GET /%1 range=-").arg(kModelName),
                                             QStringLiteral("GET /%1 range=bytes=%2-").arg(kModelName).arg(kCutAfter)}));
}

void TestDownloadHymtQ4::serverWithoutRangesStartsOver()
{
    // A partial file from an earlier attempt, whose bytes are not even the served ones.
    QVERIFY(QDir().mkpath(models()));
    QFile stale(partial());
    QVERIFY(stale.open(QIODevice::WriteOnly));
    // If the full answer were appended to these bytes, the file would have 4194321 bytes instead
    // of 3145745 and fail the comparison below.
    stale.write(QByteArray(kCutAfter, 'x'));
    stale.close();

    RangeServer server;
    QVERIFY(server.start(m_served.path(), m_work->path(), {QStringLiteral("--no-ranges")}));
    const ScriptRun run = runScript({QStringLiteral("--dir"), models(), server.url(kModelName), m_sha256});
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("the server cannot resume")), qPrintable(run.output));
    QVERIFY2(readAll(target()) == m_fixture, "the model differs from the served file");
    QVERIFY(!QFile::exists(partial()));
}

void TestDownloadHymtQ4::wrongChecksumLeavesNothing()
{
    RangeServer server;
    QVERIFY(server.start(m_served.path(), m_work->path(), {}));
    QString wrong = m_sha256;
    // Changes one digit to another valid one: "3f..." becomes "0f...", "0a..." becomes "1a...".
    // The value stays 64 hexadecimal digits, so it passes the format check and fails only against
    // the downloaded file.
    wrong[0] = wrong[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    const ScriptRun run = runScript({QStringLiteral("--dir"), models(), server.url(kModelName), wrong});
    QVERIFY2(run.exitCode != 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("SHA-256 mismatch for %1: expected %2, got %3; the download was removed")
                                     .arg(kModelName, wrong, m_sha256)),
             qPrintable(run.output));
    QVERIFY(!QFile::exists(target()));
    // A .part file left here would be picked up by the next attempt as something to resume.
    QVERIFY(!QFile::exists(partial()));
}

void TestDownloadHymtQ4::failures_data()
{
    QTest::addColumn<QString>("url");      // %1 = the server's address
    QTest::addColumn<QString>("checksum"); // empty = the fixture's
    QTest::addColumn<QString>("message");

    QTest::newRow("missing on the server") << QStringLiteral("%1/absent.gguf") << QString()
                                           << QStringLiteral("network error: the server answered with an error");
    // Port 1 on the loopback address: nothing listens there.
    QTest::newRow("nothing listening") << QStringLiteral("http://127.0.0.1:1/") + kModelName << QString()
                                       << QStringLiteral("network error: cannot connect to the server");
    // One row is too short, the next has the right length but uses "g", the first letter after the
    // hexadecimal digits, so length and alphabet are tested apart.
    QTest::newRow("checksum too short") << QStringLiteral("%1/") + kModelName << QStringLiteral("abc123")
                                        << QStringLiteral("the checksum must be 64 hexadecimal digits");
    QTest::newRow("checksum not hexadecimal") << QStringLiteral("%1/") + kModelName << QString(64, QLatin1Char('g'))
                                              << QStringLiteral("the checksum must be 64 hexadecimal digits");
}

void TestDownloadHymtQ4::failures()
{
    QFETCH(QString, url);
    QFETCH(QString, checksum);
    QFETCH(QString, message);
    RangeServer server;
    QVERIFY(server.start(m_served.path(), m_work->path(), {}));
    // url() with an empty name ends in "/", and the rows bring their own slash after "%1".
    const QString base = server.url(QString()).chopped(1);
    // QString::arg prints a warning when the text has no place marker, so the row with a complete
    // address is passed as it is.
    const ScriptRun run = runScript({QStringLiteral("--dir"), models(), url.contains(QLatin1String("%1")) ? url.arg(base) : url,
                                     checksum.isEmpty() ? m_sha256 : checksum});
    QVERIFY2(run.exitCode != 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(message), qPrintable(run.output));
    // Listing a folder that does not exist gives an empty list, so this holds whether or not the
    // script got as far as creating it.
    QVERIFY(QDir(models()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestDownloadHymtQ4::presentModelIsKept()
{
    RangeServer server;
    QVERIFY(server.start(m_served.path(), m_work->path(), {}));
    // QFile::copy does not create folders, so this one has to exist first.
    QVERIFY(QDir().mkpath(models()));
    QVERIFY(QFile::copy(m_served.filePath(kModelName), target()));
    const ScriptRun same = runScript({QStringLiteral("--dir"), models(), server.url(kModelName), m_sha256});
    QVERIFY2(same.exitCode == 0, qPrintable(same.output));
    QVERIFY2(same.output.contains(QStringLiteral("already there and its SHA-256 matches")), qPrintable(same.output));
    // The match is decided from the local file alone, without asking the server.
    QVERIFY(server.requests().isEmpty());

    // Another file under the model's name is never overwritten.
    const ScriptRun other = runScript({QStringLiteral("--dir"), models(), server.url(kModelName), QString(64, QLatin1Char('a'))});
    // The checksum given here is 64 times "a", a valid format, so the refusal comes from the file
    // that is already there and not from the format check.
    QVERIFY2(other.exitCode != 0, qPrintable(other.output));
    QVERIFY2(other.output.contains(QStringLiteral("already exists with another SHA-256")), qPrintable(other.output));
    QVERIFY(readAll(target()) == m_fixture);
}

TESSARO_TEST_GUILESS_MAIN(TestDownloadHymtQ4)
#include "tst_download_hymt_q4.moc"
