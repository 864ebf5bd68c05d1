/*
 * Runs one request at a time against an OpenAI-style server and reports its end through a single
 * finished signal. A request goes through send, its bytes are gathered in onReadyRead, and
 * streamed lines pass through consumeLines and handleEvent; failures leave through fail, and the
 * finish functions clear the state before they emit. One timer serves the connecting, waiting and
 * streaming phases, while a second one calls send again after a retry delay. Receivers may stop or
 * start requests from within a signal, so code that goes on after emitting must check that its
 * request still runs.
 */
#include "inference_server_client.h"

#include "inference_server_address.h"
#include "inference_server_answers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

namespace tessaro {

namespace {

// Shows only the decimals needed: 30000 gives "30", 1500 gives "1.5" and 1250 gives "1.25".
QString seconds(int ms)
{
    if (ms % 1000 == 0)
        return QString::number(ms / 1000);
    return QString::number(ms / 1000.0, 'f', ms % 100 == 0 ? 1 : 2);
}

QString mebibytes(qint64 bytes)
{
    return QString::number(bytes / (1024.0 * 1024.0), 'g', 3);
}

// The wait that a Retry-After header asks for, in either of its forms; -1 when it asks nothing.
qint64 retryAfterMs(const QByteArray &header)
{
    const QByteArray value = header.trimmed();
    if (value.isEmpty())
        return -1;
    bool isNumber = false;
    const qint64 secondsToWait = value.toLongLong(&isNumber);
    // A plain number is in seconds, so "2" gives 2000 ms; a negative one counts as no request to
    // wait.
    if (isNumber)
        return secondsToWait < 0 ? -1 : secondsToWait * 1000;
    // The other form is a date. One already past gives 0, an immediate retry, and an unreadable
    // one gives -1.
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(value), Qt::RFC2822Date);
    return when.isValid() ? qMax<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(when)) : -1;
}

} // namespace

InferenceServerClient::InferenceServerClient(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_timer(new QTimer(this))
    , m_retryTimer(new QTimer(this))
{
    // A static initializer runs once per process, so further clients do not register the types
    // again.
    static const int registered = [] {
        qRegisterMetaType<tessaro::ChatResult>("tessaro::ChatResult");
        qRegisterMetaType<tessaro::ModelListResult>("tessaro::ModelListResult");
        return 0;
    }();
    Q_UNUSED(registered);
    // Proxies from the environment would send the text elsewhere than the user said.
    m_network->setProxy(QNetworkProxy::NoProxy);
    m_timer->setSingleShot(true);
    m_retryTimer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &InferenceServerClient::onTimeout);
    // The retry needs no arguments: send rebuilds the request from the kind, configuration and
    // body kept in members.
    connect(m_retryTimer, &QTimer::timeout, this, &InferenceServerClient::send);
}

// Ends a running request without a finished signal; dropReply disconnects first, so the abort
// cannot call back into an object being destroyed.
InferenceServerClient::~InferenceServerClient()
{
    dropReply();
}

bool InferenceServerClient::validate(const InferenceServerConfig &config, QString *error)
{
    return validateInferenceServer(config, error);
}

// An empty text means the request may start. Being busy is tested first, so a running request is
// never disturbed by a second one.
QString InferenceServerClient::refusal(const InferenceServerConfig &config) const
{
    if (m_busy)
        return QStringLiteral("A request to the server is still running");
    QString error;
    return validate(config, &error) ? QString() : error;
}

bool InferenceServerClient::isBusy() const
{
    return m_busy;
}

