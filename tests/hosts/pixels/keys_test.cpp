// The window's keys as PC keys: every key of the key reader's table, typed text in code page
// 437, chords with Ctrl and Alt, AltGr typing, Alt with keypad digits, and the shift flags.
#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/pixels/keys.h"

namespace {

using window::KeyKind;
using window::MapKeyDown;
using window::PcKey;

struct KeyCase {
  SDL_Keycode Key;
  uint16_t Mods;
  PcKey Expected;
};

std::string Describe(const KeyCase& c) {
  return std::string(SDL_GetKeyName(c.Key)) + " mods " + std::to_string(c.Mods);
}

// Every extended key the key reader maps, with the scan code a PC gives for it.
std::vector<KeyCase> ExtendedKeys() {
  std::vector<KeyCase> cases = {
      {SDLK_TAB, KMOD_LSHIFT, {0, 15}},
      {SDLK_HOME, 0, {0, 71}},
      {SDLK_UP, 0, {0, 72}},
      {SDLK_PAGEUP, 0, {0, 73}},
      {SDLK_LEFT, 0, {0, 75}},
      {SDLK_RIGHT, 0, {0, 77}},
      {SDLK_END, 0, {0, 79}},
      {SDLK_DOWN, 0, {0, 80}},
      {SDLK_PAGEDOWN, 0, {0, 81}},
      {SDLK_INSERT, 0, {0, 82}},
      {SDLK_DELETE, 0, {0, 83}},
      {SDLK_PRINTSCREEN, KMOD_LCTRL, {0, 114}},
      {SDLK_LEFT, KMOD_LCTRL, {0, 115}},
      {SDLK_RIGHT, KMOD_RCTRL, {0, 116}},
      {SDLK_END, KMOD_LCTRL, {0, 117}},
      {SDLK_PAGEDOWN, KMOD_LCTRL, {0, 118}},
      {SDLK_HOME, KMOD_LCTRL, {0, 119}},
      {SDLK_PAGEUP, KMOD_LCTRL, {0, 132}},
      {SDLK_F11, 0, {0, 133}},
      {SDLK_F12, 0, {0, 134}},
      {SDLK_F11, KMOD_LSHIFT, {0, 135}},
      {SDLK_F12, KMOD_RSHIFT, {0, 136}},
      {SDLK_F11, KMOD_LCTRL, {0, 137}},
      {SDLK_F12, KMOD_LCTRL, {0, 138}},
      {SDLK_F11, KMOD_LALT, {0, 139}},
      {SDLK_F12, KMOD_LALT, {0, 140}},
      {SDLK_UP, KMOD_LSHIFT, {0, 72}},
      {SDLK_KP_8, 0, {0, 72}},
      {SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT, {0, 72}},
      {SDLK_KP_PERIOD, 0, {0, 83}},
  };
  const char* top = "qwertyuiop";
  const char* middle = "asdfghjkl";
  const char* bottom = "zxcvbnm";
  for (int i = 0; top[i]; ++i) cases.push_back({top[i], KMOD_LALT, {0, uint8_t(16 + i)}});
  for (int i = 0; middle[i]; ++i) cases.push_back({middle[i], KMOD_LALT, {0, uint8_t(30 + i)}});
  for (int i = 0; bottom[i]; ++i) cases.push_back({bottom[i], KMOD_RALT, {0, uint8_t(44 + i)}});
  for (int i = 0; i < 10; ++i) {
    const SDL_Keycode f = SDLK_F1 + i;
    cases.push_back({f, 0, {0, uint8_t(59 + i)}});
    cases.push_back({f, KMOD_LSHIFT, {0, uint8_t(84 + i)}});
    cases.push_back({f, KMOD_LCTRL, {0, uint8_t(94 + i)}});
    cases.push_back({f, KMOD_LALT, {0, uint8_t(104 + i)}});
  }
  for (int i = 0; i < 9; ++i) cases.push_back({'1' + i, KMOD_LALT, {0, uint8_t(120 + i)}});
  cases.push_back({'0', KMOD_LALT, {0, 129}});
  cases.push_back({'-', KMOD_LALT, {0, 130}});
  cases.push_back({'=', KMOD_LALT, {0, 131}});
  return cases;
}

// Keys that give a character with their scan code.
std::vector<KeyCase> CharacterKeys() {
  std::vector<KeyCase> cases = {
      {SDLK_RETURN, 0, {13, 28}},
      {SDLK_KP_ENTER, 0, {13, 28}},
      {SDLK_ESCAPE, 0, {27, 1}},
      {SDLK_BACKSPACE, 0, {8, 14}},
      {SDLK_TAB, 0, {9, 15}},
      {SDLK_RETURN, KMOD_LCTRL, {10, 28}},
      {SDLK_BACKSPACE, KMOD_LCTRL, {127, 14}},
      {'[', KMOD_LCTRL, {27, 26}},
      {' ', KMOD_LCTRL, {32, 57}},
  };
  const char* letters = "abcdefghijklmnopqrstuvwxyz";
  const uint8_t scans[] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  for (int i = 0; i < 26; ++i)
    cases.push_back({letters[i], KMOD_LCTRL, {uint8_t(i + 1), scans[i]}});
  return cases;
}

TEST(MapKeyDown, ExtendedKeysGiveZeroAndTheirScanCode) {
  for (const KeyCase& c : ExtendedKeys()) {
    const window::KeyMapping m = MapKeyDown(c.Key, c.Mods);
    ASSERT_TRUE(m.Kind == KeyKind::Key || m.Kind == KeyKind::Chord) << Describe(c);
    EXPECT_TRUE(m.HasKey) << Describe(c);
    EXPECT_EQ(m.Key, c.Expected) << Describe(c) << " gave " << int(m.Key.Character) << ","
                                 << int(m.Key.ScanCode);
  }
}

TEST(MapKeyDown, ControlKeysGiveTheirCharacterAndScanCode) {
  for (const KeyCase& c : CharacterKeys()) {
    const window::KeyMapping m = MapKeyDown(c.Key, c.Mods);
    EXPECT_TRUE(m.HasKey) << Describe(c);
    EXPECT_EQ(m.Key, c.Expected) << Describe(c) << " gave " << int(m.Key.Character) << ","
                                 << int(m.Key.ScanCode);
  }
}

TEST(MapKeyDown, PrintableKeysAreLeftToTextInput) {
  for (SDL_Keycode key : {SDLK_a, SDLK_z, SDLK_1, SDLK_SPACE, SDLK_MINUS, SDLK_KP_PLUS})
    EXPECT_EQ(MapKeyDown(key, 0).Kind, KeyKind::Text) << SDL_GetKeyName(key);
  EXPECT_EQ(MapKeyDown(SDLK_a, KMOD_LSHIFT | KMOD_CAPS).Kind, KeyKind::Text);
  EXPECT_EQ(MapKeyDown(SDLK_KP_7, KMOD_NUM).Kind, KeyKind::Text);
  EXPECT_EQ(MapKeyDown(SDLK_LSHIFT, KMOD_LSHIFT).Kind, KeyKind::None);
}

TEST(MapKeyDown, AltEnterIsTheWindowsOwn) {
  EXPECT_EQ(MapKeyDown(SDLK_RETURN, KMOD_LALT).Kind, KeyKind::ToggleFullScreen);
  EXPECT_EQ(MapKeyDown(SDLK_KP_ENTER, KMOD_RALT).Kind, KeyKind::ToggleFullScreen);
}

TEST(ScanCodeOfCharacter, UsKeyboardPositions) {
  EXPECT_EQ(window::ScanCodeOfCharacter('a'), 30);
  EXPECT_EQ(window::ScanCodeOfCharacter('A'), 30);
  EXPECT_EQ(window::ScanCodeOfCharacter('@'), 3);
  EXPECT_EQ(window::ScanCodeOfCharacter('0'), 11);
  EXPECT_EQ(window::ScanCodeOfCharacter(' '), 57);
  EXPECT_EQ(window::ScanCodeOfCharacter('?'), 53);
  EXPECT_EQ(window::ScanCodeOfCharacter(130), 0);
}

// KeyInput with its keys collected.
struct Typing {
  std::vector<PcKey> Keys;
  window::KeyInput Input{[this](PcKey k) { Keys.push_back(k); }};
};

// Printable ASCII is typed as itself; every other character as the one character the fields
// refuse (127), never as its own code, which the program could take for a key.
TEST(KeyInput, TextOutsideAsciiComesAsTheRefusedCharacter) {
  Typing t;
  t.Input.KeyDown(SDLK_h, KMOD_LSHIFT);
  t.Input.Text("H");
  t.Input.Text("\xC3\xA9");          // é is code 130, the mouse moving left
  t.Input.Text("\xC3\xA1");          // á is code 160, Alt+D
  t.Input.Text("\xE2\x95\x9F");      // ╟ is code 199, Home
  t.Input.Text("\xE2\x98\xBA");      // ☺ is code 1, a control key
  t.Input.Text("\xE2\x99\xAA");      // ♪ is code 13, Enter
  t.Input.Text("\xE2\x82\xAC");      // € has no code
  t.Input.Text("\xF0\x9F\x98\x80");  // nor has an emoji
  t.Input.Text("\xC2\xBD!");         // ½ then !
  t.Input.EndOfEvents();
  const PcKey refused{127, 0};
  const std::vector<PcKey> expected = {{'H', 35}, refused, refused, refused, refused,
                                       refused,   refused, refused, refused, {'!', 2}};
  EXPECT_EQ(t.Keys, expected);
}

TEST(KeyInput, ChordTextIsNotTyped) {
  Typing t;
  t.Input.KeyDown(SDLK_d, KMOD_LALT);
  t.Input.Text("d");  // the window system's text for Alt+D
  t.Input.EndOfEvents();
  t.Input.KeyDown(SDLK_q, KMOD_LALT);
  t.Input.Text("@");                            // left Alt is never AltGr
  t.Input.KeyDown(SDLK_SEMICOLON, KMOD_LCTRL);  // no PC key, and its text is not typed
  t.Input.Text(";");
  t.Input.EndOfEvents();
  t.Input.KeyDown(SDLK_x, KMOD_LALT);  // no text follows
  t.Input.EndOfEvents();
  const std::vector<PcKey> expected = {{0, 32}, {0, 16}, {0, 45}};
  EXPECT_EQ(t.Keys, expected);
}

TEST(KeyInput, RightAltWithAnotherCharacterIsAltGrTyping) {
  Typing t;
  t.Input.KeyDown(SDLK_q, KMOD_RALT);
  t.Input.Text("@");
  t.Input.EndOfEvents();
  t.Input.KeyDown(SDLK_q, KMOD_RALT);  // the same character: Alt+Q
  t.Input.Text("q");
  t.Input.EndOfEvents();
  t.Input.KeyDown(SDLK_e, KMOD_LCTRL | KMOD_RALT);
  t.Input.Text("\xE2\x82\xAC");  // € typed with AltGr: text, the character fields refuse
  t.Input.EndOfEvents();
  const std::vector<PcKey> expected = {{'@', 3}, {0, 16}, {127, 0}};
  EXPECT_EQ(t.Keys, expected);
}

TEST(KeyInput, AltWithKeypadDigitsTypesThatCode) {
  Typing t;
  t.Input.KeyDown(SDLK_LALT, KMOD_LALT);
  for (SDL_Keycode k : {SDLK_KP_2, SDLK_KP_5, SDLK_KP_1}) {
    t.Input.KeyDown(k, KMOD_LALT | KMOD_NUM);
    t.Input.Text("5");  // whatever the window system types with it is dropped
  }
  t.Input.EndOfEvents();
  EXPECT_TRUE(t.Keys.empty());
  t.Input.KeyUp(SDLK_LALT, 0);
  t.Input.KeyDown(SDLK_RALT, KMOD_RALT);
  t.Input.KeyDown(SDLK_KP_6, KMOD_RALT);
  t.Input.KeyDown(SDLK_KP_5, KMOD_RALT);
  t.Input.KeyUp(SDLK_RALT, 0);
  t.Input.KeyDown(SDLK_LALT, KMOD_LALT);  // Alt alone types nothing
  t.Input.KeyUp(SDLK_LALT, 0);
  const std::vector<PcKey> expected = {{251, 0}, {'A', 0}};
  EXPECT_EQ(t.Keys, expected);
}

TEST(KeyInput, AltEnterSwitchesFullScreenAndGivesNoKey) {
  Typing t;
  EXPECT_TRUE(t.Input.KeyDown(SDLK_RETURN, KMOD_LALT));
  t.Input.EndOfEvents();
  EXPECT_TRUE(t.Keys.empty());
  EXPECT_FALSE(t.Input.KeyDown(SDLK_RETURN, 0));
  EXPECT_EQ(t.Keys, (std::vector<PcKey>{{13, 28}}));
}

TEST(KeyInput, ShiftFlagsFollowTheModifiersAndTheInsertToggle) {
  Typing t;
  EXPECT_EQ(t.Input.ShiftFlags(0), 0);
  EXPECT_EQ(t.Input.ShiftFlags(KMOD_RSHIFT), 0x01);
  EXPECT_EQ(t.Input.ShiftFlags(KMOD_LSHIFT), 0x02);
  EXPECT_EQ(t.Input.ShiftFlags(KMOD_RCTRL), 0x04);
  EXPECT_EQ(t.Input.ShiftFlags(KMOD_LALT), 0x08);
  EXPECT_EQ(t.Input.ShiftFlags(KMOD_SCROLL), 0x10);
  EXPECT_EQ(t.Input.ShiftFlags(KMOD_NUM), 0x20);
  EXPECT_EQ(t.Input.ShiftFlags(KMOD_CAPS), 0x40);
  t.Input.KeyDown(SDLK_INSERT, 0);
  EXPECT_EQ(t.Input.ShiftFlags(KMOD_LSHIFT | KMOD_LCTRL), 0x86);
  t.Input.KeyDown(SDLK_INSERT, 0);
  EXPECT_EQ(t.Input.ShiftFlags(0), 0);
  EXPECT_EQ(t.Keys, (std::vector<PcKey>{{0, 82}, {0, 82}}));
}

}  // namespace
