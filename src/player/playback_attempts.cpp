/*
 * Drives a stream from opening to confirmed playback and retries live streams that fail. start()
 * opens the channel under a watchdog; picture size, audio-only notes and positions then lead to
 * confirmReady(), which clears the failure state. fail() schedules up to three new attempts for a
 * live stream before it sets an error, while restart() begins afresh with the full count. The
 * open's callbacks carry the attempt number, so those of an earlier start() are ignored.
 */
#include "player/playback_attempts.h"

#include "player/player_controller.h"

namespace telvora {

void PlaybackAttempts::start()
{
    PlayerController &c = m_owner;
    m_startWatchdog.cancel();
    c.m_trackChoice.resetApplied();
    const PlayerTimings &timings = c.m_services.timings;
    // Armed before the configuration wait and the open, so either one hanging still ends in
    // noResponse.
    m_startWatchdog = c.schedule(c.isVod() ? timings.vodStartWatchdog : timings.liveStartWatchdog, [this]() {
        if (!m_ready && !m_error)
            fail(PlayerError::noResponse);
    });
    const int attempt = ++m_attempt;
    m_opening = true;
    m_pictureWait.cancel();
    // When usesExo() is false, no picture wait is needed: a position above 0 after the open
    // confirms playback.
    m_firstPicture = !c.usesExo();
    m_pictureWaiting = false;
    m_attemptPosition.reset();
    m_moves = 0;
    m_played = false;
    if (!c.isVod()) {
        c.m_liveBuffer->reset(c.now());
        c.syncRate();
    }
    c.whenConfigured([self = QPointer(&c), this, attempt]() {
        // self is tested first, so no member is read once the controller is gone.
        if (!self || !self->shown() || attempt != m_attempt)
            return;
        std::optional<qint64> start;
        if (self->view().vod)
            start = self->m_openAt;
        // Errors of the open are left to the watchdog and the error report.
        self->mediaPlayer()->open(self->view().channel.url, start, [self, this, attempt](bool) {
            if (!self || attempt != m_attempt)
                return;
            m_opening = false;
            checkReady();
        });
    });
}

void PlaybackAttempts::checkReady()
{
    PlayerController &c = m_owner;
    if (m_opening || m_firstPicture || !c.shown() || !c.mediaPlayer())
        return;
    VideoParams p = c.mediaPlayer()->state().videoParams;
    if (p.rotate == 90 || p.rotate == 270)
        std::swap(p.width, p.height);
    if (p.width != 0 && p.height != 0) {
        m_pictureWaiting = true;
        // Repeated calls keep the running wait, so they do not push its end back.
        if (!m_pictureWait.isPending())
            m_pictureWait = c.schedule(c.m_services.timings.pictureWait, [this]() { markReady(); });
    }
}

void PlaybackAttempts::markReady()
{
    m_pictureWait.cancel();
    m_pictureWaiting = false;
    if (!m_owner.shown() || m_firstPicture)
        return;
    m_firstPicture = true;
    confirmReady();
}

void PlaybackAttempts::noteAudioOnly()
{
    // With no video there is no size for checkReady() to wait on, so the picture wait is skipped.
    if (!m_opening && !m_firstPicture)
        markReady();
}

void PlaybackAttempts::confirmReady()
{
    PlayerController &c = m_owner;
    if (!c.shown() || m_ready || m_opening || !m_firstPicture)
        return;
    m_startWatchdog.cancel();
    // A confirmed start gives the next failure its three retries back.
    m_retryCount = 0;
    c.changeState([&] {
        m_ready = true;
        m_error.reset();
        m_reconnecting = false;
    });
    c.guardHeavyVideo();
    // restart() clears the flag but automatic retries do not, so a reconnect is not traced again.
    if (!m_readyTraced) {
        m_readyTraced = true;
        const MediaPlayerState &s = c.mediaPlayer()->state();
        c.trace(QStringLiteral("player.ready"), QStringLiteral("%1x%2").arg(s.width).arg(s.height));
    }
}

void PlaybackAttempts::fail(PlayerError kind)
{
    // While a retry is pending, further failures are ignored and use up no retry.
    PlayerController &c = m_owner;
    // A suspended player was stopped on purpose: what it reports then is no failure.
    if (!c.shown() || c.suspended() || m_retryTimer.isPending())
        return;
    m_startWatchdog.cancel();
    m_stallTimer.cancel();
    // A refused certificate stays refused: reconnecting would only hide the reason for a while.
    if (!c.isVod() && m_retryCount < 3 && kind != PlayerError::certificateRefused) {
        // n runs 0, 1, 2 and picks the pause; the fourth failure in a row skips this branch and
        // sets the error.
        const int n = m_retryCount++;
        c.changeState([&] {
            m_reconnecting = true;
            m_error.reset();
            m_ready = false;
        });
        m_retryTimer = c.schedule(c.m_services.timings.retryPauses[size_t(n)], [this, n]() {
            PlayerController &c = m_owner;
            if (!c.shown())
                return;
            bool software = false;
            // The last retry decodes in software unless the picture is large: 1920x1080 does,
            // 3840x2160 does not.
            if (n == 2) {
                const MediaPlayerState &s = c.mediaPlayer()->state();
                software = !(s.width > 1920 || s.height >= 1089);
            }
            c.setSoftwareDecoding(software);
            start();
        });
        return;
    }
    // notePosition() measures self-healing from here.
    m_positionAtFailure = m_lastPosition;
    c.changeState([&] {
        m_reconnecting = false;
        m_error = kind;
    });
}

void PlaybackAttempts::restart()
{
    PlayerController &c = m_owner;
    m_retryTimer.cancel();
    m_stallTimer.cancel();
    m_retryCount = 0;
    c.setSoftwareDecoding(false);
    m_readyTraced = false;
    c.changeState([&] {
        m_ready = false;
        m_error.reset();
        m_reconnecting = false;
        c.clearVodProgress();
    });
    start();
}

void PlaybackAttempts::stopAsTooHeavy()
{
    // A pending retry would otherwise start the stream again; tooHeavy is also exempt from
    // self-healing.
    m_retryTimer.cancel();
    m_stallTimer.cancel();
    m_startWatchdog.cancel();
    m_owner.changeState([&] {
        m_reconnecting = false;
        m_error = PlayerError::tooHeavy;
    });
}

void PlaybackAttempts::noteBuffering(bool liveStall)
{
    // Each report replaces the timer, so a stall must outlast the full period since the last one.
    m_stallTimer.cancel();
    if (liveStall)
        m_stallTimer = m_owner.schedule(m_owner.m_services.timings.stall, [this]() {
            if (m_owner.buffering())
                fail(PlayerError::noResponse);
        });
}

void PlaybackAttempts::notePosition(qint64 micros)
{
    m_lastPosition = micros;
    // The first move does not count: libmpv can report the start settling on the sound's first
    // timestamp before it reports the first fill that holds playback back.
    if (!m_opening && !m_played) {
        // The first position is a baseline: with 0, 40, 80 and no buffering, 40 is move one and 80
        // sets m_played.
        if (m_attemptPosition && micros > *m_attemptPosition && !m_owner.buffering())
            m_played = ++m_moves >= 2;
        m_attemptPosition = micros;
    }
    if (!m_owner.usesExo() && micros > 0)
        confirmReady();
    // Self-heal: a failed stream that moved on by itself plays on.
    if (m_error && *m_error != PlayerError::tooHeavy && m_positionAtFailure && !m_opening
        && micros >= *m_positionAtFailure + 1'000'000) {
        // In microseconds: a failure at 5,000,000 heals at 6,000,000 or later, and the reset makes
        // it fire once per failure.
        m_positionAtFailure.reset();
        m_startWatchdog.cancel();
        m_retryCount = 0;
        m_firstPicture = true;
        m_owner.changeState([&] {
            m_ready = true;
            m_error.reset();
            m_reconnecting = false;
        });
    }
}

void PlaybackAttempts::cancelPending()
{
    m_startWatchdog.cancel();
    m_retryTimer.cancel();
    m_stallTimer.cancel();
}

void PlaybackAttempts::cancelAll()
{
    cancelPending();
    // cancelPending() leaves the picture wait running; here it ends too.
    m_pictureWait.cancel();
}

} // namespace telvora
