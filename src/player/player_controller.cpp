#include "player/player_controller.h"

#include "base/clock.h"
#include "base/preferences.h"
#include "player/bridge/exo_bridge_player.h"
#include "player/bridge/mpv_native_end.h"
#include "player/mpv_media_player.h"
#include "player/player_log.h"
#include "player/player_memory_mode.h"

#include <algorithm>
#include <cmath>

namespace telvora {

using std::chrono::milliseconds;

qint64 playerBufferBytes(const PlayerDeviceFlags &flags)
{
    constexpr qint64 MiB = 1024 * 1024;
    if (flags.isTvDevice)
        return (flags.isConstrainedDevice ? 20 : 32) * MiB;
    return (flags.isConstrainedDevice ? 24 : 48) * MiB;
}

PlayerController::PlayerController(PlayerServices services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_clock(m_services.clock ? m_services.clock : &appClock()),
      m_scheduler(m_services.scheduler ? m_services.scheduler : &appScheduler()),
      m_memoryModeService(m_services.memoryMode ? m_services.memoryMode : &PlayerMemoryMode::instance()),
      m_usesExo(m_services.flags.useExoPlayer)
{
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
    change();
    emit stateChanged();
}

// ---- Creation

MediaPlayer *PlayerController::createMediaPlayer()
{
    if (m_player)
        return m_player.get();
    MediaPlayerConfig config;
    config.bufferBytes = playerBufferBytes(m_services.flags);
    config.videoOutput = m_services.videoOutput;
    config.audioOutput = m_services.audioOutput;
    if (m_services.createPlayer)
        m_player = m_services.createPlayer(config);
    else if (m_usesExo)
        m_player = createExoPlayer();
    else
        m_player = std::make_unique<MpvMediaPlayer>(config);
    return m_player.get();
}

std::unique_ptr<MediaPlayer> PlayerController::createExoPlayer() const
{
    ExoCreateArgs args;
    args.bufferBytes = playerBufferBytes(m_services.flags);
    args.live = isLive();
    args.tunneling = tunnelingEnabled(m_services.preferences);
    BinaryMessenger *messenger = m_services.bridgeMessenger;
    if (!messenger)
        messenger = &MpvNativeEnd::instance();
    return std::make_unique<ExoBridgePlayer>(messenger, args);
}

void PlayerController::start(PlayerView view)
{
    if (m_shown)
        return;
    m_view = std::move(view);
    m_shown = true;
    m_liveBuffer = std::make_unique<LiveBufferController>(m_services.preferences, now());
    createMediaPlayer();
    subscribe();
    if (m_usesExo && m_view.vod)
        setMemoryMode(true);
    trace(m_view.vod ? QStringLiteral("player.open vod") : QStringLiteral("player.open live"));
    if (m_services.flags.isTvDevice)
        scheduleTick();
    configureNativeBackend();
    startAttempt();
}

void PlayerController::subscribe()
{
    MediaPlayer *p = m_player.get();
    m_subscriptions = {
        connect(p, &MediaPlayer::playingChanged, this, &PlayerController::onPlaying),
        connect(p, &MediaPlayer::bufferingChanged, this, &PlayerController::onBuffering),
        connect(p, &MediaPlayer::bufferPercentChanged, this, &PlayerController::onBufferPercent),
        connect(p, &MediaPlayer::tracksChanged, this, &PlayerController::onTracks),
        connect(p, &MediaPlayer::widthChanged, this,
                [this](int width) {
                    if (!m_usesExo && width > 0)
                        confirmReady();
                }),
        connect(p, &MediaPlayer::videoParamsChanged, this, [this](const VideoParams &) { checkReady(); }),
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
                    if (!message.isEmpty() && m_shown)
                        fail(message == MediaPlayer::kCertificateRejected ? PlayerError::certificateRefused
                                                                          : PlayerError::failed);
                }),
        connect(p, &MediaPlayer::nativePropertyChanged, this, &PlayerController::onNativeProperty),
    };
}

