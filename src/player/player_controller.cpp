/*
 * Runs one player view from start() to dispose(). Signals of the media player enter through the
 * connections made in subscribe(), change the fields inside changeState(), and leave as
 * stateChanged or positionTickerChanged for the view. Opening, readiness and failures go to
 * m_attempts, which reaches back into this class as a friend, while timers run through schedule().
 * m_shown is true between start() and dispose() and turns away late reports and timer callbacks. A
 * film's place lives in several fields: m_openAt and m_reportFloor are set before an open, the
 * reports follow, and m_seekTarget serves runs of steps.
 */
#include "player/player_controller.h"

#include "base/clock.h"
#include "base/preferences.h"
#include "player/bridge/exo_bridge_player.h"
#include "player/mpv_media_player.h"
#include "player/player_log.h"
#include "player/player_memory_mode.h"

#include <algorithm>
#include <cmath>

namespace telvora {

using std::chrono::milliseconds;

// The initialisers read m_services, not the moved-from parameter, which works because m_services
// is the first member declared. A service left null falls back to the application-wide one.
PlayerController::PlayerController(PlayerServices services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_clock(m_services.clock ? m_services.clock : &appClock()),
      m_scheduler(m_services.scheduler ? m_services.scheduler : &appScheduler()),
      m_memoryModeService(m_services.memoryMode ? m_services.memoryMode : &PlayerMemoryMode::instance()),
      m_usesExo(m_services.flags.useExoPlayer),
      m_trackChoice(m_services.preferences),
      m_screen({[this](milliseconds delay, std::function<void()> callback) { return schedule(delay, std::move(callback)); },
                [this](const std::function<void()> &change) { changeState(change); },
                [this]() { return m_shown && m_playing; }},
               m_services.flags.isTvDevice ? m_services.timings.autoHideTv : m_services.timings.autoHide)
{
    // Made here so that liveBuffer() has something to dereference before start(), which replaces
    // it with one dated from the opening.
    m_liveBuffer = std::make_unique<LiveBufferController>(m_services.preferences, now());
}

PlayerController::~PlayerController()
{
    dispose();
}

qint64 PlayerController::now() const
{
    return m_clock->nowMicros();
}

ScheduledTask PlayerController::schedule(milliseconds delay, std::function<void()> callback)
{
    // Callbacks capture a raw `this`, so the QPointer drops them once the controller is destroyed.
    // It does not cover a controller that is disposed but still alive; callbacks have to check
    // m_shown for that.
    return m_scheduler->schedule(delay, [self = QPointer(this), callback = std::move(callback)]() {
        if (self)
            callback();
    });
}

void PlayerController::trace(const QString &name, const std::optional<QString> &detail)
{
    if (m_services.trace)
        m_services.trace(name, detail);
}

void PlayerController::changeState(const std::function<void()> &change)
{
    // The change comes first because the ticker is worked out from the new values, for example
    // m_ended, and listeners of stateChanged then read both up to date.
    change();
    syncPositionTicker();
    emit stateChanged();
}

void PlayerController::syncPositionTicker()
{
    // While the controls are hidden the bar is left alone; when they come up (shown, or kept up
    // by a pause, an end or an error) it takes the position at once.
    if (!m_view.vod || !(controlsVisible() || !m_playing || error()))
        return;
    // An ended film reads as its end: its last frame's time, cut to the second, falls short of it.
    const qint64 ticker = m_ended && m_duration > 0 ? m_duration : (m_position / 1'000'000) * 1'000'000;
    // Positions of 12,300,000 and 12,900,000 both cut to 12,000,000, so the signal goes out about
    // once per second of film rather than on each report.
    if (ticker != m_positionTicker) {
        m_positionTicker = ticker;
        emit positionTickerChanged();
    }
}

// ---- Creation

MediaPlayer *PlayerController::createMediaPlayer()
{
    // Later calls return the same player. The kind of item is read at the first one, so m_view has
    // to be set before it.
    if (!m_player) {
        m_player = createPlayerBackend(m_services, isLive());
        m_trackChoice.setPlayer(m_player.get());
    }
    return m_player.get();
}

std::unique_ptr<MediaPlayer> PlayerController::createExoPlayer() const
{
    return telvora::createExoPlayer(m_services, isLive());
}

void PlayerController::start(PlayerView view)
{
    if (m_shown)
        return;
    m_view = std::move(view);
    // Set before the player exists, since the report handlers and showControls() do nothing while
    // it is false.
    m_shown = true;
    openItemAt(m_view.vod ? m_view.vod->startMicros : std::nullopt);
    // Reads m_openAt, so openItemAt() has to run first: with a start of 90,000,000 the position
    // begins at 90 s instead of 0.
    clearVodProgress();
    m_liveBuffer = std::make_unique<LiveBufferController>(m_services.preferences, now());
    createMediaPlayer();
    // Connected before the configuration and the first attempt, so that none of their reports is
    // missed.
    subscribe();
    if (m_usesExo && m_view.vod)
        setMemoryMode(true);
    trace(m_view.vod ? QStringLiteral("player.open vod") : QStringLiteral("player.open live"));
    if (m_services.flags.isTvDevice)
        scheduleTick();
    configureNativeBackend();
    m_attempts.start();
}

void PlayerController::subscribe()
{
    MediaPlayer *p = m_player.get();
    // The connections are kept because dispose() cuts them before it stops the player.
    m_subscriptions = {
        connect(p, &MediaPlayer::playingChanged, this, &PlayerController::onPlaying),
        connect(p, &MediaPlayer::bufferingChanged, this, &PlayerController::onBuffering),
        connect(p, &MediaPlayer::bufferPercentChanged, this, &PlayerController::onBufferPercent),
        connect(p, &MediaPlayer::tracksChanged, this, &PlayerController::onTracks),
        connect(p, &MediaPlayer::widthChanged, this,
                [this](int width) {
                    // Without the bridge, a positive width is taken as the sign of a picture. With
                    // it the width is ignored, and readiness comes from checkReady() and the track
                    // list.
                    if (!m_usesExo && width > 0)
                        m_attempts.confirmReady();
                }),
        connect(p, &MediaPlayer::videoParamsChanged, this, [this](const VideoParams &) { m_attempts.checkReady(); }),
        connect(p, &MediaPlayer::positionChanged, this, &PlayerController::onPosition),
        connect(p, &MediaPlayer::durationChanged, this,
                [this](qint64 micros) {
                    if (m_view.vod)
                        changeState([&] { m_duration = micros; });
                }),
        connect(p, &MediaPlayer::volumeChanged, this,
                [this](double volume) { changeState([&] { m_volume = volume; }); }),
        connect(p, &MediaPlayer::completedChanged, this, &PlayerController::onCompleted),
        connect(p, &MediaPlayer::errorOccurred, this,
                [this](const QString &message) {
                    // An empty message counts as no error. The refused certificate has a fixed
                    // message of its own, which gives it a separate kind in errorCode().
                    if (!message.isEmpty() && m_shown)
                        fail(message == MediaPlayer::kCertificateRejected ? PlayerError::certificateRefused
                                                                          : PlayerError::failed);
                }),
        connect(p, &MediaPlayer::nativePropertyChanged, this, &PlayerController::onNativeProperty),
    };
}

void PlayerController::scheduleTick()
{
    // Each run schedules the next one, so cancelling m_tick or clearing m_shown ends the chain.
    m_tick = schedule(m_services.timings.tick, [this]() {
        if (!m_shown)
            return;
        trace(QStringLiteral("player.tick"));
        scheduleTick();
    });
}

// ---- Back-end configuration

void PlayerController::configureNativeBackend()
{
    m_configuration.start(createMediaPlayer(), isLive(), m_liveBuffer->stepText());
}

void PlayerController::whenConfigured(std::function<void()> then)
{
    m_configuration.whenConfigured(std::move(then));
}

void PlayerController::setSoftwareDecoding(bool software)
{
    if (software == m_softwareDecoding)
        return;
    // The choice is remembered even when the player is not native and no property can be set.
    m_softwareDecoding = software;
    if (m_player && m_player->isNative())
        m_player->setNativeProperty(QStringLiteral("hwdec"),
                                    software ? QStringLiteral("no") : QStringLiteral("auto-safe"), {});
}

void PlayerController::stopNative(bool stop)
{
    if (!m_player || !m_player->isNative())
        return;
    // "stop" ends playback and unloads the stream, while setting "pause" keeps it loaded.
    m_player->nativeCommand(stop ? QStringList{QStringLiteral("stop")}
                                 : QStringList{QStringLiteral("set"), QStringLiteral("pause"), QStringLiteral("yes")},
                            {});
}

void PlayerController::setSubtitlePosition(int percent)
{
    if (m_player && m_player->isNative())
        m_player->setNativeProperty(QStringLiteral("sub-pos"), QString::number(percent), {});
}

void PlayerController::guardHeavyVideo()
{
    if (!m_services.flags.isTvDevice || !m_shown || error() || !m_player || !m_player->isNative())
        return;
    // Numbers the check so that a newer one outdates it: if a second report arrives while run 1 is
    // still reading, m_guardRun becomes 2 and the first condition turns false.
    const int run = ++m_guardRun;
    QPointer<PlayerController> self(this);
    readHeavyVideo(
        m_player.get(), [self, run]() { return self && self->m_guardRun == run && self->m_shown && self->m_player; },
        [self]() {
            // Tested again because the view may have closed or failed while the properties were
            // being read.
            if (!self->m_shown || self->error())
                return;
            self->stopNative(true);
            self->m_attempts.stopAsTooHeavy();
        });
}

void PlayerController::fail(PlayerError kind)
{
    m_attempts.fail(kind);
}

void PlayerController::restart()
{
    if (!m_shown)
        return;
    // Retry and reload go on from where the item was, not from where the view first opened it.
    if (m_view.vod) {
        // Read before openItemAt() replaces the floor. A film opened at 600 s that fails while the
        // player still reports 2 s gives max(2, 600) = 600 s, so the retry does not fall back to
        // the beginning.
        const qint64 place = reportedPosition();
        openItemAt(place > 0 ? std::optional<qint64>(place) : std::nullopt);
    }
    m_attempts.restart();
}

void PlayerController::openItemAt(std::optional<qint64> at)
{
    m_openAt = at;
    m_reportFloor = at;
}

void PlayerController::clearVodProgress()
{
    // A step run of the previous item or attempt must not carry over.
    m_seekTarget.reset();
    m_ended = false;
    // A zero duration also holds back progress reports until the player tells the new one, so a
    // new place is not paired with an old length.
    if (m_view.vod) {
        m_position = m_openAt.value_or(0);
        m_duration = 0;
    }
}

qint64 PlayerController::reportedPosition() const
{
    return m_reportFloor ? std::max(m_position, *m_reportFloor) : m_position;
}

// ---- Reports

void PlayerController::onPlaying(bool playing)
{
    if (!m_shown)
        return;
    // Playing again after the end clears m_ended, and the bar goes back to following the position.
    changeState([&] {
        m_playing = playing;
        if (playing)
            m_ended = false;
    });
    if (playing) {
        if (m_services.acquireWakelock)
            m_services.acquireWakelock(this);
        // Comes after m_playing is set, because the screen state asks for m_shown && m_playing
        // through the callback it was given.
        restartAutoHide();
    } else if (m_services.releaseWakelock) {
        m_services.releaseWakelock(this);
    }
}

void PlayerController::onBuffering(bool buffering)
{
    if (!m_shown)
        return;
    changeState([&] { m_buffering = buffering; });
    const bool liveBuffering = buffering && isLive() && ready();
    // The fill an attempt starts with is no stall, even once its first picture is shown.
    if (liveBuffering && m_attempts.played()) {
        // The step is sent to the back-end only if raise() says so; the rate is brought in line
        // either way.
        if (m_liveBuffer->raise(now()))
            applyLiveBufferStep();
        syncRate();
    }
    // Called for each report: true for a ready live stream that buffers, false for the rest,
    // including the end of buffering.
    m_attempts.noteBuffering(liveBuffering);
}

void PlayerController::onBufferPercent(double percent)
{
    if (!m_shown || !m_view.vod)
        return;
    // Only a change of the whole number counts: 41.2 to 41.9 is dropped, 41.9 to 42.0 goes on.
    if (std::trunc(percent) == std::trunc(m_bufferPercent))
        return;
    // After an error, or while a ready film plays without buffering, the value is stored without
    // stateChanged, which spares the QML bindings a refresh.
    if (error() || (ready() && !m_buffering))
        m_bufferPercent = percent;
    else
        changeState([&] { m_bufferPercent = percent; });
}

void PlayerController::onPosition(qint64 micros)
{
    if (!m_shown)
        return;
    // Stands before the film check because live streams need it too, for played() and the recovery
    // of a failed stream.
    m_attempts.notePosition(micros);
    if (!m_view.vod)
        return;
    m_position = micros;
    // Only the new open's own reports count: those still queued from before it do not.
    if (m_reportFloor && !opening() && micros >= *m_reportFloor)
        m_reportFloor.reset();
    syncPositionTicker();
    const qint64 t = now();
    // The first report passes at once, as no time is stored yet. With an interval of 10 s,
    // positions arriving at 0, 4 and 11 s would send the first and the third.
    if (m_lastProgressReport && t - *m_lastProgressReport < m_services.timings.progressIntervalMicros)
        return;
    m_lastProgressReport = t;
    reportProgressTo(m_view.vod);
}

void PlayerController::reportProgressTo(const std::optional<VodPlayback> &vod)
{
    // The callback comes from the argument but the numbers from the current fields, so update()
    // has to call this before it sets the new item's opening place. An unknown duration sends
    // nothing.
    if (vod && vod->onProgress && m_duration > 0)
        vod->onProgress(reportedPosition(), m_duration);
}

void PlayerController::onTracks(const MediaTracks &tracks)
{
    if (!m_shown)
        return;
    changeState([&] { m_tracks = tracks; });
    const auto real = [](const QList<MediaTrack> &list) { return !realTracks(list).isEmpty(); };
    // With sound but no video track there will be no picture to wait for, so readiness cannot
    // depend on one.
    if (m_usesExo && real(tracks.audio) && !real(tracks.video))
        m_attempts.noteAudioOnly();
    autoSelectTracks();
}

void PlayerController::onCompleted(bool completed)
{
    if (!m_shown || !completed)
        return;
    // A channel has no natural end, so completion there is handled as a failure and not as
    // m_ended.
    if (isLive()) {
        fail(PlayerError::failed);
        return;
    }
    changeState([&] { m_ended = true; });
    // Called after m_ended is set, so the receiver already sees the film as finished.
    if (m_view.vod->onFinished)
        m_view.vod->onFinished();
}

void PlayerController::onNativeProperty(const QString &name, const QString &value)
{
    if (!m_shown)
        return;
    if (name == QLatin1String("demuxer-cache-duration")) {
        bool ok = false;
        const double seconds = value.toDouble(&ok);
        // Text that is no number, as well as NaN and infinity, stops here and does not reach the
        // buffer logic.
        if (ok && std::isfinite(seconds))
            onCacheDuration(seconds);
    } else if (name == QLatin1String("hwdec-current")) {
        // This property names the decoder libmpv really uses, so the check for heavy video runs
        // again whenever it is reported.
        guardHeavyVideo();
    }
}

// ---- Controls

void PlayerController::holdControls(bool held)
{
    m_screen.hold(held);
}

void PlayerController::restartAutoHide()
{
    m_screen.restartAutoHide();
}

void PlayerController::showControls()
{
    if (m_shown)
        m_screen.show();
}

void PlayerController::hideControls()
{
    m_screen.hide();
}

void PlayerController::toggleControls()
{
    if (m_shown)
        m_screen.toggle();
}

void PlayerController::setPointerOverControls(bool over)
{
    m_screen.setPointerOverControls(over, m_shown);
}

void PlayerController::setChannelPanelOpen(bool open)
{
    m_screen.setChannelPanelOpen(open);
}

void PlayerController::togglePlayPause()
{
    // The player is only asked; m_playing changes when its own report reaches onPlaying().
    if (m_player) {
        if (m_playing)
            m_player->pause();
        else
            m_player->play();
    }
    showControls();
}

void PlayerController::playIfPaused()
{
    if (m_player && !m_playing)
        m_player->play();
    showControls();
}

void PlayerController::pauseIfPlaying()
{
    if (m_player && m_playing)
        m_player->pause();
    showControls();
}

void PlayerController::seekBy(double seconds)
{
    // Within a run of steps the previous target is where the film is, whatever the player last
    // reported: its reports can still come from before that seek.
    constexpr qint64 kStepRunMicros = 1'500'000;
    // Two steps of +10 s from 100 s, asked within 1.5 s, go to 110 and then 120, even if a report
    // of 100.4 s arrives in between. Later steps start from m_position again.
    const qint64 from = m_seekTarget && now() - m_seekAskedAt < kStepRunMicros ? *m_seekTarget : m_position;
    seekTo(from + qint64(std::llround(seconds * 1e6)));
}

void PlayerController::seekTo(qint64 micros)
{
    if (micros < 0)
        micros = 0;
    if (m_duration > 0 && micros > m_duration)
        micros = m_duration;
    if (m_player)
        m_player->seek(micros);
    // The target is taken as the position at once, so a progress report sent before the player
    // catches up already carries it. Live channels keep none of this.
    if (m_view.vod) {
        m_position = micros;
        m_seekTarget = micros;
        m_seekAskedAt = now();
        // The user chose this place, also one before where the item opened.
        m_reportFloor.reset();
    }
    showControls();
}

void PlayerController::setVolume(double volume)
{
    volume = std::clamp(volume, 0.0, 100.0);
    // Shown at once, without waiting for the player's volumeChanged to confirm it.
    changeState([&] { m_volume = volume; });
    if (m_player)
        m_player->setVolume(volume);
    showControls();
}

void PlayerController::toggleMute()
{
    if (m_volume > 0) {
        // Saved before setVolume(0) overwrites m_volume. From 65, the first call stores 65 and
        // mutes, and the second brings 65 back.
        changeState([&] { m_savedVolume = m_volume; });
        setVolume(0);
    } else {
        setVolume(m_savedVolume > 0 ? m_savedVolume : 100);
    }
}

void PlayerController::cycleFit()
{
    // The modulus has to match the number of FitMode values, since fitMode() casts the index: 0,
    // 1, 2, then 0 again.
    changeState([&] { m_fitIndex = (m_fitIndex + 1) % 3; });
    applyFit();
    showControls();
}

void PlayerController::applyFit()
{
    if (!m_player || !m_player->isNative())
        return;
    // libmpv's own picture options: contain keeps the aspect inside the view, cover fills it by
    // pan-and-scan (cropping), fill stretches.
    const FitMode mode = fitMode();
    // Both options are written every time so that nothing remains of the previous mode: contain is
    // yes and 0.0, cover yes and 1.0, fill no and 0.0.
    m_player->setNativeProperty(QStringLiteral("keepaspect"),
                                mode == FitMode::fill ? QStringLiteral("no") : QStringLiteral("yes"), {});
    m_player->setNativeProperty(QStringLiteral("panscan"),
                                mode == FitMode::cover ? QStringLiteral("1.0") : QStringLiteral("0.0"), {});
}

void PlayerController::setBoostRate(double rate)
{
    // m_userSpeed is left alone: at a chosen 1.25, a rate of 2 plays at 2 and a following 0
    // returns to 1.25.
    if (m_player)
        m_player->setRate(rate > 0 ? rate : m_userSpeed);
}

bool PlayerController::drawsVideo() const
{
    // Asks the object itself and not m_usesExo, as the services may supply another kind of player.
    // Without a player the cast gives null and the answer is false.
    return qobject_cast<MpvMediaPlayer *>(m_player.get()) != nullptr;
}

void PlayerController::zapTo(const PlayerChannel &channel)
{
    setChannelPanelOpen(false);
    // At most one callback runs: onChannelSelected is used only when onZap is not set.
    if (m_view.onZap)
        m_view.onZap(channel);
    else if (m_view.onChannelSelected)
        m_view.onChannelSelected(channel);
    showControls();
}

// ---- New item and disposal

void PlayerController::update(PlayerView view)
{
    if (!m_shown)
        return;
    // The comparison and the copy of the old film data have to come before m_view is overwritten.
    const bool newItem = view.channel.url != m_view.channel.url;
    std::optional<VodPlayback> previous = m_view.vod;
    m_view = std::move(view);
    emit stateChanged();
    if (!newItem)
        return;
    // The last report belongs to the item that was playing, through its own callback.
    reportProgressTo(previous);
    // The new item opens from its own start.
    openItemAt(m_view.vod ? m_view.vod->startMicros : std::nullopt);
    // Goes to the attempts directly, because restart() would replace the new item's start with the
    // previous item's position.
    m_attempts.restart();
}

void PlayerController::cancelTimers()
{
    m_screen.cancelAutoHide();
    m_attempts.cancelAll();
    m_tick.cancel();
    m_resume.cancel();
}

void PlayerController::dispose()
{
    // Makes a second call harmless, such as the destructor's after the view has already disposed.
    if (!m_shown)
        return;
    // Nothing may escape here: this also runs in the destructor, where an exception would end the
    // program.
    try {
        reportProgressTo(m_view.vod);
    } catch (...) {
        // No text: what the report's owner throws is not known to be free of secrets.
        qCWarning(lcPlayer, "the final progress report failed");
    }
    // Cleared after the last report but before the clean-up, so whatever the following steps
    // trigger finds the view closed.
    m_shown = false;
    setMemoryMode(false);
    m_tick.cancel();
    trace(QStringLiteral("player.close"));
    cancelTimers();
    m_configuration.dropWaiting();
    // Cut before the player is stopped, so that its closing signals are not taken for pauses, ends
    // or errors.
    for (const auto &c : std::as_const(m_subscriptions))
        disconnect(c);
    m_subscriptions.clear();
    if (m_services.releaseWakelock)
        m_services.releaseWakelock(this);
    if (m_player) {
        stopNative(true);
        m_player->dispose();
    }
}

void PlayerController::setMemoryMode(bool on)
{
    // Keeps enter() and leave() in pairs on a service that may be shared, and lets dispose()
    // switch off a mode that was never on.
    if (on == m_memoryMode)
        return;
    m_memoryMode = on;
    if (on)
        m_memoryModeService->enter(isLive());
    else
        m_memoryModeService->leave();
}

void PlayerController::suspend()
{
    if (!m_shown || !m_usesExo || !isLive() || m_suspended)
        return;
    m_suspended = true;
    // A restart still waiting from a brief uncovering must not start the stream behind the page.
    m_resume.cancel();
    // The attempt's timers go before the bridge stops, or one of them could reopen the stream.
    m_attempts.cancelPending();
    if (auto *bridge = qobject_cast<ExoBridgePlayer *>(m_player.get()))
        bridge->stop();
    trace(QStringLiteral("player.suspend"));
    emit stateChanged();
}

void PlayerController::resumeAfterSuspension()
{
    if (!m_suspended)
        return;
    m_suspended = false;
    emit stateChanged();
    // In a task of its own: the page that covered the player may come straight back.
    m_resume = schedule(milliseconds(0), [this]() {
        // If the page returns before this task runs, suspend() has cancelled it and set
        // m_suspended again, so the stream stays stopped.
        if (m_shown && !m_suspended)
            restart();
    });
}

} // namespace telvora
