// The keys of the window and the page as PC keys: every key of the key reader's table, typed
// text in code page 437, chords with Ctrl and Alt, AltGr typing, Alt with keypad digits, and the
// shift flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/pixels/keys.h"

namespace {

using pixels::kCapsLock;
using pixels::Key;
using pixels::KeyKind;
using pixels::KeyName;
using pixels::kLeftAlt;
using pixels::kLeftCtrl;
using pixels::kLeftShift;
using pixels::kNumLock;
using pixels::kRightAlt;
using pixels::kRightCtrl;
using pixels::kRightShift;
using pixels::kScrollLock;
using pixels::MapKeyDown;
using pixels::Named;
using pixels::PcKey;
using pixels::TypingKey;

// One press and the PC key it must give. The expected pair is character first, then scan code;
// character 0 marks an extended key, which only its scan code tells apart.
struct KeyCase {
  Key Pressed;
  pixels::Modifiers Mods;
  PcKey Expected;
};

// Only a Typing key has a character to print. The others show their number in KeyName, so a
// failure message must be looked up in the enum.
std::string Describe(Key key) {
  if (key.Name == KeyName::Typing) return std::string("'") + key.Character + "'";
  return "key " + std::to_string(static_cast<int>(key.Name));
}
std::string Describe(const KeyCase& c) {
  return Describe(c.Pressed) + " mods " + std::to_string(c.Mods);
}

// Every extended key the key reader maps, with the scan code a PC gives for it.
std::vector<KeyCase> ExtendedKeys() {
  // Shift+Up gives the same 72 as Up alone. Keypad 8 is Up without Num Lock, and again with Num
  // Lock and Shift together, since Shift reverses Num Lock.
  std::vector<KeyCase> cases = {
      {Named(KeyName::Tab), kLeftShift, {0, 15}},
      {Named(KeyName::Home), 0, {0, 71}},
      {Named(KeyName::Up), 0, {0, 72}},
      {Named(KeyName::PgUp), 0, {0, 73}},
      {Named(KeyName::Left), 0, {0, 75}},
      {Named(KeyName::Right), 0, {0, 77}},
      {Named(KeyName::End), 0, {0, 79}},
      {Named(KeyName::Down), 0, {0, 80}},
      {Named(KeyName::PgDn), 0, {0, 81}},
      {Named(KeyName::Ins), 0, {0, 82}},
      {Named(KeyName::Del), 0, {0, 83}},
      {Named(KeyName::PrintScreen), kLeftCtrl, {0, 114}},
      {Named(KeyName::Left), kLeftCtrl, {0, 115}},
      {Named(KeyName::Right), kRightCtrl, {0, 116}},
      {Named(KeyName::End), kLeftCtrl, {0, 117}},
      {Named(KeyName::PgDn), kLeftCtrl, {0, 118}},
      {Named(KeyName::Home), kLeftCtrl, {0, 119}},
      {Named(KeyName::PgUp), kLeftCtrl, {0, 132}},
      {Named(KeyName::F11), 0, {0, 133}},
      {Named(KeyName::F12), 0, {0, 134}},
      {Named(KeyName::F11), kLeftShift, {0, 135}},
      {Named(KeyName::F12), kRightShift, {0, 136}},
      {Named(KeyName::F11), kLeftCtrl, {0, 137}},
      {Named(KeyName::F12), kLeftCtrl, {0, 138}},
      {Named(KeyName::F11), kLeftAlt, {0, 139}},
      {Named(KeyName::F12), kLeftAlt, {0, 140}},
      {Named(KeyName::Up), kLeftShift, {0, 72}},
      {Named(KeyName::Keypad8), 0, {0, 72}},
      {Named(KeyName::Keypad8), kNumLock | kLeftShift, {0, 72}},
      {Named(KeyName::KeypadPeriod), 0, {0, 83}},
  };
  // Scan codes run on without a gap along each letter row, so a letter's place in its string gives
  // its code: 'e' is at 2 in the top row, so 16 + 2 = 18. The letters must therefore stay in
  // keyboard order, not alphabetical order.
  const char* top = "qwertyuiop";
  const char* middle = "asdfghjkl";
  const char* bottom = "zxcvbnm";
  for (int i = 0; top[i]; ++i) cases.push_back({TypingKey(top[i]), kLeftAlt, {0, uint8_t(16 + i)}});
  for (int i = 0; middle[i]; ++i)
    cases.push_back({TypingKey(middle[i]), kLeftAlt, {0, uint8_t(30 + i)}});
  // The bottom row is pressed with the right Alt, so the table covers both Alt keys: without text
  // to say otherwise, either one makes a chord.
  for (int i = 0; bottom[i]; ++i)
    cases.push_back({TypingKey(bottom[i]), kRightAlt, {0, uint8_t(44 + i)}});
  for (int i = 0; i < 10; ++i) {
    // This relies on F1 to F10 being consecutive in KeyName. F11 and F12 are listed in the table
    // above because their codes do not continue these runs. F3 (i = 2) gives 61 plain, 86 with
    // Shift, 96 with Ctrl and 106 with Alt.
    const Key f = Named(static_cast<KeyName>(static_cast<int>(KeyName::F1) + i));
    cases.push_back({f, 0, {0, uint8_t(59 + i)}});
    cases.push_back({f, kLeftShift, {0, uint8_t(84 + i)}});
    cases.push_back({f, kLeftCtrl, {0, uint8_t(94 + i)}});
    cases.push_back({f, kLeftAlt, {0, uint8_t(104 + i)}});
  }
  for (int i = 0; i < 9; ++i)
    cases.push_back({TypingKey(static_cast<char>('1' + i)), kLeftAlt, {0, uint8_t(120 + i)}});
  // On the keyboard 0 comes after 9, so its code follows the 128 of Alt+9 and it cannot join the
  // loop over '1' to '9'.
  cases.push_back({TypingKey('0'), kLeftAlt, {0, 129}});
  cases.push_back({TypingKey('-'), kLeftAlt, {0, 130}});
  cases.push_back({TypingKey('='), kLeftAlt, {0, 131}});
  return cases;
}

// Keys that give a character with their scan code.
std::vector<KeyCase> CharacterKeys() {
  // Ctrl changes the character but not the scan code: Enter goes from 13 to 10 and Backspace from
  // 8 to 127, still with 28 and 14.
  std::vector<KeyCase> cases = {
      {Named(KeyName::Enter), 0, {13, 28}},
      {Named(KeyName::Enter), 0, {13, 28}},
      {Named(KeyName::Esc), 0, {27, 1}},
      {Named(KeyName::Backspace), 0, {8, 14}},
      {Named(KeyName::Tab), 0, {9, 15}},
      {Named(KeyName::Enter), kLeftCtrl, {10, 28}},
      {Named(KeyName::Backspace), kLeftCtrl, {127, 14}},
      {TypingKey('['), kLeftCtrl, {27, 26}},
      {TypingKey(' '), kLeftCtrl, {32, 57}},
  };
  const char* letters = "abcdefghijklmnopqrstuvwxyz";
  // In the order of letters above, one scan code for each; the two must stay in step. Ctrl+C (i =
  // 2) is {3, 46}. Some characters equal those of other keys, and only the scan code differs:
  // Ctrl+H is {8, 35} where Backspace is {8, 14}, and Ctrl+M is {13, 50} where Enter is {13, 28}.
  const uint8_t scans[] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  for (int i = 0; i < 26; ++i)
    cases.push_back({TypingKey(letters[i]), kLeftCtrl, {uint8_t(i + 1), scans[i]}});
  return cases;
}

TEST(MapKeyDown, ExtendedKeysGiveZeroAndTheirScanCode) {
  for (const KeyCase& c : ExtendedKeys()) {
    const pixels::KeyMapping m = MapKeyDown(c.Pressed, c.Mods);
    // Either kind will do here, as both carry a key. What sets a chord apart, the text that may
    // follow it, is tested through KeyInput below.
    ASSERT_TRUE(m.Kind == KeyKind::Key || m.Kind == KeyKind::Chord) << Describe(c);
    EXPECT_TRUE(m.HasKey) << Describe(c);
    EXPECT_EQ(m.Key, c.Expected) << Describe(c) << " gave " << int(m.Key.Character) << ","
                                 << int(m.Key.ScanCode);
  }
}

TEST(MapKeyDown, ControlKeysGiveTheirCharacterAndScanCode) {
  for (const KeyCase& c : CharacterKeys()) {
    const pixels::KeyMapping m = MapKeyDown(c.Pressed, c.Mods);
    EXPECT_TRUE(m.HasKey) << Describe(c);
    EXPECT_EQ(m.Key, c.Expected) << Describe(c) << " gave " << int(m.Key.Character) << ","
                                 << int(m.Key.ScanCode);
  }
}

// Kind Text means that the key down settles nothing and the character comes from the text event.
// Keypad 7 counts as text only because Num Lock is on.
TEST(MapKeyDown, PrintableKeysAreLeftToTextInput) {
  for (Key key : {TypingKey('a'), TypingKey('z'), TypingKey('1'), TypingKey(' '), TypingKey('-'),
                  Named(KeyName::KeypadPlus)})
    EXPECT_EQ(MapKeyDown(key, 0).Kind, KeyKind::Text) << Describe(key);
  EXPECT_EQ(MapKeyDown(TypingKey('a'), kLeftShift | kCapsLock).Kind, KeyKind::Text);
  EXPECT_EQ(MapKeyDown(Named(KeyName::Keypad7), kNumLock).Kind, KeyKind::Text);
  EXPECT_EQ(MapKeyDown(Named(KeyName::LeftShift), kLeftShift).Kind, KeyKind::None);
}

TEST(MapKeyDown, AltEnterIsTheWindowsOwn) {
  EXPECT_EQ(MapKeyDown(Named(KeyName::Enter), kLeftAlt).Kind, KeyKind::ToggleFullScreen);
  EXPECT_EQ(MapKeyDown(Named(KeyName::Enter), kRightAlt).Kind, KeyKind::ToggleFullScreen);
}

// Both characters of a key give the same code: '@' is on the 2 key (3) and '?' on the slash key
// (53). A character with no key gives 0.
TEST(ScanCodeOfCharacter, UsKeyboardPositions) {
  EXPECT_EQ(pixels::ScanCodeOfCharacter('a'), 30);
  EXPECT_EQ(pixels::ScanCodeOfCharacter('A'), 30);
  EXPECT_EQ(pixels::ScanCodeOfCharacter('@'), 3);
  EXPECT_EQ(pixels::ScanCodeOfCharacter('0'), 11);
  EXPECT_EQ(pixels::ScanCodeOfCharacter(' '), 57);
  EXPECT_EQ(pixels::ScanCodeOfCharacter('?'), 53);
  EXPECT_EQ(pixels::ScanCodeOfCharacter(130), 0);
}

// KeyInput with its keys collected.
struct Typing {
  std::vector<PcKey> Keys;
  // The lambda holds this object's address, so a copied Typing would go on collecting into the
  // original's Keys. Keys is declared first so that it exists before Input and outlives it.
  pixels::KeyInput Input{[this](PcKey k) { Keys.push_back(k); }};
};

// Printable ASCII is typed as itself; every other character as the one character the fields
// refuse (127), never as its own code, which the program could take for a key.
TEST(KeyInput, TextOutsideAsciiComesAsTheRefusedCharacter) {
  Typing t;
  t.Input.KeyDown(TypingKey('h'), kLeftShift);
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
  // Scan code 0 keeps this apart from Ctrl+Backspace, which is {127, 14}. Each refused character
  // gives one such key however many bytes its UTF-8 takes: the emoji's four bytes make one key,
  // not four.
  const PcKey refused{127, 0};
  const std::vector<PcKey> expected = {{'H', 35}, refused, refused, refused, refused,
                                       refused,   refused, refused, refused, {'!', 2}};
  EXPECT_EQ(t.Keys, expected);
}

TEST(KeyInput, ChordTextIsNotTyped) {
  Typing t;
  t.Input.KeyDown(TypingKey('d'), kLeftAlt);
  t.Input.Text("d");  // the window system's text for Alt+D
  t.Input.EndOfEvents();
  t.Input.KeyDown(TypingKey('q'), kLeftAlt);
  t.Input.Text("@");                           // left Alt is never AltGr
  // No EndOfEvents comes between Alt+Q and this key, so the next key down must not lose the chord
  // before it.
  t.Input.KeyDown(TypingKey(';'), kLeftCtrl);  // no PC key, and its text is not typed
  t.Input.Text(";");
  t.Input.EndOfEvents();
  // EndOfEvents must deliver the chord even though no text came to settle it.
  t.Input.KeyDown(TypingKey('x'), kLeftAlt);  // no text follows
  t.Input.EndOfEvents();
  const std::vector<PcKey> expected = {{0, 32}, {0, 16}, {0, 45}};
  EXPECT_EQ(t.Keys, expected);
}

// With the right Alt the text decides: a character other than the key's own was typed with AltGr,
// the same one means the chord. The scan code of '@' is its US position, 3, not the 16 of the Q
// key that was pressed.
TEST(KeyInput, RightAltWithAnotherCharacterIsAltGrTyping) {
  Typing t;
  t.Input.KeyDown(TypingKey('q'), kRightAlt);
  t.Input.Text("@");
  t.Input.EndOfEvents();
  t.Input.KeyDown(TypingKey('q'), kRightAlt);  // the same character: Alt+Q
  t.Input.Text("q");
  t.Input.EndOfEvents();
  // Windows reports AltGr as left Ctrl with right Alt, so this pair must count as typing too and
  // not give Alt+E.
  t.Input.KeyDown(TypingKey('e'), kLeftCtrl | kRightAlt);
  t.Input.Text("\xE2\x82\xAC");  // € typed with AltGr: text, the character fields refuse
  t.Input.EndOfEvents();
  const std::vector<PcKey> expected = {{'@', 3}, {0, 16}, {127, 0}};
  EXPECT_EQ(t.Keys, expected);
}

TEST(KeyInput, AltWithKeypadDigitsTypesThatCode) {
  Typing t;
  t.Input.KeyDown(Named(KeyName::LeftAlt), kLeftAlt);
  for (Key k : {Named(KeyName::Keypad2), Named(KeyName::Keypad5), Named(KeyName::Keypad1)}) {
    t.Input.KeyDown(k, kLeftAlt | kNumLock);
    t.Input.Text("5");  // whatever the window system types with it is dropped
  }
  t.Input.EndOfEvents();
  // The number is still open while Alt is down; the end of a batch of events must not send it.
  EXPECT_TRUE(t.Keys.empty());
  // Letting go of Alt sends the code: (2 * 10 + 5) * 10 + 1 = 251, with scan code 0 as no single
  // key stands for it.
  t.Input.KeyUp(Named(KeyName::LeftAlt), 0);
  t.Input.KeyDown(Named(KeyName::RightAlt), kRightAlt);
  // Without Num Lock the keypad digits still count under Alt, instead of acting as arrows: 6 then
  // 5 makes 65, 'A'.
  t.Input.KeyDown(Named(KeyName::Keypad6), kRightAlt);
  t.Input.KeyDown(Named(KeyName::Keypad5), kRightAlt);
  t.Input.KeyUp(Named(KeyName::RightAlt), 0);
  t.Input.KeyDown(Named(KeyName::LeftAlt), kLeftAlt);  // Alt alone types nothing
  t.Input.KeyUp(Named(KeyName::LeftAlt), 0);
  const std::vector<PcKey> expected = {{251, 0}, {'A', 0}};
  EXPECT_EQ(t.Keys, expected);
}

// KeyDown returns true when the caller has to switch full screen. Plain Enter returns false and
// its key is there at once, with no EndOfEvents needed.
TEST(KeyInput, AltEnterSwitchesFullScreenAndGivesNoKey) {
  Typing t;
  EXPECT_TRUE(t.Input.KeyDown(Named(KeyName::Enter), kLeftAlt));
  t.Input.EndOfEvents();
  EXPECT_TRUE(t.Keys.empty());
  EXPECT_FALSE(t.Input.KeyDown(Named(KeyName::Enter), 0));
  EXPECT_EQ(t.Keys, (std::vector<PcKey>{{13, 28}}));
}

TEST(KeyInput, ShiftFlagsFollowTheModifiersAndTheInsertToggle) {
  Typing t;
  EXPECT_EQ(t.Input.ShiftFlags(0), 0);
  EXPECT_EQ(t.Input.ShiftFlags(kRightShift), 0x01);
  EXPECT_EQ(t.Input.ShiftFlags(kLeftShift), 0x02);
  EXPECT_EQ(t.Input.ShiftFlags(kRightCtrl), 0x04);
  EXPECT_EQ(t.Input.ShiftFlags(kLeftAlt), 0x08);
  EXPECT_EQ(t.Input.ShiftFlags(kScrollLock), 0x10);
  EXPECT_EQ(t.Input.ShiftFlags(kNumLock), 0x20);
  EXPECT_EQ(t.Input.ShiftFlags(kCapsLock), 0x40);
  t.Input.KeyDown(Named(KeyName::Ins), 0);
  // 0x86 is 0x80 for Insert, 0x04 for Ctrl and 0x02 for left Shift. The Insert bit is remembered
  // from the key downs, not passed in with the modifiers, and the second press clears it; both
  // presses still reach the program as keys.
  EXPECT_EQ(t.Input.ShiftFlags(kLeftShift | kLeftCtrl), 0x86);
  t.Input.KeyDown(Named(KeyName::Ins), 0);
  EXPECT_EQ(t.Input.ShiftFlags(0), 0);
  EXPECT_EQ(t.Keys, (std::vector<PcKey>{{0, 82}, {0, 82}}));
}

}  // namespace
