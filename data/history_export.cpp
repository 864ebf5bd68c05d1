/*
 * Turns the stored history into a JSON document, encrypted when a password is given, and turns
 * encrypted containers back into that document. LocalHistory::exportTo leads the way out: rows,
 * JSON, optional encryption, then replacement of the target file. readHistoryExport leads the way
 * in: it loads a file, and decryptHistoryBytes picks the reader by the leading magic. Writing and
 * reading version 2 share deriveScryptKey and one header layout, so a change to either side needs
 * its match on the other.
 */
#include "history_export.h"

#include "private_files.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>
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

const quint8 kMinLog2N = 10;
const quint8 kMaxLog2N = 20;
const quint32 kMaxScryptR = 32;
const quint32 kMaxScryptP = 16;
const quint64 kMaxScryptMemory = quint64(256) << 20;
// 2,000 rows of the longest texts, every character escaped, stay well below this.
const qint64 kMaxContainerSize = qint64(512) << 20;

const unsigned char *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

// scrypt's large table: 128 * r * N bytes (OpenSSL counts N + 2 blocks).
quint64 scryptMemory(const ScryptParameters &parameters)
{
    // The 64-bit factor comes first because 32 bits would overflow: r = 32 with N = 2^20 gives
    // 4,294,975,488. The defaults give 128 * 8 * 131,074 = 134,219,776 bytes.
    return quint64(128) * parameters.r * ((quint64(1) << parameters.log2N) + 2);
}

// scrypt's working blocks beside the table: 128 * r * p bytes.
quint64 scryptBlockMemory(const ScryptParameters &parameters)
{
    // OpenSSL counts these blocks against its limit too, so deriveScryptKey adds them to the
    // table's bound; the defaults need 128 * 8 * 1 = 1,024 bytes.
    return quint64(128) * parameters.r * parameters.p;
}

QByteArray secureRandomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

void appendBigEndian32(QByteArray *out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    // The length is passed because the bytes contain zeros: r = 8 is 00 00 00 08, and a text
    // append would stop at the first one.
    out->append(bytes, 4);
}

// Appends the fields in the order and widths that decryptVersion2 reads at fixed offsets: 4 + 1 +
// 1 + 4 + 4 + 16 + 12 = 42 bytes. The same bytes are stored and authenticated.
QByteArray containerHeader(const ScryptParameters &parameters, const QByteArray &salt, const QByteArray &nonce)
{
    QByteArray header(kHistoryContainerMagicV2);
    header.append(char(kHistorySuiteScryptAesGcm));
    header.append(char(parameters.log2N));
    appendBigEndian32(&header, parameters.r);
    appendBigEndian32(&header, parameters.p);
    header.append(salt);
    header.append(nonce);
    return header;
}

const QString kWrongPassword = QStringLiteral("Wrong password or damaged file");