// A refusal is emitted before this returns and leaves the members untouched, so a chat already
// running goes on.
void InferenceServerClient::startChat(const InferenceServerConfig &config, const QString &userPrompt,
                                      const ChatSampling &sampling)
{
    ChatResult refused;
    refused.error = refusal(config);
    if (!refused.error.isEmpty()) {
        emit chatFinished(refused);
        return;
    }
    m_config = config;
    m_base = QUrl(config.baseUrl.trimmed());
    m_sampling = sampling;
    // At least 1, because handleEvent also uses this number to cut off an answer.
    m_sampling.maxTokens = qMax(1, sampling.maxTokens);
    QJsonObject message{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), userPrompt}};
    QJsonObject body{{QStringLiteral("messages"), QJsonArray{message}},
                     {QStringLiteral("stream"), true},
                     {QStringLiteral("max_tokens"), m_sampling.maxTokens},
                     {QStringLiteral("temperature"), sampling.temperature},
                     {QStringLiteral("top_p"), sampling.topP},
                     {QStringLiteral("top_k"), sampling.topK},
                     {QStringLiteral("repeat_penalty"), sampling.repeatPenalty}};
    if (!config.model.isEmpty())
        body.insert(QStringLiteral("model"), config.model);
    // Kept as bytes in a member so that a retry posts exactly the same body.
    m_body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    m_kind = Kind::Chat;
    m_chat = ChatResult();
    m_attempt = 0;
    m_busy = true;
    send();
}

// Takes up to two requests, the model list and then the server's properties, but answers with one
// modelsListed.
void InferenceServerClient::listModels(const InferenceServerConfig &config)
{
    ModelListResult refused;
    refused.error = refusal(config);
    if (!refused.error.isEmpty()) {
        emit modelsListed(refused);
        return;
    }
    m_config = config;
    m_base = QUrl(config.baseUrl.trimmed());
    m_kind = Kind::Models;
    m_models = ModelListResult();
    m_attempt = 0;
    m_busy = true;
    send();
}

// The finished signal is emitted before this returns. It also works during a retry wait, since the
// request is still busy then and finishing stops the retry timer.
void InferenceServerClient::abort()
{
    if (!m_busy)
        return;
    fail(QCoreApplication::translate("LlamaRuntime", "Translation stopped"));
}

QNetworkRequest InferenceServerClient::makeRequest(const QString &path) const
{
    QUrl url = serverEndpoint(m_base, path);
    if (m_kind == Kind::Props) {
        url.setPath(QStringLiteral("/props"));
    }
    QNetworkRequest request(url);
    // With this policy Qt waits at a redirect until redirectAllowed is emitted, which onRedirected
    // does only for the same server. That keeps the prompt and the API key from following a
    // redirect elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Compressed answers would grow past the body limit only once inflated; servers stream plainly.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setRawHeader("Accept", m_kind == Kind::Chat ? "text/event-stream, application/json" : "application/json");
    if (!m_config.apiKey.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_config.apiKey.toUtf8());
    if (m_kind == Kind::Chat)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (url.scheme() == QLatin1String("https")) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // The file's certificates are added to the default ones, so servers with publicly issued
        // certificates still work.
        if (!m_config.caFile.isEmpty())
            ssl.addCaCertificates(QSslCertificate::fromPath(m_config.caFile, QSsl::Pem));
        request.setSslConfiguration(ssl);
    }
    return request;
}

