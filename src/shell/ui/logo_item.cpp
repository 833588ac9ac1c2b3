/*
 * Fills the item with one colour and draws the logo glyph over it in another; a setter that
 * changes its colour signals QML and asks for a repaint.
 */
#include "shell/ui/logo_item.h"

#include "shell/ui/logo.h"

#include <QPainter>

namespace telvora {

LogoItem::LogoItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void LogoItem::setBackgroundColor(const QColor &c)
{
    if (c == m_background)
        return;
    m_background = c;
    Q_EMIT changed();
    update();
}

void LogoItem::setGlyphColor(const QColor &c)
{
    if (c == m_glyph)
        return;
    m_glyph = c;
    Q_EMIT changed();
    update();
}

void LogoItem::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(QRectF(0, 0, width(), height()), m_background);
    // Applied after the fill, which is in item units; both axes use the width, so a width of 250
    // scales by 2.5.
    painter->scale(width() / 100.0, width() / 100.0);
    paintLogoGlyph(painter, m_glyph);
}

} // namespace telvora
