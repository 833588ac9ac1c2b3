#pragma once
// libmpv's OpenGL render API as the video surface draws through it (the live soak benchmark
// draws the same way without a display). Both calls run on the thread whose OpenGL context is
// current.

struct mpv_render_context;

namespace telvora {

class MpvCore;

using GlProcAddress = void *(*)(void *context, const char *name);

// A render context over the player's instance, finding OpenGL's functions through `address`;
// null when libmpv refuses one.
mpv_render_context *createMpvGlContext(const MpvCore &core, GlProcAddress address);

// Draws the current frame into the framebuffer object `fbo` of `width` × `height`, upright.
void renderMpvFrame(mpv_render_context *context, int fbo, int width, int height);

} // namespace telvora
