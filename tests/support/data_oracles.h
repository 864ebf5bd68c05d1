#pragma once

#include <QByteArray>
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
