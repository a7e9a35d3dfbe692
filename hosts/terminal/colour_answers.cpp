/*
 * Turns the payloads of a terminal's replies into a colour depth, and into colours kept as text.
 * TakeRendition and TakeCapability each record what one reply shows in a shared ColourAnswers, and
 * ChooseDepth then weighs that record against the caller's guess, so it belongs after the replies.
 * Palette replies have their index split off here and share the text check used for the cursor's
 * colour. Input is bounded by its length and needs no terminating 0.
 */
#include "hosts/terminal/colour_answers.h"

#include <cstring>

namespace terminal {
namespace {

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes hex pairs into out (at most size - 1 characters, then a terminating 0); false when
// the text is not hex or too long.
bool Unhex(const uint8_t* text, int length, char* out, int size) {
  // An odd length would leave half a pair; the second test keeps room for the terminating 0.
  if (length % 2 != 0 || length / 2 >= size) return false;
  for (int i = 0; i < length; i += 2) {
    int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out[i / 2] = static_cast<char>(high * 16 + low);
  }
  out[length / 2] = 0;
  return true;
}

}  // namespace

void TakeRendition(ColourAnswers& answers, const uint8_t* text, int length) {
  // Set before parsing, so even a reply dropped below as malformed can lower a Direct guess in
  // ChooseDepth.
  answers.Rendition = true;
  // Parameters and sub-parameters alike; an empty one (the colour space of 38:2::r:g:b) is -1.
  long values[32];
  int count = 0;
  long value = -1;
  // The extra pass at i == length closes the last parameter, which has no separator after it.
  for (int i = 0; i <= length && count < 32; ++i) {
    if (i == length || text[i] == ';' || text[i] == ':') {
      values[count++] = value;
      value = -1;
    } else if (text[i] >= '0' && text[i] <= '9') {
      value = (value < 0 ? 0 : value * 10) + (text[i] - '0');
      if (value > 100000) value = 100000;
    } else {
      return;  // not a rendition
    }
  }
  // "0;38:2::1:2:3" gives 0, 38, 2, -1, 1, 2, 3: with i = 1, skip 3 finds the probe's colour at
  // values[4] to values[6].
  for (int i = 0; i + 1 < count; ++i) {
    if (values[i] != 38) continue;
    if (values[i + 1] == 5) answers.Indexed256 = true;
    if (values[i + 1] != 2) continue;
    for (int skip : {2, 3}) {  // 38;2;r;g;b or 38:2:space:r:g:b
      if (i + skip + 2 < count && values[i + skip] == kProbeRed &&
          values[i + skip + 1] == kProbeGreen && values[i + skip + 2] == kProbeBlue)
        answers.Direct = true;
    }
  }
}

void TakeCapability(ColourAnswers& answers, bool known, const uint8_t* text, int length) {
  if (!known) return;
  // name=value pairs, separated by ';'.
  int start = 0;
  while (start < length) {
    int end = start;
    while (end < length && text[end] != ';') ++end;
    int equals = start;
    while (equals < end && text[equals] != '=') ++equals;
    char name[16], value[16] = "";
    if (Unhex(text + start, equals - start, name, sizeof name) &&
        (equals == end || Unhex(text + equals + 1, end - equals - 1, value, sizeof value))) {
      if (std::strcmp(name, "RGB") == 0 || std::strcmp(name, "Tc") == 0) answers.Direct = true;
      if (std::strcmp(name, "colors") == 0 || std::strcmp(name, "Co") == 0) {
        long n = 0;
        // The bound stops n at nine digits, which fit a 32-bit long.
        for (const char* v = value; *v >= '0' && *v <= '9' && n < 100000000; ++v)
          n = n * 10 + (*v - '0');
        // A missing or non-numeric value gives 0, which ChooseDepth takes as no answer.
        answers.Colors = n;
      }
    }
    start = end + 1;
  }
}

ColourDepth ChooseDepth(const ColourAnswers& answers, ColourDepth guess) {
  // 0x1000000 is 2^24, the number of 24-bit colours.
  if (answers.Direct || answers.Colors >= 0x1000000) return ColourDepth::Direct;
  if (answers.Colors >= 256 || answers.Indexed256) return ColourDepth::Palette256;
  if (answers.Colors > 0) return ColourDepth::Ansi16;
  // The rendition came back without the 24-bit colour: whatever the environment says, the
  // terminal does not keep it.
  if (answers.Rendition && guess == ColourDepth::Direct) return ColourDepth::Palette256;
  return guess;
}

bool TakePaletteColour(const uint8_t* text, int length, PaletteEntry& entry) {
  int at = 0, index = 0;
  while (at < length && at < 3 && text[at] >= '0' && text[at] <= '9')
    index = index * 10 + (text[at++] - '0');
  if (at == 0 || at >= length || text[at] != ';' || index > 15) return false;
  ++at;
  // Index is set only once the colour is accepted, so a refused reply leaves entry unchanged.
  if (!TakeColourText(text + at, length - at, entry.Colour)) return false;
  entry.Index = index;
  return true;
}

bool TakeColourText(const uint8_t* text, int length, char (&colour)[kColourTextSize]) {
  if (length <= 0 || length >= kColourTextSize) return false;
  for (int i = 0; i < length; ++i)
    if (text[i] < 0x21 || text[i] > 0x7E || text[i] == ';' || text[i] == '?') return false;
  for (int i = 0; i < length; ++i) colour[i] = static_cast<char>(text[i]);
  colour[length] = 0;
  return true;
}

}  // namespace terminal