void PlayerController::scheduleTick()
{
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
    if (m_configured || m_configuring)
        return;
    MediaPlayer *p = createMediaPlayer();
    if (!p->isNative()) {
        finishConfigure();
        return;
    }
    const bool live = isLive();
    m_configureSteps = {
        {false, QStringLiteral("cache"), QStringLiteral("yes")},
        {false, QStringLiteral("demuxer-readahead-secs"), live ? QStringLiteral("20") : QStringLiteral("60")},
        {false, QStringLiteral("demuxer-max-back-bytes"), live ? QStringLiteral("2097152") : QStringLiteral("16777216")},
        {false, QStringLiteral("network-timeout"), QStringLiteral("15")},
        {false, QStringLiteral("cache-pause-initial"), QStringLiteral("yes")},
        {false, QStringLiteral("cache-pause-wait"), live ? m_liveBuffer->stepText() : QStringLiteral("15")},
    };
    if (live)
        m_configureSteps.push_back({true, QStringLiteral("demuxer-cache-duration"), {}});
    m_configureSteps.push_back({false, QStringLiteral("framedrop"), QStringLiteral("decoder+vo")});
    m_configureSteps.push_back({true, QStringLiteral("hwdec-current"), {}});
    m_configuring = true;
    runConfigureStep(0);
}

void PlayerController::runConfigureStep(size_t index)
{
    if (index >= m_configureSteps.size() || !m_player) {
        finishConfigure();
        return;
    }
    const ConfigureStep &step = m_configureSteps[index];
    auto next = [self = QPointer(this), index](bool ok) {
        if (!self)
            return;
        if (ok)
            self->runConfigureStep(index + 1);
        else
            self->finishConfigure(); // the first failure ends the chain silently
    };
    if (step.observe)
        m_player->observeNativeProperty(step.name, next);
    else
        m_player->setNativeProperty(step.name, step.value, next);
}

void PlayerController::finishConfigure()
{
    if (m_configured)
        return;
    m_configured = true;
    m_configuring = false;
    auto waiting = std::move(m_afterConfigure);
    m_afterConfigure.clear();
    for (auto &then : waiting)
        then();
}

void PlayerController::whenConfigured(std::function<void()> then)
{
    if (m_configured)
        then();
    else
        m_afterConfigure.push_back(std::move(then));
}

void PlayerController::setSoftwareDecoding(bool software)
{
    if (software == m_softwareDecoding)
        return;
    m_softwareDecoding = software;
    if (m_player && m_player->isNative())
        m_player->setNativeProperty(QStringLiteral("hwdec"),
                                    software ? QStringLiteral("no") : QStringLiteral("auto-safe"), {});
}

void PlayerController::stopNative(bool stop)
{
    if (!m_player || !m_player->isNative())
        return;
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
    if (!m_services.flags.isTvDevice || !m_shown || m_error || !m_player || !m_player->isNative())
        return;
    const int run = ++m_guardRun;
    QPointer<PlayerController> self(this);
    auto alive = [self, run]() { return self && self->m_guardRun == run && self->m_shown && self->m_player; };
    m_player->readNativeProperty(QStringLiteral("hwdec-current"), [=](const QString &hwdec) {
        if (!alive() || hwdec != QLatin1String("no"))
            return;
        self->m_player->readNativeProperty(QStringLiteral("current-tracks/video/codec"), [=](const QString &codec) {
            if (!alive())
                return;
            self->m_player->readNativeProperty(QStringLiteral("current-tracks/video/demux-w"), [=](const QString &w) {
                if (!alive())
                    return;
                self->m_player->readNativeProperty(QStringLiteral("current-tracks/video/demux-h"), [=](const QString &h) {
                    if (!alive())
                        return;
                    bool ok = false;
                    int width = w.toInt(&ok);
                    if (!ok)
                        width = self->m_player->state().width;
                    int height = h.toInt(&ok);
                    if (!ok)
                        height = self->m_player->state().height;
                    if (width <= 1920 && height <= 1088) {
                        static const QStringList heavyCodecs = {QStringLiteral("hevc"), QStringLiteral("av1"),
                                                                QStringLiteral("vp9")};
                        if (height < 721 || !heavyCodecs.contains(codec))
                            return;
                    }
                    if (!self->m_shown || self->m_error)
                        return;
                    self->stopNative(true);
                    self->m_retryTimer.cancel();
                    self->m_stallTimer.cancel();
                    self->m_startWatchdog.cancel();
                    self->changeState([&] {
                        self->m_reconnecting = false;
                        self->m_error = PlayerError::tooHeavy;
                    });
                });
            });
        });
    });
}

