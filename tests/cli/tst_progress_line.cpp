// The progress line: what it says at each stage of a run, times and speeds as written, and a line
// that never takes more columns than the terminal has, whatever the file's name.
#include "document_pipeline.h"
#include "progress_line.h"
#include "test_environment.h"

#include <QtTest>

using namespace tessaro;

namespace {

// Checks the text of the progress line, its durations and its width in terminal columns, without
// any terminal. This helper fills in the file and block fields, and the tests add page, time and
// speed where they need them. The file index counts from 0 while the line counts from 1, so file 1
// of 5 reads "file 2/5"; block is printed as it is.
PipelineProgress progressOf(const QString &name, int file, int files, int block, int blocks)
{
    PipelineProgress progress;
    progress.fileName = name;
    progress.file = file;
    progress.files = files;
    progress.block = block;
    progress.blocks = blocks;
    return progress;
}

} // namespace

class TestProgressLine : public QObject {
    Q_OBJECT
private slots:
    void saysWhereTheRunStands_data();
    void saysWhereTheRunStands();
    void durations_data();
    void durations();
    void fitsTheTerminal_data();
    void fitsTheTerminal();
    void columnsOfText_data();
    void columnsOfText();
};

void TestProgressLine::saysWhereTheRunStands_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("recognising");
    // A time of -1 means unknown and shows as --:--. The qint64 casts in the rows are needed,
    // because Qt Test wants the exact type of the column.
    QTest::addColumn<qint64>("remainingMs");
    QTest::addColumn<double>("tokensPerSecond");
    QTest::addColumn<QString>("line");
    QTest::newRow("reading, nothing to go by")
        << 0 << 0 << 0 << 0 << false << qint64(-1) << 0.0 << "file 2/5 report.docx  reading  ETA --:--";
    QTest::newRow("first block") << 0 << 40 << 0 << 0 << false << qint64(-1) << 0.0
                                 << "file 2/5 report.docx  [----------------] block 0/40  ETA --:--";
    // The bar has 16 cells and rounds down: 12 of 40 blocks is 4.8 cells, drawn as 4. The speed is
    // rounded to one decimal, 14.24 to 14.2, and is left out when it is 0.
    QTest::newRow("blocks under way") << 12 << 40 << 0 << 0 << false << qint64(65000) << 14.24
                                      << "file 2/5 report.docx  [####------------] block 12/40  ETA 1:05  14.2 tok/s";
    QTest::newRow("last block") << 40 << 40 << 0 << 0 << false << qint64(0) << 9.0
                                << "file 2/5 report.docx  [################] block 40/40  ETA 0:00  9.0 tok/s";
    // A page number names the page under way, so the bar counts the pages before it: page 3 of 10
    // fills 2/10 of 16, which is 3.2 and drawn as 3. Page 10 of 10 below fills 14 cells and is not
    // yet full.
    QTest::newRow("page from the text layer") << 0 << 0 << 3 << 10 << false << qint64(-1) << 0.0
                                              << "file 2/5 report.docx  [###-------------] page 3/10  ETA --:--";
    QTest::newRow("page recognised")
        << 0 << 0 << 10 << 10 << true << qint64(3723000) << 2.5
        << "file 2/5 report.docx  [##############--] page 10/10 OCR  ETA 1:02:03  2.5 tok/s";
}

void TestProgressLine::saysWhereTheRunStands()
{
    QFETCH(int, block);
    QFETCH(int, blocks);
    QFETCH(int, page);
    QFETCH(int, pages);
    QFETCH(bool, recognising);
    QFETCH(qint64, remainingMs);
    QFETCH(double, tokensPerSecond);
    PipelineProgress progress = progressOf(QStringLiteral("report.docx"), 1, 5, block, blocks);
    progress.page = page;
    progress.pages = pages;
    progress.recognising = recognising;
    progress.remainingMs = remainingMs;
    progress.tokensPerSecond = tokensPerSecond;
    // 200 columns leave room for every row, so nothing is shortened here.
    QTEST(formatProgressLine(progress, 200), "line");
}

