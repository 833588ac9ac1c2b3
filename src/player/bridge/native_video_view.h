#pragma once
// The native-surface view of the bridge player. The native end draws the picture itself; the
// view tells it where on the window (physical pixels) and whether it shows, and leaves that area
// to it. ExoVideoView holds one.

#include "player/bridge/channels.h"

#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace telvora {

class ExoBridgePlayer;
class MediaPlayer;

// Sends one call of the main channel; its answer and errors are ignored.
void exoChannelInvoke(BinaryMessenger *messenger, const QString &method, const QVariantMap &arguments);

// The native counterpart of one view. It outlives its item until the view id is released.
class NativeVideoViewState {
public:
    explicit NativeVideoViewState(BinaryMessenger *messenger) : m_messenger(messenger) {}

    // Waits for the player id, asks for a view id and synchronises.
    static void createNativeView(const std::shared_ptr<NativeVideoViewState> &state, ExoBridgePlayer *player);
    void setActive(bool active);
    void onPlaceholderRect(const QRectF &rect);
    void syncNativeView();
    void dispose();

    std::optional<qint64> viewId() const { return m_viewId; }
    bool disposed() const { return m_disposed; }

private:
    void viewCreated(const MethodResult &result);

    BinaryMessenger *m_messenger;
    std::optional<qint64> m_viewId;
    bool m_disposed = false;
    std::optional<QRectF> m_rect;
    std::optional<QRectF> m_sentRect;
    bool m_active = false;
    std::optional<bool> m_sentVisible;
};

// A box whose window rectangle is measured after every frame and reported when it changes.
class ExoSurfaceBox : public QQuickItem {
    Q_OBJECT
public:
    using RectCallback = std::function<void(const QRectF &physical)>;

    explicit ExoSurfaceBox(QQuickItem *parent = nullptr);
    ~ExoSurfaceBox() override;

    void setDevicePixelRatio(qreal ratio) { m_ratio = ratio; }
    void setRectCallback(RectCallback callback) { m_callback = std::move(callback); }

    // The boxes attached to a window now.
    static const QSet<ExoSurfaceBox *> &liveSurfaceBoxes();
    static void measureAll();
    void measure();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void attach(QQuickWindow *window);
    void detach();

    qreal m_ratio = 1;
    RectCallback m_callback;
    std::optional<QRectF> m_reported;
    bool m_attached = false;
};

// What a view places where the picture goes.
struct NativeVideoPlaceholder {
    qreal devicePixelRatio = 1;
    ExoSurfaceBox::RectCallback onRect;

    ExoSurfaceBox *createRenderObject(QQuickItem *parent) const;
    void updateRenderObject(ExoSurfaceBox *box) const;
};

// The native-surface view of a bridge player; `active` turns false while its page is covered.
class NativeVideoView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(telvora::MediaPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    explicit NativeVideoView(QQuickItem *parent = nullptr);
    ~NativeVideoView() override;

    MediaPlayer *player() const;
    void setPlayer(MediaPlayer *player);
    bool active() const { return m_active; }
    void setActive(bool active);

    const std::shared_ptr<NativeVideoViewState> &state() const { return m_state; }
    ExoSurfaceBox *box() const { return m_box; }

signals:
    void playerChanged();
    void activeChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &now, const QRectF &before) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void start();
    NativeVideoPlaceholder placeholder() const;

    QPointer<ExoBridgePlayer> m_player;
    std::shared_ptr<NativeVideoViewState> m_state;
    ExoSurfaceBox *m_box = nullptr;
    bool m_active = true;
};

} // namespace telvora
