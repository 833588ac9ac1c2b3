#pragma once
// What a browsing screen hands to the player: the item to play, the list to zap through and
// the callbacks of the film and episode pages.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace telvora {

// The item to play: a channel, or a film or episode dressed as one (its title and play URL).
// Two items are the same when their stream URLs are equal.
struct PlayerChannel {
    QString name;
    QString url;
    bool operator==(const PlayerChannel &) const = default;
};

enum class VodKind { movie, episode };

// The failure kinds, which with VodKind choose the error message. certificateRefused: the
// stream's server showed a certificate that does not prove it is the host in the address.
enum class PlayerError { tooHeavy, noResponse, failed, certificateRefused };

struct VodPlayback {
    VodKind kind = VodKind::movie;
    std::function<void()> onPreviousEpisode;
    std::function<void()> onNextEpisode;
    bool isEpisode = false;
    QString item;
    std::optional<qint64> startMicros;
    // Must capture the film or episode it was built for: the last report of an item can
    // arrive after the page has moved on to the next one.
    std::function<void(qint64 positionMicros, qint64 durationMicros)> onProgress;
    std::function<void()> onFinished;
};

struct PlayerView {
    PlayerChannel channel;
    std::function<void(const PlayerChannel &)> onChannelSelected;
    std::shared_ptr<const QList<PlayerChannel>> channelList;
    std::function<void()> onBack;
    bool autoHideControls = true;
    QObject *fullscreenRequest = nullptr; // the page's one-shot fullscreen notifier, or none
    std::function<void(const PlayerChannel &)> onZap;
    std::optional<VodPlayback> vod;
    std::function<void()> onExitFullscreen;
};

} // namespace telvora
