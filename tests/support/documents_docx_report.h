#pragma once

#include <QString>
#include <QStringList>

namespace tessaro::test {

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
