#pragma once
// The media player over libmpv's client API. libmpv's events are pumped on the owner's thread:
// the wake-up callback only queues a drain, it never calls into libmpv itself.

#include "player/media_player.h"

#include <QHash>

#include <atomic>
#include <memory>
#include <mutex>

struct mpv_handle;
struct mpv_event;

namespace telvora {

class MpvMediaPlayer;

// The libmpv instance, shared with a video surface's renderer so that the render context is
// freed before the instance (which ends on a worker, never blocking the UI thread).
class MpvCore {
public:
    explicit MpvCore(mpv_handle *handle) : m_handle(handle) {}
    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    mpv_handle *handle() const { return m_handle; }
    // Called by the renderer (any thread) once its render context exists.
    void notifySurfaceReady();
    void setOwner(MpvMediaPlayer *owner);

private:
    mpv_handle *m_handle;
    std::mutex m_mutex;
    MpvMediaPlayer *m_owner = nullptr;
};

class MpvMediaPlayer final : public MediaPlayer {
    Q_OBJECT
public:
    // Only these schemes reach libmpv (its own schemes open local files and devices).
    static bool isAllowedUrl(const QString &url);
    static const char *const kProtocolWhitelist;

    explicit MpvMediaPlayer(const MediaPlayerConfig &config, QObject *parent = nullptr);
    ~MpvMediaPlayer() override;

    bool isNative() const override { return true; }
    void open(const QString &url, std::optional<qint64> startMicros, Done done) override;
    void play() override;
    void pause() override;
    void seek(qint64 positionMicros) override;
    void setRate(double rate) override;
    void setVolume(double volume) override;
    void selectVideoTrack(const QString &id) override;
    void selectAudioTrack(const QString &id) override;
    void selectSubtitleTrack(const QString &id) override;
    void setNativeProperty(const QString &name, const QString &value, Done done) override;
    void observeNativeProperty(const QString &name, Done done) override;
    void nativeCommand(const QStringList &args, Done done) override;
    void readNativeProperty(const QString &name, TextDone done) override;
    void dispose() override;

    // Null once disposed (or when libmpv could not start).
    std::shared_ptr<MpvCore> core() const { return m_core; }
    // With the libmpv video output the first load waits for a video surface.
    bool waitsForSurface() const { return m_needsSurface && !m_surfaceReady; }
    void surfaceReady();

private:
    struct PendingOpen {
        QString url;
        std::optional<qint64> startMicros;
        Done done;
    };
    using Reply = std::function<void(mpv_event *event)>;

    mpv_handle *handle() const { return m_core ? m_core->handle() : nullptr; }
    void pump();
    void handleEvent(mpv_event *event);
    void handleProperty(mpv_event *event);
    quint64 nextReply(Reply reply);
    void commandAsync(const QStringList &args, Reply reply);
    void setString(const QString &name, const QString &value, Done done);
    void startOpen(PendingOpen open);
    void updatePlaying();
    // The error of a failed load; for an https address once it is known whether the server's
    // certificate was refused.
    void reportLoadError(const QString &message);
    void failLater(Done done, const QString &message);

    std::shared_ptr<MpvCore> m_core;
    bool m_disposed = false;
    bool m_needsSurface = false;
    QString m_tlsCaFile;
    QString m_currentUrl;
    bool m_surfaceReady = false;
    std::atomic<bool> m_pumpQueued{false};
    std::optional<PendingOpen> m_pendingOpen;
    QHash<quint64, Reply> m_replies;
    quint64 m_nextReply = 1000;
    QHash<quint64, QString> m_nativeObserved;
    quint64 m_openSerial = 0;
    qint64 m_currentEntry = -1;
    bool m_loaded = false;
    bool m_paused = false;
};

} // namespace telvora
