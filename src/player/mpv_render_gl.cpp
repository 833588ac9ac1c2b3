/*
 * Binds libmpv's OpenGL renderer to a framebuffer chosen by the caller. A context made by
 * createMpvGlContext is passed to renderMpvFrame for each frame, and the caller frees it before
 * the core's handle ends.
 */
#include "player/mpv_render_gl.h"

#include "player/mpv_media_player.h"

#include <mpv/render_gl.h>

namespace telvora {

mpv_render_context *createMpvGlContext(const MpvCore &core, GlProcAddress address)
{
    if (!core.handle())
        return nullptr;
    mpv_opengl_init_params gl{address, nullptr};
    char api[] = MPV_RENDER_API_TYPE_OPENGL;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, api},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context *context = nullptr;
    if (mpv_render_context_create(&context, core.handle(), params) < 0)
        return nullptr;
    return context;
}

void renderMpvFrame(mpv_render_context *context, int fbo, int width, int height)
{
    // The last field is the internal format; 0 tells libmpv it is unknown.
    mpv_opengl_fbo target{fbo, width, height, 0};
    int flipY = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &target},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(context, params);
}

} // namespace telvora
