#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;

namespace tessaro {

// Where and how to reach an OpenAI-compatible inference server (llama-server, Ollama, vLLM).
struct InferenceServerConfig {
    QString baseUrl;                      // up to the API root, e.g. "http://127.0.0.1:8080/v1"
    QString model;                        // the "model" field of each request; may be empty
    QString apiKey;                       // sent as "Authorization: Bearer <key>"; never in any text
    bool allowUnencryptedNetwork = false; // plain http to an address that is not loopback
    QString caFile;                       // PEM certificates trusted besides the system's; may be empty
    qint64 answerBodyLimit = 8 * 1024 * 1024;
    int connectTimeoutMs = 5000;     // until the request is on its way (TLS handshake included)
    int firstTokenTimeoutMs = 60000; // from then until the first text (or a whole answer) starts
    int idleTimeoutMs = 30000;       // after that, the longest silence
    int maxRetries = 3;              // of an answer 429 or 503
    int retryDelayCapMs = 30000;     // the longest wait before a retry, whatever Retry-After says
    int retryBaseDelayMs = 1000;     // back-off without Retry-After: this, then twice, then four times
};

// The sampling values of one chat request, by default those of the local engine.
struct ChatSampling {
    double temperature = 0.7;
    int topK = 20;
    double topP = 0.6;
    double repeatPenalty = 1.05;
    int maxTokens = 1024; // also counted here: the stream is cut after this many text deltas
};

// How a chat request ended.
struct ChatResult {
    bool ok = false;
    QString text;              // the whole answer, trimmed; empty unless ok
    QString error;             // user-readable; empty when ok
    QString finishReason;      // the server's ("stop", "length", ...), "length" when cut here
    bool reachedLimit = false; // the answer stopped at the token limit: the text is cut off
    int deltas = 0;            // text deltas received
    int httpStatus = 0;        // of the last answer; 0 when none came
};

// What GET {base}/models told.
struct ModelListResult {
    bool ok = false;
    QString error;
    QStringList modelIds;
    int contextSize = 0;   // llama-server's n_ctx per slot (from /props); 0 when not told
    int parallelSlots = 0; // llama-server's total_slots (from /props); 0 when not told
};

// One chat request (or model listing) at a time to an OpenAI-compatible server, streamed through
// server-sent events. Lives on, and is used from, one thread with an event loop; owns its network
// access manager. Connects nowhere until asked. Errors are plain English result texts that name the
// server's host and port and never contain the API key.
class InferenceServerClient : public QObject {
    Q_OBJECT
public:
    explicit InferenceServerClient(QObject *parent = nullptr);
    ~InferenceServerClient() override;

    // False, with the reason, for a URL that is not http or https, has no host, carries user
    // info, or is plain http to an address that is not loopback while allowUnencryptedNetwork is
    // off; also for a caFile that holds no certificate.
    static bool validate(const InferenceServerConfig &config, QString *error);

    bool isBusy() const;

    // POSTs {base}/chat/completions with `userPrompt` as the one user message and streams the
    // answer: textDelta per piece of text, then exactly one chatFinished (also when refused at
    // once: invalid configuration or a request already running).
    void startChat(const InferenceServerConfig &config, const QString &userPrompt, const ChatSampling &sampling = {});
    // GETs {base}/models, then llama-server's /props when there is one; one modelsListed.
    void listModels(const InferenceServerConfig &config);
    // Ends the running request at once: its connection is closed and chatFinished ("Translation
    // stopped") or modelsListed is emitted before this returns. Nothing when none runs.
    void abort();

signals:
    void textDelta(QString delta);
    void chatFinished(tessaro::ChatResult result);
    void modelsListed(tessaro::ModelListResult result);

private:
    enum class Kind { Chat, Models, Props };
    enum class Phase { Connecting, Waiting, Streaming };

    QString refusal(const InferenceServerConfig &config) const; // empty when the request may start
    QNetworkRequest makeRequest(const QString &path) const;
    void send();
    void onReadyRead();
    void onReplyFinished();
    void onTimeout();
    void onRedirected(const QUrl &url);
    void consumeLines(bool atEnd);
    bool handleEvent(const QByteArray &payload);
    void finishStream();
    void finishModelRequest(int status);
    QString networkError(int code) const;
    bool scheduleRetry();
    void armTimer(Phase phase);
    void fail(const QString &error);
    void finishChat(ChatResult result);
    void finishModels(ModelListResult result);
    void dropReply();
    QString hostLabel() const;
    QString redact(QString text) const;

    QNetworkAccessManager *m_network = nullptr;
    QTimer *m_timer = nullptr;      // the running time limit
    QTimer *m_retryTimer = nullptr; // waits before a retry
    QPointer<QNetworkReply> m_reply;
    bool m_busy = false;
    Kind m_kind = Kind::Chat;
    Phase m_phase = Phase::Connecting;
    InferenceServerConfig m_config;
    QUrl m_base;
    QByteArray m_body; // of the POST
    ChatSampling m_sampling;
    int m_attempt = 0;
    qint64 m_received = 0;   // bytes of the current answer
    QByteArray m_pending;    // received bytes not yet part of a whole line
    bool m_streamed = false; // the answer is text/event-stream
    bool m_sawDone = false;
    QString m_sslErrors;      // why the server's certificate was refused
    quint64 m_generation = 0; // counts ended requests, so that a slot called from a signal can tell
    ChatResult m_chat;
    ModelListResult m_models;
};

} // namespace tessaro

Q_DECLARE_METATYPE(tessaro::ChatResult)
Q_DECLARE_METATYPE(tessaro::ModelListResult)
