#include "term_base.h"

#include "glossary_csv.h"
#include "private_files.h"
#include "sql_connection.h"
#include "text_checks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTextStream>
#include <QVariant>

namespace tessaro {

namespace {

const QString kCreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS terms (  source TEXT NOT NULL COLLATE NOCASE,  target TEXT NOT NULL,  note TEXT,  "
    "PRIMARY KEY (source))");
const QString kUpsert =
    QStringLiteral("INSERT INTO terms(source, target, note) VALUES(?, ?, ?) ON CONFLICT(source) DO UPDATE SET "
                   "target=excluded.target, note=excluded.note");
const QString kDelete = QStringLiteral("DELETE FROM terms WHERE source = ? COLLATE NOCASE");
const QString kSelectAll =
    QStringLiteral("SELECT source, target, note FROM terms ORDER BY length(source) DESC, source COLLATE NOCASE");

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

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

bool TermBase::open(const QString &path, bool forReading)
{
    m_ready = false;
    m_matcher.reset();
    m_path = path;

    dropSqlConnection(m_connectionName);
    const SqlStoreOpening opening =
        openSqlStore(m_connectionName, path, kCreateTable, QStringLiteral("terms"),
                     {QStringLiteral("source"), QStringLiteral("target"), QStringLiteral("note")}, !forReading);
    if (opening.ok()) {
        m_ready = true;
        m_statusText = QCoreApplication::translate("TermBase", "Glossary: %1 terms").arg(count());
        return true;
    }
    // Which file, and why: the user can only mend what the line names.
    m_statusText =
        QCoreApplication::translate("TermBase", "Glossary open failed") + QStringLiteral(": ") + opening.detail;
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
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.prepare(kUpsert))
        return false;
    query.addBindValue(source);
    query.addBindValue(target);
    query.addBindValue(term.note.trimmed());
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
    query.addBindValue(source.trimmed());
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
        result->append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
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
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered) || !restrictToOwner(file)) {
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
