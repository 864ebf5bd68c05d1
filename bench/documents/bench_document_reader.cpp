// DocumentReader against independent readers of the same files, in one run:
// - the PDF text layer of a 200-page file against pdftotext: speed, and the texts compared word by
//   word (how many of pdftotext's words come back, in order);
// - the Word path against unzip and bare libzip inflation of the same document.xml: speed;
// - the Word path's peak memory on a 255 KB zip bomb, a part just under the cap and a large real
//   document, against the previous extraction (the whole part inflated under a 256 MiB cap, turned
//   into one string and scanned with the two patterns), each measured in a process of its own.
// Timings alternate between the readers round by round, the same number of rounds each.
#include "bench_interleaved.h"
#include "bench_process_memory.h"
#include "document_reader.h"
#include "documents_docx_builder.h"
#include "documents_pdf_builder.h"
#include "word_diff.h"
#include "zip_member.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tessaro;
using tessaro::bench::interleavedMedians;

namespace {

// 200 pages of 45 lines with 12 words each come to 108,000 words, so the 20,000 edits that
// diffWords allows by default leave room for a sizeable difference.
constexpr int kPdfPages = 200;
constexpr int kLinesPerPage = 45;
constexpr int kDocxParagraphs = 120000;
// Both round counts are odd, so that a median over them is a measured middle value: with 3 rounds,
// index 1 of the sorted figures.
constexpr int kRounds = 5;
constexpr int kMemoryRounds = 3;

// Runs a tool to its end and returns true only if it started, did not crash and exited with code
// 0. Without `output` its standard output goes to the null device; with it, whatever was printed
// is handed over even when the run failed.
bool runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // The order matters: exit status and code mean something only once the process has started and
    // finished. The -1 lifts the default 30-second limit, which would cut a slow run short.
    const bool ok = process.waitForStarted() && process.waitForFinished(-1) &&
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (output)
        *output = process.readAllStandardOutput();
    return ok;
}

// Builds a repeatable line from its position, so every run compares the same text. The page and
// line numbers in front keep lines apart even where the words after them recur.
QString loremLine(int page, int line)
{
    static const char *const words[] = {"translation", "offline",  "document", "paragraph", "quarterly", "report",
                                        "the",         "of",       "and",      "model",     "local",     "text",
                                        "layer",       "extracts", "every",    "page",      "quickly",   "glossary"};
    QString text = QStringLiteral("%1.%2").arg(page + 1).arg(line + 1);
    for (int w = 0; w < 11; ++w)
        text += QLatin1Char(' ') + QLatin1String(words[(page * 7 + line * 3 + w * 5) % 18]);
    return text;
}

// The last column is the rate divided by `reference`, so the reader that serves as reference
// passes its own rate and shows 1.00.
void printRow(const char *name, double rate, const char *unit, double reference)
{
    std::printf("  %-34s %10.1f %-8s %6.2f\n", name, rate, unit, rate / reference);
}

void printWordDiff(const char *label, const bench::WordDiff &diff)
{
    // A negative `matched` means diffWords gave up, so no error rate can be derived. The 20000 in
    // the message is the default of `maxEdits` and has to change along with it.
    if (diff.matched < 0) {
        std::printf("  words, %s: %lld ours, %lld pdftotext's; more than 20000 word edits apart\n", label,
                    qlonglong(diff.ourWords), qlonglong(diff.referenceWords));
        return;
    }
    // With 100 reference words, 101 of ours and 98 matched, 2 are missing and 3 are extra; the
    // larger of the two gives a rate of 3%.
    const qsizetype missing = diff.referenceWords - diff.matched;
    const qsizetype extra = diff.ourWords - diff.matched;
    // Each differing word in place of another counts once, as in a word error rate.
    const double errorRate =
        diff.referenceWords ? 100.0 * double(std::max(missing, extra)) / double(diff.referenceWords) : 0.0;
    std::printf("  words, %s: %lld ours, %lld pdftotext's, %lld the same in order; %lld of pdftotext's missing, "
                "%lld not in pdftotext's -> word error rate %.3f%%\n",
                label, qlonglong(diff.ourWords), qlonglong(diff.referenceWords), qlonglong(diff.matched),
                qlonglong(missing), qlonglong(extra), errorRate);
    if (diff.firstDifference >= 0)
        std::printf("    first difference at word %lld: pdftotext \"%s\" / ours \"%s\"\n",
                    qlonglong(diff.firstDifference), qPrintable(diff.referenceContext), qPrintable(diff.ourContext));
}

