/*
 * Prepares and checks test data with outside programs: sqlite3, openssl and Python. Each of these
 * helpers builds an argument list and goes through one runner, which feeds the data to standard
 * input, collects standard output and turns a failure into false plus an optional message. Two
 * helpers work without a program: one patches a byte in a database file, the other lowers the
 * process's file size limit while an object lives.
 */
#include "data_oracles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <csignal>

namespace tessaro::test {

namespace {

// Runs a program to its end, blocking the caller. `output` must not be null, while `error` may be.
// The program is started directly and not through a shell, so arguments need no quoting.
bool runTool(const QString &program, const QStringList &arguments, const QByteArray &input, QByteArray *output,
             QString *error)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        if (error)
            *error = QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
        return false;
    }
    process.write(input);
    // Tools that read until end of input would otherwise wait for ever. The data is still being
    // written at this point; waitForFinished below keeps serving the pipes, so large input and
    // output do not block each other.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        if (error)
            *error = QStringLiteral("%1 did not finish").arg(program);
        return false;
    }
    *output = process.readAllStandardOutput();
    // The exit status is tested first, because an exit code means nothing after a crash. `output`
    // has been set by now, so after a failure it holds whatever the tool printed.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("%1 failed: %2").arg(program, QString::fromUtf8(process.readAllStandardError()));
        return false;
    }
    return true;
}

} // namespace

// The SQL goes in through standard input and not as an argument. `output` is left untouched on
// failure.
bool runSqlite3(const QString &database, const QString &sql, QString *output, QString *error)
{
    QByteArray bytes;
    if (!runTool(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), database}, sql.toUtf8(), &bytes, error))
        return false;
    *output = QString::fromUtf8(bytes);
    return true;
}

bool makeSqliteFileRefuseWrites(const QString &database, QString *error)
{
    QFile file(database);
    // SQLite's header takes 100 bytes, so a shorter file is no database with content. That test
    // also turns down a missing path, which opening for read and write creates as an empty file.
    // One byte at offset 18 is overwritten and the rest stays as it was.
    if (!file.open(QIODevice::ReadWrite) || file.size() < 100 || !file.seek(18) || file.write("\x03", 1) != 1) {
        if (error)
            *error = QStringLiteral("cannot mark %1 read-only: %2").arg(database, file.errorString());
        return false;
    }
    return true;
}

// The tool takes key and IV as hex digits, so a 32-byte key becomes 64 characters. With a raw key
// no password derivation takes place and no salt header is expected in front of the ciphertext.
bool opensslDecryptAes256Cbc(const QByteArray &key, const QByteArray &iv, const QByteArray &ciphertext,
                             QByteArray *plaintext, QString *error)
{
    const QStringList arguments{QStringLiteral("enc"),
                                QStringLiteral("-d"),
                                QStringLiteral("-aes-256-cbc"),
                                QStringLiteral("-K"),
                                QString::fromLatin1(key.toHex()),
                                QStringLiteral("-iv"),
                                QString::fromLatin1(iv.toHex())};
    return runTool(QStringLiteral("openssl"), arguments, ciphertext, plaintext, error);
}

namespace {

// The container's layout, written out again here rather than taken from our header: the oracle
// must fail where our reading of the layout is wrong.
const char kPythonDecryptV2[] = R"(
import struct, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.scrypt import Scrypt
data = sys.stdin.buffer.read()
password = bytes.fromhex(sys.argv[1])
magic, suite, log2n, r, p = struct.unpack('>4sBBII', data[:14])
if magic != b'TSH2' or suite != 1:
    sys.exit('not a TSH2 container')
salt, nonce, header = data[14:30], data[30:42], data[:42]
key = Scrypt(salt=salt, length=32, n=2 ** log2n, r=r, p=p).derive(password)
sys.stdout.buffer.write(AESGCM(key).decrypt(nonce, data[42:], header))
)";

