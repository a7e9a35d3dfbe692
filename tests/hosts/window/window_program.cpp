/*
 * Starts the tests' child processes (Xvfb, openbox and the program under test) by fork and exec,
 * and turns what they show into images and numbers a test can compare. WindowProgram joins its
 * child to two pipes and a temporary folder: a command goes down one pipe, its answer comes back
 * by the other through ReadLineFrom, and a dump's pictures and state travel as files in the
 * folder. WaitFor builds on this by dumping until a condition holds. The functions at the end work
 * on the log of presents and a dumped palette alone, finding a fade's steps by their brightness.
 */
#include "tests/hosts/window/window_program.h"

#include "hosts/pixels/frame.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Last: Xlib defines names as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#if !defined(VEQAPP_WINDOW_PATH) || !defined(VEQAPP_WINDOW_TEST_PATH)
#error "VEQAPP_WINDOW_PATH and VEQAPP_WINDOW_TEST_PATH must name veqapp-window and its test program"
#endif

namespace windowtest {
namespace {

// On the steady clock, so that a change of the system's time cannot stretch or cut short a
// deadline.
uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Reads one line from fd within the time; "" when none came.
bool ReadLineFrom(int fd, std::string& buffered, std::string& line, int timeout_ms) {
  const uint64_t end = NowMs() + static_cast<uint64_t>(timeout_ms);
  // The buffer is searched before the descriptor is polled, since one read can bring several
  // lines: of "ok\nheld\n" this call returns "ok" and the next one "held", without waiting.
  for (;;) {
    const size_t nl = buffered.find('\n');
    if (nl != std::string::npos) {
      line = buffered.substr(0, nl);
      buffered.erase(0, nl + 1);
      return true;
    }
    const uint64_t now = NowMs();
    if (now >= end) return false;
    pollfd p{fd, POLLIN, 0};
    // A time-out or an interrupted poll goes round again, where the deadline decides.
    if (poll(&p, 1, static_cast<int>(end - now)) <= 0) continue;
    char chunk[512];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    // The other end is closed or the read failed: waiting longer is pointless. A line without its
    // newline stays in the buffer and is not handed out.
    if (n <= 0) return false;
    buffered.append(chunk, static_cast<size_t>(n));
  }
}

// The CRC-32 that PNG chunks carry, by a table filled on the first call. The complement on entry
// undoes the one on exit, so an earlier result passed as crc continues over further data.
uint32_t Crc32(const unsigned char* data, size_t n, uint32_t crc = 0) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = true;
  }
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBe32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

// The length counts the data alone, while the CRC covers the type as well: IEND has length 0 and
// the CRC of its four letters. The type must be four characters long.
void Chunk(std::string& png, const char* type, const std::string& data) {
  PutBe32(png, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  PutBe32(png, Crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}

}  // namespace

bool ReadPpm(const std::string& path, Image& image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  if (!(in >> magic >> w >> h >> max) || magic != "P6" || max != 255) return false;
  // The single white space after the maximum value, which >> leaves unread; without this the
  // pixels would be shifted by one byte.
  in.get();
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  if (!in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size())))
    return false;
  // The caller's image is touched only from here on, once the pixels have been read in full.
  image.W = w;
  image.H = h;
  image.Pixels.resize(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < image.Pixels.size(); ++i)
    image.Pixels[i] = 0xFF000000u | (rgb[i * 3] << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
  return true;
}

bool WritePng(const std::string& path, const Image& image) {
  std::string raw;
  for (int y = 0; y < image.H; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < image.W; ++x) {
      const uint32_t p = image.At(x, y);
      raw.push_back(static_cast<char>(p >> 16));
      raw.push_back(static_cast<char>(p >> 8));
      raw.push_back(static_cast<char>(p));
    }
  }
  // zlib stream of stored deflate blocks, at most 65535 bytes each.
  std::string z = "\x78\x01";
  // The Adler-32 checksum that ends a zlib stream, taken over the bytes before they are cut into
  // blocks.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  // A 720 x 400 image has 400 * (1 + 2160) = 864400 raw bytes: 13 full blocks and a last one of
  // 12445. The test for at == 0 gives an empty image its one, empty, final block.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    // The block's header: 1 marks the last block, and the zero type bits mean stored. Its length
    // and the length's complement follow, low byte first, unlike PNG's own numbers.
    z.push_back(at + n >= raw.size() ? 1 : 0);
    z.push_back(static_cast<char>(n & 0xFF));
    z.push_back(static_cast<char>(n >> 8));
    z.push_back(static_cast<char>(~n & 0xFF));
    z.push_back(static_cast<char>((~n >> 8) & 0xFF));
    z.append(raw, at, n);
    if (raw.empty()) break;
  }
  PutBe32(z, (b << 16) | a);
  std::string ihdr;
  PutBe32(ihdr, static_cast<uint32_t>(image.W));
  PutBe32(ihdr, static_cast<uint32_t>(image.H));
  // The length is given because the zero bytes would otherwise end the string early.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", "");
  std::ofstream out(path, std::ios::binary);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}

