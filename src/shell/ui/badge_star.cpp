/*
 * Draws a star once per pixel size and colour and shows it through a scene graph image node.
 * Finished images stay in a process-wide table. BadgeStar asks for an update when its colour, size
 * or pixel ratio changes, and updatePaintNode makes a new texture only when the pixel size or
 * colour differs from the last one drawn.
 */
#include "shell/ui/badge_star.h"

#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>
#include <numbers>

namespace telvora {

QImage badgeStarImage(int pixels, const QColor &color)
{
    pixels = std::max(1, pixels);
    // Render threads of several windows may ask at once.
    static QMutex mutex;
    // Entries stay for the life of the process. QImage shares its data, so handing one out copies
    // no pixels.
    static QHash<QPair<int, QRgb>, QImage> drawn;
    const QPair<int, QRgb> key(pixels, color.rgba());
    // Held while drawing too, so a second thread with the same key waits and then finds the image.
    QMutexLocker lock(&mutex);
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // LineIcon's star on its 24-unit square: ten points, the outer ones 10 from the centre.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixels / 24.0, pixels / 24.0);
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 == 0 ? 10 : 4.2;
            // Starts straight up and turns 36 degrees a step: point 0 lies at (12, 2.8), and point
            // 5, an inner one, at (12, 17).
            const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            const QPointF point(12 + r * std::cos(a), 12.8 + r * std::sin(a));
            if (i == 0)
                star.moveTo(point);
            else
                star.lineTo(point);
        }
        star.closeSubpath();
        painter.fillPath(star, color);
    }
    drawn.insert(key, image);
    return image;
}

BadgeStar::BadgeStar(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag the scene graph would not call updatePaintNode.
    setFlag(ItemHasContents, true);
    setImplicitSize(24, 24);
}

void BadgeStar::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void BadgeStar::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone needs no update, as the node's rectangle is in the item's own coordinates.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void BadgeStar::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemDevicePixelRatioHasChanged)
        update();
}

QSGNode *BadgeStar::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    const double side = std::min(width(), height());
    if (side <= 0 || !window()) {
        // The old node is ours to delete when null is returned; the key is reset because its
        // texture goes with it.
        delete node;
        m_drawnKey = 0;
        return nullptr;
    }
    // Rounded up so that the texture is not smaller than the square on screen: 15 at a ratio of
    // 1.5 is 22.5, drawn as 23.
    const int pixels = int(std::ceil(side * window()->effectiveDevicePixelRatio()));
    // Size in the upper half, colour in the lower. The size is at least 1 here, so a real key is
    // never 0, the value for nothing drawn.
    const qint64 key = (qint64(pixels) << 32) | m_color.rgba();
    if (!node) {
        node = window()->createImageNode();
        // The node frees its texture, so none is tracked here.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        m_drawnKey = 0;
    }
    if (key != m_drawnKey) {
        const QQuickWindow::CreateTextureOptions options(QQuickWindow::TextureHasAlphaChannel |
                                                         QQuickWindow::TextureCanUseAtlas);
        node->setTexture(window()->createTextureFromImage(badgeStarImage(pixels, m_color), options));
        m_drawnKey = key;
    }
    // Centred when the item is not square, as the painter draws on the shorter side.
    node->setRect(QRectF((width() - side) / 2, (height() - side) / 2, side, side));
    return node;
}

} // namespace telvora
