// SDL's keys and modifiers in the words of the window's key table (hosts/pixels/keys.h).
#pragma once

#include <SDL_keycode.h>

#include <cstdint>

#include "hosts/pixels/keys.h"

namespace window {

// The key of an SDL key code: a key in printable ASCII as a typing key, named keys by name,
// KeyName::None for any other.
pixels::Key KeyOfSdl(SDL_Keycode key);
// The modifiers of SDL's modifier state (SDL_Keymod).
pixels::Modifiers ModifiersOfSdl(uint16_t mods);

}  // namespace window
