#pragma once
// The video surface: a Qt Quick item that draws an MpvMediaPlayer's picture through libmpv's
// OpenGL render API. The scene graph must run on OpenGL. The player's first load waits until
// the item's render context exists.

#include "player/media_player.h"

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <mutex>

namespace telvora {

class MpvCore;
class MpvMediaPlayer;

namespace detail {
// Lets libmpv's update callback (any thread) reach the item only while it exists.
struct MpvUpdateRelay {
    std::mutex mutex;
    QQuickItem *item = nullptr;
    void requestUpdate();
};
} // namespace detail

class MpvVideoItem : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::MediaPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

    MediaPlayer *player() const;
    void setPlayer(MediaPlayer *player);

    Renderer *createRenderer() const override;


    std::shared_ptr<MpvCore> core() const { return m_core; }
    std::shared_ptr<detail::MpvUpdateRelay> relay() const { return m_relay; }

signals:
    void playerChanged();

private:
    QPointer<MpvMediaPlayer> m_player;
    std::shared_ptr<MpvCore> m_core;
    std::shared_ptr<detail::MpvUpdateRelay> m_relay;
};

} // namespace telvora