// Writes a PDF from loremLine, times both readers on it and then compares the texts they returned
// last. The result is 1 only if the file could not be built or a reader failed; a missed speed
// goal or differing words are printed and still return 0.
int benchPdf(const QTemporaryDir &dir)
{
    QList<test::PdfTestPage> pages;
    for (int p = 0; p < kPdfPages; ++p) {
        test::PdfTestPage page;
        for (int l = 0; l < kLinesPerPage; ++l)
            page.lines.append(loremLine(p, l));
        pages.append(page);
    }
    const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));
    QString error;
    if (!test::writePdf(pdf, pages, &error)) {
        std::fprintf(stderr, "cannot build the PDF: %s\n", qPrintable(error));
        return 1;
    }

    QString ours;
    QByteArray poppler;
    // These flags start true and are combined after each call, with the call on the left of &&.
    // That way the reader runs in every round, and one failure is remembered even if later rounds
    // succeed.
    bool oursOk = true;
    bool popplerOk = true;
    // The final "-" sends the text to standard output, where runTool collects it.
    const QStringList popplerArguments{QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")};
    // The medians come back in the order of the callables. The pdftotext figure includes starting
    // a process and passing the text through a pipe, while readPdf runs inside this process.
    const std::vector<double> medians = interleavedMedians(
        kRounds, {
                     [&] { oursOk = DocumentReader::readPdf(pdf, &ours, &error) && oursOk; },
                     [&] { popplerOk = runTool(QStringLiteral("pdftotext"), popplerArguments, &poppler) && popplerOk; },
                 });
    if (!oursOk || !popplerOk) {
        std::fprintf(stderr, "PDF run failed: %s\n", !oursOk ? qPrintable(error) : "pdftotext did not run");
        return 1;
    }
    const QString reference = QString::fromUtf8(poppler);

    // The medians are in microseconds: a median of 2,000,000 is 2 seconds, which for 200 pages
    // gives 100 pages per second.
    const double oursRate = kPdfPages / (medians[0] / 1e6);
    const double popplerRate = kPdfPages / (medians[1] / 1e6);
    std::printf("PDF text layer: %d pages, %d lines each, %.2f MB file; median of %d alternating rounds\n", kPdfPages,
                kLinesPerPage, double(QFileInfo(pdf).size()) / 1e6, kRounds);
    std::printf("  %-34s %10s %-8s %6s\n", "reader", "rate", "", "ratio");
    printRow("DocumentReader::readPdf", oursRate, "pages/s", popplerRate);
    printRow("pdftotext (reference)", popplerRate, "pages/s", popplerRate);
    std::printf("  goal: ratio >= 0.50 -> %s\n", oursRate >= 0.5 * popplerRate ? "met" : "NOT met");

    std::printf("  text against pdftotext's: %lld characters ours, %lld pdftotext's\n", qlonglong(ours.size()),
                qlonglong(reference.size()));
    // pdftotext passes a font's ligature glyphs on as ligature characters (U+FB01..U+FB06), Qt PDF
    // as the letters they join; compatibility normalisation folds them, so the second line shows
    // what differs beyond that.
    printWordDiff("as extracted", bench::diffWords(reference, ours));
    printWordDiff("both NFKC-normalised", bench::diffWords(reference.normalized(QString::NormalizationForm_KC),
                                                           ours.normalized(QString::NormalizationForm_KC)));
    std::printf("\n");
    return 0;
}

