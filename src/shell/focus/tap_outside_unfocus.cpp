/*
 * Watches pointer releases in the window and takes the focus from a text editor when a tap ends
 * outside it. The filter follows the item from window to window and never consumes an event, so
 * the tapped control still gets its release.
 */
#include "shell/focus/tap_outside_unfocus.h"

#include "shell/focus/focus_tree.h"
#include "shell/ui/tap_tracker.h"

#include <QPointerEvent>
#include <QQuickWindow>

namespace telvora {

TapOutsideUnfocus::TapOutsideUnfocus(QQuickItem *parent) : QQuickItem(parent)
{
    setActiveFocusOnTab(false);
    TapTracker::registerGlobal();
}

void TapOutsideUnfocus::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange)
        moveWindowFilter(this, m_window, value.window);
    QQuickItem::itemChange(change, value);
}

bool TapOutsideUnfocus::eventFilter(QObject *, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::MouseButtonRelease && type != QEvent::TouchEnd && type != QEvent::TouchUpdate) || !m_window)
        return false;
    auto *pointer = static_cast<QPointerEvent *>(event);
    const QEventPoint *up = nullptr;
    for (const QEventPoint &point : pointer->points()) {
        // A finger lifted while others stay down arrives as a TouchUpdate, so the released point
        // has to be searched for. An update with only moving points finds none and is ignored.
        if (point.state() == QEventPoint::State::Released || type == QEvent::MouseButtonRelease) {
            up = &point;
            break;
        }
    }
    if (!up)
        return false;
    QQuickItem *focus = m_window->activeFocusItem();
    QQuickItem *field = focus ? enclosingTextEditor(focus) : nullptr;
    if (!field)
        return false;
    // The box is mapped to the scene because the release position is in scene coordinates too.
    const QRectF box = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
    if (!box.contains(up->scenePosition()) && isTapRelease(up->id(), up->globalPosition()))
        unfocus(focus);
    return false;
}

} // namespace telvora
