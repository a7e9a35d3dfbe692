// A virtual PC prepared as the program's start-up leaves it for field input, with keys and
// pointer moves scheduled on the virtual clock and the screen and cursor looked at in between.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/headless.h"
#include "input/cursor.h"
#include "input/key_reader.h"
#include "input/line_editor.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/registers.h"
#include "screen/screen_writer.h"

namespace input_test {

// The cursor as the video BIOS reports it: column and row from 1, start and end scan lines.
struct CursorState {
  int Column, Row, Start, End;
  bool operator==(const CursorState&) const = default;
};

inline CursorState BiosCursor() {
  pc::Registers regs;
  regs.SetAH(0x03);
  pc::Int10(regs);
  return {regs.DL() + 1, regs.DH() + 1, regs.CH() & 0x0F, regs.CL() & 0x0F};
}

inline uint8_t CharAt(int col, int row) {
  return pc::TextMemory()[(row - 1) * 160 + (col - 1) * 2];
}
inline uint8_t AttrAt(int col, int row) {
  return pc::TextMemory()[(row - 1) * 160 + (col - 1) * 2 + 1];
}
inline std::string TextAt(int col, int row, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>(CharAt(col + i, row));
  return text;
}
// The 160 bytes of a row, characters and attributes.
inline std::string RowBytes(int row) {
  return std::string(reinterpret_cast<const char*>(pc::TextMemory()) + (row - 1) * 160, 160);
}
inline std::string ScreenBytes() {
  return std::string(reinterpret_cast<const char*>(pc::TextMemory()), 4000);
}

// What the screen and the cursor showed at one moment.
struct Snapshot {
  uint64_t Micros;
  std::string Screen;  // 4000 bytes
  CursorState Cursor;
  // The characters of a row from col on.
  std::string Text(int col, int row, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i) text += Screen[(row - 1) * 160 + (col - 1 + i) * 2];
    return text;
  }
  uint8_t Attr(int col, int row) const {
    return static_cast<uint8_t>(Screen[(row - 1) * 160 + (col - 1) * 2 + 1]);
  }
};

// The headless host, also keeping what the screen showed just before each key reached the
// keyboard buffer: the state the program had settled in after the keys before it.
class ProbeHost : public headless::VirtualHost {
 public:
  void Wait(uint64_t deadline_micros) override {
    ++Waits;
    const int keys_before = pc::KeysWaiting();
    Snapshot now{NowMicros(), ScreenBytes(), BiosCursor()};
    VirtualHost::Wait(deadline_micros);
    if (pc::KeysWaiting() > keys_before) BeforeKey.push_back(now);
  }
  std::vector<Snapshot> BeforeKey;
  int Waits = 0;  // the program's waits on its host, each a wake-up on a real host
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { Start({}); }

  // The machine reset and the start-up of the screen writer, the key reader, the cursor and
  // the field editor, in the program's order.
  void Start(const pc::MachineConfig& config) {
    pc::ResetMachine(host_, config);
    VideoState = {};
    MouseKeys = false;
    LastExitKey = 0;
    InitScreenWriter();
    KeyReaderStart();
    CursorStart();
    EditorStart();
    HorizontalDeadZone = 4;
    next_ms_ = NowMs() + 100;
  }

  uint64_t NowMs() { return host_.NowMicros() / 1000; }

  // Keys at successive moments 100 ms apart (longer than a refusal's tone), after anything
  // scheduled before.
  // A name of the form "#130" is that character code typed as itself.
  void Keys(const std::vector<std::string_view>& names) {
    for (std::string_view name : names) Key(name);
  }
  void Key(std::string_view name) {
    if (name.size() > 1 && name[0] == '#') {
      Code(static_cast<uint8_t>(std::stoi(std::string(name.substr(1)))));
    } else {
      Stroke(headless::NamedKey(name));
    }
  }
  void Stroke(headless::KeyStroke key) {
    host_.ScheduleKey(next_ms_ * 1000, key);
    next_ms_ += 100;
  }
  // A character code typed as itself (for codes that no named key gives).
  void Code(uint8_t code) { Stroke({code, 0}); }

  ProbeHost host_;
  uint64_t next_ms_ = 100;
};

}  // namespace input_test
