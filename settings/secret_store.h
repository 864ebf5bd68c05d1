#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace tessaro {

// What one secret-store operation came to.
struct SecretResult {
    enum class Status {
        Ok,            // done in the desktop's secret store
        NotFound,      // read or removed: the store holds nothing under that key
        NoSecretStore, // no secret store on this desktop: done in memory, for this run only
        Failed,        // the store refused or broke; `error` says how
    };
    Status status = Status::Failed;
    QString secret; // a read's value (from the store, or from memory with NoSecretStore)
    QString error;  // with Failed: the store's own words, never the secret

    bool ok() const { return status == Status::Ok; }
};

// Secrets (the inference server's API key) in the desktop's secret store through QtKeychain: the
// Secret Service on Linux (gnome-keyring, KeePassXC, KWallet's bridge), the Keychain on macOS, the
// Credential Manager on Windows. Nothing goes to the settings file, and nothing here logs a secret.
//
// Every operation is asynchronous: `done` runs later on this thread, never inside the call, and
// not at all once the store object is gone. A started write or removal still completes then.
//
// Without a secret store (no Secret Service on the session bus, or no session bus), a write keeps
// the secret in this process's memory until it quits, reads come from there, and
// keptInMemoryOnly() turns true so that the user can be told.
class SecretStore : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const SecretResult &)>;

    explicit SecretStore(QObject *parent = nullptr, const QString &service = QStringLiteral("Tessaro"));

    // The key under which the inference server's API key is kept.
    static QString apiKeyName() { return QStringLiteral("inference-server-api-key"); }

    void read(const QString &key, Done done);
    void write(const QString &key, const QString &secret, Done done = {});
    // Removing a key that is not there is no failure: Ok or NotFound, as the store answers.
    void remove(const QString &key, Done done = {});

    // True since the last operation of the run found no secret store, false since one used it.
    static bool keptInMemoryOnly();

    // Whether a secret store is reachable now. On Linux: the session bus has, or can start, the
    // Secret Service. Quick (two calls to the local bus daemon); nothing is started.
    static bool storeAvailable();

    QString service() const { return m_service; }

private:
    enum class Operation { Read, Write, Remove };
    void run(Operation operation, const QString &key, const QString &secret, Done done);
    SecretResult inMemory(Operation operation, const QString &key, const QString &secret) const;
    void deliver(Done done, const SecretResult &result);

    QString m_service;
};

} // namespace tessaro
