// The window's choice of renderer: SDL's own where it is a hardware renderer, SDL's software
// renderer where SDL's OpenGL draws on the processor, and whatever SDL_RENDER_DRIVER names.
#include "hosts/window/renderer_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using window::PreferSoftwareRenderer;
using window::RendererFacts;

TEST(RendererChoice, SoftwareWhereSdlsOpenGlDrawsOnTheProcessorAndNoRendererWasAsked) {
  const struct {
    const char* Asked;  // SDL_RENDER_DRIVER
    RendererFacts Made;
    bool Software;
  } cases[] = {
      // Mesa without a GPU driver, or under a virtual X server, in its versions and guises.
      {"", {"opengl", false, "llvmpipe (LLVM 15.0.6, 256 bits)"}, true},
      {"", {"opengles2", false, "llvmpipe (LLVM 11.0.1, 128 bits)"}, true},
      {"", {"opengl", false, "zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits))"}, true},
      {"", {"opengl", false, "softpipe"}, true},
      {"", {"opengl", false, "Software Rasterizer"}, true},
      {"", {"opengl", false, "Google SwiftShader"}, true},
      {"", {"opengl", false, "GDI Generic"}, true},
      // Hardware, some of it compiled by LLVM too.
      {"", {"opengl", false, "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)"}, false},
      {"", {"opengl", false, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"}, false},
      {"", {"opengl", false, "NVIDIA GeForce RTX 3060/PCIe/SSE2"}, false},
      {"", {"opengles2", false, "virgl (Mesa Intel(R) Xe Graphics (TGL GT2))"}, false},
      // Not OpenGL, or OpenGL that would not say what it is: SDL's choice.
      {"", {"direct3d11", false, ""}, false},
      {"", {"metal", false, ""}, false},
      {"", {"opengl", false, ""}, false},
      // Already the software renderer.
      {"", {"software", true, ""}, false},
      // Asked for: SDL's to honour, llvmpipe or not.
      {"opengl", {"opengl", false, "llvmpipe (LLVM 15.0.6, 256 bits)"}, false},
      {"opengles2", {"opengles2", false, "llvmpipe (LLVM 15.0.6, 256 bits)"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Asked) + " / " + std::string(c.Made.Name) + " / " +
                 std::string(c.Made.GlRenderer));
    EXPECT_EQ(PreferSoftwareRenderer(c.Asked, c.Made), c.Software);
  }
}

}  // namespace