// Derives the key from the header's own figures, then decrypts and lets the tag decide.
// decryptHistoryBytes has already matched the magic and cleared plaintext.
bool decryptVersion2(const QByteArray &container, const QString &password, QByteArray *plaintext, QString *error)
{
    // Header and tag need 42 + 16 = 58 bytes, so the fixed offsets below stay inside the array; an
    // empty ciphertext passes. The upper bound keeps the int casts in range.
    if (container.size() < kHistoryV2HeaderSize + kHistoryTagSize ||
        container.size() > std::numeric_limits<int>::max() - kAesBlockSize) {
        setError(error, QStringLiteral("Not an encrypted Tessaro history export"));
        return false;
    }
    const auto *bytes = bytesOf(container);
    ScryptParameters parameters;
    parameters.log2N = bytes[5];
    parameters.r = qFromBigEndian<quint32>(bytes + 6);
    parameters.p = qFromBigEndian<quint32>(bytes + 10);
    // Checked before any key is derived: the header is not yet authenticated, and its figures
    // decide how much memory and time the derivation takes.
    if (bytes[4] != kHistorySuiteScryptAesGcm || !scryptParametersAcceptable(parameters)) {
        setError(error, QStringLiteral("Unsupported export parameters"));
        return false;
    }
    const QByteArray header = container.left(kHistoryV2HeaderSize);
    const QByteArray salt = container.mid(14, kHistorySaltSize);
    const QByteArray nonce = container.mid(30, kHistoryNonceSize);
    // What lies between header and tag: a container of 158 bytes holds 158 - 42 - 16 = 100 bytes
    // of ciphertext.
    const QByteArray ciphertext =
        container.mid(kHistoryV2HeaderSize, container.size() - kHistoryV2HeaderSize - kHistoryTagSize);
    QByteArray tag = container.right(kHistoryTagSize);
    const QByteArray key = deriveScryptKey(password, salt, parameters, error);
    if (key.isEmpty())
        return false;

    const CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) {
        setError(error, QStringLiteral("Decryption failed"));
        return false;
    }
    QByteArray buffer(ciphertext.size() + kAesBlockSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(buffer.data());
    int written = 0;
    int finalWritten = 0;
    int aadWritten = 0;
    // The order matters: the cipher and nonce length must be set before the nonce is read. The
    // header goes in with a null output, which marks it as associated data, and has to precede the
    // ciphertext. The chain stops at the first step that fails.
    const bool set =
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kHistoryNonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key), bytesOf(nonce)) == 1 &&
        EVP_DecryptUpdate(context.get(), nullptr, &aadWritten, bytesOf(header), int(header.size())) == 1 &&
        EVP_DecryptUpdate(context.get(), out, &written, bytesOf(ciphertext), int(ciphertext.size())) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kHistoryTagSize, tag.data()) == 1;
    // The final step checks the tag; until it has passed, nothing decrypted leaves this function.
    if (!set || EVP_DecryptFinal_ex(context.get(), out + written, &finalWritten) != 1) {
        setError(error, kWrongPassword);
        return false;
    }
    buffer.truncate(written + finalWritten);
    *plaintext = buffer;
    return true;
}

