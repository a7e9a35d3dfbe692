// Emscripten's own SDL headers predate SDL 2's Scroll Lock modifier; it takes the bit SDL 2
// gave it, which those headers leave reserved. Included before the window's key table when it
// is built for the page.
#pragma once

#include <SDL_keycode.h>

#ifndef KMOD_SCROLL
#define KMOD_SCROLL KMOD_RESERVED
#endif
