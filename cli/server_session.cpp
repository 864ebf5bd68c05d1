#include "server_session.h"

#include "command_line.h"
#include "inference_server_address.h"
#include "secret_store.h"
#include "server_block_translator.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace tessaro {

namespace {

constexpr int kInterruptPollMs = 50;
// The store may ask the user to unlock it first; past this the run goes on without a key.
constexpr int kSecretStoreWaitMs = 30000;

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

bool ServerSession::configure(const TranslateCommandOptions &options, const std::atomic<bool> &interrupted,
                              QString *error, QString *note)
{
    m_config = InferenceServerConfig();
    m_config.baseUrl = options.serverUrl;
    m_config.model = options.serverModel;
    m_config.allowUnencryptedNetwork = options.allowUnencrypted;
    m_config.caFile = options.caFile;
    if (!validateInferenceServer(m_config, error)) {
        // The window's words name its check box; here the option does that.
        InferenceServerConfig allowed = m_config;
        allowed.allowUnencryptedNetwork = true;
        if (!m_config.allowUnencryptedNetwork && validateInferenceServer(allowed, nullptr))
            *error += QStringLiteral(" (--allow-unencrypted)");
        return false;
    }

    if (!options.apiKeyVariable.isEmpty()) {
        const QByteArray name = options.apiKeyVariable.toLocal8Bit();
        if (!qEnvironmentVariableIsSet(name.constData())) {
            *error = QStringLiteral("The environment variable %1 named by --api-key-env is not set")
                         .arg(options.apiKeyVariable);
            return false;
        }
        // `export KEY=$(cat file)` keeps no line feed, an editor's file may: white space around a
        // key is never part of it.
        const QString key = qEnvironmentVariable(name.constData()).trimmed();
        if (key.isEmpty()) {
            *error = QStringLiteral("The environment variable %1 named by --api-key-env is empty")
                         .arg(options.apiKeyVariable);
            return false;
        }
        // It goes into a request header, where a line break would start another header.
        if (hasControlCharacter(key)) {
            *error = QStringLiteral("The environment variable %1 named by --api-key-env holds a control character")
                         .arg(options.apiKeyVariable);
            return false;
        }
        m_config.apiKey = key;
        return true;
    }
    if (!readStoredApiKey(interrupted, note)) {
        *error = QStringLiteral("Translation stopped");
        return false;
    }
    return true;
}

bool ServerSession::readStoredApiKey(const std::atomic<bool> &interrupted, QString *note)
{
    // Without a store on this desktop (a plain SSH session) there is no key and nothing to tell.
    if (!SecretStore::storeAvailable())
        return true;
    SecretStore store;
    QEventLoop loop;
    bool answered = false;
    SecretResult result;
    store.read(SecretStore::apiKeyName(), [&](const SecretResult &answer) {
        answered = true;
        result = answer;
        loop.quit();
    });
    QTimer::singleShot(kSecretStoreWaitMs, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (interrupted.load())
            loop.quit();
    });
    poll.start(kInterruptPollMs);
    loop.exec();
    if (!answered) {
        if (interrupted.load())
            return false;
        *note = QStringLiteral("The desktop's secret store did not answer within %1 s; sending no API key")
                    .arg(kSecretStoreWaitMs / 1000);
        return true;
    }
    if (result.status == SecretResult::Status::Failed) {
        *note =
            QStringLiteral("The desktop's secret store could not be read (%1); sending no API key").arg(result.error);
        return true;
    }
    if (result.ok())
        m_config.apiKey = result.secret;
    return true;
}

QString ServerSession::hostLabel() const
{
    return serverHostLabel(QUrl(m_config.baseUrl.trimmed()));
}

bool ServerSession::learnCapacity(const std::atomic<bool> &interrupted, QString *error)
{
    InferenceServerClient client;
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&client, &InferenceServerClient::modelsListed, &loop, [&](const ModelListResult &result) {
        finished = true;
        m_models = result;
        loop.quit();
    });
    // The interrupt arrives on a thread of its own; the wait looks at it now and then and ends the
    // request, which emits modelsListed before abort returns.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (interrupted.load())
            client.abort();
    });
    poll.start(kInterruptPollMs);
    client.listModels(m_config);
    if (!finished)
        loop.exec();
    if (!m_models.ok) {
        *error = m_models.error.isEmpty() ? QStringLiteral("Translation failed") : m_models.error;
        return false;
    }
    return true;
}

int ServerSession::parallelism(int requested) const
{
    if (requested > 0)
        return requested;
    if (m_models.parallelSlots > 0)
        return m_models.parallelSlots;
    return ServerBlockTranslator::kDefaultParallelism;
}

std::unique_ptr<BlockTranslator> ServerSession::makeTranslator(int requested) const
{
    return std::make_unique<ServerBlockTranslator>(m_config, parallelism(requested), m_models.contextSize);
}

} // namespace tessaro
