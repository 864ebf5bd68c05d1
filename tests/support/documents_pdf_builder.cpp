/*
 * Writes PDF files for tests in two ways. Pages of text or solid colour go through QPdfWriter, and
 * a scanned document is just a list of such pages whose colours encode their numbers, so that a
 * rendered image can be traced back to its page. Documents that QPdfWriter would not produce are
 * put together as bytes, with offsets counted along the way, and saved separately.
 */
#include "documents_pdf_builder.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace tessaro::test {

namespace {

// One painter unit is one point, so page geometry reads as the PDF will state it.
constexpr int kPointsPerInch = 72;
// Neighbouring pages differ by 9 in red and in green, so small colour shifts from rendering do not
// turn one page into another. The price is the limit below: 255 / 9 gives 28 pages.
constexpr int kColourStep = 9;
constexpr int kMaxScanPages = 255 / kColourStep;

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// An invalid scanFill, the default, draws no image. Lines are neither wrapped nor checked against
// the page height: baselines run 48, 66, 84 and so on.
void paintPage(QPainter &painter, const PdfTestPage &page)
{
    if (page.scanFill.isValid()) {
        QImage scan(16, 16, QImage::Format_RGB32);
        scan.fill(page.scanFill);
        painter.drawImage(QRectF(QPointF(0, 0), page.pointSize), scan);
    }
    QFont font(page.fontFamily);
    font.setPointSizeF(12);
    painter.setFont(font);
    const qreal lineHeight = 18;
    qreal y = 48;
    for (const QString &line : page.lines) {
        painter.drawText(QPointF(36, y), line);
        y += lineHeight;
    }
}

} // namespace

bool writePdf(const QString &path, const QList<PdfTestPage> &pages, QString *error)
{
    if (pages.isEmpty()) {
        setError(error, QStringLiteral("a PDF needs at least one page"));
        return false;
    }
    QPdfWriter writer(path);
    // Together with the zero margins this makes painter coordinates points from the page's corner.
    // The layout has to be set before the painter begins, as that starts the first page.
    writer.setResolution(kPointsPerInch);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(pages.first().pointSize, QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter painter;
    if (!painter.begin(&writer)) {
        setError(error, QStringLiteral("cannot write %1").arg(path));
        return false;
    }
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            // A new size applies from the next page on, so it is set before newPage().
            writer.setPageSize(QPageSize(pages[i].pointSize, QPageSize::Point, QString(), QPageSize::ExactMatch));
            writer.newPage();
        }
        paintPage(painter, pages[i]);
    }
    if (!painter.end()) {
        setError(error, QStringLiteral("cannot finish %1").arg(path));
        return false;
    }
    return true;
}

QColor scanPageColour(int pageNumber)
{
    const int level = pageNumber * kColourStep;
    return QColor(level, 255 - level, 128);
}

// Page 3 has red 27 and green 228. A rendered red of 30 still gives 30 / 9, rounded to 3, and
// green must then lie within 3 of 228. White rounds to 28 by its red but fails on green, so blank
// paper yields 0.
int scanPageNumber(const QImage &image)
{
    if (image.isNull())
        return 0;
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    const int number = int(std::lround(centre.red() / double(kColourStep)));
    if (number < 1 || number > kMaxScanPages || std::abs(centre.green() - (255 - number * kColourStep)) > 3)
        return 0;
    return number;
}

bool writeScannedPdf(const QString &path, int pageCount, const QSizeF &pointSize, QString *error)
{
    // Page 29 would need a red of 261, beyond the channel's range. A count of zero passes here and
    // is refused by writePdf().
    if (pageCount > kMaxScanPages) {
        setError(error, QStringLiteral("at most %1 scanned pages can be told apart").arg(kMaxScanPages));
        return false;
    }
    QList<PdfTestPage> pages;
    for (int n = 1; n <= pageCount; ++n) {
        PdfTestPage page;
        page.pointSize = pointSize;
        page.scanFill = scanPageColour(n);
        pages.append(page);
    }
    return writePdf(path, pages, error);
}

QByteArray rawPdf(const QList<QByteArray> &objects)
{
    QByteArray pdf("%PDF-1.4\n");
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Object 1 starts right after the 9-byte header, so its entry reads 0000000009.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table counts one entry more than there are objects, for the free entry 0. Each entry
    // must be exactly 20 bytes, hence the padding and the space before the line feed.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray selfListingPdf()
{
    // Object 2 is the page tree, and its only kid is object 2 again.
    return rawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"});
}

bool writePdfBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        setError(error, QStringLiteral("cannot write %1").arg(path));
        return false;
    }
    return true;
}

} // namespace tessaro::test