// The Word path as it was before the text was taken while the part inflates: the whole part read
// into memory under a 256 MiB cap, turned into one string, scanned with the two patterns. Kept
// here only as the reference for the memory figures.
bool previousReadDocx(const QString &path, QString *text)
{
    QByteArray bytes;
    if (readZipMember(path, "word/document.xml", qint64(256) * 1024 * 1024, &bytes) != ZipMemberStatus::Ok)
        return false;
    // For ASCII input the UTF-16 string needs two bytes per byte read, and `bytes` is still alive
    // while it is built, so about three times the part's size is held at this moment.
    const QString xml = QString::fromUtf8(bytes);
    // The raw bytes are released before the scan, so that they do not add to the memory the
    // matches and the output take.
    bytes.clear();
    bytes.squeeze();
    if (xml.isEmpty())
        return false;
    // Group 1 matches a paragraph's end and group 2 the text of one run. Only one of them takes
    // part in a match, which is why the length of group 1 is enough to choose between a line break
    // and text.
    static const QRegularExpression pattern(QStringLiteral("(</w:p\\s*>)|<w:t[^>]*>([^<]*)</w:t>"));
    QString out;
    out.reserve(xml.size() / 4);
    QRegularExpressionMatchIterator it = pattern.globalMatch(xml);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedLength(1) > 0)
            out += QLatin1Char('\n');
        else
            out += match.capturedView(2);
    }
    // Carriage returns go first, since one standing between line feeds would break up a run. After
    // that "a\n\n\n\nb" becomes "a\n\nb", while a single blank line stays.
    static const QRegularExpression blankLineRuns(QStringLiteral("\n{3,}"));
    out.remove(QLatin1Char('\r'));
    out.replace(blankLineRuns, QStringLiteral("\n\n"));
    *text = out.trimmed();
    return !text->isEmpty();
}

// This process's resident-set high-water mark, in KiB.
long peakResidentKib()
{
    return bench::processStatusKib("VmHWM:");
}

// Child mode: one extraction, then "<peak before> <peak after> <seconds> <characters>".
int measureDocxChild(const QString &variant, const QString &path)
{
    // The high-water mark only rises as the process runs, so it is read before the extraction as
    // well; the difference is what the extraction added above the start-up peak. A second
    // extraction in the same process would be hidden by the first, hence one per child.
    const long before = peakResidentKib();
    QElapsedTimer timer;
    timer.start();
    QString text;
    QString error;
    if (variant == QLatin1String("previous"))
        previousReadDocx(path, &text);
    else
        DocumentReader::readDocx(path, &text, &error);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // measureDocxInChild splits this line at single spaces and expects exactly four fields, so
    // both places must change together. The readers' return values are not looked at: a refused
    // file still yields a time and a peak.
    std::printf("%ld %ld %.3f %lld\n", before, peakResidentKib(), seconds, qlonglong(text.size()));
    return 0;
}

// The -1 defaults stand for a run without figures; benchDocxMemory tests `extraKib` for it.
struct PeakFigure {
    long extraKib = -1;
    double seconds = -1;
    qlonglong characters = -1;
};

// Starts this same executable again with --docx-peak, which main hands to measureDocxChild, so
// every figure begins with a fresh high-water mark. A failed child or a line of another shape
// returns the figure with its -1 defaults.
PeakFigure measureDocxInChild(const QString &variant, const QString &path)
{
    QByteArray output;
    PeakFigure figure;
    if (!runTool(QCoreApplication::applicationFilePath(), {QStringLiteral("--docx-peak"), variant, path}, &output))
        return figure;
    const QList<QByteArray> fields = output.trimmed().split(' ');
    if (fields.size() != 4)
        return figure;
    // The output "52000 118000 0.412 900000" gives 66000 KiB extra, 0.412 seconds and 900000
    // characters.
    figure.extraKib = fields[1].toLong() - fields[0].toLong();
    figure.seconds = fields[2].toDouble();
    figure.characters = fields[3].toLongLong();
    return figure;
}

