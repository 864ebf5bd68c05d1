// The real tessaro-translate executable with --server: against llama.cpp's own llama-server on the
// fixture models, whose outputs must be those of the local model on the same files, and against
// the scripted stand-in server for the key and the refusals. Every run is on loopback, with a HOME
// of the test's own and a session bus of its own, on which a real gnome-keyring is started only for
// the test of the stored key.
#include "block_store.h"
#include "documents_docx_builder.h"
#include "engine_fixture_models.h"
#include "fake_inference_server_process.h"
#include "llama_server_process.h"
#include "model_locator.h"
#include "secret_service_daemon.h"
#include "secret_store.h"
#include "session_bus.h"
#include "test_environment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <memory>

using namespace tessaro;
using tessaro::test::EngineFixtureModels;
using tessaro::test::FakeInferenceServerProcess;
using tessaro::test::LlamaServerProcess;

namespace {

constexpr int kRunTimeoutMs = 120000;
const QString kKeyVariable = QStringLiteral("TESSARO_TEST_SERVER_KEY");
const QString kKey = QStringLiteral("sk-test-5f1c0a77d2e94b3a");
// What the stand-in server answers every chat request.
const QString kFakeAnswer = QStringLiteral("Hello wörld 漢字");

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QString errText() const { return QString::fromUtf8(err); }
};

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Each member of the zip archive at `path` with the SHA-256 of its content, read by Python's
// zipfile: a Word file's bytes also hold the time it was written.
QString zipMembers(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import hashlib, sys, zipfile\n"
                                 "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                                 "    for i in z.infolist():\n"
                                 "        print(i.filename, hashlib.sha256(z.read(i)).hexdigest())\n"),
                  path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return QString();
    return QString::fromUtf8(python.readAllStandardOutput());
}

// The most slots llama-server's log shows processing at one time: each "processing task" line
// takes a slot, each "stop processing" frees it.
int mostSlotsAtOnce(const QString &log)
{
    static const QRegularExpression event(
        QStringLiteral(R"(id +\d+ \| task \d+ \| (processing task|stop processing))"));
    int busy = 0;
    int most = 0;
    for (auto match = event.globalMatch(log); match.hasNext();) {
        busy += match.next().captured(1) == QLatin1String("processing task") ? 1 : -1;
        most = std::max(most, busy);
    }
    return most;
}

int tasksStarted(const QString &log)
{
    return int(log.count(QStringLiteral("| processing task")));
}

int tasksEnded(const QString &log)
{
    return int(log.count(QStringLiteral("| stop processing")));
}

} // namespace

class TestTessaroTranslateServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void sameOutputsAsTheLocalModel();
    void blocksInFlightTogether_data();
    void blocksInFlightTogether();
    void smallSlotsKeepBlocksWhole();
    void nothingListening();
    void plainHttpToAnotherHost_data();
    void plainHttpToAnotherHost();
    void addressRefused_data();
    void addressRefused();
    void keyVariableRefused_data();
    void keyVariableRefused();
    void keyIsSentButNeverShown_data();
    void keyIsSentButNeverShown();
    void keyFromTheSecretStore();
    void progressOnATerminal();
    void interruptEndsTheWait_data();
    void interruptEndsTheWait();

private:
    Run run(const QStringList &arguments, const QByteArray &input = QByteArray(),
            const QProcessEnvironment &environment = QProcessEnvironment());
    QString file(const QString &name) const { return QDir(m_work->path()).filePath(name); }
    // llama-server on `model` with `slotCount` parallel slots of `slotContext` tokens each (by
    // default room for a prompt and a whole answer).
    std::unique_ptr<LlamaServerProcess> startLlamaServer(const QString &model, int slotCount, int slotContext = 4096);

    QTemporaryDir m_fixtures;
    EngineFixtureModels m_models;
    QString m_program;
    QProcessEnvironment m_environment;
    QTemporaryDir m_noSystemData;
    std::unique_ptr<QTemporaryDir> m_work;
};

