#include "block_store.h"

#include "app_settings.h"
#include "private_folder.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace tessaro {

namespace {

const QString kCreate = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS blocks (key TEXT PRIMARY KEY, translation TEXT NOT NULL, used INTEGER NOT NULL)");
const QString kCreateUsedIndex = QStringLiteral("CREATE INDEX IF NOT EXISTS blocks_used ON blocks(used)");
// Trimming is checked now and then rather than after every insert: counting is a scan.
constexpr int kTrimEvery = 64;

QString uniqueConnectionName(const void *instance)
{
    static std::atomic<quint64> serial{0};
    return QStringLiteral("tessaro_blocks_%1_%2").arg(quintptr(instance), 0, 16).arg(++serial);
}

// The key is a digest of every field, each length-prefixed by the stream, so that no two
// different keys can run together into the same bytes; the block's text itself is not stored.
QString digest(const BlockKey &key)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << key.model << qint32(key.sourceLanguage) << qint32(key.targetLanguage) << qint32(key.style)
           << key.glossary << key.text;
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

bool openConnection(const QString &name, const QString &path, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!ensurePrivateFolder(folder, error) || !ensurePrivateFile(path, error))
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    if (!db.open())
        return setError(error, db.lastError().text());
    QSqlQuery query(db);
    // WAL: an answer kept is in the file once its statement returns and survives the process being
    // killed right after; NORMAL leaves only a power cut able to cost the last answers, which are
    // then translated again. The journal files take the database file's own 0600.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.exec(QStringLiteral("PRAGMA synchronous=NORMAL")) ||
        !query.exec(QStringLiteral("PRAGMA busy_timeout=5000")) ||
        !query.exec(kCreate) || !query.exec(kCreateUsedIndex))
        return setError(error, query.lastError().text());
    return true;
}

} // namespace

BlockStore::BlockStore(int maxEntries, qint64 maxTextBytes)
    : m_connection(uniqueConnectionName(this))
    , m_maxEntries(maxEntries)
    , m_maxTextBytes(maxTextBytes)
{
}

BlockStore::~BlockStore()
{
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QString BlockStore::defaultPath()
{
    return QDir(dataDirectory()).filePath(QStringLiteral("blocks/blocks.db"));
}

bool BlockStore::open(const QString &path, QString *error)
{
    m_open = false;
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = openConnection(m_connection, path, error);
    return m_open;
}

bool BlockStore::find(const BlockKey &key, QString *translation)
{
    if (!m_open)
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const QString id = digest(key);
    QSqlQuery select(db);
    select.prepare(QStringLiteral("SELECT translation FROM blocks WHERE key = ?"));
    select.addBindValue(id);
    if (!select.exec() || !select.next())
        return false;
    *translation = select.value(0).toString();
    QSqlQuery touch(db);
    touch.prepare(QStringLiteral("UPDATE blocks SET used = (SELECT max(used) + 1 FROM blocks) WHERE key = ?"));
    touch.addBindValue(id);
    touch.exec(); // a hit that cannot be marked is still a hit
    return true;
}

bool BlockStore::insert(const BlockKey &key, const QString &translation)
{
    if (!m_open)
        return false;
    QSqlQuery insert(QSqlDatabase::database(m_connection, false));
    // `used` counts up across the store, so the order of use is exact however fast the uses come.
    insert.prepare(QStringLiteral("INSERT OR REPLACE INTO blocks(key, translation, used) "
                                  "VALUES(?, ?, (SELECT coalesce(max(used), 0) + 1 FROM blocks))"));
    insert.addBindValue(digest(key));
    insert.addBindValue(translation);
    if (!insert.exec())
        return false;
    if (++m_insertsSinceTrim >= qMin(kTrimEvery, qMax(1, m_maxEntries / 10))) {
        m_insertsSinceTrim = 0;
        trim();
    }
    return true;
}

void BlockStore::trim()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery size(db);
    if (!size.exec(QStringLiteral("SELECT count(*), total(length(CAST(translation AS BLOB))) FROM blocks")) ||
        !size.next())
        return;
    const qint64 entries = size.value(0).toLongLong();
    const qint64 bytes = size.value(1).toLongLong();
    if (entries <= m_maxEntries && bytes <= m_maxTextBytes)
        return;
    // Down to nine tenths of the caps, so that the next inserts do not trim again at once.
    qint64 drop = qMax<qint64>(0, entries - qint64(m_maxEntries) * 9 / 10);
    if (bytes > m_maxTextBytes && entries > 0)
        drop = qMax(drop, entries - qint64(double(entries) * (double(m_maxTextBytes) * 0.9) / double(bytes)));
    QSqlQuery remove(db);
    remove.prepare(QStringLiteral("DELETE FROM blocks WHERE key IN (SELECT key FROM blocks ORDER BY used LIMIT ?)"));
    remove.addBindValue(drop);
    remove.exec();
}

bool BlockStore::clear()
{
    if (!m_open)
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    return query.exec(QStringLiteral("DELETE FROM blocks"));
}

int BlockStore::count() const
{
    if (!m_open)
        return 0;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    return query.exec(QStringLiteral("SELECT count(*) FROM blocks")) && query.next() ? query.value(0).toInt() : 0;
}

bool BlockStore::clearFile(const QString &path, QString *error)
{
    if (!QFileInfo::exists(path))
        return true;
    BlockStore store;
    if (!store.open(path, error))
        return false;
    if (!store.clear())
        return setError(error, QStringLiteral("cannot empty %1").arg(path));
    // The deleted texts leave the file's pages too, not only the table.
    QSqlQuery vacuum(QSqlDatabase::database(store.m_connection, false));
    vacuum.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    vacuum.exec(QStringLiteral("VACUUM"));
    return true;
}

} // namespace tessaro