// Takes a copy, so the caller's order survives the sort. {5, 1, 9} gives 5; an even count gives
// the upper of the two middle values, and an empty list gives T().
template <typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? T() : values[values.size() / 2];
}

// Each paragraph splits one sentence over three runs, with spaces at the run borders and an entity
// in the last. Joined, number 7 reads "Paragraph 7 of the report, where sales rose by 12% & costs
// fell."
QByteArray realDocumentXml()
{
    // Paragraphs shaped like a word processor's: properties, several formatted runs, entities.
    QByteArray body;
    for (int i = 0; i < kDocxParagraphs; ++i) {
        body += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:jc w:val=\"left\"/><w:rPr></w:rPr></w:pPr>"
                "<w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\">Paragraph ";
        body += QByteArray::number(i);
        body += " of the report, where sales </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>rose</w:t></w:r>"
                "<w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\"> by 12% &amp; costs fell.</w:t></w:r></w:p>";
    }
    return test::wordDocumentXml(body);
}

int benchDocxMemory(const QTemporaryDir &dir, const QString &realDocx)
{
    struct Case {
        const char *name;
        QString path;
    };
    QList<Case> cases;
    QString error;
    const QString bomb = dir.filePath(QStringLiteral("bomb.docx"));
    const QString underCap = dir.filePath(QStringLiteral("under-cap.docx"));
    // 256 MiB is exactly the cap previousReadDocx passes, so that reader takes in the whole part;
    // 63 MiB stays just below the 64 MiB cap of the current reader, which therefore has to inflate
    // it.
    if (!test::writeZeroFilledZip(bomb, QStringLiteral("word/document.xml"), qint64(256) * 1024 * 1024, &error) ||
        !test::writeZeroFilledZip(underCap, QStringLiteral("word/document.xml"), qint64(63) * 1024 * 1024, &error)) {
        std::fprintf(stderr, "cannot build the zip bombs: %s\n", qPrintable(error));
        return 1;
    }
    cases.append({"zip bomb, part 256 MiB", bomb});
    cases.append({"zip bomb, part 63 MiB", underCap});
    cases.append({"real document", realDocx});

    std::printf("DOCX peak memory above the process's own, one process per read, median of %d alternating "
                "rounds\n",
                kMemoryRounds);
    std::printf("  %-24s %9s %-9s %12s %10s %12s\n", "file", "file KB", "reader", "peak MiB", "seconds", "characters");
    for (const Case &c : cases) {
        // Index 0 is the previous reader and 1 the current one in all of these arrays, and the
        // printed ratio relies on that.
        std::vector<long> peaks[2];
        std::vector<double> seconds[2];
        qlonglong characters[2] = {-1, -1};
        const QString variants[2] = {QStringLiteral("previous"), QStringLiteral("current")};
        for (int round = 0; round < kMemoryRounds; ++round) {
            for (int step = 0; step < 2; ++step) {
                // Swaps who goes first: round 0 runs previous then current, round 1 current then
                // previous, round 2 as round 0.
                const int which = (round + step) % 2;
                const PeakFigure figure = measureDocxInChild(variants[which], c.path);
                // One run without figures ends the whole memory benchmark, so no median is printed
                // from fewer rounds than announced.
                if (figure.extraKib < 0) {
                    std::fprintf(stderr, "memory run failed for %s\n", c.name);
                    return 1;
                }
                peaks[which].push_back(figure.extraKib);
                seconds[which].push_back(figure.seconds);
                characters[which] = figure.characters;
            }
        }
        for (int which = 0; which < 2; ++which)
            std::printf("  %-24s %9.0f %-9s %12.1f %10.3f %12lld\n", which == 0 ? c.name : "",
                        double(QFileInfo(c.path).size()) / 1024.0, qPrintable(variants[which]),
                        double(median(peaks[which])) / 1024.0, median(seconds[which]), characters[which]);
        // Previous over current: above 1 means the current reader needs less. The lower bound of 1
        // KiB avoids dividing by zero when a read did not raise the high-water mark at all.
        std::printf("  %-24s %9s %-9s %11.1fx\n", "", "", "ratio",
                    double(median(peaks[0])) / double(std::max(1L, median(peaks[1]))));
    }
    std::printf("  (the current reader refuses the 256 MiB part: over its 64 MiB cap)\n\n");
    return 0;
}

