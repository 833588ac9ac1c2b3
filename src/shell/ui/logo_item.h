/*
 * A painted Qt Quick item with two colours that QML can bind; both properties share one change
 * signal.
 */
#pragma once
// The product mark, still.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace telvora {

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
    // Both colours start as default QColor values, which are invalid, until a setter gives them
    // one.
    QColor m_background;
    QColor m_glyph;
};

} // namespace telvora