// Writes the layout that the script above reads: 4 + 1 + 1 + 4 + 4 bytes of fields, 16 of salt and
// 12 of nonce make a 42-byte header. The whole header is authenticated along with the text.
// AES-GCM appends a 16-byte tag, so 100 bytes of plaintext give a container of 158.
const char kPythonEncryptV2[] = R"(
import os, struct, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.scrypt import Scrypt
plaintext = sys.stdin.buffer.read()
password = bytes.fromhex(sys.argv[1])
log2n = int(sys.argv[2])
salt, nonce = os.urandom(16), os.urandom(12)
header = struct.pack('>4sBBII', b'TSH2', 1, log2n, 8, 1) + salt + nonce
key = Scrypt(salt=salt, length=32, n=2 ** log2n, r=8, p=1).derive(password)
sys.stdout.buffer.write(header + AESGCM(key).encrypt(nonce, plaintext, header))
)";

// Debian's interpreter: python3-cryptography is installed for it, whatever python3 comes first on
// the PATH.
const QString kPython = QStringLiteral("/usr/bin/python3");

} // namespace

// The password travels as the hex form of its UTF-8 bytes, so no character in it depends on the
// locale or on argument decoding. A wrong magic, a wrong password or a changed byte ends the
// script with a non-zero exit code, which comes back as false.
bool pythonDecryptHistoryV2(const QByteArray &container, const QString &password, QByteArray *plaintext, QString *error)
{
    return runTool(
        kPython,
        {QStringLiteral("-c"), QString::fromLatin1(kPythonDecryptV2), QString::fromLatin1(password.toUtf8().toHex())},
        container, plaintext, error);
}

// `log2N` is an exponent: 15 asks for a cost of 2^15 = 32768. Salt and nonce are drawn afresh, so
// two calls with the same text give different containers.
bool pythonEncryptHistoryV2(const QByteArray &plaintext, const QString &password, int log2N, QByteArray *container,
                            QString *error)
{
    return runTool(kPython,
                   {QStringLiteral("-c"), QString::fromLatin1(kPythonEncryptV2),
                    QString::fromLatin1(password.toUtf8().toHex()), QString::number(log2N)},
                   plaintext, container, error);
}

bool opensslEncryptAes256Cbc(const QByteArray &key, const QByteArray &iv, const QByteArray &plaintext,
                             QByteArray *ciphertext, QString *error)
{
    const QStringList arguments{QStringLiteral("enc"),
                                QStringLiteral("-e"),
                                QStringLiteral("-aes-256-cbc"),
                                QStringLiteral("-K"),
                                QString::fromLatin1(key.toHex()),
                                QStringLiteral("-iv"),
                                QString::fromLatin1(iv.toHex())};
    return runTool(QStringLiteral("openssl"), arguments, plaintext, ciphertext, error);
}

// The rows cross the process boundary as JSON, which keeps commas, quotes and line breaks inside
// fields intact. json.dumps escapes non-ASCII characters by default, so the interpreter's output
// encoding has no influence.
bool pythonReadCsv(const QString &path, QList<QStringList> *rows, QString *error)
{
    static const char script[] = R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8') as file:
    sys.stdout.write(json.dumps(list(csv.reader(file))))
)";
    QByteArray output;
    if (!runTool(kPython, {QStringLiteral("-c"), QString::fromLatin1(script), path}, QByteArray(), &output, error))
        return false;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(output, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        if (error)
            *error = QStringLiteral("csv module gave no rows: %1").arg(QString::fromUtf8(output.left(200)));
        return false;
    }
    // Earlier content of `rows` is replaced only once the output has parsed as an array.
    rows->clear();
    for (const QJsonValue &row : document.array()) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields.append(field.toString());
        rows->append(fields);
    }
    return true;
}

// The signal is ignored before the limit is lowered, since its default action ends the process.
// Only the soft limit changes, which lets an unprivileged process raise it again later. Both
// settings apply to the whole process, so writes from other threads are capped too.
FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    if (getrlimit(RLIMIT_FSIZE, &m_previous) != 0)
        return;
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_previous;
    limit.rlim_cur = bytes;
    m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit goes back before the handler, so that no write can meet the low limit with the
    // default action in force.
    if (m_active)
        setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler == SIG_ERR ? SIG_DFL : m_previousHandler);
}

} // namespace tessaro::test
