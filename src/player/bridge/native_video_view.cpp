/*
 * Tells the native end where a video view lies on its window and whether to show it.
 * NativeVideoView::start() makes a shared state that waits for the player id and then asks for a
 * view id, while a child ExoSurfaceBox is measured after window frames and hands its rectangle to
 * the state. The state keeps the newest rectangle and active flag, sends them once the view id is
 * known, and afterwards only on change. Pending channel callbacks own the state, so it can outlive
 * the item and give back an id that arrives late; the box refers to it weakly.
 */
#include "player/bridge/native_video_view.h"

#include "player/bridge/exo_bridge_player.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include <cmath>

namespace telvora {

void exoChannelInvoke(BinaryMessenger *messenger, const QString &method, const QVariantMap &arguments)
{
    if (messenger)
        MethodChannel(messenger, kExoChannel).invokeMethod(method, arguments);
}

// ---- NativeVideoViewState

void NativeVideoViewState::createNativeView(const std::shared_ptr<NativeVideoViewState> &state,
                                            ExoBridgePlayer *player)
{
    if (!player || !state->m_messenger)
        return;
    // The player lives on the UI thread beside this state; the state may outlive the item.
    player->whenPlayerId(player, [state](qint64 playerId) {
        // Disposed while waiting: no view is requested, so none has to be released.
        if (state->m_disposed)
            return;
        MethodChannel(state->m_messenger, kExoChannel)
            .invokeMethod(QStringLiteral("viewCreate"), QVariantMap{{QStringLiteral("playerId"), playerId}},
                          [state](const MethodResult &r) { state->viewCreated(r); });
    });
}

void NativeVideoViewState::viewCreated(const MethodResult &result)
{
    if (!result.ok() || result.value.isNull() || !result.value.canConvert<qint64>())
        return;
    const qint64 id = result.value.toLongLong();
    // dispose() ran before the id was known and could not send it, so the view is given back here.
    if (m_disposed) {
        exoChannelInvoke(m_messenger, QStringLiteral("viewDispose"), {{QStringLiteral("id"), id}});
        return;
    }
    m_viewId = id;
    syncNativeView();
}

void NativeVideoViewState::setActive(bool active)
{
    m_active = active;
    syncNativeView();
}

void NativeVideoViewState::onPlaceholderRect(const QRectF &rect)
{
    m_rect = rect;
    syncNativeView();
}

void NativeVideoViewState::syncNativeView()
{
    // The rectangle and flag may arrive before the view id; they are kept, and the sync in
    // viewCreated() sends them.
    if (m_disposed || !m_viewId || !m_rect)
        return;
    const QRectF r = *m_rect;
    if (r != m_sentRect) {
        // With a left of 0.5 and a right of 10.4, the left goes out as 1 and the width as 10,
        // where rounded edges would give 9.
        m_sentRect = r;
        // std::round takes halves away from zero; sizes are rounded differences, not
        // differences of rounded edges.
        exoChannelInvoke(m_messenger, QStringLiteral("viewRect"),
                         {{QStringLiteral("id"), *m_viewId},
                          {QStringLiteral("left"), qint64(std::round(r.left()))},
                          {QStringLiteral("top"), qint64(std::round(r.top()))},
                          {QStringLiteral("width"), qint64(std::round(r.right() - r.left()))},
                          {QStringLiteral("height"), qint64(std::round(r.bottom() - r.top()))}});
    }
    // A rectangle without width or height hides the view. The rectangle has already gone out, so a
    // view is placed before it is shown. The first value is sent even when false, since the unset
    // m_sentVisible differs from both.
    const bool visible = m_active && r.left() < r.right() && r.top() < r.bottom();
    if (visible != m_sentVisible) {
        m_sentVisible = visible;
        exoChannelInvoke(m_messenger, QStringLiteral("viewVisible"),
                         {{QStringLiteral("id"), *m_viewId}, {QStringLiteral("visible"), visible}});
    }
}

// Takes effect once. Without an id there is nothing to release yet; viewCreated() does it if one
// still arrives.
void NativeVideoViewState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_viewId)
        exoChannelInvoke(m_messenger, QStringLiteral("viewDispose"), {{QStringLiteral("id"), *m_viewId}});
}

// ---- ExoSurfaceBox

namespace {
QSet<ExoSurfaceBox *> &boxes()
{
    static QSet<ExoSurfaceBox *> set;
    return set;
}
// Windows whose frame signal is already connected, so that a second box on a window adds no second
// pass.
QSet<QQuickWindow *> &measuredWindows()
{
    static QSet<QQuickWindow *> set;
    return set;
}
} // namespace

ExoSurfaceBox::ExoSurfaceBox(QQuickItem *parent) : QQuickItem(parent) {}

ExoSurfaceBox::~ExoSurfaceBox()
{
    // The base destructor no longer reaches this class's itemChange(), so without this call
    // measureAll() would find a dangling pointer in the set.
    detach();
}

const QSet<ExoSurfaceBox *> &ExoSurfaceBox::liveSurfaceBoxes()
{
    return boxes();
}