void TestTessaroTranslateServer::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    if (test::llamaServerProgram().isEmpty() && !test::llamaServerProgramsExpected())
        QSKIP("llama-server was not built (scripts/build_llama_server)");
    QString error;
    QVERIFY2(m_models.writeAll(m_fixtures.path(), kModelHeaderXorKey, &error), qPrintable(error));
    m_program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessaro-translate"));
    QVERIFY(QFileInfo(m_program).isExecutable());

    // No display, no system data folder with a model of the machine's, and the session bus of this
    // test (inherited): the desktop's own secret store is never asked.
    m_environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        m_environment.remove(QString::fromLatin1(name));
    m_environment.remove(kKeyVariable);
    m_environment.insert(QStringLiteral("XDG_DATA_DIRS"), m_noSystemData.path());
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_noSystemData.path()));
}

void TestTessaroTranslateServer::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    QFile::remove(BlockStore::defaultPath());
}

Run TestTessaroTranslateServer::run(const QStringList &arguments, const QByteArray &input,
                                    const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment.isEmpty() ? m_environment : environment);
    process.setWorkingDirectory(m_work->path());
    process.start(m_program, arguments);
    Run result;
    if (!process.waitForStarted(10000))
        return result;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(kRunTimeoutMs))
        process.kill();
    process.waitForFinished(5000);
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

std::unique_ptr<LlamaServerProcess> TestTessaroTranslateServer::startLlamaServer(const QString &model, int slotCount,
                                                                                 int slotContext)
{
    LlamaServerProcess::Options options;
    options.model = model;
    options.parallelSlots = slotCount;
    options.contextSize = slotContext * slotCount;
    return std::make_unique<LlamaServerProcess>(options);
}

void TestTessaroTranslateServer::sameOutputsAsTheLocalModel()
{
    const std::unique_ptr<LlamaServerProcess> server = startLlamaServer(m_models.chain(), 2);
    QVERIFY2(server->isReady(), qPrintable(server->error()));
    QVERIFY(writeBytes(file(QStringLiteral("notes.txt")), "Good morning.\n\nSee you at\nnine.\n\n2024\n"));
    QVERIFY(writeBytes(file(QStringLiteral("readme.md")), "# Title\n\nSome *text*.\n\n- one\n- two\n"));
    QVERIFY(test::writeDocx(file(QStringLiteral("letter.docx")),
                            test::wordDocumentXml("<w:p><w:r><w:t>Dear friend</w:t></w:r></w:p>"
                                                  "<w:p><w:r><w:t>Kind regards</w:t></w:r></w:p>")));
    const QStringList files{QStringLiteral("notes.txt"), QStringLiteral("readme.md"), QStringLiteral("letter.docx")};

    const Run local = run(
        QStringList{QStringLiteral("--model"), m_models.chain(), QStringLiteral("--output"), QStringLiteral("local")} +
        files);
    QVERIFY2(local.exitCode == 0, local.err.constData());
    // Without the store of the local run's translations, so that every block goes to the server.
    QFile::remove(BlockStore::defaultPath());
    const qsizetype logStart = server->log().size();
    const Run remote = run(QStringList{QStringLiteral("--server"), server->baseUrl(), QStringLiteral("--output"),
                                       QStringLiteral("remote")} +
                           files);
    QVERIFY2(remote.exitCode == 0, remote.err.constData());
    QVERIFY2(remote.out.isEmpty(), remote.out.constData());
    QVERIFY2(remote.err.isEmpty(), remote.err.constData());
    // Eight blocks with text, each one a task of the server: two of the notes (the number passes
    // through), the title, paragraph and two items of the Markdown file, two of the letter. The
    // server's log reaches this process through the event loop, a moment after its answers.
    QTRY_COMPARE_WITH_TIMEOUT(tasksEnded(server->log().mid(logStart)), 8, 10000);
    QCOMPARE(tasksStarted(server->log().mid(logStart)), 8);

    const QStringList outputs{QStringLiteral("notes.txt.translated.txt"), QStringLiteral("readme.md.translated.txt"),
                              QStringLiteral("letter.docx.translated.txt")};
    for (const QString &output : outputs) {
        const QByteArray expected = readBytes(file(QStringLiteral("local/") + output));
        QVERIFY2(!expected.isEmpty(), qPrintable(output));
        QCOMPARE(readBytes(file(QStringLiteral("remote/") + output)), expected);
    }
    const QString wordMembers = zipMembers(file(QStringLiteral("local/letter.docx.translated.docx")));
    QVERIFY(wordMembers.contains(QStringLiteral("word/document.xml ")));
    QCOMPARE(zipMembers(file(QStringLiteral("remote/letter.docx.translated.docx"))), wordMembers);
    QVERIFY(QString::fromUtf8(readBytes(file(QStringLiteral("remote/notes.txt.translated.txt"))))
                .contains(test::chainModelAnswer()));

    // The control: without --server this program finds no model, so the server run looked for none.
    const Run withoutModel = run(files);
    QCOMPARE(withoutModel.exitCode, 1);
    QVERIFY2(withoutModel.errText().startsWith(QStringLiteral("No translation model was found.")),
             withoutModel.err.constData());
}