// A version 1 container carries no tag. A wrong password almost always breaks the padding; when
// it does not, the result is still refused unless it is an export document.
bool decryptVersion1(const QByteArray &container, const QString &password, QByteArray *plaintext, QString *error)
{
    // Magic, salt and IV take 4 + 16 + 16 = 36 bytes. Padding always fills at least one block, so
    // the shortest container has 52 bytes; 68 fits as two blocks, while 70 is refused.
    const int offset = 4 + kHistorySaltSize + kHistoryIvSize;
    if (container.size() < offset + kAesBlockSize || (container.size() - offset) % kAesBlockSize != 0) {
        setError(error, QStringLiteral("Not an encrypted Tessaro history export"));
        return false;
    }
    const QByteArray salt = container.mid(4, kHistorySaltSize);
    const QByteArray iv = container.mid(4 + kHistorySaltSize, kHistoryIvSize);
    QByteArray decrypted;
    if (!aesCbcDecrypt(deriveExportKey(password, salt), iv, container.mid(offset), decrypted)) {
        setError(error, kWrongPassword);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(decrypted, &parseError);
    // A missing or non-string "app" reads as an empty string and is refused like a foreign one;
    // plaintext is assigned only after this test.
    if (parseError.error != QJsonParseError::NoError || !document.isObject() ||
        document.object().value(QStringLiteral("app")).toString() != QLatin1String("Tessaro")) {
        setError(error, kWrongPassword);
        return false;
    }
    *plaintext = decrypted;
    return true;
}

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

// The first digest counts as round one, so the loop starts at 1 and runs 9,999 times. Changing the
// count or the order of password and salt would make kept version 1 files unreadable.
QByteArray deriveExportKey(const QString &password, const QByteArray &salt)
{
    QByteArray digest = QCryptographicHash::hash(password.toUtf8() + salt, QCryptographicHash::Sha256);
    for (int round = 1; round < kExportKeyRounds; ++round)
        digest = QCryptographicHash::hash(digest, QCryptographicHash::Sha256);
    return digest;
}

// log2N is tested first because scryptMemory shifts by it. Figures that pass singly can still fail
// together: N = 2^18 with r = 8 needs 268,437,504 bytes, 2,048 above the limit, while r = 7 is
// accepted.
bool scryptParametersAcceptable(const ScryptParameters &parameters)
{
    if (parameters.log2N < kMinLog2N || parameters.log2N > kMaxLog2N)
        return false;
    if (parameters.r < 1 || parameters.r > kMaxScryptR || parameters.p < 1 || parameters.p > kMaxScryptP)
        return false;
    return scryptMemory(parameters) <= kMaxScryptMemory;
}

QByteArray deriveScryptKey(const QString &password, const QByteArray &salt, const ScryptParameters &parameters,
                           QString *error)
{
    // decryptVersion2 has checked already; encryptHistoryBytes relies on this test, so that it
    // cannot write a container which the reader refuses.
    if (!scryptParametersAcceptable(parameters)) {
        setError(error, QStringLiteral("Unsupported export parameters"));
        return {};
    }
    const QByteArray secret = password.toUtf8();
    QByteArray key(kAesKeySize, Qt::Uninitialized);
    // OpenSSL refuses to use more than maxmem; the bounds above keep the need below this figure.
    const int ok = EVP_PBE_scrypt(secret.constData(), size_t(secret.size()),
                                  reinterpret_cast<const unsigned char *>(salt.constData()), size_t(salt.size()),
                                  uint64_t(1) << parameters.log2N, parameters.r, parameters.p,
                                  kMaxScryptMemory + scryptBlockMemory(parameters),
                                  reinterpret_cast<unsigned char *>(key.data()), size_t(key.size()));
    if (ok != 1) {
        setError(error, QStringLiteral("Key derivation failed"));
        return {};
    }
    return key;
}

// Decrypts into a local buffer and hands it over only when the padding is valid. output is cleared
// first, so it must not be the same object as key, iv or input.
bool aesCbcDecrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &input, QByteArray &output,
                   QString *error)
{
    output.clear();
    // OpenSSL gets bare pointers for key and IV and reads 32 and 16 bytes from them, so a shorter
    // array would be read past its end.
    if (key.size() != kAesKeySize || iv.size() != kAesBlockSize || input.isEmpty() ||
        input.size() % kAesBlockSize != 0 || input.size() > std::numeric_limits<int>::max() - kAesBlockSize) {
        setError(error, QStringLiteral("Decryption failed"));
        return false;
    }
    const CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) {
        setError(error, QStringLiteral("Decryption failed"));
        return false;
    }
    QByteArray buffer(input.size() + kAesBlockSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(buffer.data());
    int written = 0;
    int finalWritten = 0;
    // With padding on, the last block is held back until the final step has checked it. For 32
    // bytes of input the update writes 16, and the final step adds 0 to 15 more.
    const bool ok = EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, bytesOf(key), bytesOf(iv)) == 1 &&
                    EVP_CIPHER_CTX_set_padding(context.get(), 1) == 1 &&
                    EVP_DecryptUpdate(context.get(), out, &written, bytesOf(input), int(input.size())) == 1 &&
                    EVP_DecryptFinal_ex(context.get(), out + written, &finalWritten) == 1;
    if (!ok) {
        setError(error, QStringLiteral("Decryption failed"));
        return false;
    }
    buffer.truncate(written + finalWritten);
    output = buffer;
    return true;
}

QByteArray encryptHistoryBytes(const QByteArray &plaintext, const QString &password, QString *error)
{
    return encryptHistoryBytes(plaintext, password, ScryptParameters{}, error);
}

