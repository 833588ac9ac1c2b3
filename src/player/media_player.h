#pragma once
// The player the controller drives: reports (signals plus the last known values) and
// operations that complete later. Implemented over libmpv (MpvMediaPlayer) and by a fake for
// tests. Everything runs on the thread that owns the object.

#include "player/media_tracks.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace telvora {

struct VideoParams {
    int width = 0;
    int height = 0;
    int rotate = 0;
    bool operator==(const VideoParams &) const = default;
};

// The last value of every report; kept when the back-end stops knowing one (after an unload),
// so a final progress report still has the real position.
struct MediaPlayerState {
    bool playing = false;
    bool buffering = false;
    double bufferPercent = 0;
    MediaTracks tracks;
    int width = 0;
    int height = 0;
    VideoParams videoParams;
    qint64 positionMicros = 0;
    qint64 durationMicros = 0;
    double volume = 100;
    double rate = 1;
    bool completed = false;
};

struct MediaPlayerConfig {
    qint64 bufferBytes = 48 * 1024 * 1024;
    // libmpv's video and audio outputs: "libmpv" draws through a video surface; tests use "null".
    QString videoOutput = QStringLiteral("libmpv");
    QString audioOutput; // empty: libmpv's default
    // Certificates of https streams are checked against this PEM file of authorities; empty:
    // the system's trust store.
    QString tlsCaFile;
};

class MediaPlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its controller")
public:
    using Done = std::function<void(bool ok)>;
    using TextDone = std::function<void(const QString &text)>;

    explicit MediaPlayer(QObject *parent = nullptr) : QObject(parent) {}

    const MediaPlayerState &state() const { return m_state; }

    // True when the back-end takes libmpv options, observers and commands.
    virtual bool isNative() const = 0;

    // Opens the media and lets it play; `done` tells whether the open was accepted.
    virtual void open(const QString &url, std::optional<qint64> startMicros, Done done) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(qint64 positionMicros) = 0;
    virtual void setRate(double rate) = 0;
    virtual void setVolume(double volume) = 0;
    virtual void selectVideoTrack(const QString &id) = 0;
    virtual void selectAudioTrack(const QString &id) = 0;
    virtual void selectSubtitleTrack(const QString &id) = 0;

    // libmpv only; elsewhere they complete with false (reads with an empty text).
    virtual void setNativeProperty(const QString &name, const QString &value, Done done) = 0;
    // Changes arrive through nativePropertyChanged, as text (empty when unavailable).
    virtual void observeNativeProperty(const QString &name, Done done) = 0;
    virtual void nativeCommand(const QStringList &args, Done done) = 0;
    virtual void readNativeProperty(const QString &name, TextDone done) = 0;

    // Stops everything; afterwards nothing is reported and no completion runs.
    virtual void dispose() = 0;

    // The error report of a stream whose server's certificate was refused (untrusted, expired,
    // or made out for another host).
    static const QString kCertificateRejected;

signals:
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void bufferPercentChanged(double percent);
    void tracksChanged(const telvora::MediaTracks &tracks);
    void widthChanged(int width);
    void videoParamsChanged(const telvora::VideoParams &params);
    void positionChanged(qint64 micros);
    void durationChanged(qint64 micros);
    void volumeChanged(double volume);
    void rateChanged(double rate);
    void completedChanged(bool completed);
    void errorOccurred(const QString &message);
    void nativePropertyChanged(const QString &name, const QString &value);

protected:
    // Store the value, then report it.
    void reportPlaying(bool v);
    void reportBuffering(bool v);
    void reportBufferPercent(double v);
    void reportTracks(const MediaTracks &v);
    void reportWidth(int v);
    void reportVideoParams(const VideoParams &v);
    void reportPosition(qint64 v);
    void reportDuration(qint64 v);
    void reportVolume(double v);
    void reportRate(double v);
    void reportCompleted(bool v);

    MediaPlayerState m_state;
};

} // namespace telvora
