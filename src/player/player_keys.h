#pragma once
// The key table of the player's focus node, the speed factor's text and the horizontal focus
// neighbour, as plain rules.

#include <QList>
#include <QString>

#include <functional>

namespace telvora {

// What a key does in the player; `handled` keys stop there, the others go on to the focused
// control, the shortcuts and the traversal.
enum class PlayerKeyAction {
    none,
    togglePlayPause,
    play,
    pause,
    seekForward30,
    seekBack30,
    nextEpisode,
    previousEpisode,
    zapNext,
    zapPrevious,
    closePanel,
    moveFocus,
    requestFullscreen,
    showControls,
    hideControls,
    leaveFullscreen,
    seekBack10,
    seekForward10,
    openPanel,
    focusPlayButton,
};

// Where the focus is, for the key table.
enum class PlayerFocus {
    node,    // the player's own node has primary focus
    control, // a control inside the player has it
};

struct PlayerKeyInput {
    int key = 0;
    int modifiers = 0;
    bool repeat = false;
    bool vod = false;
    bool fullscreen = false;
    bool panelOpen = false;
    PlayerFocus focus = PlayerFocus::node;
    bool controlsShown = true;
    bool playing = false;
    bool error = false;
};

struct PlayerKeyResult {
    PlayerKeyAction action = PlayerKeyAction::none;
    bool handled = false;
    // A repeat of a key that acts on the first press only: consumed, nothing done.
    bool swallowedRepeat = false;
};

// Enter, keypad Enter, Select. (A game pad is not read.)
bool isPlayerActivateKey(int key);
// The table of the player's node. `focusMoved` answers whether a horizontal move found a
// control (rows that move the focus ask it).
PlayerKeyResult playerKeyAction(const PlayerKeyInput &in, const std::function<bool(bool toRight)> &focusMoved);

// "2×", "0.75×": whole numbers without decimals, else the shortest decimal form.
QString formatSpeedFactor(double factor);

// A control's place for moveFocusHorizontally: its rectangle in a common space.
struct FocusCandidate {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};
// The nearest candidate left or right of `focused` that overlaps it vertically; -1 for none.
int nearestHorizontalCandidate(const FocusCandidate &focused, const QList<FocusCandidate> &candidates, bool toRight);

} // namespace telvora
