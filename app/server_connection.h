#pragma once

#include "inference_server_address.h"
#include "inference_server_client.h"

#include <QString>
#include <QUrl>

namespace tessaro {

class AppSettings;
struct ServerConnectionFields;

// The inference server as the settings name it, with `apiKey` (which never lives in the settings).
InferenceServerConfig serverConfigFromSettings(const AppSettings &settings, const QString &apiKey);
// The server as the settings dialog's Engine tab holds it at the moment, saved or not.
InferenceServerConfig serverConfigFromFields(const ServerConnectionFields &fields);

// What "List models" and "Test connection" show of a model listing: the models found (and, for
// llama-server, its slots and context), or the client's error.
QString modelListMessage(const ModelListResult &result, const QUrl &baseUrl);
QString connectionTestMessage(const ModelListResult &result, const QUrl &baseUrl);

// Whether a failed request's error is the server's refusal for want of a valid API key (HTTP 401
// or 403, as InferenceServerClient words it).
bool isAuthenticationRefusal(const QString &error);

// Gives SettingsDialog its model-list and connection-test functions: each asks the server of the
// dialog's current fields through an InferenceServerClient of its own and answers on the main
// thread. Nothing connects anywhere until the user presses one of the two buttons.
void installServerConnectionHooks();

} // namespace tessaro
