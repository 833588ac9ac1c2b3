// The controller's live buffer wiring and its track and speed operations (the choice itself is
// TrackChoice's).

#include "player/player_controller.h"

#include "base/preferences.h"

#include <algorithm>
#include <cmath>

namespace telvora {

// ---- Live buffer

void PlayerController::onCacheDuration(double bufferedSeconds)
{
    // Only steady live playback is sampled, because a paused, stalled or failed stream says
    // nothing about how well the buffer copes.
    if (!m_shown || !isLive() || !ready() || m_buffering || !m_playing || error())
        return;
    const qint64 t = now();
    // The interval runs from the last sample taken, so reports that come too early don't push it
    // back; the very first report passes because m_lastSample is still empty.
    if (m_lastSample && t - *m_lastSample < m_services.timings.sampleIntervalMicros)
        return;
    m_lastSample = t;
    if (m_liveBuffer->sample(t, bufferedSeconds))
        applyLiveBufferStep();
    // Runs even when the step stayed the same, since the speed the buffer asks for can change on
    // its own.
    syncRate();
}

void PlayerController::applyLiveBufferStep()
{
    if (m_services.preferences)
        m_services.preferences->setInt(kLiveBufferStepKey, m_liveBuffer->step());
    // mpv's cache-pause-wait is how many seconds must be buffered before playback resumes after a
    // stall, so only the native player gets it.
    if (m_player && m_player->isNative())
        m_player->nativeCommand({QStringLiteral("set"), QStringLiteral("cache-pause-wait"), m_liveBuffer->stepText()}, {});
}

void PlayerController::syncRate()
{
    const double speed = m_liveBuffer->speed();
    if (speed == m_appliedRate)
        return;
    m_appliedRate = speed;
    if (m_player)
        m_player->setRate(speed);
}

// ---- Tracks

void PlayerController::selectVideoTrack(const MediaTrack &track)
{
    m_trackChoice.selectVideo(track);
}

void PlayerController::selectAudioTrack(const MediaTrack &track)
{
    m_trackChoice.selectAudio(track);
}

void PlayerController::selectSubtitleTrack(const MediaTrack &track)
{
    m_trackChoice.selectSubtitle(track);
}

void PlayerController::selectTrackById(const QString &type, const QString &id)
{
    m_trackChoice.selectById(m_tracks, type, id);
}

void PlayerController::setSpeed(double rate)
{
    changeState([&] { m_userSpeed = rate; });
    if (m_player)
        m_player->setRate(rate);
}

void PlayerController::autoSelectTracks()
{
    if (m_shown)
        m_trackChoice.autoSelect(m_tracks);
}

} // namespace telvora
