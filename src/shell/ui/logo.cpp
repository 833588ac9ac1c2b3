/*
 * Turns a progress value into the partly drawn lines of a mark, and fills the same mark as a still
 * glyph. Constant tables hold the geometry in design units; animatedLogoFrame cuts their lines to
 * length and returns them, leaving the painting to its caller. No state changes between calls, so
 * equal progress gives equal geometry.
 */
#include "shell/ui/logo.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace telvora {

namespace {

// Rounding noise below this counts as not started (0.55 would otherwise start a third side).
constexpr double kEpsilon = 1e-9;

double clamp01(double v)
{
    return v < kEpsilon ? 0.0 : std::min(v, 1.0);
}

QLineF partial(const QLineF &line, double fraction)
{
    return QLineF(line.p1(), line.pointAt(fraction));
}

const std::vector<QLineF> &letterStrokes()
{
    static const std::vector<QLineF> strokes = {
        {QPointF(50, 16), QPointF(14, 86)},
        {QPointF(50, 16), QPointF(86, 86)},
        {QPointF(27, 66), QPointF(73, 66)},
    };
    return strokes;
}

const std::vector<QLineF> &frameSides()
{
    static const std::vector<QLineF> sides = {
        {QPointF(2, 2), QPointF(98, 2)},
        {QPointF(98, 2), QPointF(98, 98)},
        {QPointF(98, 98), QPointF(2, 98)},
        {QPointF(2, 98), QPointF(2, 2)},
    };
    return sides;
}

} // namespace

const QPolygonF &logoGlyphOutline()
{
    static const QPolygonF outline({QPointF(50, 16), QPointF(86, 86), QPointF(68, 86), QPointF(50, 50),
                                    QPointF(32, 86), QPointF(14, 86)});
    return outline;
}

const QRectF &logoCrossbar()
{
    static const QRectF bar(QPointF(27, 60), QPointF(73, 71));
    return bar;
}

AnimatedLogoFrame animatedLogoFrame(double t)
{
    AnimatedLogoFrame frame;
    // The latest phase is tested first, since each test relies on the later ones having returned:
    // from 0.92 on the frame is empty, from 0.68 only the filled flag is set.
    if (t >= 0.92)
        return frame;
    if (t >= 0.68) {
        frame.filled = true;
        return frame;
    }
    const double f = clamp01(t / 0.45);
    for (int j = 0; j < 3; ++j) {
        // The strokes follow one another: at t = 0.225, f is 0.5 and 3f is 1.5, so the first is
        // whole, the second half drawn and the third not started.
        const double g = clamp01(3 * f - j);
        if (g == 0)
            break;
        frame.strokes.push_back(partial(letterStrokes()[size_t(j)], g));
    }
    if (t > 0.45) {
        const double g = clamp01((t - 0.45) / 0.2);
        for (int k = 0; k < 4; ++k) {
            // At t = 0.575, g is 0.625 and 4g is 2.5: two whole sides and half of the third.
            const double side = clamp01(4 * g - k);
            if (side == 0)
                break;
            frame.frame.push_back(partial(frameSides()[size_t(k)], side));
        }
    }
    return frame;
}

void paintLogoGlyph(QPainter *painter, const QColor &color)
{
    QPainterPath path;
    path.addPolygon(logoGlyphOutline());
    path.closeSubpath();
    painter->fillPath(path, color);
    painter->fillRect(logoCrossbar(), color);
}

} // namespace telvora
