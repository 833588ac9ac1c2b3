/*
 * Decides what a key means in the player without touching the player itself. playerKeyAction turns
 * a snapshot of the state into an action and a handled flag, and its only outside effect is the
 * focusMoved callback it may call. The caller carries out the action. nearestHorizontalCandidate
 * picks a neighbour from plain rectangles, and formatSpeedFactor writes a speed as text.
 */
#include "player/player_keys.h"

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace telvora {

using A = PlayerKeyAction;

bool isPlayerActivateKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
}

namespace {

bool isKey(int key, std::initializer_list<int> keys)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// An action that acts on the first press only: its repeats are consumed.
PlayerKeyResult once(const PlayerKeyInput &in, A action)
{
    if (in.repeat)
        return {A::none, true, true};
    return {action, true, false};
}

// Repeats act like the first press, so holding the key goes on seeking or zapping.
PlayerKeyResult repeating(A action)
{
    return {action, true, false};
}

} // namespace

// The first matching row wins, so the order is part of the rules: media keys, open panel, sideways
// focus moves, windowed mode, then fullscreen.
PlayerKeyResult playerKeyAction(const PlayerKeyInput &in, const std::function<bool(bool)> &focusMoved)
{
    const int k = in.key;
    // Media and channel keys act whatever has the focus inside the player.
    if (k == Qt::Key_MediaTogglePlayPause)
        return once(in, A::togglePlayPause);
    if (k == Qt::Key_MediaPlay)
        return repeating(A::play);
    if (isKey(k, {Qt::Key_MediaPause, Qt::Key_MediaStop}))
        return repeating(A::pause);
    if (in.vod && k == Qt::Key_AudioForward)
        return repeating(A::seekForward30);
    if (in.vod && k == Qt::Key_AudioRewind)
        return repeating(A::seekBack30);
    if (isKey(k, {Qt::Key_ChannelDown, Qt::Key_MediaNext}))
        return once(in, in.vod ? A::nextEpisode : A::zapNext);
    if (isKey(k, {Qt::Key_ChannelUp, Qt::Key_MediaPrevious}))
        return once(in, in.vod ? A::previousEpisode : A::zapPrevious);

    // Stands after the media keys, which therefore still work with the panel open, and before the
    // rest, so arrows cannot seek or zap behind it.
    if (in.panelOpen) {
        if (isKey(k, {Qt::Key_Escape, Qt::Key_Right}))
            return once(in, A::closePanel);
        return {}; // the panel's rows take the arrows and the activation keys
    }
    const bool onControl = in.focus == PlayerFocus::control;
    // The callback runs only for a focused control while the controls are shown. In fullscreen the
    // key is consumed even when no neighbour was found, so Left on the first control does not seek
    // or open the panel. In a window an unmoved key falls through and stays unhandled.
    if (isKey(k, {Qt::Key_Left, Qt::Key_Right}) && onControl && in.controlsShown) {
        const bool moved = focusMoved && focusMoved(k == Qt::Key_Right);
        if (moved || in.fullscreen)
            return repeating(A::moveFocus);
    }
    if (!in.fullscreen) {
        if (isPlayerActivateKey(k) && in.focus == PlayerFocus::node)
            return once(in, A::requestFullscreen);
        return {onControl ? A::showControls : A::none, false, false};
    }
    // Must precede the next row, or a focused control would keep Escape from hiding the controls
    // or leaving fullscreen.
    if (k == Qt::Key_Escape)
        return once(in, in.controlsShown && in.playing && !in.error ? A::hideControls : A::leaveFullscreen);
    if (onControl && in.controlsShown)
        return {A::showControls, false, false};
    if (k == Qt::Key_Space)
        return once(in, A::togglePlayPause);
    // Seeking may repeat, but opening the panel happens once per press.
    if (k == Qt::Key_Left)
        return in.vod ? repeating(A::seekBack10) : once(in, A::openPanel);
    if (k == Qt::Key_Right && in.vod)
        return repeating(A::seekForward10);
    if (isKey(k, {Qt::Key_Up, Qt::Key_Down}) && !in.vod)
        return repeating(k == Qt::Key_Up ? A::zapPrevious : A::zapNext);
    if (isPlayerActivateKey(k) || (k == Qt::Key_Right && !in.vod) || (isKey(k, {Qt::Key_Up, Qt::Key_Down}) && in.vod))
        return once(in, A::focusPlayButton);
    return {};
}

QString formatSpeedFactor(double factor)
{
    // 2.0 equals its floor and gives "2"; 0.75 does not and keeps its decimals. Fifteen
    // significant digits hide binary rounding, so 1.1 stays "1.1".
    QString text = std::floor(factor) == factor ? QString::number(qint64(factor))
                                                : QString::number(factor, 'g', 15);
    return text + QChar(0x00D7);
}

// Compares horizontal centres and returns an index into candidates.
int nearestHorizontalCandidate(const FocusCandidate &focused, const QList<FocusCandidate> &candidates, bool toRight)
{
    const double centre = focused.x + focused.width / 2;
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < candidates.size(); ++i) {
        const FocusCandidate &c = candidates[i];
        if (c.width <= 0 || c.height <= 0)
            continue;
        // Strict comparisons: a control whose top only touches the focused one's bottom is in
        // another row.
        if (!(c.y + c.height > focused.y && c.y < focused.y + focused.height))
            continue;
        const double dx = c.x + c.width / 2 - centre;
        // The margin of 1 leaves out the focused control itself and others with nearly the same
        // centre.
        if (toRight ? dx <= 1 : dx >= -1)
            continue;
        // On equal distances the earlier candidate stays.
        if (best < 0 || std::abs(dx) < bestDistance) {
            best = i;
            bestDistance = std::abs(dx);
        }
    }
    return best;
}

} // namespace telvora
