/*
 * Shows a player's picture in a Qt Quick scene. MpvVideoItem holds the player's core,
 * synchronize() copies it to the renderer, and render() rebuilds the libmpv context when the core
 * has changed, then draws. New frames come back through MpvUpdateRelay, which queues an item
 * update and so another render(). The relay is shared because the renderer can outlive the item.
 */
#include "player/mpv_video_item.h"

#include "player/mpv_media_player.h"
#include "player/mpv_render_gl.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QtQml/qqml.h>

#include <mpv/render_gl.h>

namespace telvora {

void detail::MpvUpdateRelay::requestUpdate()
{
    // Held while posting, so the item's destructor cannot finish in between; the queued call moves
    // the update to the item's thread.
    std::lock_guard lock(mutex);
    if (item)
        QMetaObject::invokeMethod(item, &QQuickItem::update, Qt::QueuedConnection);
}

namespace {

void *procAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

class MpvRenderer final : public QQuickFramebufferObject::Renderer {
public:
    ~MpvRenderer() override { freeContext(); }

    void synchronize(QQuickFramebufferObject *item) override
    {
        // Qt blocks the GUI thread during synchronize(), so the item is read without a lock.
        auto *video = static_cast<MpvVideoItem *>(item);
        m_wantedCore = video->core();
        m_relay = video->relay();
    }

    void render() override
    {
        if (m_wantedCore != m_core) {
            freeContext();
            // Set before the context is created, so a refused context is not retried every frame;
            // the surface stays black until the core changes.
            m_core = m_wantedCore;
            createContext();
        }
        QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
        if (!m_context) {
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        // Qt binds the item's framebuffer and sets the viewport to its size before render().
        GLint fbo = 0;
        GLint viewport[4] = {0, 0, 0, 0};
        gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
        gl->glGetIntegerv(GL_VIEWPORT, viewport);
        renderMpvFrame(m_context, int(fbo), viewport[2], viewport[3]);
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    void createContext()
    {
        if (!m_core || !(m_context = createMpvGlContext(*m_core, procAddress)))
            return;
        // libmpv keeps this raw pointer; m_relay holds the relay alive until the destructor has
        // freed the context.
        auto *relay = m_relay.get();
        mpv_render_context_set_update_callback(
            m_context, [](void *r) { static_cast<detail::MpvUpdateRelay *>(r)->requestUpdate(); }, relay);
        m_core->notifySurfaceReady();
    }

    void freeContext()
    {
        // The render context goes before the core it draws.
        if (m_context)
            mpv_render_context_free(m_context);
        m_context = nullptr;
        m_core.reset();
    }

    std::shared_ptr<MpvCore> m_core;
    std::shared_ptr<MpvCore> m_wantedCore;
    std::shared_ptr<detail::MpvUpdateRelay> m_relay;
    mpv_render_context *m_context = nullptr;
};

} // namespace

MpvVideoItem::MpvVideoItem(QQuickItem *parent)
    : QQuickFramebufferObject(parent), m_relay(std::make_shared<detail::MpvUpdateRelay>())
{
    m_relay->item = this;
}

MpvVideoItem::~MpvVideoItem()
{
    // Waits out a requestUpdate() in progress; later ones find null.
    std::lock_guard lock(m_relay->mutex);
    m_relay->item = nullptr;
}

MediaPlayer *MpvVideoItem::player() const
{
    return m_player.data();
}

void MpvVideoItem::setPlayer(MediaPlayer *player)
{
    // A player of another kind casts to null and is handled as no player.
    auto *mpv = qobject_cast<MpvMediaPlayer *>(player);
    if (mpv == m_player)
        return;
    m_player = mpv;
    m_core = mpv ? mpv->core() : nullptr;
    emit playerChanged();
    update();
}

QQuickFramebufferObject::Renderer *MpvVideoItem::createRenderer() const
{
    return new MpvRenderer;
}

} // namespace telvora
