/*
 * Paints a logo in a design square of 100 units, scaled to the item's shorter side. The setters
 * store a value, signal it and ask for a repaint; paint then asks animatedLogoFrame what the
 * current progress shows. That is either a filled square with the glyph, or letter strokes with
 * border edges drawn over them.
 */
#include "shell/ui/animated_logo_item.h"

#include "shell/ui/logo.h"

#include <QPainter>

#include <algorithm>

namespace telvora {

AnimatedLogoItem::AnimatedLogoItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// An equal value is ignored, so a binding that writes the same value again causes no signal and no
// repaint. The member is set before the signal, so handlers read the new value.
#define TELVORA_SETTER(Name, member, Type)                                                                          \
    void AnimatedLogoItem::Name(Type v)                                                                             \
    {                                                                                                               \
        if (member == v)                                                                                            \
            return;                                                                                                 \
        member = v;                                                                                                 \
        Q_EMIT changed();                                                                                           \
        update();                                                                                                   \
    }
TELVORA_SETTER(setProgress, m_progress, double)
TELVORA_SETTER(setStrokeColor, m_stroke, const QColor &)
TELVORA_SETTER(setBorderColor, m_border, const QColor &)
TELVORA_SETTER(setGlyphColor, m_glyph, const QColor &)
TELVORA_SETTER(setStrokeWidth, m_strokeWidth, double)
#undef TELVORA_SETTER

void AnimatedLogoItem::paint(QPainter *painter)
{
    const double side = std::min(width(), height());
    // Also keeps the scale above 0, since the pen widths are divided by it.
    if (side <= 0)
        return;
    const double scale = side / 100.0;
    const AnimatedLogoFrame frame = animatedLogoFrame(m_progress);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->scale(scale, scale);
    if (frame.filled) {
        painter->fillRect(QRectF(0, 0, 100, 100), m_stroke);
        paintLogoGlyph(painter, m_glyph);
        return;
    }
    // Widths are in screen pixels: divide by the scale of the design square.
    QPen letter(m_stroke, std::max(m_strokeWidth, 1.6) / scale, Qt::SolidLine, Qt::SquareCap);
    // On a 50 pixel item the scale is 0.5, so a width of 2 becomes a pen of 4 units and shows 2
    // pixels wide.
    painter->setPen(letter);
    for (const QLineF &stroke : frame.strokes)
        painter->drawLine(stroke);
    // Half the letter's width but at least 1 pixel: 2 gives 1, 5 gives 2.5.
    QPen border(m_border, std::max(m_strokeWidth / 2, 1.0) / scale, Qt::SolidLine, Qt::FlatCap);
    painter->setPen(border);
    for (const QLineF &edge : frame.frame)
        painter->drawLine(edge);
}

} // namespace telvora
