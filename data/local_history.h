#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QVariant;

#include <cstdint>
#include <functional>

namespace tessaro {

// The languages of one translation as language tags ("en", "zh-Hant"), "auto" where the user left
// the language to detection. Both are empty for rows recorded before the history kept them, and
// for kinds that have no direction.
struct HistoryDirection {
    QString sourceLanguage;
    QString targetLanguage;
    bool isEmpty() const { return sourceLanguage.isEmpty() && targetLanguage.isEmpty(); }
};

// One recorded translation, as stored in the history table.
struct HistoryEntry {
    // Stored kind codes; new kinds are only ever appended.
    enum Kind : int32_t { Translation = 0, Lookup = 1, Examples = 2 };

    int64_t id = 0;
    int32_t kind = Translation;
    QString source;
    QString result;
    int64_t createdAt = 0; // whole seconds since the Unix epoch, UTC
    HistoryDirection direction;
};

// The local translation history: one SQLite file holding the newest 2,000 rows. Main thread only.
// Until a successful open every operation does nothing and says so through its return value
// (false, 0, an empty list, "History not ready" from the export); the status text tells the user
// what happened last.
class LocalHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 2000;
    static constexpr int kMaxSourceLength = 2000; // UTF-16 code units
    static constexpr int kMaxResultLength = 8000; // UTF-16 code units

    explicit LocalHistory(QObject *parent = nullptr);
    ~LocalHistory() override;

    // Opens (or re-opens, replacing the connection) the database at `path`, creating its folder
    // (0700) and file (0600) and the history table, and checks that the file takes writes. The rows'
    // directions get a table of their own beside it; a file that refuses that table opens all the
    // same and records rows without their direction. On
    // failure the store is not ready, the status text names the file and the reason, and `failed`
    // carries it.
    bool open(const QString &path);
    bool isReady() const { return m_ready; }
    QString statusText() const { return m_status(); }
    QString path() const { return m_path; }

    // Number of rows; 0 when not ready or when the query fails.
    int count() const;
    // Records one row (source trimmed and cut to 2,000 code units, result cut to 8,000) and drops
    // all but the newest 2,000 rows. A source that is empty after trimming records nothing. Emits
    // `changed` on success only. A row the file refuses (full disk, a file gone read-only) turns
    // the status text into "History not saved: <file>: <reason>" and emits `failed`, once until a
    // row is stored again.
    bool add(int kind, const QString &source, const QString &result, const HistoryDirection &direction = {});
    // At most `limit` rows, highest id first; empty when not ready or when the query fails.
    QList<HistoryEntry> recent(int limit) const;
    // At most `limit` rows whose source or result contains `text`, highest id first; an empty
    // `text` matches every row. `text` is a plain string: %, _, \ and quotes match only
    // themselves. Letters match regardless of case for ASCII only (SQLite's LIKE folds no other
    // letters), so "ä" does not find "Ä". Empty when not ready or when the query fails.
    QList<HistoryEntry> recentMatching(const QString &text, int limit) const;
    // Deletes every row (ids are not reused afterwards). Emits `changed` on success only.
    bool clear();
    // Writes the newest 2,000 rows to `path`: the indented JSON document when `password` is empty,
    // otherwise the encrypted container. On failure returns false with the reason in `error`, and
    // whatever file was at `path` before stays as it was; rows that cannot be read fail the export
    // ("History not ready") rather than writing an empty one.
    bool exportTo(const QString &path, const QString &password, QString *error = nullptr) const;

signals:
    void changed();
    // The store could not be opened, or began refusing rows; `message` is the new status text,
    // which names the file. Said once per failure, not once per refused row.
    void failed(const QString &message);

private:
    // The rows of recent(); false when the query fails, so that an export can tell "no rows" from
    // "could not read them".
    bool readRecent(int limit, QList<HistoryEntry> *entries) const;
    bool readRecent(const QString &text, int limit, QList<HistoryEntry> *entries) const;

    bool countRows(int *rows, QString *why = nullptr) const;
    QString failureDetail(const QString &why) const;
    bool makeDirectionTable();
    void storeDirection(const QVariant &id, const HistoryDirection &direction);
    void reportWriteFailure(const QString &why);

    QString m_path;
    std::function<QString()> m_status;
    QString m_connectionName;
    bool m_ready = false;
    bool m_keepsDirections = false; // the file has the history_direction table
    bool m_failing = false; // a row was refused and no row has been stored since
};

} // namespace tessaro
