#pragma once
// The attempts of one player to play its item: one at a time under a start watchdog, the
// detection of the moment playback really runs, failure kinds, up to three reconnects of a
// live stream with growing pauses, the live stall timer and the silent recovery of a failed
// stream that moves on by itself.

#include "base/scheduler.h"
#include "player/player_view.h"

#include <optional>

namespace telvora {

class PlayerController;

class PlaybackAttempts {
public:
    explicit PlaybackAttempts(PlayerController &owner) : m_owner(owner) {}

    // A new attempt: the watchdog, then the open once the back-end is configured.
    void start();
    // Ready detection of the native bridge (reports of the picture, an open that finished).
    void checkReady();
    void markReady();
    void confirmReady();
    void fail(PlayerError kind);
    // Back to loading, from scratch: no reconnect used, decoding back to hardware.
    void restart();
    // The stream was stopped for a heavy video: failed for good.
    void stopAsTooHeavy();
    // A report of buffering: a live stream that is ready and buffers gets its stall timer.
    void noteBuffering(bool liveStall);
    // Whether this attempt's stream has played: its position moved on twice outside buffering,
    // so its first fill (when it needed one) is over. Buffering before that is no stall.
    bool played() const { return m_played; }
    // A position report: the self-heal of a failed stream.
    void notePosition(qint64 micros);
    // An audio-only stream on the bridge is ready at once.
    void noteAudioOnly();
    // Suspension: nothing may fire meanwhile.
    void cancelPending();
    void cancelAll();

    std::optional<PlayerError> error() const { return m_error; }
    bool ready() const { return m_ready; }
    bool reconnecting() const { return m_reconnecting; }
    int retryCount() const { return m_retryCount; }
    bool opening() const { return m_opening; }
    bool retryPending() const { return m_retryTimer.isPending(); }

private:
    PlayerController &m_owner;
    std::optional<PlayerError> m_error;
    bool m_ready = false;
    bool m_reconnecting = false;
    int m_retryCount = 0;
    bool m_opening = false;
    int m_attempt = 0;
    bool m_firstPicture = false;
    bool m_pictureWaiting = false;
    bool m_readyTraced = false;
    qint64 m_lastPosition = 0;
    std::optional<qint64> m_attemptPosition;
    int m_moves = 0;
    bool m_played = false;
    std::optional<qint64> m_positionAtFailure;

    ScheduledTask m_startWatchdog;
    ScheduledTask m_retryTimer;
    ScheduledTask m_stallTimer;
    ScheduledTask m_pictureWait;
};

} // namespace telvora