// Parameters are tested inside deriveScryptKey, after the header is built; a refusal discards that
// header. A result has at least 58 bytes, so an empty one means failure.
QByteArray encryptHistoryBytes(const QByteArray &plaintext, const QString &password, const ScryptParameters &parameters,
                               QString *error)
{
    // The cipher counts in int.
    if (plaintext.size() > std::numeric_limits<int>::max() - kAesBlockSize) {
        setError(error, QStringLiteral("Encryption failed"));
        return {};
    }
    const QByteArray salt = secureRandomBytes(kHistorySaltSize);
    // GCM breaks down when a nonce repeats under one key; here both the nonce and, through the
    // salt, the key are drawn anew for each call.
    const QByteArray nonce = secureRandomBytes(kHistoryNonceSize);
    const QByteArray header = containerHeader(parameters, salt, nonce);
    const QByteArray key = deriveScryptKey(password, salt, parameters, error);
    if (key.isEmpty())
        return {};

    const CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) {
        setError(error, QStringLiteral("Encryption failed"));
        return {};
    }
    QByteArray ciphertext(plaintext.size() + kAesBlockSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(ciphertext.data());
    QByteArray tag(kHistoryTagSize, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    int aadWritten = 0;
    // Mirrors decryptVersion2 up to the end, where the tag is fetched after the final step because
    // it is complete only then.
    const bool ok = EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kHistoryNonceSize, nullptr) == 1 &&
                    EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key), bytesOf(nonce)) == 1 &&
                    EVP_EncryptUpdate(context.get(), nullptr, &aadWritten, bytesOf(header), int(header.size())) == 1 &&
                    EVP_EncryptUpdate(context.get(), out, &written, bytesOf(plaintext), int(plaintext.size())) == 1 &&
                    EVP_EncryptFinal_ex(context.get(), out + written, &finalWritten) == 1 &&
                    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kHistoryTagSize, tag.data()) == 1;
    if (!ok) {
        setError(error, QStringLiteral("Encryption failed"));
        return {};
    }
    ciphertext.truncate(written + finalWritten);
    return header + ciphertext + tag;
}

// The two magics differ in their fourth byte, so at most one test matches. Unlike error, plaintext
// must not be null, nor may it be the container itself.
bool decryptHistoryBytes(const QByteArray &container, const QString &password, QByteArray *plaintext, QString *error)
{
    plaintext->clear();
    if (container.startsWith(kHistoryContainerMagicV2))
        return decryptVersion2(container, password, plaintext, error);
    if (container.startsWith(kHistoryContainerMagic))
        return decryptVersion1(container, password, plaintext, error);
    setError(error, QStringLiteral("Not an encrypted Tessaro history export"));
    return false;
}

bool readHistoryExport(const QString &path, const QString &password, QByteArray *plaintext, QString *error)
{
    plaintext->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("Cannot read: %1").arg(path));
        return false;
    }
    // Checked before reading, so that a huge file named by mistake is not read into memory.
    if (file.size() > kMaxContainerSize) {
        setError(error, QStringLiteral("Not an encrypted Tessaro history export"));
        return false;
    }
    const QByteArray container = file.readAll();
    // readAll has no failure result of its own and may return only part of the file.
    if (file.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("Cannot read: %1").arg(path));
        return false;
    }
    return decryptHistoryBytes(container, password, plaintext, error);
}

// An empty password means plain JSON, not encryption under an empty one. Nothing touches the
// target until rows, document and encryption have succeeded.
bool LocalHistory::exportTo(const QString &path, const QString &password, QString *error) const
{
    if (!m_ready) {
        setError(error, QStringLiteral("History not ready"));
        return false;
    }
    QList<HistoryEntry> entries;
    // readRecent is used instead of recent(), whose empty list cannot tell a failed read from an
    // empty history; the latter is exported as a document without items.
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
    // Access is narrowed before the first byte is written. On failure the QSaveFile is destroyed
    // without a commit, which discards its temporary file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !restrictToOwner(file)) {
        setError(error, QStringLiteral("Cannot write: %1").arg(path));
        return false;
    }
    // A short write must not reach commit(), which would rename the incomplete file over the
    // target; the || stops before it.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        setError(error, QStringLiteral("Write incomplete"));
        return false;
    }
    return true;
}

} // namespace tessaro
