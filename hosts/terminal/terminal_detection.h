// What the environment tells about the terminal before it is asked anything: TERM, COLORTERM
// and STY, the locale, and the colours the user asks for; and how glyphs are to be sent.
//
// Layer: a host (hosts/terminal, library veq_terminal), on the virtual PC alone; veqapp's own
// options (programs/terminal_command_line.h) read the colour choice and the glyphs in its words.
#pragma once

#include <cstdint>

#include "hosts/terminal/renderer.h"

namespace terminal {

// The colours the user asks for (--colours, VEQAPP_COLOURS), or Auto: as the terminal answers.
enum class ColourChoice : uint8_t { Auto, Direct, Palette, Indexed256, Ansi16 };
// "direct", "palette", "256" or "16"; false for anything else.
bool ParseColourChoice(const char* text, ColourChoice& choice);

// How glyphs are sent: as UTF-8, as raw code page 437 bytes (the terminals of boards), or as the
// locale or the terminal says.
enum class Glyphs : uint8_t { Automatic, Utf8, Cp437 };

// Whether the locale's character set (LC_ALL, LC_CTYPE, LANG: the first that is set) is UTF-8.
bool LocaleSaysUtf8();

// What the environment tells about the terminal.
struct TerminalInfo {
  Capabilities Caps;
  bool Mouse = true;    // xterm mouse reporting
  bool Queries = true;  // answers DECRQM / DECRQSS / DA (not the Linux console: it would print)
  // Started inside GNU screen (STY set, TERM screen...), for when screen does not say so.
  bool ScreenSession = false;
  ColourChoice Colours = ColourChoice::Auto;
};
TerminalInfo DetectTerminal(const char* term, const char* colorterm, const char* sty = nullptr);

}  // namespace terminal
