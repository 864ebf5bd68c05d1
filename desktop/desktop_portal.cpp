/*
 * Turns a portal method call, whose real answer arrives later as a D-Bus signal, into a single
 * callback. start creates a Request, subscribes to the Response signal on the predicted path and
 * sends the call. The call's reply then either reports an error or corrects the path, and
 * onResponse decodes the signal. These routes all end in finish, which lets the first one win,
 * unsubscribes and schedules the object's deletion.
 */
#include "desktop_portal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <atomic>

namespace tessaro::portal {

namespace {

const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
// The method call itself answers at once (the Response may come much later, after a dialog); a
// portal that does not even answer the call counts as absent.
constexpr int kCallTimeoutMs = 5000;

// The Request object's path that the portal derives from our bus name and the token.
QString requestPathFor(const QDBusConnection &bus, const QString &token)
{
    // A unique bus name such as ":1.42" becomes "1_42" in the path: the colon is dropped and dots
    // are not allowed in an object path element.
    QString sender = bus.baseService();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

}  // namespace

QString newToken()
{
    // Atomic, so that calls from several threads still get distinct tokens; the first is
    // "tessaro1".
    static std::atomic<int> counter{0};
    return QStringLiteral("tessaro%1").arg(++counter);
}

Request::Request(QObject *context, Done done)
    : QObject(context)
    , m_done(std::move(done))
{
}

void Request::start(const QString &interface, const QString &method, QVariantList arguments, QObject *context,
                    Done done)
{
    auto *request = new Request(context, std::move(done));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Here `done` runs before start returns, so a caller must be ready for it by then.
        request->finish(Outcome::Unavailable, {{QStringLiteral("error"), bus.lastError().message()}});
        return;
    }
    const QString token = newToken();
    // The last argument must be the options map: it is taken off, given the token and put back. An
    // empty list gets a map holding just the token.
    QVariantMap options = arguments.isEmpty() ? QVariantMap() : arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    // Listening starts before the call leaves: a quick portal answers before the call's reply.
    request->listenOn(requestPathFor(bus, token));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            request->finish(Outcome::Unavailable, {{QStringLiteral("error"), reply.error().message()}});
            return;
        }
        // Portals older than the token scheme name another path.
        const QString path = reply.value().path();
        if (!path.isEmpty() && path != request->m_path)
            request->listenOn(path);
    });
}

void Request::listenOn(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Drops the subscription to the predicted path before moving to the one the portal named.
    if (!m_path.isEmpty())
        bus.disconnect(kService, m_path, kRequestInterface, QStringLiteral("Response"), this,
                       SLOT(onResponse(QDBusMessage)));
    m_path = path;
    bus.connect(kService, m_path, kRequestInterface, QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
}

void Request::onResponse(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2) {
        finish(Outcome::Failed, {});
        return;
    }
    const uint code = arguments.at(0).toUInt();
    const QVariantMap results = qdbus_cast<QVariantMap>(arguments.at(1));
    // Codes 0 to 2 map directly. A 3 from the portal must not pass as Unavailable, which is our
    // own value, so larger codes become Failed.
    finish(code <= uint(Outcome::Failed) ? Outcome(code) : Outcome::Failed, results);
}

void Request::finish(Outcome outcome, const QVariantMap &results)
{
    // An error reply and a Response can both arrive before the deferred deletion; the second is
    // ignored.
    if (m_finished)
        return;
    m_finished = true;
    if (!m_path.isEmpty())
        QDBusConnection::sessionBus().disconnect(kService, m_path, kRequestInterface, QStringLiteral("Response"), this,
                                                 SLOT(onResponse(QDBusMessage)));
    // Moved to a local so that the callback stays alive even if it deletes the context and this
    // object with it.
    const Done done = std::move(m_done);
    deleteLater();
    if (done)
        done(outcome, results);
}

}  // namespace tessaro::portal
