#include "local_history.h"

#include "sql_connection.h"
#include "text_checks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace tessaro {

namespace {

const QString kCreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS history (  id INTEGER PRIMARY KEY AUTOINCREMENT,  kind INTEGER NOT NULL,  "
    "source TEXT,  result TEXT,  created_at INTEGER)");
const QString kInsert = QStringLiteral("INSERT INTO history(kind, source, result, created_at) VALUES(?,?,?,?)");
const QString kKeepNewest =
    QStringLiteral("DELETE FROM history WHERE id NOT IN (  SELECT id FROM history ORDER BY id DESC LIMIT 2000)");
const QString kSelectRecent =
    QStringLiteral("SELECT id, kind, source, result, created_at FROM history ORDER BY id DESC LIMIT ?");
// The typed text arrives as a bound LIKE pattern (never spliced into the statement), with its own
// wildcards escaped so that only the surrounding % of likePattern() act as wildcards.
const QString kSelectMatching =
    QStringLiteral("SELECT id, kind, source, result, created_at FROM history "
                   "WHERE source LIKE ? ESCAPE '\\' OR result LIKE ? ESCAPE '\\' ORDER BY id DESC LIMIT ?");

// Each row's languages live in a table of their own, keyed by the row's id: the history table
// stays as every version and outside reader knows it. Ids are never reused, so a direction left
// behind by a version that does not know this table never attaches to another row; the next trim
// removes it.
const QString kCreateDirectionTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS history_direction (  id INTEGER PRIMARY KEY,  source_language TEXT,  "
    "target_language TEXT)");
const QString kInsertDirection =
    QStringLiteral("INSERT OR REPLACE INTO history_direction(id, source_language, target_language) VALUES(?,?,?)");
const QString kDropStrayDirections =
    QStringLiteral("DELETE FROM history_direction WHERE id NOT IN (SELECT id FROM history)");
const QString kSelectRecentWithDirection = QStringLiteral(
    "SELECT h.id, h.kind, h.source, h.result, h.created_at, d.source_language, d.target_language "
    "FROM history h LEFT JOIN history_direction d ON d.id = h.id ORDER BY h.id DESC LIMIT ?");
const QString kSelectMatchingWithDirection = QStringLiteral(
    "SELECT h.id, h.kind, h.source, h.result, h.created_at, d.source_language, d.target_language "
    "FROM history h LEFT JOIN history_direction d ON d.id = h.id "
    "WHERE h.source LIKE ? ESCAPE '\\' OR h.result LIKE ? ESCAPE '\\' ORDER BY h.id DESC LIMIT ?");

// "contains `text`" as a LIKE pattern with \ as the escape character; a typed backslash is escaped
// like the wildcards, or it would swallow the character after it.
QString likePattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// The status lines are worded when asked, in the interface language of that moment; the count
// takes the plural form of that language (the English catalog holds "1 entry").
std::function<QString()> entriesLine(int rows)
{
    return [rows] {
        return QCoreApplication::translate("LocalHistory", "History · %n entries · local only", nullptr, rows);
    };
}

} // namespace

LocalHistory::LocalHistory(QObject *parent)
    : QObject(parent)
    , m_status([] { return QCoreApplication::translate("LocalHistory", "History not open"); })
    , m_connectionName(sqlConnectionName(QStringLiteral("tessaro_history_"), this))
{
}

LocalHistory::~LocalHistory()
{
    dropSqlConnection(m_connectionName);
}

bool LocalHistory::open(const QString &path)
{
    m_ready = false;
    m_failing = false;
    m_path = path;

    dropSqlConnection(m_connectionName);
    const SqlStoreOpening opening =
        openSqlStore(m_connectionName, path, kCreateTable, QStringLiteral("history"),
                     {QStringLiteral("id"), QStringLiteral("kind"), QStringLiteral("source"), QStringLiteral("result"),
                      QStringLiteral("created_at")});
    int rows = 0;
    if (opening.outcome == SqlStoreOpening::TableRefused) {
        m_status = [detail = opening.detail] {
            return QCoreApplication::translate("LocalHistory", "History table creation failed") + QStringLiteral(": ") +
                   detail;
        };
    } else if (!opening.ok()) {
        m_status = [detail = opening.detail] {
            return QCoreApplication::translate("LocalHistory", "History open failed: %1").arg(detail);
        };
    } else if (QString why; !countRows(&rows, &why)) {
        m_status = [detail = failureDetail(why)] {
            return QCoreApplication::translate("LocalHistory", "History open failed: %1").arg(detail);
        };
    } else {
        m_ready = true;
        m_keepsDirections = makeDirectionTable();
        m_status = entriesLine(rows);
        return true;
    }
    emit failed(statusText());
    return false;
}

QString LocalHistory::failureDetail(const QString &why) const
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), why);
}

void LocalHistory::reportWriteFailure(const QString &why)
{
    // The line says what was not stored and where; it replaces the count, which would otherwise
    // claim rows that are not in the file.
    m_status = [detail = failureDetail(why)] {
        return QCoreApplication::translate("LocalHistory", "History not saved: %1").arg(detail);
    };
    if (m_failing)
        return;
    m_failing = true;
    emit failed(statusText());
}

