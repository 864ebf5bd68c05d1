// The main window translating through a real llama-server on the GGUF fixture models: the same
// answers, progress and history as with the local engine, Stop reaching the server, the texts that
// name the server, the switch back to the local model, the settings dialog's two server buttons, the
// API key asked for when no secret store keeps it, and no request at all while the local model is
// chosen. The process has a session bus of its own with no Secret Service on it.
#include "app_settings.h"
#include "app_test_fixtures.h"
#include "desktop_peer_process.h"
#include "engine_fixture_models.h"
#include "floating_result.h"
#include "hy_mt_engine.h"
#include "llama_server_process.h"
#include "local_history.h"
#include "message_box.h"
#include "model_locator.h"
#include "server_engine.h"
#include "secret_service_daemon.h"
#include "secret_store.h"
#include "session_bus.h"
#include "settings_dialog.h"
#include "status_panel_text.h"
#include "tessaro_window.h"
#include "test_environment.h"
#include "ui_language.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyleHints>
#include <QTcpServer>
#include <QtTest>

#include <map>
#include <memory>

using namespace tessaro;
using namespace tessaro::test;

namespace {

constexpr int kAnswerTimeoutMs = 30000;
const QString kModelAlias = QStringLiteral("fixture-chain");
const QString kApiKey = QStringLiteral("k3y-only-for-this-test-5b1f");
const QString kSource = QStringLiteral("Good morning");

QString historyDatabase()
{
    return QDir(dataDirectory()).filePath(QStringLiteral("history.db"));
}

// The newest history row as any user's tool reads it: kind, source, result and the direction.
QString newestHistoryRow()
{
    QProcess p;
    p.start(
        QStringLiteral("sqlite3"),
        {historyDatabase(), QStringLiteral("SELECT h.kind, h.source, h.result, d.source_language, d.target_language "
                                           "FROM history h LEFT JOIN history_direction d ON d.id = h.id "
                                           "ORDER BY h.id DESC LIMIT 1")});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString settingsFileText()
{
    QSettings().sync();
    QFile file(QSettings().fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every message of the run's log (qDebug, qWarning, ...) while it lives.
class LogRecorder {
public:
    LogRecorder()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { s_messages.append(message); });
    }
    ~LogRecorder() { qInstallMessageHandler(m_previous); }
    static QString all() { return s_messages.join(QLatin1Char('\n')); }

private:
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

// Every text the result pane showed, in order.
struct PaneRecorder {
    QStringList texts;
    explicit PaneRecorder(QPlainTextEdit *pane)
    {
        QObject::connect(pane, &QPlainTextEdit::textChanged, pane, [this, pane] { texts.append(pane->toPlainText()); });
    }
};

} // namespace

class TestWindowServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void translationAndHistoryAreTheLocalEngines();
    void popupTranslationGoesThroughTheServer();
    void batchTranslationIsTheLocalEngines();
    void stopEndsTheServersRequest();
    void switchingEnginesThroughTheSettings();
    void localModelSendsNothingToAConfiguredServer();
    void serverButtonsOfTheSettingsDialog_data();
    void serverButtonsOfTheSettingsDialog();
    void apiKeyIsAskedOnceAndKeptOutOfTheSettingsAndTheLog();
    void batchAsksForTheKeyTheServerWantsBeforeItStarts();
    // Last: the Secret Service it starts would otherwise keep the keys of the tests above.
    void apiKeyComesFromTheSecretStore();

private:
    LlamaServerProcess *server(const QString &name);
    // The window in the given mode, with the chain model in its models folder; for the server, once
    // it has asked the server its capacity. Null when that does not happen in time.
    std::unique_ptr<Tessaro> makeWindow(AppSettings::EngineMode mode, const QString &baseUrl = QString(),
                                        const QString &model = kModelAlias);
    QString translateOnThePage(Tessaro *window, const QString &text);
    template <typename T> static T *widget(QObject *w, const char *name)
    {
        T *found = w->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("missing widget %s", name);
        return found;
    }

    QTemporaryDir m_fixtureDir;
    EngineFixtureModels m_models;
    std::unique_ptr<AppFolder> m_appFolder;
    std::map<QString, std::unique_ptr<LlamaServerProcess>> m_servers;
};

void TestWindowServer::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X display (the test command runs the suite under Xvfb)");
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));
    QString error;
    QVERIFY2(m_models.writeAll(m_fixtureDir.path(), kModelHeaderXorKey, &error), qPrintable(error));
    const bool present = QFileInfo(llamaServerProgram()).isExecutable();
    if (!present && !llamaServerProgramsExpected())
        QSKIP("llama-server was not built for this tree (scripts/setup.sh builds it)");
    QVERIFY2(present, qPrintable(llamaServerProgram() + QStringLiteral(" is missing")));
    MessageBox::setNonInteractive(true);
    AppSettings::instance().language = QStringLiteral("en");
    QVERIFY(installUiTranslator());
}