// Starts one attempt, the first or a retry. The per-attempt state is reset so that the body of a
// refused attempt does not mix with the next answer or count toward its size limit.
void InferenceServerClient::send()
{
    m_received = 0;
    m_pending.clear();
    m_streamed = false;
    m_sawDone = false;
    m_sslErrors.clear();
    QNetworkReply *reply = nullptr;
    // The properties request takes the second branch too; makeRequest then replaces the path.
    if (m_kind == Kind::Chat)
        reply = m_network->post(makeRequest(QStringLiteral("chat/completions")), m_body);
    else
        reply = m_network->get(makeRequest(QStringLiteral("models")));
    m_reply = reply;
    // The connection stands once the request is out, the TLS handshake done or headers came back,
    // whichever Qt reports first (HTTP/2 tells no requestSent).
    const auto connected = [this] {
        // Acts only while connecting: a later one of these signals must not restart the
        // first-token limit or put a streaming answer back to waiting.
        if (m_phase == Phase::Connecting)
            armTimer(Phase::Waiting);
    };
    connect(reply, &QNetworkReply::requestSent, this, connected);
    connect(reply, &QNetworkReply::encrypted, this, connected);
    connect(reply, &QNetworkReply::metaDataChanged, this, connected);
    connect(reply, &QNetworkReply::readyRead, this, &InferenceServerClient::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &InferenceServerClient::onReplyFinished);
    connect(reply, &QNetworkReply::redirected, this, &InferenceServerClient::onRedirected);
    // Only collects the reasons for networkError. The errors are not ignored, so the handshake
    // still fails.
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError> &errors) {
        QStringList texts;
        for (const QSslError &error : errors)
            texts.append(error.errorString());
        texts.removeDuplicates();
        m_sslErrors = texts.join(QStringLiteral("; "));
    });
    armTimer(Phase::Connecting);
}

// Phase and timer change together, so onTimeout can tell from the phase which limit ran out.
// Starting a running timer restarts it, so only one limit counts at a time.
void InferenceServerClient::armTimer(Phase phase)
{
    m_phase = phase;
    switch (phase) {
    case Phase::Connecting:
        m_timer->start(m_config.connectTimeoutMs);
        break;
    case Phase::Waiting:
        m_timer->start(m_config.firstTokenTimeoutMs);
        break;
    case Phase::Streaming:
        m_timer->start(m_config.idleTimeoutMs);
        break;
    }
}

void InferenceServerClient::onTimeout()
{
    if (!m_busy)
        return;
    const QString host = hostLabel();
    switch (m_phase) {
    case Phase::Connecting:
        fail(QStringLiteral("The server at %1 did not accept a connection within %2 s")
                 .arg(host, seconds(m_config.connectTimeoutMs)));
        break;
    case Phase::Waiting:
        fail(QStringLiteral("The server at %1 sent no answer within %2 s")
                 .arg(host, seconds(m_config.firstTokenTimeoutMs)));
        break;
    case Phase::Streaming:
        fail(QStringLiteral("The server at %1 sent nothing for %2 s").arg(host, seconds(m_config.idleTimeoutMs)));
        break;
    }
}

void InferenceServerClient::onRedirected(const QUrl &url)
{
    if (!m_reply)
        return;
    // The target may be relative, so it is resolved against the current URL. It is then compared
    // with the configured server and not with the previous hop, so a chain of redirects cannot
    // drift away.
    const QUrl target = m_reply->url().resolved(url);
    if (sameServer(target, m_base)) {
        emit m_reply->redirectAllowed();
        return;
    }
    fail(QStringLiteral("The server at %1 redirected to %2, another server; the redirect was not followed")
             .arg(hostLabel(), serverHostLabel(target)));
}

void InferenceServerClient::onReadyRead()
{
    if (!m_reply)
        return;
    const QByteArray data = m_reply->readAll();
    if (data.isEmpty())
        return;
    m_received += data.size();
    // Checked before the data is appended, so the buffer never outgrows the limit. The sum covers
    // the whole attempt, including lines already consumed and the bodies of error answers.
    if (m_received > m_config.answerBodyLimit) {
        fail(QStringLiteral("The answer of the server at %1 went past %2 MiB; it was not read further")
                 .arg(hostLabel(), mebibytes(m_config.answerBodyLimit)));
        return;
    }
    m_pending.append(data);
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_chat.httpStatus = status;
    const bool streamable = m_kind == Kind::Chat && status == 200;
    // True only for the first chunk, when the sum equals its size, so the answer's form is decided
    // once per attempt.
    if (streamable && m_received == data.size()) {
        const QString type = m_reply->header(QNetworkRequest::ContentTypeHeader).toString();
        m_streamed = type.contains(QLatin1String("text/event-stream"), Qt::CaseInsensitive);
    }
    // Until the first text only the first-token limit runs; afterwards any data resets the silence.
    if (m_phase == Phase::Connecting)
        armTimer(Phase::Waiting);
    // A body that is not streamed has no first text to wait for, so the idle limit applies from
    // its first bytes and each chunk restarts it.
    if (m_phase == Phase::Streaming || !m_streamed)
        armTimer(Phase::Streaming);
    // Any other body stays in the buffer until onReplyFinished reads it whole.
    if (m_streamed)
        consumeLines(false);
}

