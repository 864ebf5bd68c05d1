// Text extraction speed: DocumentReader's PDF text layer against pdftotext on the same 200-page
// file, and its Word path against unzip and bare libzip inflation of the same document.xml, all
// measured in the same run. Prints a table; the goal is at least half of pdftotext's page rate.
#include "document_reader.h"
#include "documents_docx_builder.h"
#include "documents_pdf_builder.h"
#include "zip_member.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tessaro;

namespace {

constexpr int kPdfPages = 200;
constexpr int kLinesPerPage = 45;
constexpr int kDocxParagraphs = 120000;
constexpr int kRuns = 5;

// Best of kRuns: the machine is shared, and the fastest run is the one least disturbed.
// Returns seconds, or a negative value when a run failed.
double bestSeconds(const std::function<bool()> &run)
{
    double best = -1;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!run())
            return -1;
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForStarted() && process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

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

void printRow(const char *name, double rate, const char *unit, double reference)
{
    std::printf("  %-34s %10.1f %-8s %6.2f\n", name, rate, unit, rate / reference);
}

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

    int characters = 0;
    const double ours = bestSeconds([&] {
        QString text;
        const bool ok = DocumentReader::readPdf(pdf, &text, &error);
        characters = int(text.size());
        return ok;
    });
    const double poppler = bestSeconds([&] {
        return runTool(QStringLiteral("pdftotext"),
                       {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    });
    if (ours < 0 || poppler < 0) {
        std::fprintf(stderr, "PDF run failed: %s\n", ours < 0 ? qPrintable(error) : "pdftotext did not run");
        return 1;
    }

    const double popplerRate = kPdfPages / poppler;
    std::printf("PDF text layer: %d pages, %d lines each, %.2f MB file, %d characters extracted\n", kPdfPages,
                kLinesPerPage, double(QFileInfo(pdf).size()) / 1e6, characters);
    std::printf("  %-34s %10s %-8s %6s\n", "reader", "rate", "", "ratio");
    printRow("DocumentReader::readPdf", kPdfPages / ours, "pages/s", popplerRate);
    printRow("pdftotext (reference)", popplerRate, "pages/s", popplerRate);
    std::printf("  goal: ratio >= 0.50 -> %s\n\n", kPdfPages / ours >= 0.5 * popplerRate ? "met" : "NOT met");
    return 0;
}

int benchDocx(const QTemporaryDir &dir)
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
    const QByteArray xml = test::wordDocumentXml(body);
    const QString docx = dir.filePath(QStringLiteral("bench.docx"));
    QString error;
    if (!test::writeDocx(docx, xml, &error)) {
        std::fprintf(stderr, "cannot build the DOCX: %s\n", qPrintable(error));
        return 1;
    }

    const double megabytes = double(xml.size()) / 1e6;
    const double ours = bestSeconds([&] {
        QString text;
        return DocumentReader::readDocx(docx, &text, &error);
    });
    const double inflate = bestSeconds([&] {
        QByteArray data;
        return readZipMember(docx, "word/document.xml", qint64(xml.size()), &data) == ZipMemberStatus::Ok;
    });
    const double unzip = bestSeconds([&] {
        return runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), docx, QStringLiteral("word/document.xml")});
    });
    if (ours < 0 || inflate < 0) {
        std::fprintf(stderr, "DOCX run failed: %s\n", qPrintable(error));
        return 1;
    }

    std::printf("DOCX: %d paragraphs, document.xml %.1f MB (%.2f MB zipped)\n", kDocxParagraphs, megabytes,
                double(QFileInfo(docx).size()) / 1e6);
    std::printf("  %-34s %10s %-8s %6s\n", "reader", "rate", "", "ratio");
    const double reference = unzip > 0 ? megabytes / unzip : megabytes / inflate;
    printRow("DocumentReader::readDocx", megabytes / ours, "MB/s", reference);
    printRow("libzip inflate only", megabytes / inflate, "MB/s", reference);
    if (unzip > 0)
        printRow("unzip -p (reference)", megabytes / unzip, "MB/s", reference);
    else
        std::printf("  unzip not found: ratios are against libzip inflate\n");
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The PDF writer needs fonts, hence a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    std::printf("Document reader benchmark, best of %d runs each\n\n", kRuns);
    const int pdf = benchPdf(dir);
    const int docx = benchDocx(dir);
    return pdf || docx;
}
