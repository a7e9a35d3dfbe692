/*
 * Translates SDL's key codes and modifier bits into the key table's own terms by searching two
 * constant tables. A key code is looked up among the named keys first and then tried as printable
 * ASCII, while a modifier state is gathered bit by bit. Nothing is kept between calls.
 */
#include "hosts/window/sdl_keys.h"

namespace window {
namespace {

using namespace pixels;

struct SdlName {
  SDL_Keycode Sdl;
  KeyName Name;
};

// Searched from the top, so the first row with a code decides. Several codes may share a name, as
// Return and the keypad's Enter do, but a second row for the same code would never be reached.
constexpr SdlName kSdlNames[] = {
    {SDLK_ESCAPE, KeyName::Esc},
    {SDLK_BACKSPACE, KeyName::Backspace},
    {SDLK_TAB, KeyName::Tab},
    {SDLK_RETURN, KeyName::Enter},
    {SDLK_KP_ENTER, KeyName::Enter},
    {SDLK_F1, KeyName::F1},
    {SDLK_F2, KeyName::F2},
    {SDLK_F3, KeyName::F3},
    {SDLK_F4, KeyName::F4},
    {SDLK_F5, KeyName::F5},
    {SDLK_F6, KeyName::F6},
    {SDLK_F7, KeyName::F7},
    {SDLK_F8, KeyName::F8},
    {SDLK_F9, KeyName::F9},
    {SDLK_F10, KeyName::F10},
    {SDLK_F11, KeyName::F11},
    {SDLK_F12, KeyName::F12},
    {SDLK_INSERT, KeyName::Ins},
    {SDLK_DELETE, KeyName::Del},
    {SDLK_HOME, KeyName::Home},
    {SDLK_END, KeyName::End},
    {SDLK_PAGEUP, KeyName::PgUp},
    {SDLK_PAGEDOWN, KeyName::PgDn},
    {SDLK_UP, KeyName::Up},
    {SDLK_DOWN, KeyName::Down},
    {SDLK_LEFT, KeyName::Left},
    {SDLK_RIGHT, KeyName::Right},
    {SDLK_PRINTSCREEN, KeyName::PrintScreen},
    {SDLK_KP_0, KeyName::Keypad0},
    {SDLK_KP_1, KeyName::Keypad1},
    {SDLK_KP_2, KeyName::Keypad2},
    {SDLK_KP_3, KeyName::Keypad3},
    {SDLK_KP_4, KeyName::Keypad4},
    {SDLK_KP_5, KeyName::Keypad5},
    {SDLK_KP_6, KeyName::Keypad6},
    {SDLK_KP_7, KeyName::Keypad7},
    {SDLK_KP_8, KeyName::Keypad8},
    {SDLK_KP_9, KeyName::Keypad9},
    {SDLK_KP_PERIOD, KeyName::KeypadPeriod},
    {SDLK_KP_DIVIDE, KeyName::KeypadSlash},
    {SDLK_KP_MULTIPLY, KeyName::KeypadStar},
    {SDLK_KP_MINUS, KeyName::KeypadMinus},
    {SDLK_KP_PLUS, KeyName::KeypadPlus},
    {SDLK_LSHIFT, KeyName::LeftShift},
    {SDLK_RSHIFT, KeyName::RightShift},
    {SDLK_LCTRL, KeyName::LeftCtrl},
    {SDLK_RCTRL, KeyName::RightCtrl},
    {SDLK_LALT, KeyName::LeftAlt},
    {SDLK_RALT, KeyName::RightAlt},
};

struct SdlModifier {
  uint16_t Sdl;
  Modifiers Bit;
};

// Left and right are separate bits in SDL's state and stay separate here.
constexpr SdlModifier kSdlModifiers[] = {
    {KMOD_LSHIFT, kLeftShift},  {KMOD_RSHIFT, kRightShift}, {KMOD_LCTRL, kLeftCtrl},
    {KMOD_RCTRL, kRightCtrl},   {KMOD_LALT, kLeftAlt},      {KMOD_RALT, kRightAlt},
    {KMOD_MODE, kAltGr},        {KMOD_NUM, kNumLock},       {KMOD_CAPS, kCapsLock},
    {KMOD_SCROLL, kScrollLock},
};

}  // namespace

Key KeyOfSdl(SDL_Keycode key) {
  for (const SdlName& n : kSdlNames)
    if (n.Sdl == key) return Named(n.Name);
  // SDL's code of a key that types printable ASCII is that character.
  if (key >= 32 && key < 127) return TypingKey(static_cast<char>(key));
  return {};
}

Modifiers ModifiersOfSdl(uint16_t mods) {
  Modifiers bits = 0;
  // Each row is tested by itself, so held keys add up: KMOD_LSHIFT | KMOD_LCTRL gives kLeftShift |
  // kLeftCtrl. SDL bits without a row are dropped.
  for (const SdlModifier& m : kSdlModifiers)
    if (mods & m.Sdl) bits |= m.Bit;
  return bits;
}

}  // namespace window
