#include "data_oracles.h"

#include <QFile>
#include <QProcess>

#include <csignal>

namespace tessaro::test {

namespace {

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
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        if (error)
            *error = QStringLiteral("%1 did not finish").arg(program);
        return false;
    }
    *output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("%1 failed: %2").arg(program, QString::fromUtf8(process.readAllStandardError()));
        return false;
    }
    return true;
}

} // namespace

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
    if (!file.open(QIODevice::ReadWrite) || file.size() < 100 || !file.seek(18) || file.write("\x03", 1) != 1) {
        if (error)
            *error = QStringLiteral("cannot mark %1 read-only: %2").arg(database, file.errorString());
        return false;
    }
    return true;
}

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
    if (m_active)
        setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler == SIG_ERR ? SIG_DFL : m_previousHandler);
}

} // namespace tessaro::test
