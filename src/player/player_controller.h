#pragma once
// The playback policy of one player view, as QML sees it: its media player (made by the back-end
// factory) and the back-end's configuration, the reports, progress reports, the controls'
// operations, the adaptive live buffer, suspension, the memory mode and the clean-up when the
// view goes. The attempts (PlaybackAttempts) and the track choice (TrackChoice) are its parts.

#include "player/backend_configuration.h"
#include "player/live_buffer_controller.h"
#include "player/media_player.h"
#include "player/playback_attempts.h"
#include "player/player_backend_factory.h"
#include "player/player_screen_state.h"
#include "player/player_services.h"
#include "player/player_view.h"
#include "player/track_choice.h"
#include "base/scheduler.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <cmath>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace telvora {

// The picture's fit, in the order the display button cycles through.
enum class FitMode { contain, cover, fill };

class PlayerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player view")
    Q_PROPERTY(int error READ errorCode NOTIFY stateChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY stateChanged)
    Q_PROPERTY(int retryCount READ retryCount NOTIFY stateChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY stateChanged)
    Q_PROPERTY(double bufferPercent READ bufferPercent NOTIFY stateChanged)
    Q_PROPERTY(double durationSeconds READ durationSeconds NOTIFY stateChanged)
    Q_PROPERTY(qint64 positionTicker READ positionTicker NOTIFY positionTickerChanged)
    Q_PROPERTY(double volume READ volume NOTIFY stateChanged)
    Q_PROPERTY(double userSpeed READ userSpeed NOTIFY stateChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY stateChanged)
    Q_PROPERTY(bool isVod READ isVod NOTIFY stateChanged)
    Q_PROPERTY(double positionSeconds READ positionSeconds NOTIFY positionTickerChanged)
    Q_PROPERTY(double savedVolume READ savedVolume NOTIFY stateChanged)
    Q_PROPERTY(int fitIndex READ fitIndex NOTIFY stateChanged)
    Q_PROPERTY(bool channelPanelOpen READ channelPanelOpen NOTIFY stateChanged)
    Q_PROPERTY(bool drawsVideo READ drawsVideo CONSTANT)
    Q_PROPERTY(telvora::MediaPlayer *mediaPlayer READ mediaPlayer CONSTANT)

public:
    explicit PlayerController(PlayerServices services, QObject *parent = nullptr);
    ~PlayerController() override;

    // The view is shown: creation and the first attempt.
    void start(PlayerView view);
    // The view was rebuilt; another stream URL restarts playback.
    void update(PlayerView view);
    void dispose();

    Q_INVOKABLE void restart();
    void fail(PlayerError kind);
    void zapTo(const PlayerChannel &channel);
    void setMemoryMode(bool on);
    // The native bridge's live playback stops while its screen element is covered by another
    // page (not while it plays on its own full-screen page) and starts again when it shows.
    void suspend();
    void resumeAfterSuspension();
    Q_INVOKABLE void showControls();
    Q_INVOKABLE void hideControls();
    Q_INVOKABLE void toggleControls();
    Q_INVOKABLE void setPointerOverControls(bool over);
    Q_INVOKABLE void setChannelPanelOpen(bool open);
    // While held (the tracks sheet is open over the player) the controls never hide by
    // themselves, whatever the pointer does meanwhile.
    void holdControls(bool held);
    Q_INVOKABLE void togglePlayPause();
    // Play or pause only when the player is not already so, then show the controls.
    void playIfPaused();
    void pauseIfPlaying();
    Q_INVOKABLE void seekBy(double seconds);
    // Clamped to 0 and to a known duration.
    void seekTo(qint64 micros);
    Q_INVOKABLE void seekToSeconds(double seconds) { seekTo(qint64(std::llround(seconds * 1e6))); }
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void cycleFit();
    // Plays at `rate` without changing the chosen speed (the long-press boost); 0 gives it back.
    void setBoostRate(double rate);

    // Back-end operations.
    MediaPlayer *createMediaPlayer();
    std::unique_ptr<MediaPlayer> createExoPlayer() const;
    void configureNativeBackend();
    void setSoftwareDecoding(bool software);
    void stopNative(bool stop = false);
    void guardHeavyVideo();
    // Where the subtitles' line sits, in percent of the picture's height from its top (100: the
    // back-end's own place near the bottom).
    void setSubtitlePosition(int percent);

    // Tracks and speed.
    void selectVideoTrack(const MediaTrack &track);
    void selectAudioTrack(const MediaTrack &track);
    void selectSubtitleTrack(const MediaTrack &track);
    Q_INVOKABLE void selectTrackById(const QString &type, const QString &id);
    Q_INVOKABLE void setSpeed(double rate);
    void autoSelectTracks();

    // Live buffer.
    void onCacheDuration(double bufferedSeconds);
    void applyLiveBufferStep();
    void syncRate();

    std::optional<PlayerError> error() const { return m_attempts.error(); }
    int errorCode() const { return error() ? int(*error()) : -1; }
    bool ready() const { return m_attempts.ready(); }
    bool reconnecting() const { return m_attempts.reconnecting(); }
    int retryCount() const { return m_attempts.retryCount(); }
    bool playing() const { return m_playing; }
    bool buffering() const { return m_buffering; }
    double bufferPercent() const { return m_bufferPercent; }
    qint64 positionMicros() const { return m_position; }
    qint64 durationMicros() const { return m_duration; }
    double durationSeconds() const { return double(m_duration) / 1e6; }
    qint64 positionTicker() const { return m_positionTicker; }
    double volume() const { return m_volume; }
    double savedVolume() const { return m_savedVolume; }
    double userSpeed() const { return m_userSpeed; }
    bool controlsVisible() const { return m_screen.controlsVisible(); }
    bool isVod() const { return m_view.vod.has_value(); }
    bool usesExo() const { return m_usesExo; }
    bool softwareDecoding() const { return m_softwareDecoding; }
    bool opening() const { return m_attempts.opening(); }
    double positionSeconds() const { return double(m_position) / 1e6; }
    int fitIndex() const { return m_fitIndex; }
    FitMode fitMode() const { return FitMode(m_fitIndex); }
    bool channelPanelOpen() const { return m_screen.channelPanelOpen(); }
    bool suspended() const { return m_suspended; }
    bool memoryModeOn() const { return m_memoryMode; }
    bool pointerOverControls() const { return m_screen.pointerOverControls(); }
    bool shown() const { return m_shown; }
    bool tvDevice() const { return m_services.flags.isTvDevice; }
    bool drawsVideo() const;
    qint64 nowMicros() const { return now(); }
    Scheduler &scheduler() const { return *m_scheduler; }
    const PlayerView &view() const { return m_view; }
    const MediaTracks &tracks() const { return m_tracks; }
    const LiveBufferController &liveBuffer() const { return *m_liveBuffer; }
    MediaPlayer *mediaPlayer() const { return m_player.get(); }

