#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class QDBusMessage;

namespace tessaro::portal {

// The freedesktop desktop portal on the session bus.
inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

// How a portal request ended: the portal's own response codes, and one of ours for a portal that
// could not be asked at all (no session bus, no portal, no such interface, no answer to the call).
enum class Outcome : uint {
    Success = 0,
    Cancelled = 1,  // the user said no, or closed the portal's dialog
    Failed = 2,     // the portal ended the request for another reason
    Unavailable = 3,
};

// One call of a portal method that answers through a Request object: the handle token goes into
// the options (the last argument), the Response is listened for on the path the token gives
// before the call leaves, and `done` runs once, on the thread of `context`, with the outcome and
// the response's results. Deleted after `done`, or with `context`.
class Request : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(Outcome outcome, const QVariantMap &results)>;
    static void start(const QString &interface, const QString &method, QVariantList arguments, QObject *context,
                      Done done);

private slots:
    void onResponse(const QDBusMessage &message);

private:
    Request(QObject *context, Done done);
    void listenOn(const QString &path);
    void finish(Outcome outcome, const QVariantMap &results);

    Done m_done;
    QString m_path;
    bool m_finished = false;
};

// A new token for a portal's handle_token or session_handle_token option.
QString newToken();

}  // namespace tessaro::portal