void TestWindowServer::init()
{
    QSettings().clear();
    QSettings().setValue(QStringLiteral("onboarding/welcomeV1Shown"), true);
    AppSettings::instance().load();
    QFile::remove(historyDatabase());
    MessageBox::takeShown();
    MessageBox::takeAsked();
}

void TestWindowServer::cleanup()
{
    MessageBox::setDialogHandler({});
    m_appFolder.reset();
}

void TestWindowServer::cleanupTestCase()
{
    m_servers.clear();
}

LlamaServerProcess *TestWindowServer::server(const QString &name)
{
    std::unique_ptr<LlamaServerProcess> &process = m_servers[name];
    if (!process) {
        LlamaServerProcess::Options options;
        options.contextSize = 2048;
        options.model = name == QLatin1String("slow") ? m_models.slowEndless() : m_models.chain();
        options.extraArguments = {QStringLiteral("--alias"), kModelAlias};
        if (name == QLatin1String("key"))
            options.extraArguments << QStringLiteral("--api-key") << kApiKey;
        process = std::make_unique<LlamaServerProcess>(options);
    }
    if (!process->isReady())
        qWarning("llama-server %s: %s", qPrintable(name), qPrintable(process->error()));
    return process->isReady() ? process.get() : nullptr;
}

std::unique_ptr<Tessaro> TestWindowServer::makeWindow(AppSettings::EngineMode mode, const QString &baseUrl,
                                                      const QString &model)
{
    AppSettings &settings = AppSettings::instance();
    settings.engineMode = mode;
    settings.serverBaseUrl = baseUrl;
    settings.serverModel = model;
    settings.save();
    m_appFolder = std::make_unique<AppFolder>(m_models.chain());
    auto window = std::make_unique<Tessaro>(TessaroEnvironment{m_appFolder->path()});
    QSignalSpy loaded(window.get(), &Tessaro::modelLoadFinished);
    QSignalSpy learned(window->serverEngine(), &ServerEngine::capacityLearned);
    window->show();
    const bool ready =
        mode == AppSettings::EngineMode::LocalModel ? loaded.wait(kAnswerTimeoutMs) : learned.wait(kAnswerTimeoutMs);
    return ready ? std::move(window) : nullptr;
}

QString TestWindowServer::translateOnThePage(Tessaro *window, const QString &text)
{
    auto *source = widget<QPlainTextEdit>(window, "sourceEdit");
    auto *result = widget<QPlainTextEdit>(window, "resultEdit");
    source->setPlainText(text);
    QTest::mouseClick(widget<QPushButton>(window, "primaryButton"), Qt::LeftButton);
    // No answer within the bound: nothing, which no caller's expected text is.
    if (!QTest::qWaitFor(
            [&] { return widget<QPushButton>(window, "primaryButton")->text() == QLatin1String("Translate"); },
            kAnswerTimeoutMs))
        return QString();
    return result->toPlainText();
}

