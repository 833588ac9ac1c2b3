/*
 * Draws the icon from one shared description, the logo's outline and crossbar in a 100 by 100
 * square, so the raster and vector forms agree. appIconImage paints it at a given size, appIconPng
 * encodes that image, and appIconIco puts a header before those PNG bytes. appIconSvg writes the
 * same shapes as text without rasterising them.
 */
#include "host/app_icon.h"

#include "shell/ui/logo.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

namespace telvora::host {

namespace {

// The dark theme's accent and its glyph colour: the mark as users know it.
const QColor kIconBackground(0xff, 0x5b, 0x3a);
const QColor kIconGlyph(0x1c, 0x0b, 0x06);

// Up to six significant digits without trailing zeros, and a point as separator in any locale, as
// SVG needs: 12.5 stays "12.5" and 50.0 becomes "50".
QString number(double v)
{
    return QString::number(v, 'g', 6);
}

} // namespace

QImage appIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kIconBackground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 100-unit square onto the image: at size 256 the factor is 2.56, so 50 lands on
    // pixel 128. The divisor must stay a double, or size 16 would scale to 0.
    painter.scale(size / 100.0, size / 100.0);
    QPainterPath glyph;
    glyph.addPolygon(logoGlyphOutline());
    glyph.closeSubpath();
    painter.fillPath(glyph, kIconGlyph);
    painter.fillRect(logoCrossbar(), kIconGlyph);
    return image;
}

QByteArray appIconSvg()
{
    QString points;
    for (const QPointF &p : logoGlyphOutline())
        points += number(p.x()) + QLatin1Char(',') + number(p.y()) + QLatin1Char(' ');
    const QRectF bar = logoCrossbar();
    // The glyph colour, %3, fills both the polygon and the crossbar; %4 to %7 are the crossbar's
    // rectangle.
    const QString svg = QStringLiteral(
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 100 100\">\n"
                            "  <rect width=\"100\" height=\"100\" fill=\"%1\"/>\n"
                            "  <polygon points=\"%2\" fill=\"%3\"/>\n"
                            "  <rect x=\"%4\" y=\"%5\" width=\"%6\" height=\"%7\" fill=\"%3\"/>\n"
                            "</svg>\n")
                            .arg(kIconBackground.name(), points.trimmed(), kIconGlyph.name(), number(bar.x()),
                                 number(bar.y()), number(bar.width()), number(bar.height()));
    return svg.toUtf8();
}

QByteArray appIconPng(int size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    appIconImage(size).save(&buffer, "PNG");
    return bytes;
}

QByteArray appIconIco(int size)
{
    const QByteArray png = appIconPng(size);
    // Six bytes of file header and sixteen of directory entry, zero-filled, so fields not set
    // below are 0. The PNG follows directly, which is why its offset is 22.
    QByteArray ico(6 + 16, '\0');
    auto put16 = [&ico](int at, quint16 v) { qToLittleEndian(v, ico.data() + at); };
    auto put32 = [&ico](int at, quint32 v) { qToLittleEndian(v, ico.data() + at); };
    put16(2, 1);                                  // an icon
    put16(4, 1);                                  // one image
    ico[6] = static_cast<char>(size >= 256 ? 0 : size); // 0 stands for 256
    ico[7] = static_cast<char>(size >= 256 ? 0 : size);
    put16(10, 1);                                 // planes
    put16(12, 32);                                // bits per pixel
    put32(14, static_cast<quint32>(png.size()));
    put32(18, 6 + 16);
    return ico + png;
}

} // namespace telvora::host