void TestProgressLine::durations_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown") << qint64(-1) << "--:--";
    QTest::newRow("zero") << qint64(0) << "0:00";
    QTest::newRow("rounds to the nearest second") << qint64(7499) << "0:07";
    // 59500 ms rounds to 60 seconds, which must carry into the minutes and not read 0:60.
    QTest::newRow("rounds up") << qint64(59500) << "1:00";
    QTest::newRow("minutes") << qint64(754000) << "12:34";
    QTest::newRow("an hour and more") << qint64(3723000) << "1:02:03";
    // Hours are not folded into days: 90000 seconds is 25 hours.
    QTest::newRow("a day") << qint64(90000000) << "25:00:00";
}

void TestProgressLine::durations()
{
    QFETCH(qint64, ms);
    QTEST(formatDuration(ms), "text");
}

void TestProgressLine::fitsTheTerminal_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("line");
    const QString longName = QStringLiteral("quarterly-financial-statements-of-the-northern-region.docx");
    QTest::newRow("room for the whole name")
        << longName << 200
        << "file 1/1 quarterly-financial-statements-of-the-northern-region.docx  [########--------] block 5/10  "
           "ETA 0:10";
    // The rest of the line takes 50 columns, which leaves 29 for the name: 13 from its start,
    // three dots and 13 from its end.
    QTest::newRow("name shortened in its middle, suffix kept")
        << longName << 79 << "file 1/1 quarterly-fin...n-region.docx  [########--------] block 5/10  ETA 0:10";
    // The name shrinks no further than 8 columns here, "qua...cx"; after that the line itself is
    // cut at column 40.
    QTest::newRow("narrow terminal: short name, then the end is cut")
        << longName << 40 << "file 1/1 qua...cx  [########--------] bl";
    // 10 columns remain for the name: two ideographs at 2 each, three dots, and "pdf".
    QTest::newRow("wide characters count twice")
        << QStringLiteral("年度报告和财务报表汇总第二季度版本.pdf") << 60
        << QStringLiteral("file 1/1 年度...pdf  [########--------] block 5/10  ETA 0:10");
    // The carriage return and the escape character each become a question mark, so what is left of
    // the sequence prints as ordinary text.
    QTest::newRow("control characters do not reach the terminal")
        << QStringLiteral("a\rb\x1b[2J.txt") << 200 << "file 1/1 a?b?[2J.txt  [########--------] block 5/10  ETA 0:10";
    QTest::newRow("no room at all") << longName << 0 << QString();
}

void TestProgressLine::fitsTheTerminal()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    PipelineProgress progress = progressOf(name, 0, 1, 5, 10);
    progress.remainingMs = 10000;
    const QString line = formatProgressLine(progress, width);
    QTEST(line, "line");
    // Measured in columns, not characters, since a line with ideographs is wider than its length.
    QVERIFY(terminalColumns(line) <= width);
}

void TestProgressLine::columnsOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::newRow("ASCII") << "report.txt" << 10;
    QTest::newRow("CJK ideographs") << QStringLiteral("报告") << 4;
    QTest::newRow("Hangul syllables") << QStringLiteral("보고서") << 6;
    QTest::newRow("full-width letters") << QStringLiteral("ＡＢ") << 4;
    // The combining accent takes no column of its own, so e with its accent, t and the precomposed
    // é make 3.
    QTest::newRow("accented by combining mark") << QStringLiteral("e\u0301t\u00e9") << 3;
    // The ideograph is a surrogate pair in a QString but one character of 2 columns; the x adds
    // the third.
    QTest::newRow("supplementary ideograph") << QStringLiteral("\U00020000x") << 3;
}

void TestProgressLine::columnsOfText()
{
    QFETCH(QString, text);
    QTEST(terminalColumns(text), "columns");
}

TESSARO_TEST_GUILESS_MAIN(TestProgressLine)
#include "tst_progress_line.moc"
