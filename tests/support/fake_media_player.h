#pragma once
// A media player that does what a test tells it: it logs every operation, completes opens
// at once or when told, and lets the test send any report.

#include "player/media_player.h"

#include <QMap>

#include <deque>

namespace telvora {

class FakeMediaPlayer final : public MediaPlayer {
    Q_OBJECT
public:
    explicit FakeMediaPlayer(QObject *parent = nullptr) : MediaPlayer(parent) {}

    bool isNative() const override { return native; }
    void open(const QString &url, std::optional<qint64> startMicros, Done done) override;
    void play() override { log << QStringLiteral("play"); }
    void pause() override { log << QStringLiteral("pause"); }
    void seek(qint64 positionMicros) override { log << QStringLiteral("seek %1").arg(positionMicros); }
    void setRate(double rate) override { log << QStringLiteral("rate %1").arg(rate); }
    void setVolume(double volume) override { log << QStringLiteral("volume %1").arg(volume); }
    void selectVideoTrack(const QString &id) override;
    void selectAudioTrack(const QString &id) override;
    void selectSubtitleTrack(const QString &id) override;
    void setNativeProperty(const QString &name, const QString &value, Done done) override;
    void observeNativeProperty(const QString &name, Done done) override;
    void nativeCommand(const QStringList &args, Done done) override;
    void readNativeProperty(const QString &name, TextDone done) override;
    void dispose() override;

    // Completes held opens, oldest first (all of them when count is negative).
    void completeOpens(bool ok = true, int count = -1);
    int heldOpens() const { return int(m_heldOpens.size()); }
    // Entries of the log that start with `prefix`.
    QStringList logged(const QString &prefix) const;

    using MediaPlayer::reportBuffering;
    using MediaPlayer::reportBufferPercent;
    using MediaPlayer::reportCompleted;
    using MediaPlayer::reportDuration;
    using MediaPlayer::reportPlaying;
    using MediaPlayer::reportPosition;
    using MediaPlayer::reportTracks;
    using MediaPlayer::reportVideoParams;
    using MediaPlayer::reportVolume;
    using MediaPlayer::reportWidth;
    void reportError(const QString &message) { emit errorOccurred(message); }
    void reportNative(const QString &name, const QString &value) { emit nativePropertyChanged(name, value); }
    // Sets the size the player knows without reporting it.
    void setKnownSize(int width, int height);

    bool native = true;
    bool holdOpen = false;
    QString failingProperty; // setting this one fails
    QMap<QString, QString> nativeValues;
    QStringList log;
    QStringList subscriptions; // signals in the order they were connected
    bool disposed = false;

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    std::deque<Done> m_heldOpens;
};

} // namespace telvora
