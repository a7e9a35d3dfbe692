// The PC's key table, against the words a keyboard BIOS returns in AX for its keys (scan code
// high, character low), and the typing keys it finds for characters.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/pc_keys.h"

namespace {

using pc::Key;
using pc::KeyForm;

// Checks the key table by packing each key and form into the word the BIOS would return, then
// comparing it with known words and with rules that hold over whole ranges of keys. The later
// tests go the other way, from a character to its typing key, and feed that key back through the
// table so that both directions must agree. The last test covers how held modifiers choose the
// form.
uint16_t Word(Key key, KeyForm form) {
  const pc::KeyPair pair = pc::PairOf(key, form);
  // The scan code goes in the high byte: 1Eh with 'a' (61h) makes 1E61h. A pair with both bytes 0
  // makes 0, which the table below uses for forms that give nothing.
  return static_cast<uint16_t>(pair.ScanCode << 8 | pair.Character);
}

// Both sides are compared as text so that a failure prints the words in hexadecimal, as they are
// written in the table.
std::string Hex(uint16_t word) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", word);
  return text;
}

TEST(PcKeysTest, GiveTheWordsOfTheKeyboardBios) {
  struct Case {
    const char* Name;
    Key Pressed;
    KeyForm Form;
    uint16_t Word;
  };
  // The rows cover the places where the forms part ways: function keys change scan code with every
  // modifier, letters keep theirs, and Tab has a character only in its plain form. Ctrl with a
  // digit gives a word for 2 and 6 but none for 1.
  const Case cases[] = {
      {"F1", Key::F1, KeyForm::Plain, 0x3B00},
      {"Shift+F1", Key::F1, KeyForm::Shift, 0x5400},
      {"Ctrl+F1", Key::F1, KeyForm::Ctrl, 0x5E00},
      {"Alt+F1", Key::F1, KeyForm::Alt, 0x6800},
      {"F10", Key::F10, KeyForm::Plain, 0x4400},
      {"Alt+F10", Key::F10, KeyForm::Alt, 0x7100},
      {"F11", Key::F11, KeyForm::Plain, 0x8500},
      {"Ctrl+F12", Key::F12, KeyForm::Ctrl, 0x8A00},
      {"Left", Key::Left, KeyForm::Plain, 0x4B00},
      {"Ctrl+Left", Key::Left, KeyForm::Ctrl, 0x7300},
      {"Ctrl+Right", Key::Right, KeyForm::Ctrl, 0x7400},
      {"Ctrl+Home", Key::Home, KeyForm::Ctrl, 0x7700},
      {"Ctrl+PgUp", Key::PgUp, KeyForm::Ctrl, 0x8400},
      {"Alt+Up", Key::Up, KeyForm::Alt, 0x9800},
      {"Shift+Del", Key::Del, KeyForm::Shift, 0x5300},
      {"Alt+A", Key::A, KeyForm::Alt, 0x1E00},
      {"a", Key::A, KeyForm::Plain, 0x1E61},
      {"A", Key::A, KeyForm::Shift, 0x1E41},
      {"Ctrl+C", Key::C, KeyForm::Ctrl, 0x2E03},
      {"Ctrl+Z", Key::Z, KeyForm::Ctrl, 0x2C1A},
      {"Alt+M", Key::M, KeyForm::Alt, 0x3200},
      {"Enter", Key::Enter, KeyForm::Plain, 0x1C0D},
      {"Ctrl+Enter", Key::Enter, KeyForm::Ctrl, 0x1C0A},
      {"Esc", Key::Esc, KeyForm::Plain, 0x011B},
      {"Alt+Esc", Key::Esc, KeyForm::Alt, 0x0100},
      {"Backspace", Key::Backspace, KeyForm::Plain, 0x0E08},
      {"Ctrl+Backspace", Key::Backspace, KeyForm::Ctrl, 0x0E7F},
      {"Tab", Key::Tab, KeyForm::Plain, 0x0F09},
      {"Shift+Tab", Key::Tab, KeyForm::Shift, 0x0F00},
      {"Ctrl+Tab", Key::Tab, KeyForm::Ctrl, 0x9400},
      {"Alt+Tab", Key::Tab, KeyForm::Alt, 0xA500},
      {"Space", Key::Space, KeyForm::Plain, 0x3920},
      {"1", Key::Digit1, KeyForm::Plain, 0x0231},
      {"!", Key::Digit1, KeyForm::Shift, 0x0221},
      {"Alt+1", Key::Digit1, KeyForm::Alt, 0x7800},
      {"Alt+0", Key::Digit0, KeyForm::Alt, 0x8100},
      {"Ctrl+2", Key::Digit2, KeyForm::Ctrl, 0x0300},
      {"Ctrl+6", Key::Digit6, KeyForm::Ctrl, 0x071E},
      {"Ctrl+-", Key::Minus, KeyForm::Ctrl, 0x0C1F},
      {"Alt+-", Key::Minus, KeyForm::Alt, 0x8200},
      {"Alt+=", Key::Equals, KeyForm::Alt, 0x8300},
      {"Ctrl+[", Key::LeftBracket, KeyForm::Ctrl, 0x1A1B},
      {"Ctrl+\\", Key::Backslash, KeyForm::Ctrl, 0x2B1C},
      {"Ctrl+]", Key::RightBracket, KeyForm::Ctrl, 0x1B1D},
      {"\"", Key::Quote, KeyForm::Shift, 0x2822},
      {"~", Key::Backquote, KeyForm::Shift, 0x297E},
      {"?", Key::Slash, KeyForm::Shift, 0x353F},
      {"Keypad 5", Key::Keypad5, KeyForm::Plain, 0x4C00},
      {"Shift+Keypad 7", Key::Keypad7, KeyForm::Shift, 0x4737},
      {"Ctrl+Keypad 5", Key::Keypad5, KeyForm::Ctrl, 0x8F00},
      {"Keypad *", Key::KeypadStar, KeyForm::Plain, 0x372A},
      {"Ctrl+Keypad /", Key::KeypadSlash, KeyForm::Ctrl, 0x9500},
      {"Alt+Keypad +", Key::KeypadPlus, KeyForm::Alt, 0x4E00},
      {"Ctrl+PrtSc", Key::PrintScreen, KeyForm::Ctrl, 0x7200},
      // Forms the BIOS gives nothing for.
      {"Ctrl+1", Key::Digit1, KeyForm::Ctrl, 0},
      {"Ctrl+;", Key::Semicolon, KeyForm::Ctrl, 0},
      {"Alt+Keypad 7", Key::Keypad7, KeyForm::Alt, 0},
      {"PrtSc", Key::PrintScreen, KeyForm::Plain, 0},
      {"no key", Key::None, KeyForm::Alt, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(Word(c.Pressed, c.Form)), Hex(c.Word)) << c.Name;
}

TEST(PcKeysTest, EveryKeyKeepsItsScanCodeThroughItsCharacterForms) {
  // A key types its characters plain and with Shift under one scan code; an extended form is
  // character 0 with a scan code of its own. Of the Alt forms, only Space's gives a character.
  for (int i = 1; i < pc::kKeyCount; ++i) {
    // The cast relies on the key values running without gaps up to kKeyCount.
    const Key key = static_cast<Key>(i);
    const pc::KeyPair plain = pc::PairOf(key, KeyForm::Plain);
    const pc::KeyPair shift = pc::PairOf(key, KeyForm::Shift);
    // Forms with character 0 are left out because their scan codes may differ: F1 is 3B00h plain
    // but 5400h with Shift.
    if (plain.Character && shift.Character) {
      EXPECT_EQ(plain.ScanCode, shift.ScanCode) << i;
    }
    for (KeyForm form : {KeyForm::Plain, KeyForm::Shift, KeyForm::Ctrl, KeyForm::Alt}) {
      const pc::KeyPair pair = pc::PairOf(key, form);
      // A form that gives nothing may have scan code 0; one that gives a word may not, even when
      // its character is 0.
      if (pair.Given()) {
        EXPECT_NE(pair.ScanCode, 0) << i;
      }
    }
    const pc::KeyPair alt = pc::PairOf(key, KeyForm::Alt);
    // An Alt form that gives nothing passes too, since its character is also 0.
    if (key != Key::Space) {
      EXPECT_EQ(alt.Character, 0) << i;
    }
  }
}

TEST(PcKeysTest, LettersGiveTheirControlCodeWithCtrl) {
  for (int i = 0; i < 26; ++i) {
    // This needs the letter keys to stand in alphabetical order from Key::A. For i = 2 the key is
    // C: 'c' plain, 'C' with Shift, 03h with Ctrl and character 0 with Alt, the last two under C's
    // plain scan code 2Eh.
    const Key key = static_cast<Key>(static_cast<int>(Key::A) + i);
    const pc::KeyPair plain = pc::PairOf(key, KeyForm::Plain);
    EXPECT_EQ(plain.Character, 'a' + i);
    EXPECT_EQ(pc::PairOf(key, KeyForm::Shift).Character, 'A' + i);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(pc::PairOf(key, KeyForm::Ctrl),
              (pc::KeyPair{static_cast<uint8_t>(i + 1), plain.ScanCode}));
    EXPECT_EQ(pc::PairOf(key, KeyForm::Alt), (pc::KeyPair{0, plain.ScanCode}));
  }
}

TEST(PcKeysTest, EveryPrintableCharacterHasTheTypingKeyThatTypesIt) {
  // The range is 20h to 7Eh; 7Fh is left out because it comes from Ctrl+Backspace.
  for (int c = 0x20; c < 0x7F; ++c) {
    const auto character = static_cast<uint8_t>(c);
    const Key key = pc::TypingKey(character);
    // Stops here on a missing key, as the table lookups below would only add misleading failures.
    ASSERT_NE(key, Key::None) << "character " << c;
    const bool plain = pc::TypesPlain(key, character);
    // A typing key gives its character either plain or with Shift, so not plain means Shift. For
    // '!' the key is Digit1 with Shift, and the pair holds '!' and scan code 02h.
    const pc::KeyPair pair = pc::PairOf(key, plain ? KeyForm::Plain : KeyForm::Shift);
    EXPECT_EQ(pair.Character, character);
    EXPECT_EQ(pc::ScanCodeOfCharacter(character), pair.ScanCode);
  }
}

TEST(PcKeysTest, CharactersNoTypingKeyTypesHaveNone) {
  struct Case {
    uint8_t Character;
    const char* Why;
  };
  // Tab, Enter and Esc do produce 9, 13 and 27 in the key table, yet the search by character must
  // not return them.
  const Case cases[] = {{0, "nothing"},
                        {9, "Tab's character: not a typing key"},
                        {13, "Enter's"},
                        {27, "Esc's"},
                        {127, "Ctrl+Backspace's"},
                        {0x82, "outside ASCII"},
                        {0xFF, "outside ASCII"}};
  for (const Case& c : cases) {
    EXPECT_EQ(pc::TypingKey(c.Character), Key::None) << c.Why;
    EXPECT_EQ(pc::ScanCodeOfCharacter(c.Character), 0) << c.Why;
  }
  // The keypad's keys type '*', '-', '+' and '/' too; the main keys' scan codes come first.
  EXPECT_EQ(pc::ScanCodeOfCharacter('*'), 0x09);
  // '+' is Shift with the equals key, scan code 0Dh, not the keypad's plus at 4Eh.
  EXPECT_EQ(pc::ScanCodeOfCharacter('+'), 0x0D);
  // Shift+Keypad 7 also gives '7', so this pins the choice to the main row.
  EXPECT_EQ(pc::TypingKey('7'), Key::Digit7);
}

TEST(PcKeysTest, AltOutranksCtrlAndCtrlOutranksShift) {
  // The arguments are Shift, Ctrl and Alt in that order. With all three held the form is Alt, and
  // with Shift and Ctrl it is Ctrl, so one form is chosen and the weaker modifiers are dropped.
  EXPECT_EQ(pc::FormOf(false, false, false), KeyForm::Plain);
  EXPECT_EQ(pc::FormOf(true, false, false), KeyForm::Shift);
  EXPECT_EQ(pc::FormOf(true, true, false), KeyForm::Ctrl);
  EXPECT_EQ(pc::FormOf(true, true, true), KeyForm::Alt);
  EXPECT_EQ(pc::FormOf(false, false, true), KeyForm::Alt);
}

}  // namespace
