#pragma once

#include "local_history.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

namespace tessaro {

// Two encrypted history containers exist. Exports are written in the second; the first is still
// read, so that files kept from earlier versions stay openable.
//
// Version 1, "TSH1" (read only): a 16-byte salt, a 16-byte IV, then the AES-256-CBC ciphertext
// (PKCS#7) running to the end of the file. Key: 10,000 rounds of SHA-256. No length, no tag: a
// wrong password or a changed byte can only be noticed when the result is no export document.
//
// Version 2, "TSH2" (written and read), all integers big-endian:
//   offset  size  content
//        0     4  magic "TSH2"
//        4     1  suite, 1 = scrypt key derivation with AES-256-GCM
//        5     1  log2 of scrypt's cost N
//        6     4  scrypt's block size r
//       10     4  scrypt's parallelism p
//       14    16  salt, random
//       30    12  GCM nonce, random
//       42     n  AES-256-GCM ciphertext of the JSON document, as long as the document
//     42+n    16  GCM tag
// Key: scrypt (password as UTF-8, salt, N, r, p), 32 bytes. The whole 42-byte header is the GCM's
// associated data, so a changed parameter, salt or nonce fails the tag like a changed ciphertext.
inline constexpr char kHistoryContainerMagic[] = "TSH1";
inline constexpr int kHistorySaltSize = 16;
inline constexpr int kHistoryIvSize = 16;
inline constexpr int kExportKeyRounds = 10000;

inline constexpr char kHistoryContainerMagicV2[] = "TSH2";
inline constexpr quint8 kHistorySuiteScryptAesGcm = 1;
inline constexpr int kHistoryV2HeaderSize = 42;
inline constexpr int kHistoryNonceSize = 12;
inline constexpr int kHistoryTagSize = 16;

// scrypt's cost parameters. The defaults are those of new exports: N = 2^17, r = 8, p = 1, which
// take 128 MiB and a few tenths of a second per guess.
struct ScryptParameters {
    quint8 log2N = 17;
    quint32 r = 8;
    quint32 p = 1;
};

// Whether a reader accepts these parameters: N from 2^10 to 2^20, r from 1 to 32, p from 1 to 16,
// and at most 256 MiB of memory (128 * r * N bytes). A file's header can name any values; these
// bounds keep a hostile one from making the reader allocate gigabytes or compute for hours.
bool scryptParametersAcceptable(const ScryptParameters &parameters);

// The export document in Qt's indented JSON form (UTF-8, keys sorted, final line feed): "app",
// "exported_at" (`exportedAt` in UTC, ISO 8601 without fractions), "items" in the given order and
// "version" 1.
QByteArray historyJsonDocument(const QList<HistoryEntry> &entries, const QDateTime &exportedAt);

// The AES-256 key of a version 1 container: SHA-256 of the password's UTF-8 bytes followed by the
// salt, then SHA-256 of the previous digest, 10,000 rounds in all.
QByteArray deriveExportKey(const QString &password, const QByteArray &salt);

// The 32-byte key of a version 2 container: scrypt through OpenSSL. Empty when the parameters are
// not acceptable or OpenSSL fails, with the reason in `error`.
QByteArray deriveScryptKey(const QString &password, const QByteArray &salt, const ScryptParameters &parameters,
                           QString *error = nullptr);

// AES-256-CBC decryption with PKCS#7 padding of `input` under a 32-byte `key` and 16-byte `iv`.
// False with an empty `output` when the sizes are wrong or the padding is not valid.
bool aesCbcDecrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &input, QByteArray &output,
                   QString *error = nullptr);

// The version 2 container of `plaintext` under `password`, with a fresh salt and nonce from the
// operating system's secure generator. Empty on failure, with the reason in `error`.
QByteArray encryptHistoryBytes(const QByteArray &plaintext, const QString &password, QString *error = nullptr);
QByteArray encryptHistoryBytes(const QByteArray &plaintext, const QString &password, const ScryptParameters &parameters,
                               QString *error = nullptr);

// The JSON document inside a container of either version. False, with nothing in `plaintext`, when
// the bytes are no container ("Not an encrypted Tessaro history export"), name parameters outside
// the bounds above ("Unsupported export parameters"), or do not decrypt under `password` into an
// export document ("Wrong password or damaged file"). A version 2 container that decrypts has been
// checked byte for byte by its tag; a version 1 container only by its padding and by holding a
// JSON object with "app" "Tessaro", which catches a wrong password but not every change.
bool decryptHistoryBytes(const QByteArray &container, const QString &password, QByteArray *plaintext,
                         QString *error = nullptr);

// decryptHistoryBytes on the file at `path` ("Cannot read: %1" with the path when it cannot be
// read, "Not an encrypted Tessaro history export" when it is larger than any export can be).
bool readHistoryExport(const QString &path, const QString &password, QByteArray *plaintext, QString *error = nullptr);

} // namespace tessaro
