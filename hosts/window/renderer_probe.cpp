#include "hosts/window/renderer_probe.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "hosts/window/speaker.h"

namespace window {
namespace {

// Longer than any driver takes to start; a child that has not answered by then is stopped.
constexpr int kProbeTimeoutMs = 10000;

// The child: SDL's renderer on a hidden window, as the window itself would make it.
ProbedRenderer MakeRenderer() {
  ProbedRenderer probed;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return probed;
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, 0);
  SDL_RendererInfo info{};
  if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) return probed;
  probed.Made = true;
  std::strncpy(probed.Name, info.name ? info.name : "", sizeof probed.Name - 1);
  probed.Software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  // An OpenGL renderer's context is current on the thread that made it.
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto get_string = SDL_GL_GetCurrentContext()
                              ? reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"))
                              : nullptr;
  const unsigned char* gl = get_string ? get_string(kGlRenderer) : nullptr;
  if (gl) std::strncpy(probed.GlRenderer, reinterpret_cast<const char*>(gl), 255);
  return probed;
}

bool ReadAll(int fd, char* to, size_t size) {
  size_t got = 0;
  while (got < size) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kProbeTimeoutMs) <= 0) return false;
    const ssize_t n = read(fd, to + got, size - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

ProbedRenderer ProbeRenderer() {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    // What a driver says on its way is the renderer's own to say, if it is chosen.
    if (!Speaker::Verbose()) {
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
    }
    const ProbedRenderer probed = MakeRenderer();
    const ssize_t written = write(pipe_fds[1], &probed, sizeof probed);
    _exit(written == static_cast<ssize_t>(sizeof probed) ? 0 : 1);
  }
  close(pipe_fds[1]);
  ProbedRenderer probed;
  if (child < 0 || !ReadAll(pipe_fds[0], reinterpret_cast<char*>(&probed), sizeof probed))
    probed = {};
  close(pipe_fds[0]);
  if (child > 0) {
    kill(child, SIGKILL);  // done with, or given up on
    waitpid(child, nullptr, 0);
  }
  probed.Name[sizeof probed.Name - 1] = probed.GlRenderer[sizeof probed.GlRenderer - 1] = '\0';
  return probed;
}

}  // namespace window
