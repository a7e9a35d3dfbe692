// SDL's keys and modifiers in the key table's words: every key the table names, the keys that
// type printable ASCII, keys the PC does not know, and each modifier bit.
#include "hosts/window/sdl_keys.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

namespace {

using pixels::Key;
using pixels::KeyName;
using pixels::Named;
using pixels::TypingKey;
using window::KeyOfSdl;
using window::ModifiersOfSdl;

// Return and keypad Enter share one name, but the digits stay apart: SDLK_0 gives the typing key
// '0' and SDLK_KP_0 the named Keypad0. Letters appear in lower case alone because SDL's keycode
// for a letter key does not change with Shift, which comes separately in the modifiers.
TEST(KeyOfSdl, NamedKeysByTheirNameAndPrintableOnesByTheirCharacter) {
  const struct {
    SDL_Keycode Sdl;
    // An empty Key is the answer for a keycode with no place in the table. The 0xE9 row expects it
    // although that code is a character's, while SDLK_DELETE, 127, must come out as Del.
    Key Expected;
  } cases[] = {
      {SDLK_ESCAPE, Named(KeyName::Esc)},
      {SDLK_BACKSPACE, Named(KeyName::Backspace)},
      {SDLK_TAB, Named(KeyName::Tab)},
      {SDLK_RETURN, Named(KeyName::Enter)},
      {SDLK_KP_ENTER, Named(KeyName::Enter)},
      {SDLK_F1, Named(KeyName::F1)},
      {SDLK_F10, Named(KeyName::F10)},
      {SDLK_F11, Named(KeyName::F11)},
      {SDLK_F12, Named(KeyName::F12)},
      {SDLK_INSERT, Named(KeyName::Ins)},
      {SDLK_DELETE, Named(KeyName::Del)},  // 127, beside printable ASCII
      {SDLK_HOME, Named(KeyName::Home)},
      {SDLK_END, Named(KeyName::End)},
      {SDLK_PAGEUP, Named(KeyName::PgUp)},
      {SDLK_PAGEDOWN, Named(KeyName::PgDn)},
      {SDLK_UP, Named(KeyName::Up)},
      {SDLK_DOWN, Named(KeyName::Down)},
      {SDLK_LEFT, Named(KeyName::Left)},
      {SDLK_RIGHT, Named(KeyName::Right)},
      {SDLK_PRINTSCREEN, Named(KeyName::PrintScreen)},
      {SDLK_KP_0, Named(KeyName::Keypad0)},
      {SDLK_KP_1, Named(KeyName::Keypad1)},
      {SDLK_KP_5, Named(KeyName::Keypad5)},
      {SDLK_KP_9, Named(KeyName::Keypad9)},
      {SDLK_KP_PERIOD, Named(KeyName::KeypadPeriod)},
      {SDLK_KP_DIVIDE, Named(KeyName::KeypadSlash)},
      {SDLK_KP_MULTIPLY, Named(KeyName::KeypadStar)},
      {SDLK_KP_MINUS, Named(KeyName::KeypadMinus)},
      {SDLK_KP_PLUS, Named(KeyName::KeypadPlus)},
      {SDLK_LSHIFT, Named(KeyName::LeftShift)},
      {SDLK_RSHIFT, Named(KeyName::RightShift)},
      {SDLK_LCTRL, Named(KeyName::LeftCtrl)},
      {SDLK_RCTRL, Named(KeyName::RightCtrl)},
      {SDLK_LALT, Named(KeyName::LeftAlt)},
      {SDLK_RALT, Named(KeyName::RightAlt)},
      {SDLK_a, TypingKey('a')},
      {SDLK_z, TypingKey('z')},
      {SDLK_SPACE, TypingKey(' ')},
      {SDLK_0, TypingKey('0')},
      {SDLK_SEMICOLON, TypingKey(';')},
      {SDLK_PLUS, TypingKey('+')},  // a layout's own key that types a shifted character
      {SDLK_BACKQUOTE, TypingKey('`')},
      {SDLK_CAPSLOCK, {}},
      {SDLK_LGUI, {}},
      {SDLK_MENU, {}},
      {0xE9, {}},  // é, a key of a layout beyond ASCII
      {SDLK_UNKNOWN, {}},
  };
  for (const auto& c : cases) {
    const Key got = KeyOfSdl(c.Sdl);
    // A mismatch does not end the loop, so one run shows each wrong row. The name is cast to int
    // to print as a number.
    EXPECT_EQ(got, c.Expected) << SDL_GetKeyName(c.Sdl) << " gave " << static_cast<int>(got.Name)
                               << " '" << got.Character << "'";
  }
}

TEST(ModifiersOfSdl, EachModifierBitByItself) {
  const struct {
    // Unsigned and 16 bits wide, as in SDL's keysym.mod: KMOD_SCROLL is the top bit, 0x8000.
    uint16_t Sdl;
    // Zero means the bit is dropped, as for KMOD_LGUI, which has no counterpart here.
    pixels::Modifiers Expected;
  } cases[] = {
      {KMOD_LSHIFT, pixels::kLeftShift},
      {KMOD_RSHIFT, pixels::kRightShift},
      {KMOD_LCTRL, pixels::kLeftCtrl},
      {KMOD_RCTRL, pixels::kRightCtrl},
      {KMOD_LALT, pixels::kLeftAlt},
      {KMOD_RALT, pixels::kRightAlt},
      {KMOD_MODE, pixels::kAltGr},
      {KMOD_NUM, pixels::kNumLock},
      {KMOD_CAPS, pixels::kCapsLock},
      {KMOD_SCROLL, pixels::kScrollLock},
      {KMOD_LGUI, 0},
      {KMOD_NONE, 0},
  };
  // The mask prints in decimal on a mismatch: 8192 is KMOD_CAPS, 0x2000.
  for (const auto& c : cases) EXPECT_EQ(ModifiersOfSdl(c.Sdl), c.Expected) << c.Sdl;
  // Bits set together must each carry over: 0x0001, 0x0200, 0x4000 and 0x1000 make 0x5201, which
  // code comparing whole values instead of testing bits would miss.
  EXPECT_EQ(ModifiersOfSdl(KMOD_LSHIFT | KMOD_RALT | KMOD_MODE | KMOD_NUM),
            pixels::kLeftShift | pixels::kRightAlt | pixels::kAltGr | pixels::kNumLock);
}

}  // namespace
