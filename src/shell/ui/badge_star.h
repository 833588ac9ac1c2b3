#pragma once
// The filled star of the poster cards' rating and favourite badges: LineIcon's "star", drawn
// once per size and colour and shared by every card. A grid makes dozens of cards a frame, and
// a Canvas painter each cost more than the rest of the card.

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace telvora {

// The star on a transparent square of `pixels` (at least 1) in `color`; the same image for the
// same size and colour.
QImage badgeStarImage(int pixels, const QColor &color);

class BadgeStar : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit BadgeStar(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

Q_SIGNALS:
    void colorChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    QColor m_color = Qt::black;
    // What the node's texture was drawn for.
    qint64 m_drawnKey = 0;
};

} // namespace telvora
