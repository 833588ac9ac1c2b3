#pragma once
// Column counts, spacings and cell sizes of the poster grid and the channel grid, from the width
// the grid may use. Widths too small for one cell give cells of size zero, never negative ones.

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace telvora {

// The window's size class, from its width in logical pixels.
enum class ScreenSize { compact, medium, expanded };
ScreenSize screenSizeOf(double windowWidth);

struct GridLayout {
    int columns = 0;
    double columnSpacing = 0;
    double rowSpacing = 0;
    double cellWidth = 0;
    double cellHeight = 0;
};

// width: what the grid's cells may use (the grid's width less its side insets).
// textScale: the scaled size of a 1-point text (1.0 when text is not scaled).
GridLayout posterGridForWidth(double width, double textScale);
GridLayout channelGridLayout(ScreenSize size, double width, double textScale);

// The two layouts for QML, as maps of the fields above.
class GridLayouts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QVariantMap poster(double width, double textScale) const;
    Q_INVOKABLE QVariantMap channel(double windowWidth, double width, double textScale) const;
};

} // namespace telvora
