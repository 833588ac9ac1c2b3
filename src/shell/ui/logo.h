#pragma once
// The product mark: a static painter and the animated one of the loading spinner. The drawing
// is computed as plain geometry (what to draw at a given progress) and painted by Quick items.

#include <QColor>
#include <QLineF>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <vector>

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

class LogoItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY changed)
    Q_PROPERTY(QColor glyphColor READ glyphColor WRITE setGlyphColor NOTIFY changed)

public:
    explicit LogoItem(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    QColor backgroundColor() const { return m_background; }
    QColor glyphColor() const { return m_glyph; }
    void setBackgroundColor(const QColor &c);
    void setGlyphColor(const QColor &c);

Q_SIGNALS:
    void changed();

private:
    QColor m_background;
    QColor m_glyph;
};

class AnimatedLogoItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY changed)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY changed)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY changed)
    Q_PROPERTY(QColor glyphColor READ glyphColor WRITE setGlyphColor NOTIFY changed)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)

public:
    explicit AnimatedLogoItem(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    double progress() const { return m_progress; }
    QColor strokeColor() const { return m_stroke; }
    QColor borderColor() const { return m_border; }
    QColor glyphColor() const { return m_glyph; }
    double strokeWidth() const { return m_strokeWidth; }
    void setProgress(double v);
    void setStrokeColor(const QColor &c);
    void setBorderColor(const QColor &c);
    void setGlyphColor(const QColor &c);
    void setStrokeWidth(double w);

Q_SIGNALS:
    void changed();

private:
    double m_progress = 0;
    QColor m_stroke;
    QColor m_border;
    QColor m_glyph;
    double m_strokeWidth = 2;
};


} // namespace telvora