// ---- Attempts and readiness

void PlayerController::startAttempt()
{
    m_startWatchdog.cancel();
    m_tracksApplied = false;
    m_startWatchdog = schedule(m_view.vod ? m_services.timings.vodStartWatchdog : m_services.timings.liveStartWatchdog,
                               [this]() {
                                   if (!m_ready && !m_error)
                                       fail(PlayerError::noResponse);
                               });
    const int attempt = ++m_attempt;
    m_opening = true;
    m_pictureWait.cancel();
    m_firstPicture = !m_usesExo;
    m_pictureWaiting = false;
    if (isLive()) {
        m_liveBuffer->reset(now());
        syncRate();
    }
    whenConfigured([self = QPointer(this), attempt]() {
        if (!self || !self->m_shown || attempt != self->m_attempt)
            return;
        std::optional<qint64> start;
        if (self->m_view.vod)
            start = self->m_view.vod->startMicros;
        // Errors of the open are left to the watchdog and the error report.
        self->m_player->open(self->m_view.channel.url, start, [self, attempt](bool) {
            if (!self || attempt != self->m_attempt)
                return;
            self->m_opening = false;
            self->checkReady();
        });
    });
}

void PlayerController::checkReady()
{
    if (m_opening || m_firstPicture || !m_shown || !m_player)
        return;
    VideoParams p = m_player->state().videoParams;
    if (p.rotate == 90 || p.rotate == 270)
        std::swap(p.width, p.height);
    if (p.width != 0 && p.height != 0) {
        m_pictureWaiting = true;
        if (!m_pictureWait.isPending())
            m_pictureWait = schedule(m_services.timings.pictureWait, [this]() { markReady(); });
    }
}

void PlayerController::markReady()
{
    m_pictureWait.cancel();
    m_pictureWaiting = false;
    if (!m_shown || m_firstPicture)
        return;
    m_firstPicture = true;
    confirmReady();
}

void PlayerController::confirmReady()
{
    if (!m_shown || m_ready || m_opening || !m_firstPicture)
        return;
    m_startWatchdog.cancel();
    m_retryCount = 0;
    changeState([&] {
        m_ready = true;
        m_error.reset();
        m_reconnecting = false;
    });
    guardHeavyVideo();
    if (!m_readyTraced) {
        m_readyTraced = true;
        const MediaPlayerState &s = m_player->state();
        trace(QStringLiteral("player.ready"), QStringLiteral("%1x%2").arg(s.width).arg(s.height));
    }
}

// ---- Failures

void PlayerController::fail(PlayerError kind)
{
    // A suspended player was stopped on purpose: what it reports then is no failure.
    if (!m_shown || m_suspended || m_retryTimer.isPending())
        return;
    m_startWatchdog.cancel();
    m_stallTimer.cancel();
    // A refused certificate stays refused: reconnecting would only hide the reason for a while.
    if (isLive() && m_retryCount < 3 && kind != PlayerError::certificateRefused) {
        const int n = m_retryCount++;
        changeState([&] {
            m_reconnecting = true;
            m_error.reset();
            m_ready = false;
        });
        m_retryTimer = schedule(m_services.timings.retryPauses[size_t(n)], [this, n]() {
            if (!m_shown)
                return;
            bool software = false;
            if (n == 2) {
                const MediaPlayerState &s = m_player->state();
                software = !(s.width > 1920 || s.height >= 1089);
            }
            setSoftwareDecoding(software);
            startAttempt();
        });
        return;
    }
    m_positionAtFailure = m_lastPosition;
    changeState([&] {
        m_reconnecting = false;
        m_error = kind;
    });
}

