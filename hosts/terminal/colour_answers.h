// The colour depth from what the terminal answers at start-up, with the guess from TERM and
// COLORTERM for what it does not answer:
//   - DECRQSS for SGR after a direct-colour rendition was set: a terminal that keeps 24-bit
//     colour reports it back (38:2:...); one that maps it to its palette reports 38;5 or less;
//   - XTGETTCAP for RGB, Tc (tmux's name) and colors.
#pragma once

#include <cstdint>

#include "hosts/terminal/renderer.h"

namespace terminal {

// The rendition start-up sets before asking for it: foreground red 1, green 2, blue 3.
constexpr int kProbeRed = 1, kProbeGreen = 2, kProbeBlue = 3;

struct ColourAnswers {
  bool Direct = false;      // some answer says 24-bit colour
  bool Rendition = false;   // the rendition was reported
  bool Indexed256 = false;  // ... as one of 256 colours
  long Colors = 0;          // XTGETTCAP colors, 0 when not answered
};

// A DECRQSS reply's rendition, e.g. "0;38:2::1:2:3" or "38;5;16".
void TakeRendition(ColourAnswers& answers, const uint8_t* text, int length);
// An XTGETTCAP reply: known (1+r) or not, and its hex-coded name[=value] pairs.
void TakeCapability(ColourAnswers& answers, bool known, const uint8_t* text, int length);
ColourDepth ChooseDepth(const ColourAnswers& answers, ColourDepth guess);

// A colour as a reply gave it, in the terminal's own notation, which the sequence that sets it
// takes back as it is.
constexpr int kColourTextSize = 28;
// One of the palette's first 16 entries as an OSC 4 reply gave it ("5;rgb:aaaa/0000/aaaa").
struct PaletteEntry {
  int Index = -1;
  char Colour[kColourTextSize] = "";
};
// False when the reply is not of an entry 0..15, or its colour is not plain printable text
// short enough to be kept.
bool TakePaletteColour(const uint8_t* text, int length, PaletteEntry& entry);
// The cursor's colour as an OSC 12 reply gave it ("rgb:ffff/ffff/ffff"); false (and colour
// left as it was) when it is not plain printable text short enough to be kept.
bool TakeColourText(const uint8_t* text, int length, char (&colour)[kColourTextSize]);

}  // namespace terminal
