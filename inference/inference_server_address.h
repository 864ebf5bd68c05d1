#pragma once

#include <QString>
#include <QUrl>

namespace tessaro {

struct InferenceServerConfig;

// The checks of InferenceServerClient::validate: false with the reason for an address the client
// must not send to.
bool validateInferenceServer(const InferenceServerConfig &config, QString *error);

// "host:port" of `url`, the port given or the scheme's own, as error texts name a server.
QString serverHostLabel(const QUrl &url);

// `base` with `path` ("chat/completions") appended below its own path.
QUrl serverEndpoint(const QUrl &base, const QString &path);

// The same scheme, host and port: where a redirect may lead.
bool sameServer(const QUrl &a, const QUrl &b);

} // namespace tessaro