void TestTessaroTranslateServer::blocksInFlightTogether_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("together");
    QTest::newRow("--parallel 1: one at a time")
        << QStringList{QStringLiteral("--parallel"), QStringLiteral("1")} << false;
    QTest::newRow("--parallel 4") << QStringList{QStringLiteral("--parallel"), QStringLiteral("4")} << true;
    QTest::newRow("default: the server's four slots") << QStringList() << true;
}

void TestTessaroTranslateServer::blocksInFlightTogether()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, together);
    const std::unique_ptr<LlamaServerProcess> server = startLlamaServer(m_models.medium(), 4);
    QVERIFY2(server->isReady(), qPrintable(server->error()));
    QStringList paragraphs;
    for (int i = 1; i <= 8; ++i)
        paragraphs.append(QStringLiteral("Paragraph number %1 of the report.").arg(QChar(u'A' + i)));
    QVERIFY(writeBytes(file(QStringLiteral("report.txt")), paragraphs.join(QStringLiteral("\n\n")).toUtf8()));

    const Run result =
        run(QStringList{QStringLiteral("--server"), server->baseUrl(), QStringLiteral("report.txt")} + arguments);
    QVERIFY2(result.exitCode == 0, result.err.constData());
    // The server's log reaches this process through the event loop, and a moment after its answers.
    QTRY_COMPARE_WITH_TIMEOUT(tasksEnded(server->log()), 8, 10000);
    const QString log = server->log();
    QCOMPARE(tasksStarted(log), 8);
    const int most = mostSlotsAtOnce(log);
    if (together)
        QVERIFY2(most >= 2, qPrintable(log.right(3000)));
    else
        QCOMPARE(most, 1);
    QStringList answers;
    for (int i = 0; i < 8; ++i)
        answers.append(test::mediumModelAnswer());
    QCOMPARE(QString::fromUtf8(readBytes(file(QStringLiteral("report.txt.translated.txt")))),
             answers.join(QStringLiteral("\n\n")));
}

// llama-server shares its context among its slots: with 1,024 tokens a slot, no fewer than an
// answer may take locally, a block must still go as one request, not be cut into characters.
void TestTessaroTranslateServer::smallSlotsKeepBlocksWhole()
{
    const std::unique_ptr<LlamaServerProcess> server = startLlamaServer(m_models.medium(), 4, 1024);
    QVERIFY2(server->isReady(), qPrintable(server->error()));
    QVERIFY(writeBytes(file(QStringLiteral("notes.txt")),
                       "The harbour lamps were lit at dusk.\n\nThe ferry left on time the next morning.\n"));
    const Run result = run({QStringLiteral("--server"), server->baseUrl(), QStringLiteral("notes.txt")});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    QTRY_COMPARE_WITH_TIMEOUT(tasksEnded(server->log()), 2, 10000);
    QCOMPARE(tasksStarted(server->log()), 2);
    QCOMPARE(QString::fromUtf8(readBytes(file(QStringLiteral("notes.txt.translated.txt")))),
             test::mediumModelAnswer() + QStringLiteral("\n\n") + test::mediumModelAnswer() + QStringLiteral("\n"));
}

void TestTessaroTranslateServer::nothingListening()
{
    const quint16 port = test::freeLoopbackPort();
    QVERIFY(port > 0);
    QVERIFY(writeBytes(file(QStringLiteral("notes.txt")), "Good morning."));
    const Run result = run(
        {QStringLiteral("--server"), QStringLiteral("http://127.0.0.1:%1/v1").arg(port), QStringLiteral("notes.txt")});
    // Ended by itself within the wait: refused at once, not left hanging.
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.errText(),
             QStringLiteral("Could not connect to the server at 127.0.0.1:%1: the connection was refused\n").arg(port));
    QVERIFY(result.out.isEmpty());
    QVERIFY(QDir(m_work->path()).entryList(QDir::Files) == QStringList{QStringLiteral("notes.txt")});
}

