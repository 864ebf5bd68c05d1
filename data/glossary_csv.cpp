#include "glossary_csv.h"

#include <QStringList>

namespace tessaro {

namespace {

const QString kHeader = QStringLiteral("source,target,note");
const QLatin1String kHeaderField("source");

bool needsQuotes(const QString &field, bool firstOfLine)
{
    for (const QChar c : field) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return true;
    }
    return firstOfLine && (field.startsWith(QLatin1Char('#')) || field.compare(kHeaderField, Qt::CaseInsensitive) == 0);
}

// A spreadsheet runs a cell that begins with one of these as a formula (a tab or carriage return
// before one hides it from a check for the first character alone).
bool isFormulaStart(QChar c)
{
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@') ||
           c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

// True when the field, after any apostrophes it begins with, starts like a formula. Such a field
// is written with one more apostrophe in front and read with one fewer, so that a text that itself
// begins with "'=" comes back as it was.
bool carriesFormulaGuard(const QString &field)
{
    qsizetype i = 0;
    while (i < field.size() && field.at(i) == QLatin1Char('\''))
        ++i;
    return i < field.size() && isFormulaStart(field.at(i));
}

QString withoutFormulaGuard(const QString &field)
{
    return field.startsWith(QLatin1Char('\'')) && carriesFormulaGuard(field) ? field.mid(1) : field;
}

void appendField(QString *out, const QString &text, bool firstOfLine)
{
    const QString field = carriesFormulaGuard(text) ? QLatin1Char('\'') + text : text;
    if (!needsQuotes(field, firstOfLine)) {
        *out += field;
        return;
    }
    *out += QLatin1Char('"');
    for (const QChar c : field) {
        if (c == QLatin1Char('"'))
            *out += QLatin1Char('"');
        *out += c;
    }
    *out += QLatin1Char('"');
}

struct Record {
    QStringList fields;
    bool firstFieldQuoted = false;
};

bool isLineSpace(QChar c)
{
    return c != QLatin1Char('\n') && c.isSpace();
}

// Reads the record that starts at `start` into *record and sets *next to where the following one
// begins. False when a quoted field is still open at the end of the text.
bool readRecord(const QString &text, qsizetype start, Record *record, qsizetype *next)
{
    const qsizetype size = text.size();
    qsizetype i = start;
    for (;;) {
        qsizetype j = i;
        while (j < size && isLineSpace(text.at(j)))
            ++j;
        QString value;
        if (j < size && text.at(j) == QLatin1Char('"')) {
            qsizetype k = j + 1;
            for (;;) {
                if (k >= size)
                    return false;
                const QChar c = text.at(k);
                if (c == QLatin1Char('"')) {
                    if (k + 1 < size && text.at(k + 1) == QLatin1Char('"')) {
                        value += c;
                        k += 2;
                        continue;
                    }
                    ++k;
                    break;
                }
                value += c;
                ++k;
            }
            // Whatever stands between the closing quote and the next separator is kept as written,
            // less the spaces before the separator.
            qsizetype end = k;
            while (end < size && text.at(end) != QLatin1Char(',') && text.at(end) != QLatin1Char('\n'))
                ++end;
            QString rest = text.mid(k, end - k);
            rest.remove(QLatin1Char('\r'));
            while (!rest.isEmpty() && rest.back().isSpace())
                rest.chop(1);
            value += rest;
            if (record->fields.isEmpty())
                record->firstFieldQuoted = true;
            i = end;
        } else {
            qsizetype end = i;
            while (end < size && text.at(end) != QLatin1Char(',') && text.at(end) != QLatin1Char('\n'))
                ++end;
            value = text.mid(i, end - i);
            value.remove(QLatin1Char('\r'));
            i = end;
        }
        record->fields.append(value);
        if (i < size && text.at(i) == QLatin1Char(',')) {
            ++i;
            continue;
        }
        *next = i < size ? i + 1 : size;
        return true;
    }
}

// A line read without quoting: split at every comma, every quote character removed.
Record unquotedRecord(QString line)
{
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('"'));
    Record record;
    record.fields = line.split(QLatin1Char(','));
    return record;
}

} // namespace

QString writeGlossaryCsv(const QList<GlossaryTerm> &terms)
{
    QString out = kHeader + QLatin1Char('\n');
    for (const GlossaryTerm &term : terms) {
        appendField(&out, term.source, true);
        out += QLatin1Char(',');
        appendField(&out, term.target, false);
        out += QLatin1Char(',');
        appendField(&out, term.note, false);
        out += QLatin1Char('\n');
    }
    return out;
}

QList<GlossaryTerm> readGlossaryCsv(const QString &text, int *oneFieldRecords)
{
    if (oneFieldRecords)
        *oneFieldRecords = 0;
    QList<GlossaryTerm> terms;
    const qsizetype size = text.size();
    qsizetype pos = 0;
    bool firstRecord = true;
    while (pos < size) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), pos);
        if (lineEnd < 0)
            lineEnd = size;
        qsizetype visible = pos;
        while (visible < lineEnd && text.at(visible).isSpace())
            ++visible;
        if (visible == lineEnd || text.at(visible) == QLatin1Char('#')) {
            pos = lineEnd + 1;
            continue;
        }

        Record record;
        qsizetype next = size;
        if (!readRecord(text, pos, &record, &next)) {
            record = unquotedRecord(text.mid(pos, lineEnd - pos));
            next = lineEnd + 1;
        }
        pos = next;
        const bool wasFirst = firstRecord;
        firstRecord = false;
        if (record.fields.size() < 2) {
            // A lone "source" is a header of one column, not a row that failed.
            if (oneFieldRecords && record.fields.value(0).trimmed().compare(kHeaderField, Qt::CaseInsensitive) != 0)
                ++*oneFieldRecords;
            continue;
        }

        GlossaryTerm term;
        term.source = record.fields.at(0).trimmed();
        term.target = record.fields.at(1).trimmed();
        if (term.source.compare(kHeaderField, Qt::CaseInsensitive) == 0 && (!record.firstFieldQuoted || wasFirst))
            continue;
        if (record.fields.size() > 2)
            term.note = record.fields.mid(2).join(QLatin1Char(',')).trimmed();
        term.source = withoutFormulaGuard(term.source);
        term.target = withoutFormulaGuard(term.target);
        term.note = withoutFormulaGuard(term.note);
        terms.append(term);
    }
    return terms;
}

} // namespace tessaro
