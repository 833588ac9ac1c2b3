#pragma once
// A native player end of our own, in this process: it answers the bridge's channels with
// players over libmpv and draws each native view's picture into the rectangle it is told,
// through an mpv render item placed under the window's other items.

#include "player/bridge/channels.h"
#include "player/media_player.h"

#include <QPointer>
#include <QRect>

#include <map>
#include <memory>

class QQuickItem;

namespace telvora {

class MpvMediaPlayer;
class MpvVideoItem;

class MpvNativeEnd final : public PlatformChannels {
    Q_OBJECT
public:
    // `videoOutput`/`audioOutput` as for the libmpv player ("null" in tests).
    explicit MpvNativeEnd(QString videoOutput = QStringLiteral("libmpv"), QString audioOutput = {},
                          QObject *parent = nullptr);
    ~MpvNativeEnd() override;

    // The process's end, made on first use.
    static MpvNativeEnd &instance();

    // The item under which native views draw (a window's content item); none: views only
    // keep their rectangle.
    void setSurfaceLayer(QQuickItem *layer);

    int playerCount() const { return int(m_players.size()); }
    MpvMediaPlayer *player(qint64 id) const;
    struct View {
        qint64 playerId = 0;
        QRect rect; // physical pixels of the window
        bool visible = false;
        QPointer<MpvVideoItem> item;
    };
    const View *view(qint64 id) const;

private:
    struct Player;

    void onMain(const QString &method, const QVariant &arguments, const Result &result);
    void onPlayer(qint64 id, const QString &method, const QVariant &arguments, const Result &result);
    qint64 create(const QVariantMap &arguments);
    void release(qint64 id);
    void scheduleSnapshot(qint64 id);
    QVariantMap snapshot(const Player &p) const;
    void placeView(View &view);

    QString m_videoOutput;
    QString m_audioOutput;
    QPointer<QQuickItem> m_layer;
    qint64 m_nextId = 1;
    std::map<qint64, std::unique_ptr<Player>> m_players;
    std::map<qint64, View> m_views;
};

} // namespace telvora
