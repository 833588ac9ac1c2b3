/*
 * Runs a render thread that brings up an OpenGL context with no window system and draws a player's
 * frames into a framebuffer of its own. The constructor blocks until set-up has ended; the thread
 * then sleeps until it is handed a task or libmpv reports an update. Work that needs the GL
 * context goes through a single task slot whose caller waits, while an update only raises a flag
 * that leads to a draw. One mutex and one condition variable serve both, and tasks and draws run
 * with the mutex released.
 */
#include "offscreen_video_surface.h"

#include "player/mpv_media_player.h"
#include "player/mpv_render_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <mpv/render_gl.h>

namespace telvora::bench {

// The few framebuffer calls of the surface itself; libmpv finds its own through the same
// lookup.
struct OffscreenVideoSurface::Gl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint framebuffer = 0;
    GLuint colour = 0;
    int width = 0;
    int height = 0;
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    void(APIENTRY *finish)() = nullptr;

    template <typename F>
    bool resolve(F &function, const char *name)
    {
        function = reinterpret_cast<F>(eglGetProcAddress(name));
        return function != nullptr;
    }
};

namespace {

void *procAddress(void *, const char *name)
{
    return reinterpret_cast<void *>(eglGetProcAddress(name));
}

} // namespace

OffscreenVideoSurface::OffscreenVideoSurface(int width, int height)
{
    m_thread = std::thread([this, width, height] { run(width, height); });
    std::unique_lock lock(m_mutex);
    // Set-up that failed also sets m_started, so the wait ends either way and error() tells the
    // two apart.
    m_wake.wait(lock, [this] { return m_started; });
}

OffscreenVideoSurface::~OffscreenVideoSurface()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void OffscreenVideoSurface::run(int width, int height)
{
    m_gl = std::make_unique<Gl>();
    Gl &gl = *m_gl;
    gl.width = width;
    gl.height = height;
    QString error;
    // Each step needs the one before it; the first to fail names the error and skips the rest. The
    // API is bound before the context is made because a thread's default in EGL is OpenGL ES.
    // Without a surface there is no default framebuffer, hence the one built below.
    gl.display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (gl.display == EGL_NO_DISPLAY || !eglInitialize(gl.display, nullptr, nullptr)) {
        error = QStringLiteral("no surfaceless EGL display (Mesa)");
    } else if (!eglBindAPI(EGL_OPENGL_API)
               || (gl.context = eglCreateContext(gl.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr)) == EGL_NO_CONTEXT
               || !eglMakeCurrent(gl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, gl.context)) {
        error = QStringLiteral("no OpenGL context without a surface");
    } else if (!gl.resolve(gl.genFramebuffers, "glGenFramebuffers") || !gl.resolve(gl.bindFramebuffer, "glBindFramebuffer")
               || !gl.resolve(gl.deleteFramebuffers, "glDeleteFramebuffers")
               || !gl.resolve(gl.genRenderbuffers, "glGenRenderbuffers")
               || !gl.resolve(gl.bindRenderbuffer, "glBindRenderbuffer")
               || !gl.resolve(gl.deleteRenderbuffers, "glDeleteRenderbuffers")
               || !gl.resolve(gl.renderbufferStorage, "glRenderbufferStorage")
               || !gl.resolve(gl.framebufferRenderbuffer, "glFramebufferRenderbuffer")
               || !gl.resolve(gl.checkFramebufferStatus, "glCheckFramebufferStatus") || !gl.resolve(gl.finish, "glFinish")) {
        error = QStringLiteral("OpenGL without framebuffer objects");
    } else {
        gl.genRenderbuffers(1, &gl.colour);
        gl.bindRenderbuffer(GL_RENDERBUFFER, gl.colour);
        gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        gl.genFramebuffers(1, &gl.framebuffer);
        gl.bindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl.colour);
        if (gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            error = QStringLiteral("incomplete framebuffer");
    }
    {
        std::lock_guard lock(m_mutex);
        m_error = error;
        m_started = true;
    }
    m_wake.notify_all();

    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        // A task goes before a draw; an update that is also waiting keeps its flag and is drawn on
        // the next turn.
        m_wake.wait(lock, [this] { return m_stop || m_task || m_updateWanted; });
        if (m_task) {
            // Run unlocked: libmpv may call the update callback from inside.
            std::function<void()> task = std::exchange(m_task, nullptr);
            lock.unlock();
            task();
            lock.lock();
            m_taskDone = true;
            m_wake.notify_all();
        } else if (m_updateWanted) {
            // Cleared before the draw, so an update reported during it raises the flag again and
            // is not lost. Several reported before it share one draw.
            m_updateWanted = false;
            lock.unlock();
            draw();
            lock.lock();
        }
    }
    lock.unlock();

    // libmpv's context and the GL objects go while the GL context is still current. Both names are
    // non-zero only once every function has resolved, so a failed set-up calls no null pointer
    // here.
    freeContext();
    if (gl.framebuffer)
        gl.deleteFramebuffers(1, &gl.framebuffer);
    if (gl.colour)
        gl.deleteRenderbuffers(1, &gl.colour);
    if (gl.display != EGL_NO_DISPLAY) {
        eglMakeCurrent(gl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (gl.context != EGL_NO_CONTEXT)
            eglDestroyContext(gl.display, gl.context);
        eglTerminate(gl.display);
    }
    eglReleaseThread();
}

