#include "secret_store.h"

#include <qt6keychain/keychain.h>

#include <QHash>
#include <QPointer>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#endif

namespace tessaro {

namespace {

// The secrets kept for this run when there is no store, by service and key.
QHash<QString, QString> &memorySecrets()
{
    static QHash<QString, QString> secrets;
    return secrets;
}

bool &memoryOnlyFlag()
{
    static bool flag = false;
    return flag;
}

QString memoryKey(const QString &service, const QString &key)
{
    // The newline keeps the two parts apart: "ab" with "c" and "a" with "bc" would otherwise share
    // the slot "abc".
    return service + QLatin1Char('\n') + key;
}

SecretResult resultOfJob(const QKeychain::Job &job)
{
    SecretResult result;
    switch (job.error()) {
    case QKeychain::NoError:
        result.status = SecretResult::Status::Ok;
        break;
    case QKeychain::EntryNotFound:
        result.status = SecretResult::Status::NotFound;
        break;
    // Both codes mean that nothing can hold the secret, so run() answers them from the memory
    // table instead of reporting a failure.
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        result.status = SecretResult::Status::NoSecretStore;
        break;
    default:
        result.status = SecretResult::Status::Failed;
        result.error = job.errorString();
        break;
    }
    return result;
}

} // namespace

SecretStore::SecretStore(QObject *parent, const QString &service)
    : QObject(parent)
    , m_service(service)
{
}

bool SecretStore::keptInMemoryOnly()
{
    return memoryOnlyFlag();
}

bool SecretStore::storeAvailable()
{
#ifdef Q_OS_LINUX
    // libsecret would report a missing Secret Service only as a D-Bus error text; asking the bus
    // first tells "no store" apart from a store that fails.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    if (bus.interface()->isServiceRegistered(name).value())
        return true;
    // A secret service that is installed but not yet running is not registered; the bus can start
    // it on demand, so it counts as available.
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(name);
#else
    // No check is made up front here; a missing backend shows up in the job's error, which run()
    // handles when the job finishes.
    return true;
#endif
}

void SecretStore::read(const QString &key, Done done)
{
    run(Operation::Read, key, QString(), std::move(done));
}

void SecretStore::write(const QString &key, const QString &secret, Done done)
{
    run(Operation::Write, key, secret, std::move(done));
}

void SecretStore::remove(const QString &key, Done done)
{
    run(Operation::Remove, key, QString(), std::move(done));
}

SecretResult SecretStore::inMemory(Operation operation, const QString &key, const QString &secret) const
{
    QHash<QString, QString> &secrets = memorySecrets();
    const QString slot = memoryKey(m_service, key);
    SecretResult result;
    result.status = SecretResult::Status::NoSecretStore;
    switch (operation) {
    case Operation::Read:
        result.secret = secrets.value(slot);
        break;
    case Operation::Write:
        secrets.insert(slot, secret);
        break;
    case Operation::Remove:
        secrets.remove(slot);
        break;
    }
    memoryOnlyFlag() = true;
    return result;
}

void SecretStore::deliver(Done done, const SecretResult &result)
{
    if (!done)
        return;
    // Queued, so that no caller sees its callback run inside its own call.
    QTimer::singleShot(0, this, [done = std::move(done), result] { done(result); });
}

void SecretStore::run(Operation operation, const QString &key, const QString &secret, Done done)
{
    if (!storeAvailable()) {
        // The table is changed right here and just the callback waits, so a write followed at once
        // by a read finds the new value.
        deliver(std::move(done), inMemory(operation, key, secret));
        return;
    }
    QKeychain::Job *job = nullptr;
    switch (operation) {
    case Operation::Read:
        job = new QKeychain::ReadPasswordJob(m_service);
        break;
    case Operation::Write: {
        auto *writeJob = new QKeychain::WritePasswordJob(m_service);
        writeJob->setTextData(secret);
        job = writeJob;
        break;
    }
    case Operation::Remove:
        job = new QKeychain::DeletePasswordJob(m_service);
        break;
    }
    // Never the plain-text settings file as a stand-in store.
    job->setInsecureFallback(false);
    // The job has no parent and deletes itself after finishing, so it must come from new and must
    // not be used once its finished handlers are done.
    job->setAutoDelete(true);
    job->setKey(key);
    // The job, not this object, holds the outcome: a write finishes even when its asker is gone.
    const QPointer<SecretStore> asker(this);
    const QString service = m_service;
    // The job is the context object, so the handler runs even after the store is gone. It
    // therefore carries copies of the service, key and secret, and `asker` guards nothing but the
    // callback.
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [asker, service, operation, key, secret, done = std::move(done)](QKeychain::Job *finished) {
                         SecretResult result = resultOfJob(*finished);
                         if (result.status == SecretResult::Status::NoSecretStore) {
                             // `this` may no longer exist, so a temporary store does the work;
                             // with the same service name it reaches the same slot of the shared
                             // table.
                             SecretStore fallback(nullptr, service);
                             result = fallback.inMemory(operation, key, secret);
                         } else if (result.status != SecretResult::Status::Failed) {
                             // Ok and NotFound both show that the real store answered, so its
                             // state replaces the copy held in memory.
                             memoryOnlyFlag() = false;
                             memorySecrets().remove(memoryKey(service, key));
                             // The cast holds because a Read operation created a ReadPasswordJob,
                             // and the text must be taken now, before the job deletes itself.
                             if (result.ok() && operation == Operation::Read)
                                 result.secret = static_cast<QKeychain::ReadPasswordJob *>(finished)->textData();
                         }
                         if (asker && done)
                             done(result);
                     });
    // Started last, when the key, the options and the finished handler are in place.
    job->start();
}

} // namespace tessaro