void PlayerController::restart()
{
    if (!m_shown)
        return;
    m_retryTimer.cancel();
    m_stallTimer.cancel();
    m_retryCount = 0;
    setSoftwareDecoding(false);
    m_readyTraced = false;
    changeState([&] {
        m_ready = false;
        m_error.reset();
        m_reconnecting = false;
        if (m_view.vod) {
            m_position = 0;
            m_duration = 0;
        }
    });
    startAttempt();
}

// ---- Reports

void PlayerController::onPlaying(bool playing)
{
    if (!m_shown)
        return;
    changeState([&] { m_playing = playing; });
    if (playing) {
        if (m_services.acquireWakelock)
            m_services.acquireWakelock(this);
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
    const bool stall = buffering && isLive() && m_ready;
    if (stall) {
        if (m_liveBuffer->raise(now()))
            applyLiveBufferStep();
        syncRate();
    }
    m_stallTimer.cancel();
    if (stall)
        m_stallTimer = schedule(m_services.timings.stall, [this]() {
            if (m_buffering)
                fail(PlayerError::noResponse);
        });
}

void PlayerController::onBufferPercent(double percent)
{
    if (!m_shown || !m_view.vod)
        return;
    if (std::trunc(percent) == std::trunc(m_bufferPercent))
        return;
    if (m_error || (m_ready && !m_buffering))
        m_bufferPercent = percent;
    else
        changeState([&] { m_bufferPercent = percent; });
}

void PlayerController::onPosition(qint64 micros)
{
    if (!m_shown)
        return;
    m_lastPosition = micros;
    if (!m_usesExo && micros > 0)
        confirmReady();
    // Self-heal: a failed stream that moved on by itself plays on.
    if (m_error && *m_error != PlayerError::tooHeavy && m_positionAtFailure && !m_opening
        && micros >= *m_positionAtFailure + 1'000'000) {
        m_positionAtFailure.reset();
        m_startWatchdog.cancel();
        m_retryCount = 0;
        m_firstPicture = true;
        changeState([&] {
            m_ready = true;
            m_error.reset();
            m_reconnecting = false;
        });
    }
    if (!m_view.vod)
        return;
    m_position = micros;
    if (m_controlsVisible) {
        const qint64 ticker = (micros / 1'000'000) * 1'000'000;
        if (ticker != m_positionTicker) {
            m_positionTicker = ticker;
            emit positionTickerChanged();
        }
    }
    const qint64 t = now();
    if (m_lastProgressReport && t - *m_lastProgressReport < m_services.timings.progressIntervalMicros)
        return;
    m_lastProgressReport = t;
    reportProgressTo(m_view.vod);
}

void PlayerController::reportProgressTo(const std::optional<VodPlayback> &vod)
{
    if (vod && vod->onProgress && m_duration > 0)
        vod->onProgress(m_position, m_duration);
}

void PlayerController::onTracks(const MediaTracks &tracks)
{
    if (!m_shown)
        return;
    changeState([&] { m_tracks = tracks; });
    const auto real = [](const QList<MediaTrack> &list) { return !realTracks(list).isEmpty(); };
    if (m_usesExo && real(tracks.audio) && !real(tracks.video) && !m_opening && !m_firstPicture)
        markReady();
    autoSelectTracks();
}

void PlayerController::onCompleted(bool completed)
{
    if (!m_shown || !completed)
        return;
    if (isLive()) {
        fail(PlayerError::failed);
        return;
    }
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
        if (ok && std::isfinite(seconds))
            onCacheDuration(seconds);
    } else if (name == QLatin1String("hwdec-current")) {
        guardHeavyVideo();
    }
}

// ---- Controls

void PlayerController::holdControls(bool held)
{
    m_controlsHeld = held;
    if (held)
        m_autoHide.cancel();
}