void TestWindowServer::translationAndHistoryAreTheLocalEngines()
{
    LlamaServerProcess *llama = server(QStringLiteral("chain"));
    QVERIFY(llama);
    // The oracle: the same text through the local engine on the same model.
    QString localAnswer;
    QString localRow;
    {
        auto window = makeWindow(AppSettings::EngineMode::LocalModel);
        QVERIFY(window);
        localAnswer = translateOnThePage(window.get(), kSource);
        QCOMPARE(localAnswer, chainModelAnswer());
        localRow = newestHistoryRow();
    }
    QFile::remove(historyDatabase());

    auto window = makeWindow(AppSettings::EngineMode::InferenceServer, llama->baseUrl());
    QVERIFY(window);
    QVERIFY(window->serverChosen());
    QCOMPARE(window->activeEngine(), static_cast<StreamingTranslationEngine *>(window->serverEngine()));
    auto *result = widget<QPlainTextEdit>(window.get(), "resultEdit");
    PaneRecorder pane(result);
    QCOMPARE(translateOnThePage(window.get(), kSource), localAnswer);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Translation complete (server)"));
    // The answer grew in the pane before it was whole.
    QCOMPARE(pane.texts.first(), QStringLiteral("Translating…"));
    QCOMPARE(pane.texts.last(), localAnswer);
    const qsizetype partial = std::count_if(pane.texts.cbegin(), pane.texts.cend(), [&](const QString &text) {
        return !text.isEmpty() && text != localAnswer && localAnswer.startsWith(text);
    });
    QVERIFY2(partial > 0, qPrintable(pane.texts.join(QStringLiteral(" | "))));
    QTRY_COMPARE(newestHistoryRow(), localRow);

    // The texts name the server; the local model was never loaded.
    const QString named = QStringLiteral("Server · 127.0.0.1:%1 · %2").arg(llama->port()).arg(kModelAlias);
    // Wrapped in the narrow side bar between the parts, never inside the model's name.
    QCOMPARE(widget<QLabel>(window.get(), "subtitleLabel")->text(), withUnbrokenNames(named));
    QCOMPARE(widget<QLabel>(window.get(), "subtitleLabel")->toolTip(), named);
    QCOMPARE(widget<QLabel>(window.get(), "statusLabel")->text().split(QLatin1Char('\n')).first(),
             withUnbrokenNames(named));
    QCOMPARE(widget<QLabel>(window.get(), "assistantHint")->text(),
             QStringLiteral("Enter a sentence and click Translate. The text is sent to the inference server for "
                            "translation."));
    QVERIFY(!window->engine()->isReady());
    QCOMPARE(window->serverEngine()->capacity().parallelSlots, 1);
}

void TestWindowServer::popupTranslationGoesThroughTheServer()
{
    LlamaServerProcess *llama = server(QStringLiteral("chain"));
    QVERIFY(llama);
    auto window = makeWindow(AppSettings::EngineMode::InferenceServer, llama->baseUrl());
    QVERIFY(window);
    window->hide();
    DesktopPeer peer({QStringLiteral("--select"), QStringLiteral("  Good morning  ")});
    QVERIFY(peer.ready());
    window->onHotkey(1);
    QTRY_COMPARE_WITH_TIMEOUT(window->popup()->resultText(), chainModelAnswer(), kAnswerTimeoutMs);
    QCOMPARE(window->popup()->title(), QStringLiteral("Tessaro · Translate Selection"));
    QCOMPARE(window->popup()->sourceText(), kSource);
    QVERIFY(!window->popup()->showsNotice());
    QTRY_COMPARE(window->history()->count(), 1);
    QVERIFY(!window->engine()->isReady());
}

void TestWindowServer::batchTranslationIsTheLocalEngines()
{
    LlamaServerProcess *llama = server(QStringLiteral("chain"));
    QVERIFY(llama);
    QTemporaryDir documents;
    const QString source = documents.filePath(QStringLiteral("letter.txt"));
    const QString output = source + QStringLiteral(".translated.txt");
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Good morning\n\nThe harbour lamps were lit at dusk.\n\nGood evening\n");
    }
    const auto translate = [&](AppSettings::EngineMode mode) {
        QFile::remove(output);
        auto window = makeWindow(mode, llama->baseUrl());
        if (!window)
            return QByteArray("no window");
        MessageBox::takeShown();
        MessageBox::presetOpenFileNames({source});
        window->onBatchTranslate();
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        if (shown.size() != 1 || !shown.first().text.startsWith(QStringLiteral("Succeeded 1 / 1 files.")))
            return QByteArray("no summary: ") + (shown.isEmpty() ? QByteArray() : shown.first().text.toUtf8());
        QFile file(output);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("no output");
    };
    const QByteArray local = translate(AppSettings::EngineMode::LocalModel);
    QVERIFY2(local.contains(chainModelAnswer().toUtf8()), local.constData());
    const int requestsBefore = int(llama->log().count(QStringLiteral("processing task")));
    QCOMPARE(translate(AppSettings::EngineMode::InferenceServer), local);
    // Each of the three paragraphs went to the server (a slot took each as a task of its own).
    QCOMPARE(int(llama->log().count(QStringLiteral("processing task"))) - requestsBefore, 3);
}

