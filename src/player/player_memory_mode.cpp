/*
 * Shrinks the image cache while players are open on a television. Calls to enter and leave must
 * pair up, because a shared count decides which of them touch the limits.
 */
#include "player/player_memory_mode.h"

#include "base/platform_services.h"

namespace telvora {

namespace {
PlayerMemoryMode *g_mode = nullptr;
}

PlayerMemoryMode &PlayerMemoryMode::instance()
{
    static PlayerMemoryMode off(false, {});
    return g_mode ? *g_mode : off;
}

void PlayerMemoryMode::setInstance(PlayerMemoryMode *mode)
{
    g_mode = mode;
}

void PlayerMemoryMode::enter(bool live)
{
    if (!m_tv)
        return;
    // Only the first open passes, so a later player's live flag has no effect.
    if (m_openCount++ > 0)
        return;
    // Read before setting, or leave would restore the small limits.
    if (m_hooks.readLimits)
        m_saved = m_hooks.readLimits();
    if (m_hooks.setLimits)
        m_hooks.setLimits(live ? kLiveLimits : kVodLimits);
    m_active = true;
    MemoryModeFlag::instance().setActive(true);
    emit activeChanged(true);
    if (m_hooks.notifyModeChangeListeners)
        m_hooks.notifyModeChangeListeners();
    if (m_hooks.clearImageCacheAfterNextFrame)
        m_hooks.clearImageCacheAfterNextFrame();
}

void PlayerMemoryMode::leave()
{
    // An extra leave is ignored, keeping the count from going negative.
    if (!m_tv || m_openCount == 0)
        return;
    if (--m_openCount > 0)
        return;
    if (m_hooks.setLimits)
        m_hooks.setLimits(m_saved);
    m_active = false;
    MemoryModeFlag::instance().setActive(false);
    emit activeChanged(false);
}

} // namespace telvora