void PlayerController::restartAutoHide()
{
    m_autoHide.cancel();
    if (m_controlsHeld)
        return;
    m_autoHide = schedule(m_services.flags.isTvDevice ? m_services.timings.autoHideTv : m_services.timings.autoHide,
                          [this]() {
                              if (m_shown && m_playing && !m_pointerOverControls)
                                  changeState([&] { m_controlsVisible = false; });
                          });
}

void PlayerController::showControls()
{
    if (!m_shown)
        return;
    if (!m_controlsVisible)
        changeState([&] { m_controlsVisible = true; });
    restartAutoHide();
}

void PlayerController::hideControls()
{
    m_autoHide.cancel();
    if (m_controlsVisible)
        changeState([&] { m_controlsVisible = false; });
}

void PlayerController::toggleControls()
{
    if (!m_shown)
        return;
    changeState([&] { m_controlsVisible = !m_controlsVisible; });
    if (m_controlsVisible)
        restartAutoHide();
}

void PlayerController::setPointerOverControls(bool over)
{
    m_pointerOverControls = over;
    if (over)
        m_autoHide.cancel();
    else if (m_shown)
        restartAutoHide();
}

void PlayerController::setChannelPanelOpen(bool open)
{
    if (open == m_channelPanelOpen)
        return;
    changeState([&] { m_channelPanelOpen = open; });
    if (open)
        m_autoHide.cancel();
}

void PlayerController::togglePlayPause()
{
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
    if (m_view.vod) {
        m_position = micros;
        m_seekTarget = micros;
        m_seekAskedAt = now();
    }
    showControls();
}

void PlayerController::setVolume(double volume)
{
    volume = std::clamp(volume, 0.0, 100.0);
    changeState([&] { m_volume = volume; });
    if (m_player)
        m_player->setVolume(volume);
    showControls();
}

void PlayerController::toggleMute()
{
    if (m_volume > 0) {
        changeState([&] { m_savedVolume = m_volume; });
        setVolume(0);
    } else {
        setVolume(m_savedVolume > 0 ? m_savedVolume : 100);
    }
}

void PlayerController::cycleFit()
{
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
    m_player->setNativeProperty(QStringLiteral("keepaspect"),
                                mode == FitMode::fill ? QStringLiteral("no") : QStringLiteral("yes"), {});
    m_player->setNativeProperty(QStringLiteral("panscan"),
                                mode == FitMode::cover ? QStringLiteral("1.0") : QStringLiteral("0.0"), {});
}

void PlayerController::setBoostRate(double rate)
{
    if (m_player)
        m_player->setRate(rate > 0 ? rate : m_userSpeed);
}

bool PlayerController::drawsVideo() const
{
    return qobject_cast<MpvMediaPlayer *>(m_player.get()) != nullptr;
}

void PlayerController::zapTo(const PlayerChannel &channel)
{
    setChannelPanelOpen(false);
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
    const bool newItem = view.channel.url != m_view.channel.url;
    std::optional<VodPlayback> previous = m_view.vod;
    m_view = std::move(view);
    emit stateChanged();
    if (!newItem)
        return;
    // The last report belongs to the item that was playing, through its own callback.
    reportProgressTo(previous);
    restart();
}

void PlayerController::cancelTimers()
{
    m_autoHide.cancel();
    m_startWatchdog.cancel();
    m_retryTimer.cancel();
    m_stallTimer.cancel();
    m_pictureWait.cancel();
    m_tick.cancel();
    m_resume.cancel();
}

void PlayerController::dispose()
{
    if (!m_shown)
        return;
    try {
        reportProgressTo(m_view.vod);
    } catch (...) {
        // No text: what the report's owner throws is not known to be free of secrets.
        qCWarning(lcPlayer, "the final progress report failed");
    }
    m_shown = false;
    setMemoryMode(false);
    m_tick.cancel();
    trace(QStringLiteral("player.close"));
    cancelTimers();
    m_afterConfigure.clear();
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
    m_resume.cancel();
    m_startWatchdog.cancel();
    m_retryTimer.cancel();
    m_stallTimer.cancel();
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
        if (m_shown && !m_suspended)
            restart();
    });
}