// Takes complete lines off the buffer. A line split over two chunks waits for its line break,
// unless `atEnd` says that no more data will come.
void InferenceServerClient::consumeLines(bool atEnd)
{
    // A receiver of textDelta may end this request and start another, which makes the client busy
    // again. The changed generation is what stops this loop from reading on for the old request.
    const quint64 generation = m_generation;
    while (m_busy && generation == m_generation) {
        qsizetype end = m_pending.indexOf('\n');
        if (end < 0) {
            if (!atEnd || m_pending.isEmpty())
                return;
            end = m_pending.size();
        }
        QByteArray line = m_pending.left(end);
        // The line break goes with its line. At the end there may be none: with 10 bytes left and
        // `end` 10, the bound removes 10 and not 11.
        m_pending.remove(0, qMin(end + 1, m_pending.size()));
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("error:")) {
            // llama-server ends a failing stream with an "error:" line of its own.
            const QString message = redact(serverMessage(line.mid(6).trimmed()));
            fail(QStringLiteral("The server at %1 reported an error: %2")
                     .arg(hostLabel(), message.isEmpty() ? QStringLiteral("no details") : message));
            return;
        }
        if (!line.startsWith("data:"))
            continue; // blank lines end events; comments, event names and ids say nothing to us
        const QByteArray payload = line.mid(5).trimmed();
        // Must be tested before parsing: this marker is not a JSON object and would count as
        // malformed.
        if (payload == "[DONE]") {
            m_sawDone = true;
            finishStream();
            return;
        }
        if (!handleEvent(payload))
            return;
    }
}

// False means that the request has ended, by failure, completion or a receiver's doing, and the
// caller must stop reading.
bool InferenceServerClient::handleEvent(const QByteArray &payload)
{
    const StreamEvent event = parseStreamEvent(payload);
    switch (event.kind) {
    case StreamEvent::Kind::Malformed:
        // parseStreamEvent reports both cases as Malformed, so the bytes are checked again to
        // choose the message.
        fail(isValidUtf8(payload)
                 ? QStringLiteral("The server at %1 sent a malformed event").arg(hostLabel())
                 : QStringLiteral("The server at %1 sent text that is not valid UTF-8").arg(hostLabel()));
        return false;
    case StreamEvent::Kind::ServerError:
        fail(QStringLiteral("The server at %1 reported an error: %2")
                 .arg(hostLabel(), event.message.isEmpty() ? QStringLiteral("no details") : redact(event.message)));
        return false;
    case StreamEvent::Kind::Text: {
        const quint64 generation = m_generation;
        m_chat.text += event.text;
        ++m_chat.deltas;
        // Armed before the signal: a receiver may end the request, and arming afterwards would
        // restart the timer that the finish has just stopped.
        armTimer(Phase::Streaming);
        emit textDelta(event.text);
        if (!m_busy || generation != m_generation)
            return false; // a receiver ended the request
        break;
    }
    case StreamEvent::Kind::Ignored:
        break;
    }
    // Also taken from events without text. It does not end the reading; that takes the end marker,
    // the close of the connection or the limit below.
    if (!event.finishReason.isEmpty())
        m_chat.finishReason = event.finishReason;
    // Each text event counts as one token: with a limit of 100 the answer is cut after the 100th,
    // unless the server has given a finish reason by then.
    if (m_chat.deltas >= m_sampling.maxTokens && m_chat.finishReason.isEmpty()) {
        // A server that ignores max_tokens (or never ends) is cut here, like a local answer.
        m_chat.finishReason = QStringLiteral("length");
        finishStream();
        return false;
    }
    return true;
}

