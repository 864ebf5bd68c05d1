/*
 * Decides whether a server address may be used, builds endpoint URLs below it and words it for
 * messages. Validation goes from the raw text to the URL's parts and last to the CA file on disk,
 * and the first check that fails supplies the message. Labels and the server comparison share one
 * default-port rule, so an address without a port equals one that spells out 443 or 80. Nothing is
 * kept between calls.
 */
#include "inference_server_address.h"

#include "inference_server_client.h"

#include <QHostAddress>
#include <QSslCertificate>

namespace tessaro {

namespace {

int effectivePort(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Returns false so that a check can set its reason and leave in one statement; `error` may be
// null.
bool refuse(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool validateInferenceServer(const InferenceServerConfig &config, QString *error)
{
    const QString text = config.baseUrl.trimmed();
    if (text.isEmpty())
        return refuse(error, QStringLiteral("No server address is set"));
    const QUrl url(text, QUrl::StrictMode);
    // Comes before the validity check so that an address typed as "myhost:8080" gets the hint
    // about the missing scheme.
    if (!text.contains(QLatin1String("://")))
        return refuse(error, QStringLiteral("The server address must start with http:// or https://"));
    if (!url.isValid())
        return refuse(error, QStringLiteral("The server address is not a valid URL"));
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return refuse(error, QStringLiteral("The server address must start with http:// or https://"));
    if (url.host().isEmpty())
        return refuse(error, QStringLiteral("The server address names no host"));
    // A password in the address would travel and be shown with it; the API key field is for that.
    if (!url.userInfo().isEmpty())
        return refuse(error, QStringLiteral("The server address must not contain a user name or password; "
                                            "put an API key in its own field"));
    // serverEndpoint replaces only the path, so a query or fragment here would end up in the
    // endpoint URLs too.
    if (url.hasQuery() || url.hasFragment())
        return refuse(error, QStringLiteral("The server address must not contain a query or fragment"));
    if (scheme == QLatin1String("http") && !isLoopbackHost(url.host()) && !config.allowUnencryptedNetwork)
        return refuse(error, QStringLiteral("Plain http:// is only used for a server on this computer; use "
                                            "https:// for %1, or allow unencrypted connections on this network")
                                 .arg(serverHostLabel(url)));
    // A missing or unreadable file also yields an empty list, so it is refused here and not later
    // in the TLS handshake.
    if (!config.caFile.isEmpty() && QSslCertificate::fromPath(config.caFile, QSsl::Pem).isEmpty())
        return refuse(error, QStringLiteral("The CA file %1 holds no certificate").arg(config.caFile));
    return true;
}

QString serverHostLabel(const QUrl &url)
{
    // QUrl::host gives an IPv6 address without brackets; they go back so that the port stays
    // distinct, as in [::1]:8080.
    const QString host = url.host().contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(url.host()) : url.host();
    return QStringLiteral("%1:%2").arg(host).arg(effectivePort(url));
}

QUrl serverEndpoint(const QUrl &base, const QString &path)
{
    QUrl url = base;
    QString basePath = base.path();
    // With the slashes cut, "/v1" and "/v1/" both lead to "/v1/chat/completions", and an empty
    // path to "/chat/completions".
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + QLatin1Char('/') + path);
    return url;
}

bool sameServer(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

QString serverHostText(const QUrl &url)
{
    QString host = url.host();
    if (host.contains(QLatin1Char(':')))
        host = QStringLiteral("[%1]").arg(host);
    const int ownPort = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    if (url.port() < 0 || url.port() == ownPort)
        return host;
    return QStringLiteral("%1:%2").arg(host).arg(url.port());
}

QString serverSummaryText(const InferenceServerConfig &config)
{
    const QString host = serverHostText(QUrl(config.baseUrl.trimmed()));
    const QString model = config.model.trimmed();
    return model.isEmpty() ? QStringLiteral("Server · %1").arg(host)
                           : QStringLiteral("Server · %1 · %2").arg(host, model);
}

} // namespace tessaro
