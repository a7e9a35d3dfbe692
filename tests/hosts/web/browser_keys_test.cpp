// The browser's key events as PC keys: named keys by their place, letters by the layout's
// letter, other typing keys by their US place, typed text in code page 437, chords with Ctrl
// and Alt (Alt+D included), AltGr as either system reports it, Alt with keypad digits, and the
// shift flags with the sides of the keys held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/web/browser_keys.h"

namespace {

using pixels::PcKey;
using web::BrowserKeys;

constexpr uint32_t kShift = web::kShiftDown, kCtrl = web::kCtrlDown, kAlt = web::kAltDown,
                   kAltGr = web::kAltGraphDown, kNum = web::kNumLockOn;

struct KeyCase {
  const char* Code;
  const char* Key;
  uint32_t Modifiers;
  std::vector<PcKey> Expected;
};

class BrowserKeysTest : public ::testing::Test {
 protected:
  std::vector<PcKey> got_;
  BrowserKeys keys_{[this](PcKey k) { got_.push_back(k); }};

  std::vector<PcKey> Press(const char* code, const char* key, uint32_t modifiers) {
    got_.clear();
    keys_.KeyDown(code, key, modifiers);
    keys_.KeyUp(code, key, modifiers);
    return got_;
  }
};

std::string Text(const std::vector<PcKey>& keys) {
  std::string s;
  for (const PcKey& k : keys)
    s += "(" + std::to_string(k.Character) + "," + std::to_string(k.ScanCode) + ")";
  return s;
}

TEST_F(BrowserKeysTest, EachKeyEventGivesThePcKeysOfItsPlaceAndText) {
  const std::vector<KeyCase> cases = {
      {"KeyA", "a", 0, {{'a', 30}}},
      {"KeyA", "A", kShift, {{'A', 30}}},
      {"KeyQ", "a", 0, {{'a', 30}}},  // a French keyboard's A, where the US Q is
      {"KeyA", "a", kCtrl, {{1, 30}}},
      {"KeyQ", "a", kCtrl, {{1, 30}}},  // Ctrl follows the keycap's letter
      {"KeyD", "d", kAlt, {{0, 32}}},   // Alt+D
      {"KeyX", "x", kAlt, {{0, 45}}},
      {"Digit1", "!", kShift, {{'!', 2}}},
      {"Digit1", "1", kAlt, {{0, 120}}},
      {"Digit2", "\xC3\xA9", 0, {{127, 0}}},  // é on a French keyboard's 2: refused
      {"Space", " ", 0, {{' ', 57}}},
      {"Enter", "Enter", 0, {{13, 28}}},
      {"NumpadEnter", "Enter", 0, {{13, 28}}},
      // An on-screen keyboard's keys have no place: named keys by their name, text by itself.
      {"", "Enter", 0, {{13, 28}}},
      {"", "Backspace", 0, {{8, 14}}},
      {"", "ArrowLeft", 0, {{0, 75}}},
      {"", "a", 0, {{'a', 30}}},
      {"", "Unidentified", 0, {}},
      {"Escape", "Escape", 0, {{27, 1}}},
      {"Tab", "Tab", 0, {{9, 15}}},
      {"Tab", "Tab", kShift, {{0, 15}}},
      {"Backspace", "Backspace", 0, {{8, 14}}},
      {"ArrowUp", "ArrowUp", 0, {{0, 72}}},
      {"ArrowLeft", "ArrowLeft", kCtrl, {{0, 115}}},
      {"Delete", "Delete", 0, {{0, 83}}},
      {"F1", "F1", 0, {{0, 59}}},
      {"F1", "F1", kShift, {{0, 84}}},
      {"F12", "F12", 0, {{0, 134}}},
      {"Numpad1", "1", kNum, {{'1', 2}}},
      {"Numpad1", "End", 0, {{0, 79}}},
      {"NumpadAdd", "+", kNum, {{'+', 13}}},
      {"KeyQ", "@", kAltGr, {{'@', 3}}},                 // AltGr alone, as X11 has it
      {"KeyQ", "@", kAltGr | kCtrl | kAlt, {{'@', 3}}},  // with Ctrl and Alt, as Windows has it
      {"BracketLeft", "Dead", 0, {}},
      {"ShiftLeft", "Shift", kShift, {}},
      {"MetaLeft", "Meta", web::kMetaDown, {}},
      {"\xE2\x99\xAA", "\xE2\x99\xAA", 0, {{127, 0}}},  // the glyph of Enter is no Enter
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(Text(Press(c.Code, c.Key, c.Modifiers)), Text(c.Expected))
        << c.Code << " \"" << c.Key << "\" modifiers " << c.Modifiers;
  }
}

TEST_F(BrowserKeysTest, AltWithKeypadDigitsTypesThatCodeWhenAltIsLetGo) {
  keys_.KeyDown("AltLeft", "Alt", kAlt);
  keys_.KeyDown("Numpad6", "6", kAlt | kNum);
  keys_.KeyUp("Numpad6", "6", kAlt | kNum);
  keys_.KeyDown("Numpad5", "5", kAlt | kNum);
  keys_.KeyUp("Numpad5", "5", kAlt | kNum);
  EXPECT_TRUE(got_.empty());
  keys_.KeyUp("AltLeft", "Alt", kNum);
  EXPECT_EQ(Text(got_), Text({{65, 0}}));
}

TEST_F(BrowserKeysTest, ShiftFlagsTellTheSidesOfTheKeysHeld) {
  keys_.KeyDown("ShiftRight", "Shift", kShift);
  EXPECT_EQ(keys_.ShiftFlags(), 0x01);
  keys_.KeyDown("ShiftLeft", "Shift", kShift);
  EXPECT_EQ(keys_.ShiftFlags(), 0x03);
  keys_.KeyUp("ShiftRight", "Shift", kShift);
  EXPECT_EQ(keys_.ShiftFlags(), 0x02);
  keys_.KeyDown("ControlRight", "Control", kShift | kCtrl);
  keys_.KeyDown("AltLeft", "Alt", kShift | kCtrl | kAlt | kNum);
  EXPECT_EQ(keys_.ShiftFlags(), 0x02 | 0x04 | 0x08 | 0x20);
  // Shift held when the page got the keyboard: its side is not known, so it counts as left.
  keys_.Released();
  EXPECT_EQ(keys_.ShiftFlags(), 0x20);
  keys_.KeyDown("KeyA", "A", kShift | web::kCapsLockOn);
  EXPECT_EQ(keys_.ShiftFlags(), 0x02 | 0x40);
}

}  // namespace
