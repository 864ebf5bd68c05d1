#pragma once

#include "glossary_matcher.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tessaro {

// What a CSV import did with the rows of its file (header and comment lines are no rows).
struct GlossaryImportReport {
    int rows = 0;
    int imported = 0;
    // Empty when every row was imported; otherwise "N of M rows imported." and the reasons, one
    // line each, as the user is to see them.
    QString problems;
};

// The user's glossary in one SQLite file: preferred translations of terms, matched against source
// texts to give the prompt its glossary hint. Sources compare without regard to ASCII case; the
// spelling first stored stays. Main thread only. Until a successful open every operation does
// nothing and says so (false, 0, an empty list or hint, "Glossary not open" from the CSV calls).
class TermBase : public QObject {
    Q_OBJECT
public:
    explicit TermBase(QObject *parent = nullptr);
    ~TermBase() override;

    // Opens (or re-opens, replacing the connection) the database at `path`, creating its folder
    // (0700) and file (0600) and the terms table, and checks that the file takes writes. On failure
    // the store is not ready and the status text ("Glossary open failed: <file>: <reason>") says so.
    // `forReading` skips the write check, for a caller that only reads the terms.
    bool open(const QString &path, bool forReading = false);
    bool isReady() const { return m_ready; }
    QString statusText() const { return m_status(); }
    QString path() const { return m_path; }

    // Number of terms; 0 when not ready or when the query fails.
    int count() const;
    // Stores the term trimmed, or updates target and note of the term with that source. False when
    // not ready, when source or target is empty after trimming, when a text holds a NUL character,
    // or when the database refuses. Every other character is stored as given, a U+FEFF at the
    // start of a text included.
    bool upsert(const GlossaryTerm &term);
    // Whether a text of the term holds a NUL character, which upsert refuses: SQLite's text
    // functions end a text there (its length and so the glossary order), and other programs
    // reading the file or an exported CSV would cut the term short.
    static bool holdsNul(const GlossaryTerm &term);
    // Removes the term with that source (any ASCII case); true also when there was none.
    bool remove(const QString &source);
    // All terms, longest source first, ties in case-insensitive order; empty on failure.
    QList<GlossaryTerm> terms() const;
    // The glossary hint for `text` (see GlossaryMatcher::hintFor); empty when not ready, when the
    // text is only white space, or when no term occurs.
    QString hintFor(const QString &text) const;
    // The terms that hintFor names for `text`, in the same order (without their notes); empty
    // where the hint is.
    QList<GlossaryTerm> termsIn(const QString &text) const;

    // Reads "source,target[,note]" records (see readGlossaryCsv: '#' starts a comment line, an
    // unquoted "source" header may stand on any line, quoted fields may hold commas, quotes and
    // line breaks) and upserts them, all in one transaction: either every storable row is stored
    // or, when the database fails part-way (a full disk, say), none is. True when at least one term
    // was stored; `changed` is emitted once. Rows that cannot be stored (one column, an empty
    // source or translation, a NUL character) are skipped and counted in `report`; when any were,
    // its `problems` reads "N of M rows imported." with a line per reason. On failure `error` says
    // why, with the same count and reasons.
    bool importCsv(const QString &path, QString *error = nullptr, GlossaryImportReport *report = nullptr);
    // Writes the header "source,target,note" and one line per term in glossary order, fields as
    // stored and quoted where importCsv needs it (see writeGlossaryCsv). On failure whatever file
    // was at `path` before stays as it was.
    bool exportCsv(const QString &path, QString *error = nullptr) const;

signals:
    void changed();

private:
    enum class Refusal { None, Blank, Nul };
    static Refusal refusal(const GlossaryTerm &term);
    // The upsert statement alone, on a term that passed refusal(); the database's complaint in
    // `databaseError` when it fails.
    bool writeTerm(const GlossaryTerm &term, QString *databaseError);
    void refreshStatus();
    bool readTerms(QList<GlossaryTerm> *result) const;
    const GlossaryMatcher *matcher() const;
    qint64 dataVersion() const;

    QString m_path;
    // Worded when asked, in the interface language of that moment.
    std::function<QString()> m_status;
    QString m_connectionName;
    bool m_ready = false;
    // The prepared terms behind hintFor, rebuilt when this store changes them or when another
    // connection has committed to the file since they were read.
    mutable std::unique_ptr<GlossaryMatcher> m_matcher;
    mutable qint64 m_matcherDataVersion = -1;
};

} // namespace tessaro
