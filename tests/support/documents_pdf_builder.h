#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace tessaro::test {

// One page of a PDF written with QPdfWriter. `lines` become a real text layer (one line each, top
// to bottom); a valid `scanFill` covers the page with a raster image of that colour and no text,
// which is what a scanner produces.
struct PdfTestPage {
    QSizeF pointSize = QSizeF(595, 842); // A4 in points
    QStringList lines;
    QColor scanFill;
    QString fontFamily = QStringLiteral("DejaVu Sans");
};

bool writePdf(const QString &path, const QList<PdfTestPage> &pages, QString *error = nullptr);

// A scanned document of `pageCount` pages whose page n (from 1) is filled with scanPageColour(n),
// so that a test recogniser can tell from the rendered image which page it was given.
bool writeScannedPdf(const QString &path, int pageCount, const QSizeF &pointSize = QSizeF(595, 842),
                     QString *error = nullptr);
QColor scanPageColour(int pageNumber);
// The page number whose colour the image shows at its centre, or 0 when none does.
int scanPageNumber(const QImage &image);

// A PDF written by hand from its numbered objects (object 1 the catalog), with a correct cross-
// reference table: for documents QPdfWriter would never write.
QByteArray rawPdf(const QList<QByteArray> &objects);
// The 238 bytes of a PDF whose page tree lists itself as its only kid. Qt PDF's load never
// returns on it: it spins in the page tree for good.
QByteArray selfListingPdf();
bool writePdfBytes(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace tessaro::test
