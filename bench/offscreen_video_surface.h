#pragma once
// A video surface without a display: libmpv's OpenGL render API drawing a player's picture into
// a framebuffer of a surfaceless EGL context (Mesa), on a thread of its own as the scene graph's
// render thread does for the app's video item. It counts the new frames drawn.

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct mpv_render_context;

namespace telvora {
class MpvCore;
}

namespace telvora::bench {

class OffscreenVideoSurface {
public:
    OffscreenVideoSurface(int width, int height);
    ~OffscreenVideoSurface();
    OffscreenVideoSurface(const OffscreenVideoSurface &) = delete;
    OffscreenVideoSurface &operator=(const OffscreenVideoSurface &) = delete;

    // Empty when the context and its framebuffer came up.
    QString error() const { return m_error; }

    // Draws the player's picture from now on (the player's first load waits for this); false
    // when libmpv refused the render context.
    bool attach(std::shared_ptr<MpvCore> core);
    // The render context goes before the player it draws.
    void detach();

    // New frames drawn since the surface was made.
    qint64 framesDrawn() const { return m_frames.load(); }

private:
    void run(int width, int height);
    // Runs `task` on the render thread and waits for it.
    void onRenderThread(const std::function<void()> &task);
    void draw();
    void freeContext();

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::function<void()> m_task;
    bool m_taskDone = false;
    bool m_updateWanted = false;
    bool m_stop = false;
    bool m_started = false;
    QString m_error;
    std::atomic<qint64> m_frames{0};

    // Render thread only.
    struct Gl;
    std::unique_ptr<Gl> m_gl;
    std::shared_ptr<MpvCore> m_core;
    mpv_render_context *m_context = nullptr;
};

} // namespace telvora::bench
