/*
 * Climbs the parentItem chain, starting with the item itself; a null item gives false.
 */
#include "shell/focus/back_button_marker.h"

namespace telvora {

bool BackButtonMarker::inside(const QQuickItem *item)
{
    for (const QQuickItem *p = item; p; p = p->parentItem()) {
        if (qobject_cast<const BackButtonMarker *>(p))
            return true;
    }
    return false;
}

} // namespace telvora
