#pragma once

#include "local_history.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace tessaro {

// The encrypted history container: "TSH1", a 16-byte salt, a 16-byte IV, then the AES-256-CBC
// ciphertext (PKCS#7) running to the end of the file. No length field, checksum or tag.
inline constexpr char kHistoryContainerMagic[] = "TSH1";
inline constexpr int kHistorySaltSize = 16;
inline constexpr int kHistoryIvSize = 16;
inline constexpr int kHistoryCipherOffset = 4 + kHistorySaltSize + kHistoryIvSize;
inline constexpr int kExportKeyRounds = 10000;

// The export document in Qt's indented JSON form (UTF-8, keys sorted, final line feed): "app",
// "exported_at" (`exportedAt` in UTC, ISO 8601 without fractions), "items" in the given order and
// "version" 1.
QByteArray historyJsonDocument(const QList<HistoryEntry> &entries, const QDateTime &exportedAt);

// The AES-256 key of an export: SHA-256 of the password's UTF-8 bytes followed by the salt, then
// SHA-256 of the previous digest, 10,000 rounds in all. Plain iterated SHA-256 as the container
// format fixes it, not a standard key-derivation function.
QByteArray deriveExportKey(const QString &password, const QByteArray &salt);

// AES-256-CBC encryption with PKCS#7 padding of `input` under a 32-byte `key` and 16-byte `iv`.
// On failure returns false, leaves `output` empty and puts the reason into `error`.
bool aesCbcTransform(const QByteArray &key, const QByteArray &iv, const QByteArray &input, QByteArray &output,
                     QString *error = nullptr);

// The encrypted container of `plaintext` under `password`, with a fresh salt and IV from the
// operating system's secure generator. Empty on failure, with the reason in `error`.
QByteArray encryptHistoryBytes(const QByteArray &plaintext, const QString &password, QString *error = nullptr);

} // namespace tessaro
