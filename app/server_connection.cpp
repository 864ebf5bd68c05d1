// The window's side of an inference server: the configuration built from the settings and the
// secret store's key, the texts that name the server, and the settings dialog's two buttons that
// ask it. These texts are technical and plain English, as the client's own errors beside them.
#include "server_connection.h"

#include "app_settings.h"
#include "inference_server_address.h"
#include "settings_dialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>

namespace tessaro {

namespace {

// The two buttons wait for an answer while the user looks at the dialog: a server that takes
// longer than this to list its models is as good as unreachable for a test.
constexpr int kDialogAnswerTimeoutMs = 10000;

QString counted(int count, const char *singular, const char *plural)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? singular : plural));
}

// One client per button press, owned by the application object so that a dialog closed meanwhile
// leaves nothing behind but a request that ends by itself; the client goes once it has answered.
void askModels(const ServerConnectionFields &fields, std::function<void(const ModelListResult &)> answer)
{
    InferenceServerConfig config = serverConfigFromFields(fields);
    config.firstTokenTimeoutMs = kDialogAnswerTimeoutMs;
    config.maxRetries = 0;
    auto *client = new InferenceServerClient(QCoreApplication::instance());
    // Queued: the dialog is told later even when the client refuses inside listModels.
    QObject::connect(
        client, &InferenceServerClient::modelsListed, client,
        [client, answer = std::move(answer)](const ModelListResult &result) {
            answer(result);
            client->deleteLater();
        },
        Qt::QueuedConnection);
    client->listModels(config);
}

} // namespace

InferenceServerConfig serverConfigFromSettings(const AppSettings &settings, const QString &apiKey)
{
    InferenceServerConfig config;
    config.baseUrl = settings.serverBaseUrl.trimmed();
    config.model = settings.serverModel.trimmed();
    config.apiKey = apiKey;
    config.allowUnencryptedNetwork = settings.serverAllowUnencrypted;
    config.caFile = settings.serverCaFile.trimmed();
    return config;
}

InferenceServerConfig serverConfigFromFields(const ServerConnectionFields &fields)
{
    InferenceServerConfig config;
    config.baseUrl = fields.baseUrl.trimmed();
    config.model = fields.model.trimmed();
    config.apiKey = fields.apiKey;
    config.allowUnencryptedNetwork = fields.allowUnencrypted;
    config.caFile = fields.caFile.trimmed();
    return config;
}

QString modelListMessage(const ModelListResult &result, const QUrl &baseUrl)
{
    if (!result.ok)
        return result.error;
    if (result.modelIds.isEmpty())
        return QStringLiteral("The server at %1 offers no models").arg(serverHostLabel(baseUrl));
    return QStringLiteral("%1 at %2")
        .arg(counted(int(result.modelIds.size()), "model", "models"), serverHostLabel(baseUrl));
}

QString connectionTestMessage(const ModelListResult &result, const QUrl &baseUrl)
{
    if (!result.ok)
        return result.error;
    QString message = QStringLiteral("Connected to %1").arg(serverHostLabel(baseUrl));
    message += result.modelIds.isEmpty() ? QStringLiteral(": no models offered")
                                         : QStringLiteral(": %1 (%2)")
                                               .arg(counted(int(result.modelIds.size()), "model", "models"),
                                                    result.modelIds.join(QStringLiteral(", ")));
    // Only llama-server tells these (its /props).
    if (result.parallelSlots > 0 || result.contextSize > 0) {
        QStringList capacity;
        if (result.parallelSlots > 0)
            capacity.append(counted(result.parallelSlots, "slot", "slots"));
        if (result.contextSize > 0)
            capacity.append(QStringLiteral("%1 tokens of context per slot").arg(result.contextSize));
        message += QStringLiteral("; llama-server with ") + capacity.join(QStringLiteral(", "));
    }
    return message;
}

bool isAuthenticationRefusal(const QString &error)
{
    static const QRegularExpression refusal(QStringLiteral("^HTTP (401|403) "));
    return refusal.match(error).hasMatch();
}

void installServerConnectionHooks()
{
    SettingsDialog::setModelListProvider(
        [](const ServerConnectionFields &fields, SettingsDialog::ModelListAnswer answer) {
            const QUrl base(fields.baseUrl.trimmed());
            askModels(fields, [answer = std::move(answer), base](const ModelListResult &result) {
                answer(result.modelIds, modelListMessage(result, base));
            });
        });
    SettingsDialog::setConnectionTester(
        [](const ServerConnectionFields &fields, SettingsDialog::ConnectionTestAnswer answer) {
            const QUrl base(fields.baseUrl.trimmed());
            askModels(fields, [answer = std::move(answer), base](const ModelListResult &result) {
                answer(connectionTestMessage(result, base));
            });
        });
}

} // namespace tessaro
