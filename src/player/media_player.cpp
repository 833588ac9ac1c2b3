/*
 * Keeps the last known player values in step with the signals that announce them. Each method
 * writes m_state before emitting, so a directly connected slot that reads state() sees the new
 * value. Nothing here compares old and new: a repeated value is signalled again unless the
 * back-end filters it first, as MpvMediaPlayer does for playing and buffering.
 */
#include "player/media_player.h"

namespace telvora {

const QString MediaPlayer::kCertificateRejected = QStringLiteral("certificate rejected");

void MediaPlayer::reportPlaying(bool v)
{
    m_state.playing = v;
    emit playingChanged(v);
}

void MediaPlayer::reportBuffering(bool v)
{
    m_state.buffering = v;
    emit bufferingChanged(v);
}

void MediaPlayer::reportBufferPercent(double v)
{
    m_state.bufferPercent = v;
    emit bufferPercentChanged(v);
}

void MediaPlayer::reportTracks(const MediaTracks &v)
{
    m_state.tracks = v;
    emit tracksChanged(v);
}

void MediaPlayer::reportWidth(int v)
{
    m_state.width = v;
    emit widthChanged(v);
}

void MediaPlayer::reportVideoParams(const VideoParams &v)
{
    m_state.videoParams = v;
    // A height of 0 keeps the last known one, so after 1080 then 0 `height` is still 1080 while
    // videoParams.height is 0.
    if (v.height > 0)
        m_state.height = v.height;
    emit videoParamsChanged(v);
}

void MediaPlayer::reportPosition(qint64 v)
{
    m_state.positionMicros = v;
    emit positionChanged(v);
}

void MediaPlayer::reportDuration(qint64 v)
{
    m_state.durationMicros = v;
    emit durationChanged(v);
}

void MediaPlayer::reportVolume(double v)
{
    m_state.volume = v;
    emit volumeChanged(v);
}

void MediaPlayer::reportRate(double v)
{
    m_state.rate = v;
    emit rateChanged(v);
}

void MediaPlayer::reportCompleted(bool v)
{
    m_state.completed = v;
    emit completedChanged(v);
}

} // namespace telvora
