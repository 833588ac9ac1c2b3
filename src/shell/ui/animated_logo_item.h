/*
 * A QML item that paints itself from a progress, three colours and a line width. The properties
 * share one changed signal, so a change to one makes QML read bindings on the others again too.
 */
#pragma once
// The product mark of the loading spinner, drawn up to a progress.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace telvora {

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
    // Passed to animatedLogoFrame as it was set, without clamping.
    double m_progress = 0;
    // Colours the letter's lines, and the whole square once the frame is filled.
    QColor m_stroke;
    QColor m_border;
    QColor m_glyph;
    // In item pixels, not design units; paint raises thin values to a minimum.
    double m_strokeWidth = 2;
};

} // namespace telvora
