/*
 * Keeps the visibility of the controls and the channel panel, and runs one auto-hide timer.
 * Visible changes go through the changeState hook, and each restart replaces the pending timer.
 */
#include "player/player_screen_state.h"

namespace telvora {

// Releasing the hold does not start the timer again; a later show or restart does.
void PlayerScreenState::hold(bool held)
{
    m_held = held;
    if (held)
        m_autoHide.cancel();
}

void PlayerScreenState::restartAutoHide()
{
    m_autoHide.cancel();
    if (m_held)
        return;
    // The conditions are tested when the delay ends, not when it starts. If hiding is refused
    // then, no new timer is set.
    m_autoHide = m_hooks.schedule(m_delay, [this]() {
        if (m_hooks.mayHide() && !m_pointerOverControls)
            m_hooks.changeState([&] { m_controlsVisible = false; });
    });
}

void PlayerScreenState::show()
{
    if (!m_controlsVisible)
        m_hooks.changeState([&] { m_controlsVisible = true; });
    restartAutoHide();
}

void PlayerScreenState::hide()
{
    m_autoHide.cancel();
    if (m_controlsVisible)
        m_hooks.changeState([&] { m_controlsVisible = false; });
}

void PlayerScreenState::toggle()
{
    m_hooks.changeState([&] { m_controlsVisible = !m_controlsVisible; });
    if (m_controlsVisible)
        restartAutoHide();
}

void PlayerScreenState::setPointerOverControls(bool over, bool shown)
{
    m_pointerOverControls = over;
    if (over)
        m_autoHide.cancel();
    else if (shown)
        restartAutoHide();
}

void PlayerScreenState::setChannelPanelOpen(bool open)
{
    if (open == m_channelPanelOpen)
        return;
    m_hooks.changeState([&] { m_channelPanelOpen = open; });
    if (open)
        m_autoHide.cancel();
}

} // namespace telvora
