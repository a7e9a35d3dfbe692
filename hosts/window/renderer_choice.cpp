/*
 * Judges SDL's renderer by the names it reports. Renderers that were asked for or are already
 * SDL's software one are settled first; only an OpenGL one has its GL_RENDERER string searched for
 * known software rasterisers.
 */
#include "hosts/window/renderer_choice.h"

#include <algorithm>
#include <cctype>

namespace window {
namespace {

bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
  return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
           // std::tolower is undefined for negative values other than EOF, which a plain char
           // above 127 may be, hence the casts.
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         }) != text.end();
}

}  // namespace

bool IsSoftwareRasteriser(std::string_view gl_renderer) {
  static constexpr std::string_view kSoftware[] = {"llvmpipe",
                                                   "softpipe",
                                                   "swrast",
                                                   "software rasterizer",
                                                   "swiftshader",
                                                   "gdi generic",
                                                   "apple software renderer"};
  return std::any_of(std::begin(kSoftware), std::end(kSoftware),
                     [gl_renderer](auto name) { return ContainsIgnoringCase(gl_renderer, name); });
}

bool PreferSoftwareRenderer(std::string_view asked, const RendererFacts& made) {
  if (!asked.empty() || made.Software) return false;
  // The prefix takes in "opengles2" too. An empty GlRenderer matches no word, so an unknown OpenGL
  // is kept.
  return made.Name.starts_with("opengl") && IsSoftwareRasteriser(made.GlRenderer);
}

}  // namespace window
