// The player screen's keys: the node's key table applied, the rows that run before a control
// takes its key, the seek bar's keys, the double activation and the back rule.

#include "player/player_controls.h"

namespace telvora {

using A = PlayerKeyAction;

// Reads the controller without a null test, so a caller must check it first, as keyBeforeControl
// and handleKey do.
PlayerKeyInput PlayerControls::keyInput(int key, int modifiers, bool repeat, bool focusOnControl) const
{
    PlayerKeyInput in;
    in.key = key;
    in.modifiers = modifiers;
    in.repeat = repeat;
    in.vod = m_controller->isVod();
    in.fullscreen = fullscreen();
    in.panelOpen = m_controller->channelPanelOpen();
    in.focus = focusOnControl ? PlayerFocus::control : PlayerFocus::node;
    in.controlsShown = controlsShown();
    in.playing = m_controller->playing();
    in.error = m_controller->error().has_value();
    return in;
}

// Asks the table as if a control had the focus and acts on one outcome only: an unhandled
// showControls. The other actions are left for handleKey, so a media key is not run twice.
void PlayerControls::keyBeforeControl(int key, int modifiers, bool repeat)
{
    if (!m_controller)
        return;
    // Nothing moves the focus here: the sideways moves run when the key reaches the node.
    const PlayerKeyResult r = playerKeyAction(keyInput(key, modifiers, repeat, true), {});
    if (r.action == A::showControls && !r.handled)
        m_controller->showControls();
}

// Asks the key table for an action, runs it, and returns whether the key stops here. The table may
// already have moved the focus through m_moveFocus before the switch starts.
bool PlayerControls::handleKey(int key, int modifiers, bool repeat, bool focusOnControl)
{
    if (!m_controller)
        return false;
    const PlayerKeyResult r = playerKeyAction(keyInput(key, modifiers, repeat, focusOnControl), m_moveFocus);
    PlayerController &c = *m_controller;
    switch (r.action) {
    case A::none:
    case A::moveFocus:
        // The move itself was made or tried inside playerKeyAction; only the controls are left to
        // show.
        if (r.action == A::moveFocus)
            c.showControls();
        break;
    case A::togglePlayPause:
        c.togglePlayPause();
        break;
    case A::play:
        c.playIfPaused();
        break;
    case A::pause:
        c.pauseIfPlaying();
        break;
    case A::seekForward30:
        c.seekBy(30);
        break;
    case A::seekBack30:
        c.seekBy(-30);
        break;
    case A::nextEpisode:
        runNextEpisode();
        break;
    case A::previousEpisode:
        runPreviousEpisode();
        break;
    case A::zapNext:
        zapBy(1);
        break;
    case A::zapPrevious:
        zapBy(-1);
        break;
    case A::closePanel:
        c.setChannelPanelOpen(false);
        if (fullscreen())
            emit focusPlayerRequested();
        break;
    case A::requestFullscreen:
        // Forgets a pending first activation, so one that follows this key press cannot pair with
        // it and request fullscreen again.
        m_lastActivation.reset();
        requestFullscreen();
        break;
    case A::showControls:
        c.showControls();
        break;
    case A::hideControls:
        c.hideControls();
        emit focusPlayerRequested();
        break;
    case A::leaveFullscreen:
        leaveFullscreen();
        break;
    case A::seekBack10:
        c.seekBy(-10);
        break;
    case A::seekForward10:
        c.seekBy(10);
        break;
    case A::openPanel:
        c.setChannelPanelOpen(true);
        break;
    case A::focusPlayButton:
        c.showControls();
        emit focusPlayButtonRequested();
        break;
    }
    return r.handled;
}

// Steps 10 seconds for each press or repeat; any other key returns false and stays available to
// others.
bool PlayerControls::handleSeekBarKey(int key)
{
    if (!m_controller)
        return false;
    if (key == Qt::Key_Left) {
        m_controller->seekBy(-10);
        return true;
    }
    if (key == Qt::Key_Right) {
        m_controller->seekBy(10);
        return true;
    }
    return false;
}

// Returns true when this activation completes a pair. The limit is inclusive, and a completed pair
// clears the stored time, so a third quick activation starts a new pair instead of requesting
// fullscreen again.
bool PlayerControls::noteActivation(qint64 nowMicros)
{
    if (m_lastActivation && nowMicros - *m_lastActivation <= kDoubleActivationMicros) {
        m_lastActivation.reset();
        requestFullscreen();
        return true;
    }
    m_lastActivation = nowMicros;
    return false;
}

// Returns true when going back may proceed. In fullscreen each call undoes one layer: an open
// panel first, then the shown controls, and only then is the back let through.
bool PlayerControls::backAllowed()
{
    if (!m_controller || !fullscreen())
        return true;
    PlayerController &c = *m_controller;
    if (c.channelPanelOpen()) {
        c.setChannelPanelOpen(false);
        emit focusPlayerRequested();
        return false;
    }
    // While paused or after an error the controls are not a layer of their own, so back goes
    // through at once. The Escape row of playerKeyAction uses the same condition.
    if (controlsShown() && c.playing() && !c.error()) {
        c.hideControls();
        return false;
    }
    if (c.usesExo() && c.isVod())
        c.pauseIfPlaying();
    return true;
}

} // namespace telvora
