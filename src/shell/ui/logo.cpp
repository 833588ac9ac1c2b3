#include "shell/ui/logo.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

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

void paintGlyph(QPainter *painter, const QColor &color)
{
    QPainterPath path;
    path.addPolygon(logoGlyphOutline());
    path.closeSubpath();
    painter->fillPath(path, color);
    painter->fillRect(logoCrossbar(), color);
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
    if (t >= 0.92)
        return frame;
    if (t >= 0.68) {
        frame.filled = true;
        return frame;
    }
    const double f = clamp01(t / 0.45);
    for (int j = 0; j < 3; ++j) {
        const double g = clamp01(3 * f - j);
        if (g == 0)
            break;
        frame.strokes.push_back(partial(letterStrokes()[size_t(j)], g));
    }
    if (t > 0.45) {
        const double g = clamp01((t - 0.45) / 0.2);
        for (int k = 0; k < 4; ++k) {
            const double side = clamp01(4 * g - k);
            if (side == 0)
                break;
            frame.frame.push_back(partial(frameSides()[size_t(k)], side));
        }
    }
    return frame;
}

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
    painter->scale(width() / 100.0, width() / 100.0);
    paintGlyph(painter, m_glyph);
}

AnimatedLogoItem::AnimatedLogoItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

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
    if (side <= 0)
        return;
    const double scale = side / 100.0;
    const AnimatedLogoFrame frame = animatedLogoFrame(m_progress);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->scale(scale, scale);
    if (frame.filled) {
        painter->fillRect(QRectF(0, 0, 100, 100), m_stroke);
        paintGlyph(painter, m_glyph);
        return;
    }
    // Widths are in screen pixels: divide by the scale of the design square.
    QPen letter(m_stroke, std::max(m_strokeWidth, 1.6) / scale, Qt::SolidLine, Qt::SquareCap);
    painter->setPen(letter);
    for (const QLineF &stroke : frame.strokes)
        painter->drawLine(stroke);
    QPen border(m_border, std::max(m_strokeWidth / 2, 1.0) / scale, Qt::SolidLine, Qt::FlatCap);
    painter->setPen(border);
    for (const QLineF &edge : frame.frame)
        painter->drawLine(edge);
}

} // namespace telvora