void InferenceServerClient::finishStream()
{
    ChatResult result = m_chat;
    result.ok = true;
    result.reachedLimit = result.finishReason == QLatin1String("length");
    // White space alone is no answer, so it fails even when the stream ended properly.
    if (result.text.trimmed().isEmpty()) {
        fail(QStringLiteral("The server at %1 answered with no text").arg(hostLabel()));
        return;
    }
    finishChat(result);
}

void InferenceServerClient::onReplyFinished()
{
    if (!m_reply)
        return;
    // Data may still be unread when the reply finishes. Reading it can end the request and clear
    // the reply, hence the second check.
    onReadyRead();
    if (!m_reply)
        return; // the last data ended the request
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto networkCode = m_reply->error();
    m_chat.httpStatus = status;
    // Comes first because Qt reports these statuses as network errors too. Once the retries are
    // used up, the answer falls through to the HTTP error below.
    if ((status == 429 || status == 503) && scheduleRetry())
        return;
    // Status 0 means that no HTTP answer came. A broken connection also fails a 2xx body that is
    // not streamed, but a streamed one goes on, as its buffered lines may still complete the
    // answer.
    if (status == 0 || (networkCode != QNetworkReply::NoError && status < 300 && !m_streamed)) {
        fail(networkError(networkCode));
        return;
    }
    if (status < 200 || status >= 300) {
        // An error body may echo the request's key, so it is redacted before it is shown.
        const QString message = redact(serverMessage(m_pending));
        fail(QStringLiteral("HTTP %1 from the server at %2%3")
                 .arg(QString::number(status), hostLabel(),
                      message.isEmpty() ? QString() : QStringLiteral(": ") + message));
        return;
    }
    if (m_kind != Kind::Chat) {
        finishModelRequest(status);
        return;
    }
    if (m_streamed) {
        consumeLines(true);
        if (!m_busy)
            return;
        // A server that closes without the end marker is accepted if it gave a finish reason;
        // without one the text may be cut off, so it fails.
        if (!m_chat.finishReason.isEmpty()) {
            finishStream();
            return;
        }
        fail(QStringLiteral("The server at %1 closed the connection before the answer was complete").arg(hostLabel()));
        return;
    }
    // A server that does not stream sends the whole answer at once.
    QString text;
    QString finishReason;
    if (!parseWholeAnswer(m_pending, &text, &finishReason)) {
        fail(isValidUtf8(m_pending)
                 ? QStringLiteral("The server at %1 sent an answer that is not a chat answer").arg(hostLabel())
                 : QStringLiteral("The server at %1 sent text that is not valid UTF-8").arg(hostLabel()));
        return;
    }
    // The whole text goes out as a single delta, so receivers handle both forms of answer alike.
    emit textDelta(text);
    if (!m_busy)
        return;
    m_chat.text = text;
    m_chat.deltas = 1;
    m_chat.finishReason = finishReason;
    finishStream();
}

void InferenceServerClient::finishModelRequest(int status)
{
    Q_UNUSED(status);
    // The second stage: the list is already in the result with `ok` set, and only the context and
    // slots are added, 0 where the server does not tell them.
    if (m_kind == Kind::Props) {
        parseServerProps(m_pending, &m_models.contextSize, &m_models.parallelSlots);
        finishModels(m_models);
        return;
    }
    if (!parseModelList(m_pending, &m_models.modelIds)) {
        fail(QStringLiteral("The server at %1 sent an answer that is not a model list").arg(hostLabel()));
        return;
    }
    m_models.ok = true;
    // llama-server tells its context and slots at the root; other servers have no such page.
    dropReply();
    m_kind = Kind::Props;
    // Counts the retries as used up, so a server too busy for this optional page does not hold
    // back the list. The client stays busy between the two requests.
    m_attempt = m_config.maxRetries;
    send();
}