void TestTessaroTranslateServer::plainHttpToAnotherHost_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::newRow("refused without --allow-unencrypted") << false;
    QTest::newRow("sent with it") << true;
}

void TestTessaroTranslateServer::plainHttpToAnotherHost()
{
    QFETCH(bool, allowed);
    FakeInferenceServerProcess server;
    QVERIFY(server.start({QStringLiteral("--mode"), QStringLiteral("ok")}));
    // 0.0.0.0 is no loopback address to the checks, yet Linux connects it to this computer, where
    // the stand-in listens on 127.0.0.1: a request that got past the check would show there.
    QStringList arguments{QStringLiteral("--server"), QStringLiteral("http://0.0.0.0:%1/v1").arg(server.port())};
    if (allowed)
        arguments.append(QStringLiteral("--allow-unencrypted"));
    const Run result = run(arguments, "Good morning.");
    if (allowed) {
        QVERIFY2(result.exitCode == 0, result.err.constData());
        QCOMPARE(QString::fromUtf8(result.out), kFakeAnswer + QLatin1Char('\n'));
        QVERIFY(server.count(QStringLiteral("REQUEST POST /v1/chat/completions")) == 1);
        return;
    }
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.out.isEmpty());
    QCOMPARE(result.errText(), QStringLiteral("Plain http:// is only used for a server on this computer; use https:// "
                                              "for 0.0.0.0:%1, or allow unencrypted connections on this network "
                                              "(--allow-unencrypted)\n")
                                   .arg(server.port()));
    QCOMPARE(server.count(QStringLiteral("REQUEST")), 0);
}

void TestTessaroTranslateServer::addressRefused_data()
{
    QTest::addColumn<QString>("url"); // %1: the stand-in's port
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("a password in the address")
        << "http://user:hunter2@127.0.0.1:%1/v1" << QStringList()
        << "The server address must not contain a user name or password; put an API key in its own field\n";
    QTest::newRow("not http") << "ftp://127.0.0.1:%1/v1" << QStringList()
                              << "The server address must start with http:// or https://\n";
    QTest::newRow("a CA file without a certificate")
        << "https://127.0.0.1:%1/v1" << QStringList{QStringLiteral("--ca-file"), QStringLiteral("notes.txt")}
        << "The CA file notes.txt holds no certificate\n";
}

void TestTessaroTranslateServer::addressRefused()
{
    QFETCH(QString, url);
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    FakeInferenceServerProcess server;
    QVERIFY(server.start({QStringLiteral("--mode"), QStringLiteral("ok")}));
    QVERIFY(writeBytes(file(QStringLiteral("notes.txt")), "Good morning."));
    const Run result =
        run(QStringList{QStringLiteral("--server"), url.arg(server.port())} + arguments, "Good morning.");
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.out.isEmpty());
    QCOMPARE(result.errText(), error);
    QVERIFY(!result.err.contains("hunter2"));
    QCOMPARE(server.count(QStringLiteral("REQUEST")), 0);
}

void TestTessaroTranslateServer::keyVariableRefused_data()
{
    QTest::addColumn<QString>("value"); // null: unset
    QTest::addColumn<QString>("error");
    QTest::newRow("unset") << QString() << "The environment variable %1 named by --api-key-env is not set\n";
    QTest::newRow("empty") << QStringLiteral("") << "The environment variable %1 named by --api-key-env is empty\n";
    QTest::newRow("only white space") << QStringLiteral(" \n")
                                      << "The environment variable %1 named by --api-key-env is empty\n";
    // In a request header a line break would start a header of its own.
    QTest::newRow("a line break inside") << QStringLiteral("sk-one\r\nX-Other: two")
                                         << "The environment variable %1 named by --api-key-env holds a control "
                                            "character\n";
}

