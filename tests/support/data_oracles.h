#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

namespace tessaro::test {

// Runs the sqlite3 command-line tool on `database` with one SQL text and returns what it printed
// (list mode, "|" between columns). False with the tool's complaint in `error` when it fails.
bool runSqlite3(const QString &database, const QString &sql, QString *output, QString *error = nullptr);

// Makes the SQLite file `database` one that SQLite reads but refuses to write, whoever asks (root
// included, whom file modes do not stop): a file-format write version above 2 in its header
// (byte 18) tells every SQLite to open it read-only. The file must exist and have been closed.
bool makeSqliteFileRefuseWrites(const QString &database, QString *error = nullptr);

// Decrypts `ciphertext` with `openssl enc -d -aes-256-cbc` under a raw key and IV (PKCS#7 padding
// removed by the tool). False with the tool's complaint in `error` when it fails.
bool opensslDecryptAes256Cbc(const QByteArray &key, const QByteArray &iv, const QByteArray &ciphertext,
                             QByteArray *plaintext, QString *error = nullptr);

// Decrypts a version 2 encrypted history container ("TSH2", see history_export.h) with Debian's
// /usr/bin/python3 and its python3-cryptography: the header read field by field, the key from
// that library's Scrypt, the document from its AESGCM with the header as associated data. False
// with the interpreter's complaint in `error` when it refuses (a changed byte, a wrong password).
bool pythonDecryptHistoryV2(const QByteArray &container, const QString &password, QByteArray *plaintext,
                            QString *error = nullptr);

// Builds a version 2 container of `plaintext` the same way in Python, with scrypt's cost 2^log2N,
// r = 8, p = 1 and the library's own random salt and nonce.
bool pythonEncryptHistoryV2(const QByteArray &plaintext, const QString &password, int log2N, QByteArray *container,
                            QString *error = nullptr);

// Encrypts `plaintext` with `openssl enc -aes-256-cbc` under a raw key and IV (PKCS#7 padding).
bool opensslEncryptAes256Cbc(const QByteArray &key, const QByteArray &iv, const QByteArray &plaintext,
                             QByteArray *ciphertext, QString *error = nullptr);

// Reads a CSV file with Python's csv module (Debian's /usr/bin/python3, UTF-8, RFC 4180 quoting)
// into its rows of fields, as a spreadsheet or script would see them.
bool pythonReadCsv(const QString &path, QList<QStringList> *rows, QString *error = nullptr);

// Caps the size of files this process may write, for as long as the object lives, so that a write
// past `bytes` fails with EFBIG instead of filling the disk (SIGXFSZ is ignored meanwhile). Works
// whatever the user's privileges, unlike a read-only folder.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool isActive() const { return m_active; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace tessaro::test
