#pragma once
// What the player's screen shows over the picture, for one controller: whether the controls
// are up (the auto-hide timer hides them only while playing, without the pointer over them and
// while nothing holds them), whether the channel panel is open.

#include "base/scheduler.h"

#include <chrono>
#include <functional>

namespace telvora {

class PlayerScreenState {
public:
    struct Hooks {
        std::function<ScheduledTask(std::chrono::milliseconds, std::function<void()>)> schedule;
        // Runs a change of what the screen shows.
        std::function<void(const std::function<void()> &)> changeState;
        // Whether the controls may hide by themselves now (shown and playing).
        std::function<bool()> mayHide;
    };
    PlayerScreenState(Hooks hooks, std::chrono::milliseconds autoHide) : m_hooks(std::move(hooks)), m_delay(autoHide) {}

    bool controlsVisible() const { return m_controlsVisible; }
    bool pointerOverControls() const { return m_pointerOverControls; }
    bool channelPanelOpen() const { return m_channelPanelOpen; }

    void restartAutoHide();
    void cancelAutoHide() { m_autoHide.cancel(); }
    void show();
    void hide();
    void toggle();
    void setPointerOverControls(bool over, bool shown);
    void setChannelPanelOpen(bool open);
    void hold(bool held);

private:
    Hooks m_hooks;
    std::chrono::milliseconds m_delay;
    bool m_controlsVisible = true;
    bool m_pointerOverControls = false;
    bool m_held = false;
    bool m_channelPanelOpen = false;
    ScheduledTask m_autoHide;
};

} // namespace telvora
