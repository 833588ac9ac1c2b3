#pragma once
// The media player that forwards every command over channels to a native player end and turns
// its snapshots back into reports. Calls made before the native player exists wait for it and
// go out in the order made; when creation fails they are never sent.

#include "player/bridge/channels.h"
#include "player/media_player.h"

#include <deque>
#include <memory>

namespace telvora {

class PreferenceStore;

inline const QString kExoChannel = QStringLiteral("com.corvanta.telvora/exo");
inline const QString kExoPlayerChannelPrefix = QStringLiteral("com.corvanta.telvora/exo/");
inline const QString kExoEventChannelPrefix = QStringLiteral("com.corvanta.telvora/exo_events/");
inline const QString kTunnelingKey = QStringLiteral("player_tunneling");

struct ExoCreateArgs {
    qint64 cushionMs = 15'000;
    qint64 bufferBytes = 0;
    bool live = true;
    bool tunneling = false;
};

// The stored tunnelling choice; false when absent or without a store.
bool tunnelingEnabled(const PreferenceStore *store);

enum class VideoFit { contain, cover, fill };

class ExoBridgePlayer final : public MediaPlayer {
    Q_OBJECT
public:
    // Sends `create` at once; the answer arrives later.
    ExoBridgePlayer(BinaryMessenger *messenger, const ExoCreateArgs &args, QObject *parent = nullptr);
    ~ExoBridgePlayer() override;

    bool isNative() const override { return false; }
    void open(const QString &url, std::optional<qint64> startMicros, Done done) override;
    void play() override;
    void pause() override;
    void stop();
    void playOrPause();
    void seek(qint64 positionMicros) override;
    void setRate(double rate) override;
    void setVolume(double volume) override;
    void selectVideoTrack(const QString &) override {}
    void selectAudioTrack(const QString &id) override;
    void selectSubtitleTrack(const QString &id) override;
    void setResizeMode(VideoFit fit);
    void setNativeProperty(const QString &name, const QString &value, Done done) override;
    void observeNativeProperty(const QString &name, Done done) override;
    void nativeCommand(const QStringList &args, Done done) override;
    void readNativeProperty(const QString &name, TextDone done) override;
    void dispose() override;

    std::optional<qint64> playerId() const;
    // Runs once the native player id is known (at once when it is); never when creation fails.
    void whenPlayerId(QObject *context, std::function<void(qint64 id)> then);
    BinaryMessenger *messenger() const { return m_shared->messenger; }
    bool disposed() const { return m_shared->disposed; }

    // One snapshot of the native player.
    void onEvent(const QVariant &event);

signals:
    void playerIdKnown(qint64 id);

private:
    // What the answer to `create` still needs after this object is gone.
    struct Shared {
        BinaryMessenger *messenger = nullptr;
        bool disposed = false;
        std::optional<qint64> id;
    };

    void created(const MethodResult &result);
    void invoke(const QString &method, const QVariant &arguments = {}, std::function<void()> answered = {});
    void send(const QString &method, const QVariant &arguments, std::function<void()> answered);
    void pushState(std::optional<bool> playing, std::optional<bool> buffering, std::optional<double> percent,
                   qint64 positionMicros, qint64 durationMicros, double volume);
    void updateTracks(const QVariant &audio, const QVariant &subtitles, const QVariant &audioId,
                      const QVariant &subtitleId);

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<MethodChannel> m_channel;
    std::unique_ptr<EventChannel::Subscription> m_subscription;
    struct Waiting {
        QString method;
        QVariant arguments;
        std::function<void()> answered;
    };
    std::deque<Waiting> m_waiting;
    bool m_creationFailed = false;
    std::optional<QString> m_lastError;
    QString m_trackSignature;
};

} // namespace telvora
