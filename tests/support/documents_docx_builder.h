#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessaro::test {

struct ZipEntry {
    QString name;
    QByteArray data;
};

// Writes a deflated zip archive with the given members, through libzip.
bool writeZip(const QString &path, const QList<ZipEntry> &entries, QString *error = nullptr);

// Writes a zip archive with one member of `size` zero bytes, streamed into the compressor so that
// even a member of hundreds of megabytes (a zip bomb of a few hundred kilobytes) needs no memory.
bool writeZeroFilledZip(const QString &path, const QString &memberName, qint64 size, QString *error = nullptr);

// A WordprocessingML main part whose <w:body> holds `bodyXml` as given.
QByteArray wordDocumentXml(const QByteArray &bodyXml);

// A minimal Word package: content types, package relationships and `documentXml` as
// word/document.xml, the parts any Word reader looks at.
bool writeDocx(const QString &path, const QByteArray &documentXml, QString *error = nullptr);

// A report as Word writes one: Heading1/Heading2 paragraphs (word/styles.xml), a numbered list
// (word/numbering.xml), a hyperlink, an image (word/media/image1.png and its relationship), a text
// box inside a paragraph, a table, an empty paragraph, a footnote (with the separator notes), a
// header and a footer. The texts are those of reportDocxTexts().
bool writeReportDocx(const QString &path, QString *error = nullptr);

// The paragraph texts of writeReportDocx, as a Word reader shows them: body paragraphs first (the
// text box's paragraph after the paragraph holding it, then the table's cells row by row), then
// the header's, the footer's and the footnote's.
struct ReportDocxTexts {
    QStringList headings;
    QStringList listItems;
    QStringList paragraphs;
    QStringList cells;
    QString header;
    QString footer;
    QString footnote;
};
ReportDocxTexts reportDocxTexts();

} // namespace tessaro::test