void TestWindowServer::stopEndsTheServersRequest()
{
    LlamaServerProcess *llama = server(QStringLiteral("slow"));
    QVERIFY(llama);
    auto window = makeWindow(AppSettings::EngineMode::InferenceServer, llama->baseUrl());
    QVERIFY(window);
    auto *result = widget<QPlainTextEdit>(window.get(), "resultEdit");
    auto *button = widget<QPushButton>(window.get(), "primaryButton");
    widget<QPlainTextEdit>(window.get(), "sourceEdit")->setPlainText(kSource);
    QElapsedTimer sinceClick;
    sinceClick.start();
    QTest::mouseClick(button, Qt::LeftButton);
    // The endless model's "a"s are growing in the pane.
    QTRY_VERIFY_WITH_TIMEOUT(result->toPlainText().startsWith(QStringLiteral("aa")), kAnswerTimeoutMs);
    QVERIFY(window->serverEngine()->isBusy());
    QCOMPARE(button->text(), QStringLiteral("Stop"));
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100;
    QVERIFY(QTest::qWaitFor([&] { return sinceClick.elapsed() > interval; }, interval + 5000));
    QVERIFY(window->serverEngine()->isBusy());
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("Translate"), 5000);
    QVERIFY(!window->serverEngine()->isBusy());
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Translation stopped"));
    // What arrived before the stop stays; the server took the closed connection as a cancel.
    QVERIFY(result->toPlainText().startsWith(QStringLiteral("aa")));
    QTRY_VERIFY2_WITH_TIMEOUT(llama->log().contains(QStringLiteral("cancel task")), qPrintable(llama->log()), 10000);
    QCOMPARE(window->history()->count(), 0);
}

void TestWindowServer::switchingEnginesThroughTheSettings()
{
    LlamaServerProcess *llama = server(QStringLiteral("chain"));
    QVERIFY(llama);
    auto window = makeWindow(AppSettings::EngineMode::LocalModel, QString(), QString());
    QVERIFY(window);
    auto *subtitle = widget<QLabel>(window.get(), "subtitleLabel");
    auto *status = widget<QLabel>(window.get(), "statusLabel");
    const QString localStatus = status->text();
    const QString localHint = widget<QLabel>(window.get(), "assistantHint")->text();
    QCOMPARE(subtitle->text(), QStringLiteral("Offline · No Internet"));
    QVERIFY(window->engine()->isReady());

    const auto choose = [&](bool useServer) {
        MessageBox::setDialogHandler([&, useServer](QDialog &dialog) {
            widget<QRadioButton>(&dialog, useServer ? "engineInferenceServer" : "engineLocalModel")->setChecked(true);
            if (useServer) {
                widget<QLineEdit>(&dialog, "serverBaseUrl")->setText(llama->baseUrl());
                widget<QComboBox>(&dialog, "serverModel")->setEditText(kModelAlias);
            }
            static_cast<SettingsDialog &>(dialog).onAccept();
            return dialog.result();
        });
        window->onOpenSettings();
    };

    // To the server: the local model is freed, and the texts name the server.
    QSignalSpy learned(window->serverEngine(), &ServerEngine::capacityLearned);
    choose(true);
    QVERIFY(window->serverChosen());
    QVERIFY(!window->engine()->isReady());
    QVERIFY(learned.wait(kAnswerTimeoutMs));
    QCOMPARE(learned.last().at(1).value<ModelListResult>().modelIds, QStringList{kModelAlias});
    const QString named = QStringLiteral("Server · 127.0.0.1:%1 · %2").arg(llama->port()).arg(kModelAlias);
    QCOMPARE(subtitle->text(), withUnbrokenNames(named));
    QCOMPARE(status->text().split(QLatin1Char('\n')).first(), withUnbrokenNames(named));
    QCOMPARE(translateOnThePage(window.get(), kSource), chainModelAnswer());
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Translation complete (server)"));

    // And back: the model loads as at start-up and every text is the local one again.
    QSignalSpy loaded(window.get(), &Tessaro::modelLoadFinished);
    choose(false);
    QVERIFY(!window->serverChosen());
    QVERIFY(loaded.wait(kAnswerTimeoutMs));
    QVERIFY(window->engine()->isReady());
    QCOMPARE(subtitle->text(), QStringLiteral("Offline · No Internet"));
    QTRY_COMPARE(status->text().split(QLatin1Char('\n')).first(), localStatus.split(QLatin1Char('\n')).first());
    QCOMPARE(widget<QLabel>(window.get(), "assistantHint")->text(), localHint);
    QCOMPARE(translateOnThePage(window.get(), kSource), chainModelAnswer());
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Translation complete (local)"));
}