void TestTessaroTranslateServer::keyVariableRefused()
{
    QFETCH(QString, value);
    QFETCH(QString, error);
    FakeInferenceServerProcess server;
    QVERIFY(server.start({QStringLiteral("--mode"), QStringLiteral("ok")}));
    QProcessEnvironment environment = m_environment;
    if (!value.isNull())
        environment.insert(kKeyVariable, value);
    const Run result = run({QStringLiteral("--server"), server.url(), QStringLiteral("--api-key-env"), kKeyVariable},
                           "Good morning.", environment);
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.out.isEmpty());
    QCOMPARE(result.errText(), error.arg(kKeyVariable));
    // Refused before anything was sent without the key the user meant to send.
    QCOMPARE(server.count(QStringLiteral("REQUEST")), 0);
}

void TestTessaroTranslateServer::keyIsSentButNeverShown_data()
{
    QTest::addColumn<QStringList>("serverArguments");
    QTest::addColumn<QString>("sentKey");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // %1: host:port
    const QStringList expectingKey{QStringLiteral("--mode"), QStringLiteral("ok"), QStringLiteral("--api-key"), kKey};
    QTest::newRow("the right key") << expectingKey << kKey << 0 << QString();
    // The stand-in repeats the Authorization header it got in its refusal.
    QTest::newRow("a wrong key, refused with the model list")
        << QStringList{QStringLiteral("--mode"), QStringLiteral("ok"), QStringLiteral("--api-key"), "other-key"} << kKey
        << 1 << "HTTP 401 from the server at %1: Invalid API key: Bearer [API key]\n";
    QTest::newRow("a key refused for each block")
        << QStringList{QStringLiteral("--mode"), QStringLiteral("unauthorized")} << kKey << 1
        << "<stdin>: block 1 of 1: HTTP 401 from the server at %1: Invalid API key: Bearer [API key]\n";
}

void TestTessaroTranslateServer::keyIsSentButNeverShown()
{
    QFETCH(QStringList, serverArguments);
    QFETCH(QString, sentKey);
    QFETCH(QString, error);
    FakeInferenceServerProcess server;
    QVERIFY(server.start(serverArguments));
    QProcessEnvironment environment = m_environment;
    environment.insert(kKeyVariable, QStringLiteral("  ") + sentKey + QStringLiteral("\n"));
    const Run result = run({QStringLiteral("--server"), server.url(), QStringLiteral("--api-key-env"), kKeyVariable},
                           "Good morning.", environment);
    QTEST(result.exitCode, "status");
    if (error.isEmpty()) {
        QCOMPARE(QString::fromUtf8(result.out), kFakeAnswer + QLatin1Char('\n'));
        QVERIFY2(result.err.isEmpty(), result.err.constData());
    } else {
        QVERIFY(result.out.isEmpty());
        QCOMPARE(result.errText(), error.arg(QStringLiteral("127.0.0.1:%1").arg(server.port())));
    }
    // Every request carried the key, trimmed; no output holds it.
    const int requests = server.count(QStringLiteral("REQUEST"));
    QVERIFY(requests >= 1);
    QCOMPARE(server.count(QStringLiteral("AUTH Bearer ") + sentKey), requests);
    QVERIFY(!result.out.contains(sentKey.toUtf8()));
    QVERIFY(!result.err.contains(sentKey.toUtf8()));
}

void TestTessaroTranslateServer::keyFromTheSecretStore()
{
    FakeInferenceServerProcess server;
    QVERIFY(server.start({QStringLiteral("--mode"), QStringLiteral("ok"), QStringLiteral("--api-key"), kKey}));
    // No Secret Service on the test's bus: no key is sent, and the server refuses.
    const Run withoutStore = run({QStringLiteral("--server"), server.url()}, "Good morning.");
    QCOMPARE(withoutStore.exitCode, 1);
    QCOMPARE(server.count(QStringLiteral("AUTH -")), 1);

    // The key the window saved, in a real gnome-keyring: sent without --api-key-env.
    test::SecretServiceDaemon daemon;
    QVERIFY2(daemon.ready(), qPrintable(daemon.failure()));
    SecretStore store;
    bool written = false;
    store.write(SecretStore::apiKeyName(), kKey, [&](const SecretResult &result) { written = result.ok(); });
    QTRY_VERIFY_WITH_TIMEOUT(written, 20000);
    const Run withStore = run({QStringLiteral("--server"), server.url()}, "Good morning.");
    QVERIFY2(withStore.exitCode == 0, withStore.err.constData());
    QCOMPARE(QString::fromUtf8(withStore.out), kFakeAnswer + QLatin1Char('\n'));
    QVERIFY2(withStore.err.isEmpty(), withStore.err.constData());
    QCOMPARE(server.count(QStringLiteral("AUTH Bearer ") + kKey), server.count(QStringLiteral("REQUEST")) - 1);
}