bool LocalHistory::makeDirectionTable()
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    return query.exec(kCreateDirectionTable) &&
           sqlTableHasColumns(m_connectionName, QStringLiteral("history_direction"),
                              {QStringLiteral("id"), QStringLiteral("source_language"),
                               QStringLiteral("target_language")});
}

void LocalHistory::storeDirection(const QVariant &id, const HistoryDirection &direction)
{
    if (!m_keepsDirections || direction.isEmpty() || !id.isValid())
        return;
    // An unknown side is stored as NULL. A direction the file refuses costs the row its direction
    // only: the translation itself is recorded.
    const auto orNull = [](const QString &tag) {
        return tag.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(tag);
    };
    QSqlQuery insert(QSqlDatabase::database(m_connectionName, false));
    if (!insert.prepare(kInsertDirection))
        return;
    insert.addBindValue(id);
    insert.addBindValue(orNull(direction.sourceLanguage));
    insert.addBindValue(orNull(direction.targetLanguage));
    insert.exec();
}

bool LocalHistory::countRows(int *rows, QString *why) const
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM history")) || !query.next()) {
        if (why)
            *why = query.lastError().text();
        return false;
    }
    *rows = query.value(0).toInt();
    return true;
}

int LocalHistory::count() const
{
    int rows = 0;
    if (!m_ready || !countRows(&rows))
        return 0;
    return rows;
}

bool LocalHistory::add(int kind, const QString &source, const QString &result, const HistoryDirection &direction)
{
    if (!m_ready)
        return false;
    const QString trimmed = source.trimmed();
    if (isBlankText(trimmed))
        return false;

    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    QSqlQuery insert(db);
    if (!insert.prepare(kInsert)) {
        reportWriteFailure(insert.lastError().text());
        return false;
    }
    insert.addBindValue(kind);
    // Cut by code units as the limits are counted, but never between the halves of a pair.
    insert.addBindValue(leftWithoutSplitPair(trimmed, kMaxSourceLength));
    insert.addBindValue(leftWithoutSplitPair(result, kMaxResultLength));
    insert.addBindValue(qint64(QDateTime::currentSecsSinceEpoch()));
    if (!insert.exec()) {
        reportWriteFailure(insert.lastError().text());
        return false;
    }

    storeDirection(insert.lastInsertId(), direction);

    // Keeping only the newest rows is housekeeping: if it fails the row is still recorded, and the
    // next add tries again.
    QSqlQuery trim(db);
    if (trim.exec(kKeepNewest) && m_keepsDirections)
        trim.exec(kDropStrayDirections);

    // The count shown is the one read back from the file, never one worked out here.
    int rows = 0;
    QString why;
    if (!countRows(&rows, &why)) {
        reportWriteFailure(why);
        return false;
    }
    m_failing = false;
    m_status = entriesLine(rows);
    emit changed();
    return true;
}

QList<HistoryEntry> LocalHistory::recent(int limit) const
{
    QList<HistoryEntry> entries;
    if (!readRecent(limit, &entries))
        entries.clear();
    return entries;
}

QList<HistoryEntry> LocalHistory::recentMatching(const QString &text, int limit) const
{
    QList<HistoryEntry> entries;
    if (!readRecent(text, limit, &entries))
        entries.clear();
    return entries;
}

bool LocalHistory::readRecent(int limit, QList<HistoryEntry> *entries) const
{
    return readRecent(QString(), limit, entries);
}

bool LocalHistory::readRecent(const QString &text, int limit, QList<HistoryEntry> *entries) const
{
    if (!m_ready)
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    if (text.isEmpty()) {
        if (!query.prepare(m_keepsDirections ? kSelectRecentWithDirection : kSelectRecent))
            return false;
    } else {
        if (!query.prepare(m_keepsDirections ? kSelectMatchingWithDirection : kSelectMatching))
            return false;
        const QString pattern = likePattern(text);
        query.addBindValue(pattern);
        query.addBindValue(pattern);
    }
    query.addBindValue(limit);
    if (!query.exec())
        return false;
    while (query.next()) {
        HistoryEntry entry;
        entry.id = query.value(0).toLongLong();
        entry.kind = query.value(1).toInt();
        entry.source = query.value(2).toString();
        entry.result = query.value(3).toString();
        entry.createdAt = query.value(4).toLongLong();
        if (m_keepsDirections) {
            entry.direction.sourceLanguage = query.value(5).toString();
            entry.direction.targetLanguage = query.value(6).toString();
        }
        entries->append(entry);
    }
    return query.lastError().type() == QSqlError::NoError;
}

bool LocalHistory::clear()
{
    if (!m_ready)
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.exec(QStringLiteral("DELETE FROM history")))
        return false;
    if (m_keepsDirections)
        query.exec(QStringLiteral("DELETE FROM history_direction"));
    m_failing = false;
    m_status = entriesLine(0);
    emit changed();
    return true;
}

} // namespace tessaro