// One caller at a time, and not the render thread, which would wait for a task only it can run. As
// the caller blocks, the task may capture its locals by reference.
void OffscreenVideoSurface::onRenderThread(const std::function<void()> &task)
{
    std::unique_lock lock(m_mutex);
    m_task = task;
    m_taskDone = false;
    m_wake.notify_all();
    m_wake.wait(lock, [this] { return m_taskDone; });
}

// A null core or a failed set-up is turned away with the old player still attached; when libmpv
// refuses the new context, the old one is already gone.
bool OffscreenVideoSurface::attach(std::shared_ptr<MpvCore> core)
{
    if (!m_error.isEmpty() || !core || !core->handle())
        return false;
    bool ok = false;
    onRenderThread([&] {
        freeContext();
        if (!(m_context = createMpvGlContext(*core, procAddress)))
            return;
        m_core = core;
        mpv_render_context_set_update_callback(
            m_context,
            [](void *self) {
                // libmpv may call this from any thread and forbids its render calls in here, so
                // the drawing is left to the render thread.
                auto *surface = static_cast<OffscreenVideoSurface *>(self);
                {
                    std::lock_guard lock(surface->m_mutex);
                    surface->m_updateWanted = true;
                }
                surface->m_wake.notify_all();
            },
            this);
        // Comes last, so that the render context and its callback are in place before the first
        // load can produce a frame.
        m_core->notifySurfaceReady();
        ok = true;
    });
    return ok;
}

void OffscreenVideoSurface::detach()
{
    onRenderThread([this] { freeContext(); });
}

void OffscreenVideoSurface::draw()
{
    if (!m_context)
        return;
    const uint64_t flags = mpv_render_context_update(m_context);
    renderMpvFrame(m_context, int(m_gl->framebuffer), m_gl->width, m_gl->height);
    // Stands in for the swap: the frame is really drawn before the next one.
    m_gl->finish();
    // An update may ask for a redraw without a new frame; that is drawn too but not counted.
    if (flags & MPV_RENDER_UPDATE_FRAME)
        ++m_frames;
}

void OffscreenVideoSurface::freeContext()
{
    // The context must be freed before the core it was made from; m_core keeps that core alive
    // until then.
    if (m_context)
        mpv_render_context_free(m_context);
    m_context = nullptr;
    m_core.reset();
}

} // namespace telvora::bench