std::string Snapshot::Row(int row0) const {
  std::string text;
  for (int c = 0; c < 80; ++c) text.push_back(static_cast<char>(Char(c, row0)));
  return text;
}

VirtualDisplay::VirtualDisplay(int width, int height) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  // The 24 is the screen's depth, which lets GrabScreen take the low 24 bits of a pixel as its
  // colour.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fd = std::to_string(fds[1]);
  pid_ = fork();
  if (pid_ == 0) {
    // Only the child's copy of the write end survives the exec. Xvfb chooses a free display number
    // and writes it there once it is ready, so reading the line both names the server and waits
    // for it.
    fcntl(fds[1], F_SETFD, 0);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-ac", "-noreset", static_cast<char*>(nullptr));
    // Reached only when the exec failed. _exit leaves out the exit handlers and buffered output
    // copied from the test process.
    _exit(127);
  }
  // With the parent's write end closed, an Xvfb that cannot start shows as the end of the pipe at
  // once, not as a wait of 20 seconds.
  close(fds[1]);
  std::string buffered, line;
  if (pid_ > 0 && ReadLineFrom(fds[0], buffered, line, 20000) && !line.empty()) name_ = ":" + line;
  close(fds[0]);
}

WindowManager::WindowManager(const std::string& display_name) {
  pid_ = fork();
  if (pid_ == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    setenv("DISPLAY", display_name.c_str(), 1);
    execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid_ < 0) return;
  // Running once it manages a window: owning the screen's window manager selection is not
  // enough, as a window mapped while openbox still starts may never be shown. A probe window is
  // mapped until openbox takes it into a frame of its own.
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return;
  const ::Window root = DefaultRootWindow(display);
  const uint64_t end = NowMs() + 10000;
  while (!ok_ && NowMs() < end) {
    const ::Window probe = XCreateSimpleWindow(display, root, 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(display, probe);
    XSync(display, False);
    // A probe gets a second, looked at every 20 ms, before a new one replaces it, because one
    // mapped too early may stay unmanaged for good. The ten seconds are checked only between
    // probes.
    for (int waited = 0; waited < 1000 && !ok_; waited += 20) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ::Window tree_root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (XQueryTree(display, probe, &tree_root, &parent, &children, &count)) {
        if (children) XFree(children);
        // A top-level window is the root's child until the window manager puts it into a frame.
        ok_ = parent != root;
      }
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
  }
  XCloseDisplay(display);
}

WindowManager::~WindowManager() {
  // The guard matters beyond tidiness: kill with -1 would signal every process the user may
  // signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

Image GrabScreen(const std::string& display_name) {
  Image image;
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return image;
  const ::Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  if (XImage* grabbed = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap)) {
    image.W = attributes.width;
    image.H = attributes.height;
    image.Pixels.resize(static_cast<size_t>(image.W) * image.H);
    for (int y = 0; y < image.H; ++y)
      for (int x = 0; x < image.W; ++x)
        image.Pixels[static_cast<size_t>(y) * image.W + x] =
            0xFF000000u | (XGetPixel(grabbed, x, y) & 0xFFFFFFu);
    XDestroyImage(grabbed);
  }
  XCloseDisplay(display);
  return image;
}

VirtualDisplay::~VirtualDisplay() {
  // Judged by the process and not by Ok(), so that a server which started but never told its
  // number is ended and reaped too.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

WindowProgram::WindowProgram(const ProgramOptions& options) {
  char dir[] = "/tmp/veqapp-window-test-XXXXXX";
  if (!mkdtemp(dir)) return;
  directory_ = dir;
  int to[2], from[2];
  // Close-on-exec keeps these ends out of other children, which would otherwise hold a pipe open
  // and hide its end from the reader.
  if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0) return;
  // The child's ends, by numbers that stay valid in it after the fork.
  const std::string control = std::to_string(to[0]) + "," + std::to_string(from[1]);
  const std::string output = directory_ + "/output.txt";
  pid_ = fork();
  if (pid_ == 0) {
    if (chdir(options.StartIn.empty() ? directory_.c_str() : options.StartIn.c_str()) != 0)
      _exit(126);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    // No session bus: one that does not exist, so that a library asking for the bus gets no
    // answer, launches none (as libdbus does under X without an address) and never reaches the
    // bus of the desktop the tests run on.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + directory_ + "/no-session-bus").c_str(), 1);
    if (options.Display.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", options.Display.c_str(), 1);
    if (options.AudioDriver.empty())
      unsetenv("SDL_AUDIODRIVER");
    else
      setenv("SDL_AUDIODRIVER", options.AudioDriver.c_str(), 1);
    // Under AddressSanitizer the window system's own libraries (D-Bus, the OpenGL driver that
    // is unloaded before the end) leave allocations behind that LeakSanitizer would count as
    // the program's and report through the exit status.
    const char* asan = getenv("ASAN_OPTIONS");
    // Added after the options already there, which are kept.
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    if (options.RenderDriver.empty())
      unsetenv("SDL_RENDER_DRIVER");
    else
      setenv("SDL_RENDER_DRIVER", options.RenderDriver.c_str(), 1);
    if (options.Control) {
      fcntl(to[0], F_SETFD, 0);
      fcntl(from[1], F_SETFD, 0);
      setenv(window::kTestControlVariable, control.c_str(), 1);
    } else {
      // A channel inherited from the tests' own environment must not reach a program run without
      // one.
      unsetenv(window::kTestControlVariable);
    }
    // Applied last, so a test can override what was set above, even the channel's variable. The
    // first '=' splits: "VEQAPP_VERBOSE=" sets an empty value, "VEQAPP_VERBOSE" alone unsets it.
    for (const std::string& setting : options.Environment) {
      const size_t equals = setting.find('=');
      if (equals == std::string::npos)
        unsetenv(setting.c_str());
      else
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    const char* path = options.Control ? VEQAPP_WINDOW_TEST_PATH : VEQAPP_WINDOW_PATH;
    std::vector<char*> arguments = {const_cast<char*>(path)};
    for (const std::string& argument : options.Arguments)
      arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    execv(path, arguments.data());
    _exit(127);
  }
  // The parent drops the child's ends; while it held from[1] itself, a read could not see that the
  // program had ended.
  close(to[0]);
  close(from[1]);
  to_program_ = to[1];
  from_program_ = from[0];
  // Writing to a program that has ended then makes Send return false instead of killing the test
  // process.
  signal(SIGPIPE, SIG_IGN);
}

WindowProgram::~WindowProgram() {
  // A child already reaped by WaitExit is left alone, as its number may belong to another process
  // by now.
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (to_program_ >= 0) close(to_program_);
  if (from_program_ >= 0) close(from_program_);
  if (!directory_.empty()) {
    std::error_code ignored;
    // The program's output and dumps go with the folder, so ErrorOutput has to be read before
    // this.
    std::filesystem::remove_all(directory_, ignored);
  }
}

bool WindowProgram::Send(const std::string& line) {
  if (to_program_ < 0) return false;
  const std::string text = line + "\n";
  // True means that the pipe took the line, not that the program has acted on it.
  return write(to_program_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::string WindowProgram::ReadReply(int timeout_ms) {
  std::string line;
  if (from_program_ < 0 || !ReadLineFrom(from_program_, buffered_, line, timeout_ms)) return "";
  return line;
}

// Answers are matched to commands by order alone, so a line still due, such as the "held" after
// "hold-black", has to be read with ReadReply before the next Command.
std::string WindowProgram::Command(const std::string& line, int timeout_ms) {
  if (!Send(line)) return "";
  return ReadReply(timeout_ms);
}

bool WindowProgram::Dump(Snapshot& snapshot) {
  // Two names in turn keep the folder small, however many dumps a long WaitFor takes.
  const std::string prefix = directory_ + "/dump" + std::to_string(dumps_++ % 2);
  const std::string reply = Command("dump " + prefix);
  if (reply != "ok") {
    ADD_FAILURE() << "no answer to a dump (" << reply << "); the program wrote:\n" << ErrorOutput();
    return false;
  }
  std::ifstream state(prefix + ".state", std::ios::binary);
  state.read(reinterpret_cast<char*>(&snapshot.State), sizeof snapshot.State);
  // The eight bytes include the closing zero. The state is read as raw memory, so both programs
  // must be built with the same DumpedState.
  if (!state || std::memcmp(snapshot.State.Magic, "VEQWIN1", 8) != 0 ||
      !ReadPpm(prefix + ".ppm", snapshot.Frame) ||
      !ReadPpm(prefix + "-window.ppm", snapshot.Window)) {
    ADD_FAILURE() << "a dump could not be read back";
    return false;
  }
  return true;
}

bool WindowProgram::WaitFor(const std::function<bool(const Snapshot&)>& done, Snapshot& last,
                            std::string_view what, int timeout_ms, bool report) {
  const uint64_t end = NowMs() + static_cast<uint64_t>(timeout_ms);
  // The condition is tried on a dump before the clock is looked at, so even a time-out of 0 gives
  // it one chance. A failed dump ends the wait and fails the test whatever report says.
  while (Dump(last)) {
    if (done(last)) return true;
    if (NowMs() >= end) {
      if (!report) return false;
      std::string screen;
      for (int r = 0; r < 25; ++r) screen += last.Row(r) + "\n";
      ADD_FAILURE() << "timed out waiting for " << what << "; the screen:\n" << screen;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return false;
}

int WindowProgram::WaitExit(int timeout_ms) {
  if (pid_ <= 0) return -1;
  const uint64_t end = NowMs() + static_cast<uint64_t>(timeout_ms);
  while (!exited_) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      // A death by signal is told as shells tell it: SIGTERM, 15, gives 143.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (NowMs() >= end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      // Marked as ended with status_ still -1, so later calls return -1 again and the destructor
      // does not signal the number.
      exited_ = true;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

std::string WindowProgram::ErrorOutput() const {
  std::ifstream in(directory_ + "/output.txt");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Presented> ParsePresents(const std::string& reply) {
  std::vector<Presented> presents;
  std::istringstream in(reply);
  std::string word;
  in >> word;  // "presents"
  while (in >> word) {
    Presented p;
    // A word without all four numbers is passed over, and the empty reply of a time-out gives an
    // empty log.
    if (std::sscanf(word.c_str(), "%lu:%lu:%u:%ld", &p.Frame, &p.Micros, &p.Level, &p.Pixels) == 4)
      presents.push_back(p);
  }
  return presents;
}

uint32_t LevelAtStep(const window::DumpedState& state, int k, bool out) {
  uint8_t dac[768];
  // For a component of 40, step 10 gives 30 on the way out and 10 on the way in; step 50 gives 0
  // and 40.
  for (int i = 0; i < 768; ++i)
    dac[i] =
        static_cast<uint8_t>(out ? std::max(state.Dac[i] - k, 0) : std::min<int>(state.Dac[i], k));
  uint32_t level = 0;
  for (int i = 0; i < 16; ++i) {
    const uint32_t rgb = pixels::DacRgb(dac, state.Palette[i]);
    level += (rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF);
  }
  return level;
}

std::vector<SeenStep> FadeStepsSeen(const std::vector<Presented>& log, size_t& from,
                                    const window::DumpedState& state, bool out) {
  std::vector<SeenStep> seen;
  for (int k = 1; k <= PaletteOf(state).Largest; ++k) {
    const uint32_t level = LevelAtStep(state, k, out);
    size_t at = from;
    while (at < log.size() && log[at].Level != level) ++at;
    // A step not presented leaves `from` alone, so the next is sought from the same place. With
    // levels 900, 880, 860 for steps 1 to 3 and a log of 900, 860, steps 1 and 3 are found and
    // `from` ends at 1.
    if (at == log.size()) continue;
    seen.push_back({k, log[at].Frame});
    from = at;
  }
  return seen;
}

std::vector<int> MissingFadeSteps(const std::vector<Presented>& log, size_t& from,
                                  const window::DumpedState& state, bool out) {
  std::vector<int> missing;
  int next = 1;
  for (const SeenStep& step : FadeStepsSeen(log, from, state, out)) {
    // With a largest component of 5 and steps 2 and 4 seen, this adds 1 and then 3, and the loop
    // after it adds 5.
    for (; next < step.Step; ++next) missing.push_back(next);
    next = step.Step + 1;
  }
  for (; next <= PaletteOf(state).Largest; ++next) missing.push_back(next);
  return missing;
}

Palette PaletteOf(const window::DumpedState& state) {
  Palette palette;
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) {
      // Largest stays in the DAC's own units, which are a fade's steps, while Level sums the
      // converted 8-bit components. The two run through red, green and blue in opposite order,
      // which a maximum and a sum do not notice.
      palette.Largest = std::max<int>(palette.Largest, state.Dac[state.Palette[i] * 3 + c]);
      palette.Level += pixels::DacRgb(state.Dac, state.Palette[i]) >> (c * 8) & 0xFF;
    }
  return palette;
}

FadeSpan SpanOf(const std::vector<Presented>& log, size_t from, uint32_t start_level,
                uint32_t end_level) {
  FadeSpan span;
  size_t first = from;
  while (first < log.size() && log[first].Level == start_level) ++first;
  // For levels 900, 900, 880, 400, 0 from 900 to 0, first is 2 and last is 4: three presents. A
  // fade seen in one picture has first equal to last, so zero frames and one present.
  size_t last = first;
  while (last < log.size() && log[last].Level != end_level) ++last;
  if (first >= log.size() || last >= log.size()) return span;
  span.Found = true;
  span.Frames = log[last].Frame - log[first].Frame;
  span.Micros = log[last].Micros - log[first].Micros;
  span.Presents = static_cast<int>(last - first + 1);
  return span;
}

}  // namespace windowtest
