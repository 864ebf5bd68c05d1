#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tessaro::test {

// tests/support/fake_inference_server.py on a free loopback port, for one test: started with the
// script's own arguments ("--mode", "--api-key", ...), stopped (killed) in the destructor. What it
// reports, one line per event ("REQUEST GET /v1/models", "AUTH Bearer ..."), is kept in order.
class FakeInferenceServerProcess {
public:
    FakeInferenceServerProcess() = default;
    ~FakeInferenceServerProcess();
    FakeInferenceServerProcess(const FakeInferenceServerProcess &) = delete;
    FakeInferenceServerProcess &operator=(const FakeInferenceServerProcess &) = delete;

    // Starts it and waits (bounded) until it tells its port; false when it does not.
    bool start(const QStringList &arguments);

    // Every line it printed so far.
    QStringList lines();
    // How many of them start with `prefix`.
    int count(const QString &prefix);
    // The rest of the first line that starts with `prefix`; empty when none does.
    QString firstWith(const QString &prefix);

    int port() const { return m_port; }
    // "127.0.0.1:PORT", as the client's messages name the server.
    QString host() const;
    // "<scheme>://127.0.0.1:PORT<path>", by default "http://127.0.0.1:PORT/v1".
    QString url(const QString &scheme = QStringLiteral("http"), const QString &path = QStringLiteral("/v1")) const;

private:
    QProcess m_process;
    QString m_buffer;
    QStringList m_lines;
    int m_port = 0;
};

} // namespace tessaro::test