// The default case reads the error text from the reply, so this must run before fail drops it.
QString InferenceServerClient::networkError(int code) const
{
    const QString host = hostLabel();
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Could not connect to the server at %1: the connection was refused").arg(host);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("The server's host %1 was not found").arg(m_base.host());
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("The certificate of the server at %1 was not accepted%2")
            .arg(host, m_sslErrors.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_sslErrors));
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The server at %1 closed the connection before the answer was complete").arg(host);
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("The server at %1 redirected too many times").arg(host);
    default:
        return QStringLiteral("Could not reach the server at %1: %2")
            .arg(host, redact(m_reply ? m_reply->errorString() : QString()));
    }
}

bool InferenceServerClient::scheduleRetry()
{
    if (m_attempt >= m_config.maxRetries)
        return false;
    qint64 delay = retryAfterMs(m_reply->rawHeader("Retry-After"));
    // Without a usable header the delay doubles: a base of 500 ms gives 500, 1000 and 2000 for
    // attempts 0, 1 and 2. The shift stops at 10.
    if (delay < 0)
        delay = qint64(m_config.retryBaseDelayMs) << qMin(m_attempt, 10);
    // The cap also holds for a wait the server asked for, so a long Retry-After is shortened.
    delay = qMin<qint64>(delay, m_config.retryDelayCapMs);
    ++m_attempt;
    // Only after the header has been read, since this clears the reply. The phase timer stops as
    // well, because its limits do not apply to the wait, while the client stays busy and refuses
    // new requests.
    dropReply();
    m_timer->stop();
    m_retryTimer->start(int(delay));
    return true;
}

// Turns an error text into the result for the current kind. A failed chat still tells how many
// deltas arrived and the HTTP status, but not the partial text.
void InferenceServerClient::fail(const QString &error)
{
    if (m_kind == Kind::Chat) {
        ChatResult result;
        result.error = error;
        result.deltas = m_chat.deltas;
        result.httpStatus = m_chat.httpStatus;
        finishChat(result);
        return;
    }
    // A failed properties request still delivers the list; only a stop by the user makes it an
    // error. The stop is recognised by its text, so the string and context here must match those
    // in abort.
    if (m_kind == Kind::Props && m_models.ok &&
        error != QCoreApplication::translate("LlamaRuntime", "Translation stopped")) {
        finishModels(m_models); // the list stands without llama-server's details
        return;
    }
    ModelListResult result;
    result.error = error;
    finishModels(result);
}

// Clears the request before emitting, so a receiver can start the next one from its slot. The
// raised generation tells loops still on the stack that their request is over.
void InferenceServerClient::finishChat(ChatResult result)
{
    dropReply();
    m_timer->stop();
    m_retryTimer->stop();
    m_busy = false;
    ++m_generation;
    if (result.ok)
        result.text = result.text.trimmed();
    else
        result.text.clear();
    emit chatFinished(result);
}

// Keeps the same order as finishChat: everything is released before the signal.
void InferenceServerClient::finishModels(ModelListResult result)
{
    dropReply();
    m_timer->stop();
    m_retryTimer->stop();
    m_busy = false;
    ++m_generation;
    emit modelsListed(result);
}

void InferenceServerClient::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    // Cleared and disconnected before the abort, because abort emits finished at once and
    // onReplyFinished would otherwise run for a dropped request. Deletion is deferred since this
    // can run inside one of the reply's own signals.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

QString InferenceServerClient::hostLabel() const
{
    return serverHostLabel(m_base);
}

QString InferenceServerClient::redact(QString text) const
{
    // The check for an empty key is needed: replacing an empty string would put the marker between
    // all characters.
    if (!m_config.apiKey.isEmpty())
        text.replace(m_config.apiKey, QStringLiteral("[API key]"));
    return text;
}

} // namespace tessaro
