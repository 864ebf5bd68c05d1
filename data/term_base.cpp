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
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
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

// The database's own words for a failure (SQLite's "database or disk is full", say), without the
// driver's note of which call failed.
QString databaseErrorText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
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

namespace {

// The sources as the terms table's NOCASE collation compares them: ASCII letters folded, nothing else.
QString asciiFolded(const QString &text)
{
    QString folded = text;
    for (QChar &c : folded) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    }
    return folded;
}

std::function<QString()> termsLine(int terms)
{
    return [terms] { return QCoreApplication::translate("TermBase", "Glossary: %n terms", nullptr, terms); };
}

} // namespace

TermBase::TermBase(QObject *parent)
    : QObject(parent)
    , m_status([] { return QCoreApplication::translate("TermBase", "Glossary not open"); })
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
        m_status = termsLine(count());
        return true;
    }
    // Which file, and why: the user can only mend what the line names.
    m_status = [detail = opening.detail] {
        return QCoreApplication::translate("TermBase", "Glossary open failed") + QStringLiteral(": ") + detail;
    };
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
    if (m_ready)
        m_status = termsLine(count());
    else
        m_status = [] { return QCoreApplication::translate("TermBase", "Glossary not ready"); };
}

TermBase::Refusal TermBase::refusal(const GlossaryTerm &term)
{
    // A byte-order mark or a zero-width space alone would be stored as a term nobody can see and
    // give the model a line like "word => ".
    if (isBlankText(term.source.trimmed()) || isBlankText(term.target.trimmed()))
        return Refusal::Blank;
    if (holdsNul(term))
        return Refusal::Nul;
    return Refusal::None;
}

bool TermBase::writeTerm(const GlossaryTerm &term, QString *databaseError)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    const bool ok = query.prepare(kUpsert) && [&] {
        query.addBindValue(sqlText(term.source.trimmed()));
        query.addBindValue(sqlText(term.target.trimmed()));
        query.addBindValue(sqlText(term.note.trimmed()));
        return query.exec();
    }();
    if (!ok && databaseError)
        *databaseError = databaseErrorText(query.lastError());
    return ok;
}

bool TermBase::upsert(const GlossaryTerm &term)
{
    if (!m_ready || refusal(term) != Refusal::None)
        return false;
    if (!writeTerm(term, nullptr))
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

QList<GlossaryTerm> TermBase::termsIn(const QString &text) const
{
    if (!m_ready || isBlankText(text))
        return {};
    return matcher()->termsIn(text);
}

bool TermBase::importCsv(const QString &path, QString *error, GlossaryImportReport *report)
{
    if (report)
        *report = {};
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
    int oneFieldRows = 0;
    const QList<GlossaryTerm> read = readGlossaryCsv(in.readAll(), &oneFieldRows);
    file.close();

    GlossaryImportReport result;
    result.rows = int(read.size()) + oneFieldRows;
    int blankRows = 0;
    int nulRows = 0;
    int repeatedRows = 0;
    QSet<QString> importedSources;
    QString failure;
    // One transaction for the whole file: a process killed part-way, or a disk that fills, leaves
    // the glossary as it was before instead of holding the first part of the file.
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.transaction()) {
        failure = databaseErrorText(db.lastError());
    } else {
        for (const GlossaryTerm &term : read) {
            const Refusal refused = refusal(term);
            if (refused == Refusal::Blank) {
                ++blankRows;
                continue;
            }
            if (refused == Refusal::Nul) {
                ++nulRows;
                continue;
            }
            if (!writeTerm(term, &failure))
                break;
            // A later row with the same source replaces the earlier one, as the store compares
            // sources: the file's terms are its distinct sources.
            const QString folded = asciiFolded(term.source);
            if (importedSources.contains(folded)) {
                ++repeatedRows;
            } else {
                ++result.imported;
                importedSources.insert(folded);
            }
        }
        if (failure.isEmpty() && !db.commit())
            failure = databaseErrorText(db.lastError());
        // SQLite may have ended the transaction itself on a full disk; rolling back is then a
        // no-op that fails quietly.
        if (!failure.isEmpty())
            db.rollback();
    }
    m_matcher.reset();
    refreshStatus();

    QStringList reasons;
    if (oneFieldRows > 0)
        reasons << QCoreApplication::translate("TermBase", "Rows with only one column: %1").arg(oneFieldRows);
    if (blankRows > 0)
        reasons << QCoreApplication::translate("TermBase", "Rows without a source term or a translation: %1")
                       .arg(blankRows);
    if (nulRows > 0)
        reasons << QCoreApplication::translate("TermBase", "Rows holding a NUL character: %1").arg(nulRows);
    if (repeatedRows > 0)
        reasons << QCoreApplication::translate("TermBase",
                                               "Rows repeating the source term of an earlier row, which they replaced: %1")
                       .arg(repeatedRows);

    if (!failure.isEmpty()) {
        // Nothing of the file was kept, so none of it counts as imported.
        result.imported = 0;
        result.problems =
            QCoreApplication::translate("TermBase", "%1 of %2 rows imported.").arg(0).arg(result.rows) +
            QLatin1Char('\n') +
            QCoreApplication::translate("TermBase", "The glossary could not be written, so nothing was imported: %1")
                .arg(failure);
        setError(error, result.problems);
        if (report)
            *report = result;
        return false;
    }
    if (result.imported == 0) {
        QStringList lines{QCoreApplication::translate("TermBase", "No terms imported (need source,target columns)")};
        lines << reasons;
        result.problems = lines.join(QLatin1Char('\n'));
        setError(error, result.problems);
        if (report)
            *report = result;
        return false;
    }
    if (result.imported < result.rows) {
        QStringList lines{
            QCoreApplication::translate("TermBase", "%1 of %2 rows imported.").arg(result.imported).arg(result.rows)};
        lines << reasons;
        result.problems = lines.join(QLatin1Char('\n'));
    }
    if (report)
        *report = result;
    emit changed();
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
