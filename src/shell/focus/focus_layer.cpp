/*
 * Forwards calls from QML to the C++ focus functions, turning items into their windows and
 * optional results into QML values. It keeps no state of its own, and work put off to the next
 * frame checks its target again or is tied to the life of its context item.
 */
#include "shell/focus/focus_layer.h"

#include "shell/focus/focus_geometry.h"
#include "shell/focus/focus_keeper.h"
#include "shell/focus/focus_panel.h"
#include "shell/focus/focus_tree.h"

#include <QJSEngine>
#include <QPointer>
#include <QQuickWindow>

namespace telvora {

FocusLayer *FocusLayer::create(QQmlEngine *, QJSEngine *)
{
    static FocusLayer *layer = new FocusLayer;
    QJSEngine::setObjectOwnership(layer, QJSEngine::CppOwnership);
    return layer;
}

void FocusLayer::requestFocusInPanels(QQuickItem *item) const
{
    telvora::requestFocusInPanels(item);
}

void FocusLayer::ensureFocusVisible(QQuickItem *item) const
{
    telvora::ensureFocusVisible(item);
}

QVariant FocusLayer::focusNodeRectOrNull(QQuickItem *item) const
{
    const auto rect = focusNodeRect(item);
    // A variant holding nullptr reaches QML as null, whereas an empty variant would arrive as
    // undefined.
    return rect ? QVariant(*rect) : QVariant::fromValue(nullptr);
}

void FocusLayer::dropTextFocus(QQuickItem *inWindow) const
{
    // Without an item the window is null, and the called function falls back to the focus window.
    telvora::dropTextFocus(inWindow ? inWindow->window() : nullptr);
}

void FocusLayer::requestFocusAfterFrame(QQuickItem *item) const
{
    if (!item || !item->window())
        return;
    QPointer<QQuickItem> target(item);
    telvora::afterNextFrame(item->window(), item, [target] {
        // The item can be hidden, taken out of its window or destroyed while the frame is pending,
        // so each is checked again.
        if (target && target->window() && target->isVisible())
            target->forceActiveFocus(Qt::OtherFocusReason);
    });
}

void FocusLayer::afterNextFrame(QQuickItem *context, const QJSValue &callback) const
{
    if (!context || !context->window() || !callback.isCallable())
        return;
    telvora::afterNextFrame(context->window(), context, [callback]() mutable { callback.call(); });
}

double FocusLayer::centredRowOffset(int index, double rowExtent, double viewportExtent, double minOffset,
                                    double maxOffset) const
{
    return telvora::centredRowOffset(index, rowExtent, viewportExtent, minOffset, maxOffset);
}

} // namespace telvora
