// Which of SDL's renderers the window draws with. SDL takes OpenGL where it can; where OpenGL
// is only a software rasteriser (Mesa's llvmpipe on a machine without a GPU driver, and under
// every virtual X server), drawing through it costs many times what SDL's own software renderer
// costs for the same picture, in processor time, wake-ups and memory. So the window keeps SDL's
// choice where it is a hardware renderer and takes the software renderer where it is not,
// unless the user named a renderer (SDL_RENDER_DRIVER), which is then SDL's to honour.
#pragma once

#include <string_view>

namespace window {

// What SDL tells of the renderer it made.
struct RendererFacts {
  std::string_view Name;        // SDL's name for it: "opengl", "opengles2", "software", ...
  bool Software = false;        // SDL's own software renderer (SDL_RENDERER_SOFTWARE)
  std::string_view GlRenderer;  // an OpenGL renderer's GL_RENDERER string; empty if unknown
};

// Whether GL_RENDERER names an OpenGL that draws on the processor: Mesa's llvmpipe, softpipe
// and swrast (alone or under zink), SwiftShader, and the software OpenGL of Windows and macOS.
bool IsSoftwareRasteriser(std::string_view gl_renderer);

// Whether to replace the renderer SDL made by its software renderer: when no renderer was
// asked for (asked: SDL_RENDER_DRIVER, empty when unset) and SDL's OpenGL renderer draws on a
// software rasteriser.
bool PreferSoftwareRenderer(std::string_view asked, const RendererFacts& made);

}  // namespace window