// Writes the large document, times three ways of reading it and leaves its path in `docxPath` for
// the memory benchmark. The path is set before the file is written, so it is usable only when the
// result is 0.
int benchDocx(const QTemporaryDir &dir, QString *docxPath)
{
    const QByteArray xml = realDocumentXml();
    const QString docx = dir.filePath(QStringLiteral("bench.docx"));
    *docxPath = docx;
    QString error;
    if (!test::writeDocx(docx, xml, &error)) {
        std::fprintf(stderr, "cannot build the DOCX: %s\n", qPrintable(error));
        return 1;
    }

    const double megabytes = double(xml.size()) / 1e6;
    bool oursOk = true;
    bool inflateOk = true;
    bool unzipOk = true;
    const std::vector<double> medians = interleavedMedians(
        kRounds, {
                     [&] {
                         QString text;
                         oursOk = DocumentReader::readDocx(docx, &text, &error) && oursOk;
                     },
                     [&] {
                         QByteArray data;
                         // The cap is the exact size of the XML, the smallest that lets the part
                         // through. The data is dropped, so this row shows inflation without text
                         // extraction.
                         inflateOk = readZipMember(docx, "word/document.xml", qint64(xml.size()), &data) ==
                                         ZipMemberStatus::Ok &&
                                     inflateOk;
                     },
                     [&] {
                         // No output buffer is passed, so unzip writes to the null device and its
                         // time holds no pipe traffic into this process.
                         unzipOk = runTool(QStringLiteral("unzip"),
                                           {QStringLiteral("-p"), docx, QStringLiteral("word/document.xml")}) &&
                                   unzipOk;
                     },
                 });
    // A failing unzip is left out here on purpose: the tool is optional and only decides which
    // reference is used below.
    if (!oursOk || !inflateOk) {
        std::fprintf(stderr, "DOCX run failed: %s\n", qPrintable(error));
        return 1;
    }

    std::printf("DOCX: %d paragraphs, document.xml %.1f MB (%.2f MB zipped); median of %d alternating rounds\n",
                kDocxParagraphs, megabytes, double(QFileInfo(docx).size()) / 1e6, kRounds);
    std::printf("  %-34s %10s %-8s %6s\n", "reader", "rate", "", "ratio");
    // Without unzip the libzip row becomes the reference and shows 1.00. For 50 MB and a median of
    // 250,000 microseconds the rate is 200 MB/s.
    const double reference = unzipOk ? megabytes / (medians[2] / 1e6) : megabytes / (medians[1] / 1e6);
    printRow("DocumentReader::readDocx", megabytes / (medians[0] / 1e6), "MB/s", reference);
    printRow("libzip inflate only", megabytes / (medians[1] / 1e6), "MB/s", reference);
    if (unzipOk)
        printRow("unzip -p (reference)", megabytes / (medians[2] / 1e6), "MB/s", reference);
    else
        std::printf("  unzip not found: ratios are against libzip inflate\n");
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The child mode is handled before any GUI set-up, so that fonts and the platform plugin do
    // not raise the high-water mark it measures.
    if (argc == 4 && qstrcmp(argv[1], "--docx-peak") == 0) {
        QCoreApplication app(argc, argv);
        return measureDocxChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    // The PDF writer needs fonts, hence a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Holds all the generated files and is removed with them when main returns.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    std::printf("Document reader benchmark\n\n");
    const int pdf = benchPdf(dir);
    QString docx;
    const int speed = benchDocx(dir, &docx);
    // The memory benchmark reads the document that benchDocx wrote, so it is skipped and counted
    // as failed when that step failed. A PDF failure stops neither of them.
    const int memory = speed ? 1 : benchDocxMemory(dir, docx);
    return pdf || speed || memory;
}
