#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tessaro::test {

// Where scripts/build_llama_server put llama.cpp's server and RPC worker for this build; empty when
// the build was configured without them (TESSARO_LLAMA_SERVER undefined).
QString llamaServerProgram();
QString rpcServerProgram();
// True when the build was told where the programs are: then a missing program is a fault of the
// setup, not a reason to skip.
bool llamaServerProgramsExpected();

// A port on 127.0.0.1 that nothing listened on a moment ago (the system's pick for port 0). Another
// process may take it before ours binds it, so the fixtures below retry with a new one.
quint16 freeLoopbackPort();

// One server program listening on a loopback port for the length of a test, with its standard
// output and error kept as its log. Stopped in the destructor: asked to end, killed after a bound.
class LoopbackServerProcess {
public:
    LoopbackServerProcess() = default;
    ~LoopbackServerProcess();
    LoopbackServerProcess(const LoopbackServerProcess &) = delete;
    LoopbackServerProcess &operator=(const LoopbackServerProcess &) = delete;

    bool isReady() const { return m_ready; }
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }
    // Everything the program wrote so far (standard output and error together).
    QString log();

protected:
    // Starts `program` with `arguments(port)` on a free port until `probe` answers true within
    // `timeoutMs`; a program that ends because another process took the port first is started
    // again on another port, up to a few times, one that ends for another reason is not. Sets
    // isReady or error.
    // `firstPort` other than 0 is tried first, before the system's pick. A `readyMark` other than
    // empty must show in the program's output after the probe succeeded, so that a probe that
    // reached another process on the port does not count.
    template <typename Arguments, typename Probe>
    void start(const QString &program, Arguments arguments, Probe probe, const QByteArray &readyMark, int timeoutMs,
               quint16 firstPort);
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    void stop();

private:
    void collectOutput();
    QProcess m_process;
    QByteArray m_log;
    quint16 m_port = 0;
    bool m_ready = false;
    QString m_error;
};

// llama.cpp's OpenAI-compatible server (llama-server) on one GGUF model.
class LlamaServerProcess : public LoopbackServerProcess {
public:
    struct Options {
        QString model;
        int parallelSlots = 1; // -np: requests the server decodes side by side
        int contextSize = 512; // -c: token cells of all slots together
        int threads = 2;
        QStringList rpcServers; // host:port of RPC workers to spread the model over (--rpc)
        QStringList extraArguments;
        int readyTimeoutMs = 60000; // start until GET /health answers 200
        quint16 firstPort = 0;      // a port to try before the system's pick (0: none)
    };

    explicit LlamaServerProcess(const Options &options);
    // "http://127.0.0.1:PORT/v1", the base of the OpenAI-style endpoints; empty until ready.
    QString baseUrl() const;
};

// llama.cpp's RPC worker (ggml-rpc-server), which lends its processor to a server started with --rpc.
class RpcServerProcess : public LoopbackServerProcess {
public:
    explicit RpcServerProcess(int threads = 1, int readyTimeoutMs = 30000, quint16 firstPort = 0);
    // "127.0.0.1:PORT", as --rpc takes it.
    QString endpoint() const;
};

// The HTTP status of GET `path` on 127.0.0.1:`port`, with a plain socket; 0 when nothing answers
// within `timeoutMs`.
int loopbackHttpStatus(quint16 port, const QByteArray &path, int timeoutMs = 1000);

} // namespace tessaro::test
