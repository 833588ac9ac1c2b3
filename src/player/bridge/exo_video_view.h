#pragma once
// The video surface of a bridge player.

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace telvora {

class ExoBridgePlayer;
class MediaPlayer;
class NativeVideoView;

// The video surface of a bridge player with its fit (0 contain, 1 cover, 2 fill). With
// `nativeSurface` it holds a NativeVideoView; otherwise the area stays empty, as an embedded
// foreign view has no counterpart in this toolkit.
class ExoVideoView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::MediaPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(int fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(bool nativeSurface READ nativeSurface WRITE setNativeSurface NOTIFY nativeSurfaceChanged)
    // Handed to its native view: false while its page is covered.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    explicit ExoVideoView(QQuickItem *parent = nullptr);

    MediaPlayer *player() const;
    void setPlayer(MediaPlayer *player);
    int fit() const { return m_fit; }
    void setFit(int fit);
    bool nativeSurface() const { return m_nativeSurface; }
    void setNativeSurface(bool on);
    bool active() const { return m_active; }
    void setActive(bool active);
    NativeVideoView *nativeView() const { return m_native; }

signals:
    void playerChanged();
    void fitChanged();
    void nativeSurfaceChanged();
    void activeChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void show();
    void rebuild();

    QPointer<ExoBridgePlayer> m_player;
    int m_fit = 0;
    bool m_nativeSurface = false;
    bool m_active = true;
    bool m_shown = false;
    NativeVideoView *m_native = nullptr;
};

} // namespace telvora
