#pragma once
// The product mark's drawing, computed as plain geometry (what to draw at a given progress) and
// painted by LogoItem, still, and AnimatedLogoItem, the loading spinner's.

#include <QColor>
#include <QLineF>
#include <QPolygonF>
#include <QRectF>

#include <vector>

class QPainter;

namespace telvora {

// The mark on its 100 × 100 design square.
const QPolygonF &logoGlyphOutline();
const QRectF &logoCrossbar();

// What the animated mark draws at progress t (0..1), in design units.
struct AnimatedLogoFrame {
    std::vector<QLineF> strokes;   // the drawn letter, each stroke up to its reached point
    std::vector<QLineF> frame;     // the frame square, side by side
    bool filled = false;           // the filled square with the glyph
};
AnimatedLogoFrame animatedLogoFrame(double t);

// The glyph, filled in `color`, on the painter's design square.
void paintLogoGlyph(QPainter *painter, const QColor &color);

} // namespace telvora
