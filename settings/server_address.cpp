#include "server_address.h"

#include <QHostAddress>
#include <QUrl>

namespace tessaro {

bool isLoopbackHost(const QString &host)
{
    // "localhost" resolves to loopback by convention (and RFC 6761 keeps it there); any other name
    // could resolve to anything, so it counts as the network.
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

ServerAddressProblem checkServerAddress(const QString &baseUrl, bool allowUnencrypted)
{
    const QUrl url(baseUrl.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return ServerAddressProblem::NotHttp;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return ServerAddressProblem::None;
    if (scheme != QLatin1String("http"))
        return ServerAddressProblem::NotHttp;
    if (allowUnencrypted || isLoopbackHost(url.host()))
        return ServerAddressProblem::None;
    return ServerAddressProblem::UnencryptedToNetwork;
}

} // namespace tessaro