signals:
    void stateChanged();
    void positionTickerChanged();

private:
    friend class PlaybackAttempts;
    void subscribe();
    void whenConfigured(std::function<void()> then);
    void restartAutoHide();
    void scheduleTick();
    void changeState(const std::function<void()> &change);
    void syncPositionTicker();
    void trace(const QString &name, const std::optional<QString> &detail = std::nullopt);
    qint64 now() const;
    ScheduledTask schedule(std::chrono::milliseconds delay, std::function<void()> callback);
    void cancelTimers();
    void reportProgressTo(const std::optional<VodPlayback> &vod);
    // Where a film or episode opens from now on: `at`, or its beginning without one.
    void openItemAt(std::optional<qint64> at);
    // Films and episodes start again from where they open, with no known duration.
    void clearVodProgress();
    // The position a progress report gives: never before where the item last opened until the
    // player has got there.
    qint64 reportedPosition() const;
    void applyFit();
    bool isLive() const { return !m_view.vod; }

    void onPlaying(bool playing);
    void onBuffering(bool buffering);
    void onBufferPercent(double percent);
    void onPosition(qint64 micros);
    void onTracks(const MediaTracks &tracks);
    void onCompleted(bool completed);
    void onNativeProperty(const QString &name, const QString &value);

    PlayerServices m_services;
    const Clock *m_clock;
    Scheduler *m_scheduler;
    PlayerMemoryMode *m_memoryModeService;
    const bool m_usesExo;
    PlayerView m_view;
    bool m_shown = false;
    std::unique_ptr<MediaPlayer> m_player;
    QList<QMetaObject::Connection> m_subscriptions;
    std::unique_ptr<LiveBufferController> m_liveBuffer;
    PlaybackAttempts m_attempts{*this};
    TrackChoice m_trackChoice;
    PlayerScreenState m_screen;

    bool m_playing = false;
    bool m_buffering = false;
    double m_bufferPercent = 0;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    qint64 m_positionTicker = 0;
    // The film or episode played to its end (only what the bar shows follows it, never the
    // progress reports).
    bool m_ended = false;
    std::optional<qint64> m_lastProgressReport;
    // Where the film or episode opens: its view's start, or after a retry or a reload the
    // position it had then. Until the player reports a position from there on (or the user
    // seeks), reports give that position, so a reopen never moves the resume point back.
    std::optional<qint64> m_openAt;
    std::optional<qint64> m_reportFloor;
    // The last seek's target and when it was asked for: steps asked in a quick run start from
    // it, since the player's reports lag behind its seeks.
    std::optional<qint64> m_seekTarget;
    qint64 m_seekAskedAt = 0;
    double m_volume = 100;
    double m_savedVolume = 100;
    double m_userSpeed = 1.0;
    double m_appliedRate = 1.0;
    bool m_memoryMode = false;
    bool m_suspended = false;
    int m_fitIndex = 0;
    bool m_softwareDecoding = false;
    std::optional<qint64> m_lastSample;
    BackendConfiguration m_configuration;
    MediaTracks m_tracks;
    int m_guardRun = 0;

    ScheduledTask m_tick;
    ScheduledTask m_resume;
};

} // namespace telvora