void ExoSurfaceBox::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange) {
        // Also covers a move straight from one window to another.
        detach();
        if (value.window)
            attach(value.window);
    }
    QQuickItem::itemChange(change, value);
}

void ExoSurfaceBox::attach(QQuickWindow *window)
{
    m_attached = true;
    boxes().insert(this);
    // One measuring pass per window for the rest of the run, after each frame.
    if (!measuredWindows().contains(window)) {
        measuredWindows().insert(window);
        // A later window may get the same address and must not be taken for one already connected.
        QObject::connect(window, &QObject::destroyed, QCoreApplication::instance(),
                         [window] { measuredWindows().remove(window); });
        // The signal can come from the render thread; queuing it to the application object runs
        // the pass on that object's thread and keeps the connection after this box is gone.
        QObject::connect(window, &QQuickWindow::frameSwapped, QCoreApplication::instance(),
                         [] { ExoSurfaceBox::measureAll(); }, Qt::QueuedConnection);
    }
}

void ExoSurfaceBox::detach()
{
    m_attached = false;
    boxes().remove(this);
}

void ExoSurfaceBox::measureAll()
{
    // A copy: a callback may attach or detach boxes.
    const QSet<ExoSurfaceBox *> copy = boxes();
    // The second lookup passes over a box that an earlier callback detached or destroyed.
    for (ExoSurfaceBox *box : copy)
        if (boxes().contains(box))
            box->measure();
}

void ExoSurfaceBox::measure()
{
    if (!m_attached || !window() || !isComponentComplete())
        return;
    // Both corners are scaled to physical pixels: at a ratio of 2, a 100 by 50 box at (10, 20)
    // spans (20, 40) to (220, 140).
    const QPointF topLeft = mapToScene(QPointF(0, 0)) * m_ratio;
    const QPointF bottomRight = mapToScene(QPointF(width(), height())) * m_ratio;
    const QRectF rect(topLeft, bottomRight);
    if (rect == m_reported)
        return;
    m_reported = rect;
    if (m_callback)
        m_callback(rect);
}

ExoSurfaceBox *NativeVideoPlaceholder::createRenderObject(QQuickItem *parent) const
{
    // Parented after construction, so that joining a window reaches the box's own handler; a
    // parent item does not own its children, so the parent object does.
    auto *box = new ExoSurfaceBox();
    box->setParent(parent);
    box->setParentItem(parent);
    updateRenderObject(box);
    return box;
}

void NativeVideoPlaceholder::updateRenderObject(ExoSurfaceBox *box) const
{
    box->setDevicePixelRatio(devicePixelRatio);
    box->setRectCallback(onRect);
}

// ---- NativeVideoView

NativeVideoView::NativeVideoView(QQuickItem *parent) : QQuickItem(parent)
{
    // No state exists yet, so the callback set here does nothing until start() binds a new one.
    m_box = placeholder().createRenderObject(this);
}

NativeVideoView::~NativeVideoView()
{
    if (m_state)
        m_state->dispose();
}

MediaPlayer *NativeVideoView::player() const
{
    return m_player;
}

void NativeVideoView::setPlayer(MediaPlayer *player)
{
    auto *bridge = qobject_cast<ExoBridgePlayer *>(player);
    if (bridge == m_player)
        return;
    // The old view is given back before one is requested for the new player, and start() does
    // nothing unless m_state is empty.
    if (m_state) {
        m_state->dispose();
        m_state.reset();
    }
    m_player = bridge;
    emit playerChanged();
    if (isComponentComplete())
        start();
}

void NativeVideoView::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
    if (m_state)
        m_state->setActive(active);
}

NativeVideoPlaceholder NativeVideoView::placeholder() const
{
    NativeVideoPlaceholder p;
    p.devicePixelRatio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Weak, so the box's callback does not keep a replaced state alive.
    std::weak_ptr<NativeVideoViewState> weak = m_state;
    p.onRect = [weak](const QRectF &rect) {
        if (auto state = weak.lock())
            state->onPlaceholderRect(rect);
    };
    return p;
}

// Reached from setPlayer() and componentComplete(), so that player and finished item may come in
// either order.
void NativeVideoView::start()
{
    if (!m_player || m_state)
        return;
    m_state = std::make_shared<NativeVideoViewState>(m_player->messenger());
    // Set before the view id is requested, so the first sync already carries the right flag.
    m_state->setActive(m_active);
    placeholder().updateRenderObject(m_box);
    m_box->setSize(size());
    NativeVideoViewState::createNativeView(m_state, m_player);
}

void NativeVideoView::componentComplete()
{
    QQuickItem::componentComplete();
    start();
}

void NativeVideoView::geometryChange(const QRectF &now, const QRectF &before)
{
    QQuickItem::geometryChange(now, before);
    m_box->setSize(now.size());
}

void NativeVideoView::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Joining a window or changing screens can change the ratio; the box uses the new one at its
    // next measurement.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        placeholder().updateRenderObject(m_box);
}

} // namespace telvora
