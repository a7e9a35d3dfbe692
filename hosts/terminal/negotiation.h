// The negotiation with the terminal: what the start asks it (synchronized update, the cursor,
// xterm's Alt modes, the colour depth, the palette, its kind, whether it reads UTF-8), what it
// answers, and what the answers decide for the screen and the keys, each setting's way back
// recorded (terminal_modes.h). Answers may come after the start stopped waiting for them: those
// that still matter act then.
//
// Layer: a host (hosts/terminal, library veq_terminal), on the virtual PC alone. The terminal
// host asks, waits, and hands every reply its decoder finds to TakeAnswer.
#pragma once

#include <cstdint>

#include "hosts/terminal/colour_answers.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/terminal_detection.h"

namespace terminal {

// What the terminal answered, and where the negotiation stands.
struct Negotiation {
  // How glyphs are sent: as the command line or the locale said, else as the UTF-8 probe finds.
  Glyphs Charset = Glyphs::Automatic;
  bool DeviceAttributesSeen = false;   // since the last wait for them began
  uint64_t AttributesAskedMicros = 0;  // when the start's queries went out
  uint64_t AttributesTook = 0;         // how long their answer took; 0: none came
  bool Synchronized = false;
  bool CursorWasHidden = false;
  int CursorStyle = -1;
  ColourAnswers Colours;
  bool PaletteAnswered = false;
  PaletteEntry Palette[16];                 // the palette as the start found it, where it was read
  char CursorColour[kColourTextSize] = "";  // the cursor's colour, where it was read
  int TerminalKind = -1;    // the secondary device attributes' kind, -1 when not answered
  int MetaSendsEscape = 0;  // DECRQM of xterm's metaSendsEscape (1036), 0 when not known
  int EightBitInput = 0;    // ... and of its eightBitInput (1034)
  bool ModesChosen = false;
  bool MetaSwitched = false;
  int Utf8Column = 0;  // where the UTF-8 probe left the cursor (2: one character), 0: no answer
  bool Utf8Awaited = false;  // the start chose code page 437 before the probe's answer came
};

// Asks a terminal that answers queries everything the start decides by, the device attributes
// last, whose answer says that the others have come; first the UTF-8 probe where the glyphs are
// automatic (the decoder then expects its cursor report), and inside GNU screen the terminal
// outside it for its metaSendsEscape. now_micros: when the queries go out.
void AskTerminal(Negotiation& n, int out_fd, const TerminalInfo& info, KeyDecoder& decoder,
                 uint64_t now_micros);

// One of the terminal's answers, at now_micros. A late metaSendsEscape is switched on while
// modes_on (the modes are chosen and not yet switched off for the end). True when a late answer
// changed info's capabilities (the UTF-8 probe's): the screen is to be drawn again whole.
bool TakeAnswer(Negotiation& n, TerminalInfo& info, const DecodedReply& reply, uint64_t now_micros,
                bool modes_on);

// What the answers that came decide, once the start has waited for them: the modes (the mouse,
// Alt, synchronized update, the cursor's colour), the colours and the palette, the glyphs, and
// the cursor hidden; each with its way back.
void ChooseFromAnswers(Negotiation& n, TerminalInfo& info, KeyDecoder& decoder);

}  // namespace terminal
