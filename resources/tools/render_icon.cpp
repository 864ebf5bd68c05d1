// Draws the Tessaro icon (the same geometry as assets/tessaro.svg, on a 256-unit canvas) at every
// size an .ico carries and writes assets/tessaro.ico with PNG-compressed entries; with
// `--hicolor FOLDER`, writes FOLDER/<n>x<n>/tessaro.png at the sizes of the freedesktop icon theme.
// Built and run by hand when the design changes (resources/README.md); not part of the build.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

// The outlines are united because box and tail overlap: under the path's default odd-even fill,
// the overlap would stay unpainted if both were merely added.
static QPainterPath bubble(QRectF box, qreal radius, QPolygonF tail)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    QPainterPath tailPath;
    tailPath.addPolygon(tail);
    tailPath.closeSubpath();
    return path.united(tailPath);
}

// Paints from back to front in canvas units; the caller sets the scale.
static void drawIcon(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(8, 8, 248, 248);
    bg.setColorAt(0, QColor("#2B5CE6"));
    bg.setColorAt(1, QColor("#17A2A2"));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 52, 52);

    // Runs from the top of the bubble at 58 to the tip of its tail at 180.
    QLinearGradient tile(0, 58, 0, 180);
    tile.setColorAt(0, Qt::white);
    tile.setColorAt(1, QColor("#E4ECFF"));
    p.setBrush(tile);
    p.drawPath(bubble(QRectF(26, 58, 140, 98), 18, QPolygonF({{64, 150}, {90, 156}, {64, 180}})));
    QPen blue(QColor("#2B5CE6"), 16, Qt::SolidLine, Qt::RoundCap);
    p.setPen(blue);
    p.drawLine(QPointF(70, 82), QPointF(126, 82));
    p.drawLine(QPointF(98, 82), QPointF(98, 134));

    // Without this the second bubble would get the blue pen's 16-unit outline.
    p.setPen(Qt::NoPen);
    QColor navy("#0E2A66");
    // Slightly transparent, so the first bubble shows faintly where the two overlap.
    navy.setAlphaF(0.92);
    p.setBrush(navy);
    p.drawPath(bubble(QRectF(116, 112, 112, 88), 16, QPolygonF({{174, 196}, {198, 196}, {198, 222}})));
    QPen white(Qt::white, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(white);
    // The curves are open strokes; a brush would fill the area they enclose.
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(146, 138), QPointF(198, 138));
    p.drawLine(QPointF(172, 128), QPointF(172, 138));
    QPainterPath strokes;
    strokes.moveTo(156, 138);
    strokes.quadTo(166, 172, 198, 182);
    strokes.moveTo(188, 138);
    strokes.quadTo(180, 168, 152, 182);
    p.drawPath(strokes);
}

static QImage renderAt(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // At size 32 the factor is 0.125, and a 16-unit stroke becomes 2 pixels wide.
    painter.scale(size / 256.0, size / 256.0);
    drawIcon(painter);
    painter.end();
    return image;
}

// Stops at the first size that fails; the icons already written stay.
static int writeHicolor(const QString &folder)
{
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString dir = QStringLiteral("%1/%2x%2").arg(folder).arg(size);
        if (!QDir().mkpath(dir) || !renderAt(size).save(dir + QStringLiteral("/tessaro.png"), "PNG"))
            return 1;
    }
    return 0;
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--hicolor")
        return writeHicolor(QString::fromLocal8Bit(argv[2]));
    if (argc != 2)
        return 2;
    // The directory loop below pairs these with the PNGs by index, so both keep one order.
    const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    QList<QByteArray> pngs;
    for (int size : sizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(size / 256.0, size / 256.0);
        drawIcon(painter);
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pngs.append(png);
    }
    QByteArray ico;
    // ICO numbers are little-endian, so the low byte goes first on any host.
    auto put16 = [&ico](quint16 v) { ico.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto put32 = [&ico](quint32 v) {
        for (int i = 0; i < 4; ++i)
            ico.append(char((v >> (8 * i)) & 0xFF));
    };
    // Header: a reserved zero, type 1 for icons, then the number of images.
    put16(0);
    put16(1);
    put16(quint16(pngs.size()));
    // Image data starts after the 6-byte header and 16 bytes per entry: 6 + 16 × 7 = 118 for seven
    // sizes.
    quint32 offset = 6 + 16 * pngs.size();
    for (int i = 0; i < pngs.size(); ++i) {
        const char side = char(sizes[i] >= 256 ? 0 : sizes[i]);  // 0 means 256
        ico.append(side).append(side).append(char(0)).append(char(0));
        // One colour plane, then 32 bits per pixel.
        put16(1);
        put16(32);
        put32(quint32(pngs[i].size()));
        put32(offset);
        offset += pngs[i].size();
    }
    // Must follow the order of the entries, whose offsets were added up that way.
    for (const QByteArray &png : pngs)
        ico.append(png);
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    // A short write counts as a failure too.
    return out.write(ico) == ico.size() ? 0 : 1;
}
