#include "term_base.h"

#include "glossary_csv.h"
#include "sql_connection.h"
#include "text_checks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringList>
#include <QTextStream>
#include <QVariant>

namespace tessaro {

namespace {

const QString kCreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS terms (  source TEXT NOT NULL COLLATE NOCASE,  target TEXT NOT NULL,  note TEXT,  "
    "PRIMARY KEY (source))");
// The texts are bound as their UTF-8 bytes and cast to TEXT (see sqlText).
const QString kUpsert =
    QStringLiteral("INSERT INTO terms(source, target, note) VALUES(CAST(? AS TEXT), CAST(? AS TEXT), CAST(? AS TEXT)) "
                   "ON CONFLICT(source) DO UPDATE SET target=excluded.target, note=excluded.note");
const QString kDelete = QStringLiteral("DELETE FROM terms WHERE source = CAST(? AS TEXT) COLLATE NOCASE");
// Read back as UTF-8 bytes too (see textFromSql).
const QString kSelectAll = QStringLiteral("SELECT CAST(source AS BLOB), CAST(target AS BLOB), CAST(note AS BLOB) "
                                          "FROM terms ORDER BY length(source) DESC, source COLLATE NOCASE");

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// A text as a value SQLite stores unchanged. Qt hands a string to SQLite as UTF-16, and SQLite
// takes a leading U+FEFF there for a byte-order mark and drops it (a leading U+FFFE even swaps the
// bytes of the rest), so a term beginning with one would lose it. UTF-8 bytes cast to TEXT are
// taken as they are. Never a null array, which would be bound as NULL.
QVariant sqlText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return utf8.isNull() ? QByteArray("") : utf8;
}

// A stored text from its UTF-8 bytes. SQLite's own conversion to UTF-16 turns U+FFFE and U+FFFF
// into U+FFFD, and Qt's plain UTF-8 conversion drops a leading U+FEFF; this decoder does neither.
QString textFromSql(const QVariant &value)
{
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decode(value.toByteArray());
}

} // namespace

bool TermBase::holdsNul(const GlossaryTerm &term)
{
    const QChar nul(u'\0');
    return term.source.contains(nul) || term.target.contains(nul) || term.note.contains(nul);
}

TermBase::TermBase(QObject *parent)
    : QObject(parent)
    , m_statusText(QCoreApplication::translate("TermBase", "Glossary not open"))
    , m_connectionName(sqlConnectionName(QStringLiteral("tessaro_termbase_"), this))
{
}

TermBase::~TermBase()
{
    dropSqlConnection(m_connectionName);
}

bool TermBase::open(const QString &path)
{
    m_ready = false;
    m_matcher.reset();
    m_path = path;
    QDir().mkpath(QFileInfo(path).absolutePath());

    dropSqlConnection(m_connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(path);
    if (db.open()) {
        QSqlQuery create(db);
        if (create.exec(kCreateTable)) {
            m_ready = true;
            m_statusText = QCoreApplication::translate("TermBase", "Glossary: %1 terms").arg(count());
            return true;
        }
    }
    m_statusText = QCoreApplication::translate("TermBase", "Glossary open failed");
    return false;
}

int TermBase::count() const
{
    if (!m_ready)
        return 0;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM terms")) || !query.next())
        return 0;
    return query.value(0).toInt();
}

void TermBase::refreshStatus()
{
    m_statusText = m_ready ? QCoreApplication::translate("TermBase", "Glossary: %1 terms").arg(count())
                           : QCoreApplication::translate("TermBase", "Glossary not ready");
}

bool TermBase::upsert(const GlossaryTerm &term)
{
    if (!m_ready)
        return false;
    const QString source = term.source.trimmed();
    const QString target = term.target.trimmed();
    // A byte-order mark or a zero-width space alone would be stored as a term nobody can see and
    // give the model a line like "word => ".
    if (isBlankText(source) || isBlankText(target))
        return false;
    if (holdsNul(term))
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.prepare(kUpsert))
        return false;
    query.addBindValue(sqlText(source));
    query.addBindValue(sqlText(target));
    query.addBindValue(sqlText(term.note.trimmed()));
    if (!query.exec())
        return false;
    m_matcher.reset();
    refreshStatus();
    emit changed();
    return true;
}

bool TermBase::remove(const QString &source)
{
    if (!m_ready)
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.prepare(kDelete))
        return false;
    query.addBindValue(sqlText(source.trimmed()));
    if (!query.exec())
        return false;
    m_matcher.reset();
    refreshStatus();
    emit changed();
    return true;
}

QList<GlossaryTerm> TermBase::terms() const
{
    QList<GlossaryTerm> result;
    readTerms(&result);
    return result;
}

bool TermBase::readTerms(QList<GlossaryTerm> *result) const
{
    result->clear();
    if (!m_ready)
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    if (!query.exec(kSelectAll))
        return false;
    while (query.next())
        result->append({textFromSql(query.value(0)), textFromSql(query.value(1)), textFromSql(query.value(2))});
    return true;
}

qint64 TermBase::dataVersion() const
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

const GlossaryMatcher *TermBase::matcher() const
{
    // SQLite's data version moves when another connection (a second store on the same file, or
    // another program) commits; this store's own changes drop the matcher where they are made.
    const qint64 version = dataVersion();
    if (!m_matcher || version < 0 || version != m_matcherDataVersion) {
        QList<GlossaryTerm> current;
        const bool read = readTerms(&current);
        m_matcher = std::make_unique<GlossaryMatcher>(current);
        // A failed read (the file busy, say) gives this one hint without terms and is retried on
        // the next call instead of being kept.
        m_matcherDataVersion = read ? version : -1;
    }
    return m_matcher.get();
}

QString TermBase::hintFor(const QString &text) const
{
    if (!m_ready || isBlankText(text))
        return {};
    return matcher()->hintFor(text);
}

bool TermBase::importCsv(const QString &path, QString *error)
{
    if (!m_ready) {
        setError(error, QCoreApplication::translate("TermBase", "Glossary not open"));
        return false;
    }
    // Binary mode: carriage returns are the reader's to drop, since inside quotes they belong to
    // the field.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QCoreApplication::translate("TermBase", "Cannot open CSV"));
        return false;
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    in.setAutoDetectUnicode(true);
    const QList<GlossaryTerm> read = readGlossaryCsv(in.readAll());
    file.close();

    int stored = 0;
    for (const GlossaryTerm &term : read) {
        if (upsert(term))
            ++stored;
    }
    if (stored == 0) {
        setError(error, QCoreApplication::translate("TermBase", "No terms imported (need source,target columns)"));
        return false;
    }
    return true;
}

bool TermBase::exportCsv(const QString &path, QString *error) const
{
    if (!m_ready) {
        setError(error, QCoreApplication::translate("TermBase", "Glossary not open"));
        return false;
    }
    QList<GlossaryTerm> terms;
    if (!readTerms(&terms)) {
        // Writing just the header would replace a good export with an empty one.
        setError(error, QCoreApplication::translate("TermBase", "Cannot write CSV"));
        return false;
    }
    const QByteArray bytes = writeGlossaryCsv(terms).toUtf8();

    // Written beside the target and renamed over it once complete: a failed write is reported and
    // leaves the previous file in place instead of a truncated one. Unbuffered, so that a short
    // write shows in the count that write() returns.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered)) {
        setError(error, QCoreApplication::translate("TermBase", "Cannot write CSV"));
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        setError(error, QCoreApplication::translate("TermBase", "Cannot write CSV"));
        return false;
    }
    return true;
}

} // namespace tessaro