void TestWindowServer::localModelSendsNothingToAConfiguredServer()
{
    // A listener that counts every connection, named as the server while the local model is chosen.
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    connect(&listener, &QTcpServer::newConnection, &listener, [&] {
        while (QTcpSocket *socket = listener.nextPendingConnection()) {
            ++connections;
            socket->close();
        }
    });
    const QString url = QStringLiteral("http://127.0.0.1:%1/v1").arg(listener.serverPort());
    auto window = makeWindow(AppSettings::EngineMode::LocalModel, url, kModelAlias);
    QVERIFY(window);
    QCOMPARE(translateOnThePage(window.get(), kSource), chainModelAnswer());
    // The settings dialog opened and closed with the local model: still nothing.
    MessageBox::setDialogHandler([](QDialog &dialog) {
        static_cast<SettingsDialog &>(dialog).onAccept();
        return dialog.result();
    });
    window->onOpenSettings();
    QCOMPARE(translateOnThePage(window.get(), kSource), chainModelAnswer());
    QCOMPARE(connections, 0);
    QCOMPARE(widget<QLabel>(window.get(), "subtitleLabel")->text(), QStringLiteral("Offline · No Internet"));

    // The listener does see the window once the server is chosen.
    MessageBox::setDialogHandler([](QDialog &dialog) {
        widget<QRadioButton>(&dialog, "engineInferenceServer")->setChecked(true);
        static_cast<SettingsDialog &>(dialog).onAccept();
        return dialog.result();
    });
    window->onOpenSettings();
    QTRY_VERIFY_WITH_TIMEOUT(connections > 0, 10000);
}

void TestWindowServer::serverButtonsOfTheSettingsDialog_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("button");
    QTest::newRow("list models") << true << QStringLiteral("listServerModels");
    QTest::newRow("test connection") << true << QStringLiteral("testConnection");
    QTest::newRow("test connection, nothing listening") << false << QStringLiteral("testConnection");
}

void TestWindowServer::serverButtonsOfTheSettingsDialog()
{
    QFETCH(bool, reachable);
    QFETCH(QString, button);
    LlamaServerProcess *llama = server(QStringLiteral("chain"));
    QVERIFY(llama);
    const quint16 port = reachable ? llama->port() : freeLoopbackPort();
    const QString url = QStringLiteral("http://127.0.0.1:%1/v1").arg(port);
    auto window = makeWindow(AppSettings::EngineMode::LocalModel);
    QVERIFY(window);

    QString shown;
    QStringList offered;
    // The dialog's values are the typed ones, not saved: the settings keep the local model.
    MessageBox::setDialogHandler([&](QDialog &dialog) {
        widget<QRadioButton>(&dialog, "engineInferenceServer")->setChecked(true);
        widget<QLineEdit>(&dialog, "serverBaseUrl")->setText(url);
        auto *models = widget<QComboBox>(&dialog, "serverModel");
        auto *answer = widget<QLabel>(&dialog, "connectionResult");
        auto *press = widget<QPushButton>(&dialog, button.toLatin1().constData());
        if (press->isEnabled()) {
            press->click();
            // No answer within the bound leaves `shown` empty, which the caller refuses.
            if (!QTest::qWaitFor([&] { return !answer->text().isEmpty(); }, kAnswerTimeoutMs))
                return int(QDialog::Rejected);
        }
        shown = answer->text();
        for (int i = 0; i < models->count(); ++i)
            offered.append(models->itemText(i));
        return int(QDialog::Rejected);
    });
    window->onOpenSettings();
    QVERIFY(!window->serverChosen());
    QCOMPARE(AppSettings::instance().engineMode, AppSettings::EngineMode::LocalModel);

    const QString host = QStringLiteral("127.0.0.1:%1").arg(port);
    if (!reachable) {
        QCOMPARE(shown, QStringLiteral("Could not connect to the server at %1: the connection was refused").arg(host));
        QVERIFY(offered.isEmpty());
    } else if (button == QLatin1String("listServerModels")) {
        QCOMPARE(shown, QStringLiteral("1 model at %1").arg(host));
        QCOMPARE(offered, QStringList{kModelAlias});
    } else {
        // One slot of the 2048 cells (llama-server's -np 1).
        QCOMPARE(shown, QStringLiteral("Connected to %1: 1 model (%2); llama-server with 1 slot, 2048 tokens of "
                                       "context per slot")
                            .arg(host, kModelAlias));
    }
}

