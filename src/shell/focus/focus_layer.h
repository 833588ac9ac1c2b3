#pragma once
// What screens call of the focus layer from QML (the singleton Focus).

#include <QJSValue>
#include <QObject>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace telvora {

class FocusLayer : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Focus)
    QML_SINGLETON

public:
    static FocusLayer *create(QQmlEngine *, QJSEngine *);

    // The traversal request: the panels entered redirect it to their remembered item.
    Q_INVOKABLE void requestFocusInPanels(QQuickItem *item) const;
    Q_INVOKABLE void ensureFocusVisible(QQuickItem *item) const;
    // The item's scene rectangle, or null when it is empty or cannot be computed.
    Q_INVOKABLE QVariant focusNodeRectOrNull(QQuickItem *item) const;
    // Called by screens before they navigate: a focused text field of the item's window loses
    // the focus.
    Q_INVOKABLE void dropTextFocus(QQuickItem *inWindow = nullptr) const;
    // The item asks for the focus after the next frame, if it is still shown then.
    Q_INVOKABLE void requestFocusAfterFrame(QQuickItem *item) const;
    // Calls `callback` after the next frame of the item's window, while the item lives.
    Q_INVOKABLE void afterNextFrame(QQuickItem *context, const QJSValue &callback) const;
    // The offset that centres row `index` of a list of rows `rowExtent` high.
    Q_INVOKABLE double centredRowOffset(int index, double rowExtent, double viewportExtent, double minOffset,
                                        double maxOffset) const;

private:
    FocusLayer() = default;
};

} // namespace telvora
