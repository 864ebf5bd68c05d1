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

// The server's host as the user would type it: with its port only when that is not the scheme's
// own, an IPv6 address in brackets.
QString serverHostText(const QUrl &url);
// "Server · <host> · <model>", or "Server · <host>" when no model is named: how the status and the
// window's side bar name the server that translates.
QString serverSummaryText(const InferenceServerConfig &config);

// `base` with `path` ("chat/completions") appended below its own path.
QUrl serverEndpoint(const QUrl &base, const QString &path);

// The same scheme, host and port: where a redirect may lead.
bool sameServer(const QUrl &a, const QUrl &b);

} // namespace tessaro