void TestWindowServer::apiKeyIsAskedOnceAndKeptOutOfTheSettingsAndTheLog()
{
    LogRecorder log;
    LlamaServerProcess *llama = server(QStringLiteral("key"));
    QVERIFY(llama);
    auto window = makeWindow(AppSettings::EngineMode::InferenceServer, llama->baseUrl());
    QVERIFY(window);
    // Without a key the server lists nothing: the status bar says so, in the client's words.
    QVERIFY2(window->statusBar()->currentMessage().startsWith(QStringLiteral("HTTP 401 from the server at")),
             qPrintable(window->statusBar()->currentMessage()));
    QVERIFY(MessageBox::takeAsked().isEmpty());

    MessageBox::presetText(kApiKey);
    auto *result = widget<QPlainTextEdit>(window.get(), "resultEdit");
    widget<QPlainTextEdit>(window.get(), "sourceEdit")->setPlainText(kSource);
    QTest::mouseClick(widget<QPushButton>(window.get(), "primaryButton"), Qt::LeftButton);
    // Refused, asked for the key, sent again with it.
    QTRY_COMPARE_WITH_TIMEOUT(result->toPlainText(), chainModelAnswer(), kAnswerTimeoutMs);
    QCOMPARE(MessageBox::takeAsked(), QStringList{QStringLiteral("API key")});
    QTRY_COMPARE(window->serverEngine()->capacity().parallelSlots, 1);

    // Asked once a run: the next request goes with the key it was given.
    QCOMPARE(translateOnThePage(window.get(), QStringLiteral("Good evening")), chainModelAnswer());
    QVERIFY(MessageBox::takeAsked().isEmpty());
    QVERIFY(window->serverEngine()->config().apiKey == kApiKey);

    // Kept in memory only: neither the settings file nor the log holds it.
    const QString settings = settingsFileText();
    QVERIFY(settings.contains(llama->baseUrl()));
    QVERIFY(!settings.contains(kApiKey));
    QVERIFY(!LogRecorder::all().contains(kApiKey));
}

void TestWindowServer::batchAsksForTheKeyTheServerWantsBeforeItStarts()
{
    LlamaServerProcess *llama = server(QStringLiteral("key"));
    QVERIFY(llama);
    QTemporaryDir documents;
    const QString source = documents.filePath(QStringLiteral("note.txt"));
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Good morning\n");
    }
    // A new window, as in a new run: the key given to the test above is for this process's
    // memory, so it is forgotten here for the test's sake.
    SecretStore().write(SecretStore::apiKeyName(), QString());
    auto window = makeWindow(AppSettings::EngineMode::InferenceServer, llama->baseUrl());
    QVERIFY(window);
    QVERIFY(window->serverEngine()->config().apiKey.isEmpty());
    MessageBox::takeAsked();
    MessageBox::takeShown();
    MessageBox::presetText(kApiKey);
    MessageBox::presetOpenFileNames({source});
    window->onBatchTranslate();
    QCOMPARE(MessageBox::takeAsked().first(), QStringLiteral("API key"));
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().text.startsWith(QStringLiteral("Succeeded 1 / 1 files.")), qPrintable(shown.first().text));
    QFile output(source + QStringLiteral(".translated.txt"));
    QVERIFY(output.open(QIODevice::ReadOnly));
    QVERIFY(output.readAll().contains(chainModelAnswer().toUtf8()));
}

void TestWindowServer::apiKeyComesFromTheSecretStore()
{
    SecretServiceDaemon daemon;
    QVERIFY2(daemon.ready(), qPrintable(daemon.failure()));
    QVERIFY(SecretStore::storeAvailable());
    {
        SecretStore store;
        bool written = false;
        store.write(SecretStore::apiKeyName(), kApiKey, [&](const SecretResult &result) { written = result.ok(); });
        QTRY_VERIFY_WITH_TIMEOUT(written, kAnswerTimeoutMs);
    }
    LlamaServerProcess *llama = server(QStringLiteral("key"));
    QVERIFY(llama);
    auto window = makeWindow(AppSettings::EngineMode::InferenceServer, llama->baseUrl());
    QVERIFY(window);
    // The server told its slots, which it tells only with the key; nobody was asked for it.
    QCOMPARE(window->serverEngine()->capacity().parallelSlots, 1);
    QCOMPARE(translateOnThePage(window.get(), kSource), chainModelAnswer());
    QVERIFY(MessageBox::takeAsked().isEmpty());
    QVERIFY(!settingsFileText().contains(kApiKey));
}

int main(int argc, char *argv[])
{
    TemporaryHome home;
    // A bus of the test's own, with no Secret Service: the key has nowhere to go but memory.
    PrivateSessionBus bus;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestWindowServer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_server.moc"