void TestTessaroTranslateServer::progressOnATerminal()
{
    FakeInferenceServerProcess server;
    QVERIFY(server.start({QStringLiteral("--mode"), QStringLiteral("ok")}));
    QVERIFY(writeBytes(file(QStringLiteral("first.txt")), "Good morning.\n\nSee you.\n"));
    QVERIFY(writeBytes(file(QStringLiteral("second.txt")), "Good evening."));
    // script(1) gives the program a terminal for its standard streams.
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.setWorkingDirectory(m_work->path());
    const QString command = QStringLiteral("'%1' --server %2 first.txt second.txt").arg(m_program, server.url());
    process.start(QStringLiteral("script"), {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    QVERIFY(process.waitForStarted(10000));
    QVERIFY(process.waitForFinished(kRunTimeoutMs));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray terminal = process.readAllStandardOutput();
    const QByteArray eraseLine("\r\x1b[K");
    // As a local run shows it, with the model's load replaced by the server's listing.
    QVERIFY2(terminal.contains(eraseLine + "Asking the server at 127.0.0.1:" + QByteArray::number(server.port()) +
                               " for its models\xe2\x80\xa6"),
             terminal.constData());
    QVERIFY(terminal.contains("file 1/2 first.txt"));
    QVERIFY(terminal.contains("file 2/2 second.txt"));
    QVERIFY(terminal.contains("block "));
    QVERIFY2(terminal.endsWith(eraseLine), terminal.right(200).constData());
    QCOMPARE(QString::fromUtf8(readBytes(file(QStringLiteral("second.txt.translated.txt")))), kFakeAnswer);
}

void TestTessaroTranslateServer::interruptEndsTheWait_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("waitingFor"); // the stand-in's line once the program waits on it
    QTest::addColumn<QString>("error");      // the last line on standard error
    // The connection stands and no answer comes, within the client's minute.
    QTest::newRow("for the model list") << "silent-tcp"
                                        << "CONNECTED"
                                        << "Translation stopped";
    QTest::newRow("for a block's answer") << "silence"
                                          << "REQUEST POST /v1/chat/completions"
                                          << "notes.txt: Cancelled";
}

void TestTessaroTranslateServer::interruptEndsTheWait()
{
    QFETCH(QString, mode);
    QFETCH(QString, waitingFor);
    QFETCH(QString, error);
    FakeInferenceServerProcess server;
    QVERIFY(server.start({QStringLiteral("--mode"), mode}));
    QVERIFY(writeBytes(file(QStringLiteral("notes.txt")), "Good morning."));
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.setWorkingDirectory(m_work->path());
    process.start(m_program, {QStringLiteral("--server"), server.url(), QStringLiteral("notes.txt")});
    QVERIFY(process.waitForStarted(10000));
    QTRY_COMPARE_WITH_TIMEOUT(server.count(waitingFor), 1, 20000);
    ::kill(pid_t(process.processId()), SIGINT);
    // Well inside the client's own time limits, which would end the wait otherwise.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.last(), error);
    QVERIFY(!QFile::exists(file(QStringLiteral("notes.txt.translated.txt"))));
    // The answer that was still coming was cancelled: its connection was closed.
    if (mode == QLatin1String("silence"))
        QTRY_COMPARE_WITH_TIMEOUT(server.count(QStringLiteral("DISCONNECTED")), 1, 10000);
}

int main(int argc, char *argv[])
{
    // Before the application object: Qt opens its session-bus connection once. The runs inherit
    // this bus, so that no test reaches the secret store of whoever runs it.
    tessaro::test::PrivateSessionBus bus;
    tessaro::test::TemporaryHome home;
    QCoreApplication app(argc, argv);
    TestTessaroTranslateServer tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_tessaro_translate_server.moc"