// ---- Live buffer

void PlayerController::onCacheDuration(double bufferedSeconds)
{
    if (!m_shown || !isLive() || !m_ready || m_buffering || !m_playing || m_error)
        return;
    const qint64 t = now();
    if (m_lastSample && t - *m_lastSample < m_services.timings.sampleIntervalMicros)
        return;
    m_lastSample = t;
    if (m_liveBuffer->sample(t, bufferedSeconds))
        applyLiveBufferStep();
    syncRate();
}

void PlayerController::applyLiveBufferStep()
{
    if (m_services.preferences)
        m_services.preferences->setInt(kLiveBufferStepKey, m_liveBuffer->step());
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
    if (m_player)
        m_player->selectVideoTrack(track.id);
}

void PlayerController::selectAudioTrack(const MediaTrack &track)
{
    if (!m_player)
        return;
    m_player->selectAudioTrack(track.id);
    if (!m_services.preferences)
        return;
    const auto code = track.id == QLatin1String("auto") ? std::nullopt : trackLanguageCode(track.language, track.title);
    if (code)
        m_services.preferences->setString(kAudioLanguageKey, *code);
    else
        m_services.preferences->remove(kAudioLanguageKey);
}

void PlayerController::selectSubtitleTrack(const MediaTrack &track)
{
    if (!m_player)
        return;
    m_player->selectSubtitleTrack(track.id);
    if (!m_services.preferences)
        return;
    if (track.id == QLatin1String("no")) {
        m_services.preferences->setString(kSubtitleLanguageKey, QStringLiteral("off"));
        return;
    }
    const auto code = track.id == QLatin1String("auto") ? std::nullopt : trackLanguageCode(track.language, track.title);
    if (code)
        m_services.preferences->setString(kSubtitleLanguageKey, *code);
    else
        m_services.preferences->remove(kSubtitleLanguageKey);
}

void PlayerController::selectTrackById(const QString &type, const QString &id)
{
    const auto find = [&](const QList<MediaTrack> &list) {
        for (const MediaTrack &t : list)
            if (t.id == id)
                return t;
        MediaTrack pseudo;
        pseudo.id = id;
        return pseudo;
    };
    if (type == QLatin1String("video"))
        selectVideoTrack(find(m_tracks.video));
    else if (type == QLatin1String("audio"))
        selectAudioTrack(find(m_tracks.audio));
    else if (type == QLatin1String("subtitle"))
        selectSubtitleTrack(find(m_tracks.subtitle));
}

void PlayerController::setSpeed(double rate)
{
    changeState([&] { m_userSpeed = rate; });
    if (m_player)
        m_player->setRate(rate);
}

void PlayerController::autoSelectTracks()
{
    if (!m_shown || m_tracksApplied || !m_player)
        return;
    const QList<MediaTrack> audio = realTracks(m_tracks.audio);
    const QList<MediaTrack> subtitles = realTracks(m_tracks.subtitle);
    if (audio.isEmpty() && subtitles.isEmpty())
        return;
    m_tracksApplied = true;
    if (!m_services.preferences)
        return;
    const MediaTracks &current = m_player->state().tracks;
    if (const auto wanted = m_services.preferences->getString(kAudioLanguageKey)) {
        for (const MediaTrack &t : audio) {
            if (trackLanguageCode(t.language, t.title) == *wanted) {
                if (current.currentAudio != t.id)
                    m_player->selectAudioTrack(t.id);
                break;
            }
        }
    }
    if (const auto wanted = m_services.preferences->getString(kSubtitleLanguageKey)) {
        if (*wanted == QLatin1String("off")) {
            if (current.currentSubtitle != QLatin1String("no"))
                m_player->selectSubtitleTrack(QStringLiteral("no"));
            return;
        }
        for (const MediaTrack &t : subtitles) {
            if (trackLanguageCode(t.language, t.title) == *wanted) {
                if (current.currentSubtitle != t.id)
                    m_player->selectSubtitleTrack(t.id);
                break;
            }
        }
    }
}

} // namespace telvora
