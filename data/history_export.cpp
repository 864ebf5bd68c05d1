#include "history_export.h"

#include "private_files.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>

#include <openssl/evp.h>

#include <limits>
#include <memory>

namespace tessaro {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

const int kAesKeySize = 32;
const int kAesBlockSize = 16;

} // namespace

QByteArray historyJsonDocument(const QList<HistoryEntry> &entries, const QDateTime &exportedAt)
{
    QJsonArray items;
    for (const HistoryEntry &entry : entries) {
        QJsonObject item;
        item.insert(QStringLiteral("id"), qint64(entry.id));
        item.insert(QStringLiteral("kind"), entry.kind);
        item.insert(QStringLiteral("source"), entry.source);
        item.insert(QStringLiteral("result"), entry.result);
        item.insert(QStringLiteral("created_at"), qint64(entry.createdAt));
        items.append(item);
    }
    QJsonObject root;
    root.insert(QStringLiteral("app"), QStringLiteral("Tessaro"));
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("exported_at"), exportedAt.toUTC().toString(Qt::ISODate));
    root.insert(QStringLiteral("items"), items);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QByteArray deriveExportKey(const QString &password, const QByteArray &salt)
{
    QByteArray digest = QCryptographicHash::hash(password.toUtf8() + salt, QCryptographicHash::Sha256);
    for (int round = 1; round < kExportKeyRounds; ++round)
        digest = QCryptographicHash::hash(digest, QCryptographicHash::Sha256);
    return digest;
}

bool aesCbcTransform(const QByteArray &key, const QByteArray &iv, const QByteArray &input, QByteArray &output,
                     QString *error)
{
    output.clear();
    // The cipher reads exactly 32 key bytes and 16 IV bytes; anything else must not reach it.
    if (key.size() != kAesKeySize) {
        setError(error, QStringLiteral("Failed to generate key"));
        return false;
    }
    if (iv.size() != kAesBlockSize) {
        setError(error, QStringLiteral("Failed to query encryption size"));
        return false;
    }
    // The cipher counts in int; an input it cannot count is refused rather than cut short.
    if (input.size() > std::numeric_limits<int>::max() - kAesBlockSize) {
        setError(error, QStringLiteral("Encryption failed"));
        return false;
    }
    const CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) {
        setError(error, QStringLiteral("Encryption failed"));
        return false;
    }
    const auto *keyBytes = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *ivBytes = reinterpret_cast<const unsigned char *>(iv.constData());
    // PKCS#7 padding adds between 1 and 16 bytes.
    QByteArray buffer(input.size() + kAesBlockSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(buffer.data());
    int written = 0;
    int finalWritten = 0;
    const bool ok =
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, keyBytes, ivBytes) == 1 &&
        EVP_CIPHER_CTX_set_padding(context.get(), 1) == 1 &&
        EVP_EncryptUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char *>(input.constData()),
                          int(input.size())) == 1 &&
        EVP_EncryptFinal_ex(context.get(), out + written, &finalWritten) == 1;
    if (!ok) {
        setError(error, QStringLiteral("Encryption failed"));
        return false;
    }
    buffer.truncate(written + finalWritten);
    output = buffer;
    return true;
}

QByteArray encryptHistoryBytes(const QByteArray &plaintext, const QString &password, QString *error)
{
    // One 32-bit draw per byte, its top byte kept, alternating salt and IV position by position.
    QRandomGenerator *random = QRandomGenerator::system();
    QByteArray salt(kHistorySaltSize, Qt::Uninitialized);
    QByteArray iv(kHistoryIvSize, Qt::Uninitialized);
    for (int i = 0; i < kHistorySaltSize; ++i) {
        salt[i] = char(random->generate() >> 24);
        iv[i] = char(random->generate() >> 24);
    }
    QByteArray ciphertext;
    if (!aesCbcTransform(deriveExportKey(password, salt), iv, plaintext, ciphertext, error))
        return {};
    return QByteArray(kHistoryContainerMagic) + salt + iv + ciphertext;
}

bool LocalHistory::exportTo(const QString &path, const QString &password, QString *error) const
{
    if (!m_ready) {
        setError(error, QStringLiteral("History not ready"));
        return false;
    }
    QList<HistoryEntry> entries;
    if (!readRecent(kMaxRows, &entries)) {
        setError(error, QStringLiteral("History not ready"));
        return false;
    }
    const QByteArray json = historyJsonDocument(entries, QDateTime::currentDateTimeUtc());
    QByteArray bytes = json;
    if (!password.isEmpty()) {
        QString cipherError;
        bytes = encryptHistoryBytes(json, password, &cipherError);
        if (bytes.isEmpty()) {
            setError(error, cipherError.isEmpty() ? QStringLiteral("Encryption failed") : cipherError);
            return false;
        }
    }
    // Written beside the target and renamed over it only when complete, so a failed write never
    // leaves a truncated export in place of the previous file. Unbuffered, because a short write
    // in the final flush of a buffered file is not reported by commit().
    // An export of private translations is private too, whatever the file it replaces allowed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !restrictToOwner(file)) {
        setError(error, QStringLiteral("Cannot write: %1").arg(path));
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        setError(error, QStringLiteral("Write incomplete"));
        return false;
    }
    return true;
}

} // namespace tessaro
