// A small program on the terminal host for the end-to-end tests: instead of the system it runs
// one probe, chosen by its first argument, and reports what the virtual PC saw in a file given
// as the second.
//
//   keys FILE    every key read from the console, one line each ("65", or "0 72")
//   batches FILE reads keys only every 1.5 s: each time one line with the characters taken
//   screen FILE  all 256 glyphs in many colours, a changed DAC colour, a cursor; writes what text
//                memory and the DAC hold; keys: c moves the cursor, h/u/o set the shapes,
//                d changes a DAC colour again, b sounds tones, q ends
//   fade FILE    a fade out and in of a full screen; writes their real durations (microseconds)
//                and the process's wake-ups through each;
//                keys: q ends, c crashes
//   mouse FILE   the mouse driver's event handler; every call as "x y buttons"
//   error        a report file that cannot be created: the run-time error
//   crash        text on the screen, then a crash
//   idle         text on the screen, then waits for keys forever
//   flood        a new screen every frame, forever
//   report       a report of 200 lines written to VEQ.APP, then the end
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/terminal/terminal_host.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/registers.h"
#include "platform/text_file.h"
#include "platform/vga.h"
#include "screen/palette_fader.h"

namespace {

std::string g_file;

FILE* Report() {
  FILE* f = std::fopen(g_file.c_str(), "a");
  if (!f) std::abort();
  return f;
}

void Line(const std::string& text) {
  FILE* f = Report();
  std::fprintf(f, "%s\n", text.c_str());
  std::fclose(f);
}

void SetCursor(int column, int row, int start, int end) {
  pc::Registers r;
  r.ax = 0x0100;
  r.cx = static_cast<uint16_t>((start << 8) | end);
  pc::Int10(r);
  r = {};
  r.ax = 0x0200;
  r.dx = static_cast<uint16_t>((row << 8) | column);
  pc::Int10(r);
}

void SetDac(int index, int red, int green, int blue) {
  pc::PortOut(0x3C8, static_cast<uint8_t>(index));
  pc::PortOut(0x3C9, static_cast<uint8_t>(red));
  pc::PortOut(0x3C9, static_cast<uint8_t>(green));
  pc::PortOut(0x3C9, static_cast<uint8_t>(blue));
}

// What the screen holds, cell by cell: glyph, foreground and background colour; then the cursor.
void DumpScreen() {
  FILE* f = Report();
  const uint8_t* text = pc::TextMemory();
  for (int i = 0; i < 2000; ++i) {
    uint8_t c = text[i * 2], a = text[i * 2 + 1];
    std::fprintf(f, "%u %06x %06x %d\n", static_cast<unsigned>(pc::kCp437ToUnicode[c]),
                 pc::AttributeColourRgb(a & 15), pc::AttributeColourRgb((a >> 4) & 7),
                 (a & 0x80) ? 1 : 0);
  }
  std::fprintf(f, "end\n");
  std::fclose(f);
}

void KeysProbe() {
  pc::WriteLine("ready");
  for (;;) {
    uint8_t c = pc::ReadKey();
    if (c == 0)
      Line("0 " + std::to_string(pc::ReadKey()));
    else
      Line(std::to_string(c));
  }
}

void BatchesProbe() {
  pc::WriteLine("ready");
  for (;;) {
    pc::Delay(1500);
    std::string batch;
    while (pc::KeyPressed()) batch.push_back(static_cast<char>(pc::ReadKey()));
    if (!batch.empty()) Line(batch);
  }
}

void ScreenProbe() {
  for (int i = 0; i < 2000; ++i) {
    int attr = (i / 7) & 0x7F;
    if (i % 97 == 5) attr |= 0x80;  // a few blinking cells
    pc::PokeW(pc::kColourTextSegment, static_cast<uint16_t>(i * 2),
              static_cast<uint16_t>((attr << 8) | (i & 255)));
  }
  SetDac(1, 10, 40, 20);  // attribute colour 1 through DAC entry 1: not the usual blue
  SetCursor(10, 5, 6, 7);
  DumpScreen();
  int column = 10;
  for (;;) {
    uint8_t key = pc::ReadKey();
    switch (key) {
      case 'c':
        SetCursor(++column, 6, 6, 7);
        break;
      case 'h':
        SetCursor(column, 6, 4, 7);
        break;
      case 'u':
        SetCursor(column, 6, 6, 7);
        break;
      case 'o':
        SetCursor(column, 6, 14, 0);
        break;
      case 'd':
        SetDac(1, 63, 0, 63);
        break;
      case 'b':  // a chirp (two tones 20 ms apart), then one more tone later
        pc::Sound(800);
        pc::Delay(20);
        pc::Sound(600);
        pc::Delay(200);
        pc::Sound(500);
        pc::Delay(20);
        pc::NoSound();
        break;
      case 'q':
        pc::EndProgram(0);
      default:
        break;
    }
    if (key != 'q') Line(std::string("did ") + static_cast<char>(key));
  }
}

// Times this process has been put on a CPU so far: its wake-ups.
long long WakeUps() {
  FILE* f = std::fopen("/proc/self/schedstat", "r");
  long long on_cpu = 0, waiting = 0, runs = 0;
  if (f) {
    if (std::fscanf(f, "%lld %lld %lld", &on_cpu, &waiting, &runs) != 3) runs = 0;
    std::fclose(f);
  }
  return runs;
}

void FadeProbe() {
  for (int i = 0; i < 2000; ++i)
    pc::PokeW(pc::kColourTextSegment, static_cast<uint16_t>(i * 2),
              static_cast<uint16_t>((((i / 80) % 15 + 1) << 8) | ('A' + i % 26)));
  SavePalette();
  const long long runs_start = WakeUps();
  uint64_t start = pc::NowMicros();
  FadeOut();
  uint64_t out_end = pc::NowMicros();
  const long long runs_out = WakeUps();
  FadeIn();
  uint64_t in_end = pc::NowMicros();
  const long long runs_in = WakeUps();
  Line(std::to_string(out_end - start) + " " + std::to_string(in_end - out_end) + " " +
       std::to_string(runs_out - runs_start) + " " + std::to_string(runs_in - runs_out));
  pc::WriteLine("faded");
  for (;;) {
    uint8_t key = pc::ReadKey();
    if (key == 'q') pc::EndProgram(0);
    if (key == 'c') raise(SIGSEGV);
  }
}

void MouseHandler(pc::Registers& r) {
  Line(std::to_string(r.cx) + " " + std::to_string(r.dx) + " " + std::to_string(r.bx));
}

void MouseProbe() {
  pc::Registers r;
  r.ax = 0;
  pc::Int33(r);
  r = {};
  r.ax = 7;
  r.dx = 639;
  pc::Int33(r);
  r = {};
  r.ax = 8;
  r.dx = 399;
  pc::Int33(r);
  r = {};
  r.ax = 0x0C;
  r.cx = 0x7F;
  r.proc = MouseHandler;
  pc::Int33(r);
  pc::WriteLine("ready");
  for (;;) pc::ReadKey();
}

void ErrorProbe() {
  pc::WriteLine("writing");
  static pc::TextFile file;
  pc::AssignFile(file, "no-such-folder/VEQ.APP");
  pc::RewriteFile(file);
  pc::CheckIo();
  pc::WriteText(file, "report");
  pc::WriteLineEnd(file);
  pc::CheckIo();
  pc::CloseFile(file);
  pc::CheckIo();
}

void CrashProbe() {
  pc::WriteLine("crashing");
  pc::Delay(300);
  raise(SIGSEGV);
}

void FloodProbe() {
  pc::WriteLine("flood");
  for (uint16_t frame = 0;; ++frame) {
    for (int i = 80; i < 2000; ++i)
      pc::PokeW(pc::kColourTextSegment, static_cast<uint16_t>(i * 2),
                static_cast<uint16_t>((((frame + i) % 15 + 1) << 8) | ('A' + (frame + i) % 26)));
    pc::Delay(15);
  }
}

void ReportProbe() {
  pc::WriteLine("writing");
  pc::Delay(200);
  static pc::TextFile file;
  pc::AssignFile(file, "VEQ.APP");
  pc::RewriteFile(file);
  pc::CheckIo();
  for (int16_t i = 0; i < 200; ++i) {
    pc::WriteText(file, "Nodes: ");
    pc::WriteNumber(file, i);
    pc::WriteLineEnd(file);
    pc::CheckIo();
  }
  pc::CloseFile(file);
  pc::CheckIo();
  pc::EndProgram(0);
}

void IdleProbe() {
  pc::WriteLine("idle");
  for (;;) pc::ReadKey();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (argc > 2) g_file = argv[2];
  struct Probe {
    const char* Name;
    void (*Entry)();
  };
  static const Probe kProbes[] = {
      {"keys", KeysProbe},     {"batches", BatchesProbe}, {"screen", ScreenProbe},
      {"fade", FadeProbe},     {"mouse", MouseProbe},     {"error", ErrorProbe},
      {"crash", CrashProbe},   {"idle", IdleProbe},       {"flood", FloodProbe},
      {"report", ReportProbe},
  };
  for (const Probe& p : kProbes)
    if (std::strcmp(argv[1], p.Name) == 0) return terminal::RunInTerminal(p.Entry);
  return 2;
}
