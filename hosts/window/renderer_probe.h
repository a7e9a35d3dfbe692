// What SDL's own choice of renderer would be on this display, found out in a child process
// that makes it on a hidden window and says what it made. So a window that is then drawn with
// SDL's software renderer never loads the OpenGL driver it turned down (Mesa's llvmpipe keeps a
// thread per core and tens of megabytes for as long as the process lives once loaded), and a
// driver that fails or crashes on the way costs the child, not the program.
#pragma once

#include "hosts/window/renderer_choice.h"

namespace window {

struct ProbedRenderer {
  bool Made = false;  // the child made a renderer and told of it
  char Name[32] = "";
  bool Software = false;
  char GlRenderer[256] = "";
  RendererFacts Facts() const { return {Name, Software, GlRenderer}; }
};

// Makes SDL's renderer in a child process; to be called before this process opens SDL's video,
// while it has no thread but its own.
ProbedRenderer ProbeRenderer();

}  // namespace window
