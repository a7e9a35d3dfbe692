#include "hosts/terminal/negotiation.h"

#include <algorithm>
#include <cstdio>

#include "hosts/terminal/terminal_modes.h"

namespace terminal {
namespace {

// UTF-8's e with acute accent at the top left, then the cursor's position asked for: CPR, which
// every terminal answers (tmux, for one, answers no DECXCPR).
constexpr char kUtf8Probe[] = "\x1b[H\xc3\xa9\x1b[6n\x1b[H\x1b[2K";

// The kinds of terminal the secondary device attributes name that are told apart here.
constexpr int kXterm = 41, kGnuScreen = 83, kTmux = 84;

// xterm: Alt as ESC and the key (metaSendsEscape), not as the key's eighth bit, which arrives
// as an accented letter. GNU screen passes a device control string to the terminal outside it
// as it is, and that terminal's answer back as input: inside screen the mode is asked and
// switched there.
void SwitchMetaOn(Negotiation& n, const TerminalInfo& info) {
  if (n.MetaSendsEscape != 2 || n.MetaSwitched) return;
  n.MetaSwitched = true;
  if (info.ScreenSession)
    SwitchOn("\x1bP\x1b[?1036h\x1b\\", "\x1bP\x1b[?1036l\x1b\\");
  else
    SwitchOn("\x1b[?1036h", "\x1b[?1036l");
}

// The modes the answers call for, beyond the colours.
void ChooseModes(Negotiation& n, TerminalInfo& info, KeyDecoder& decoder) {
  info.Caps.SynchronizedUpdate = n.Synchronized;
  // GNU screen holds a lone Esc back while mouse reporting is on, and then gives it with the
  // next key as Alt with that key: Esc, which every page needs, goes before the mouse there.
  if (n.TerminalKind == kGnuScreen || (n.TerminalKind < 0 && info.ScreenSession))
    info.Mouse = false;
  n.ModesChosen = true;
  SwitchMetaOn(n, info);
  const bool escape_meta = n.MetaSendsEscape == 1 || n.MetaSendsEscape == 2;
  decoder.SetEightBitMeta(!escape_meta && (n.EightBitInput == 1 || n.EightBitInput == 3));
  // The cursor in its cell's colour (OSC 12), where sequences of that kind are understood.
  info.Caps.CursorColour = true;
}

// Palette or not, and the depth: what the terminal answers, unless the user says otherwise.
void ChooseColours(const Negotiation& n, TerminalInfo& info) {
  Capabilities& caps = info.Caps;
  const bool linux_console = caps.Cursor == CursorDialect::LinuxConsole;
  if (info.Queries) caps.Colours = ChooseDepth(n.Colours, caps.Colours);
  // tmux keeps 24-bit colour and shows it as well as its own terminal can, answering none of the
  // colour queries; a change of its palette redraws the whole pane there, so it gets none.
  const bool tmux = n.TerminalKind == kTmux;
  if (tmux) caps.Colours = ColourDepth::Direct;
  // xterm (by its secondary attributes) answers the palette query but draws no cell again when
  // an entry changes: a page drawn while the screen is faded out would stay black. It fades in
  // its colours without the palette.
  const bool xterm = n.TerminalKind == kXterm;
  // Where the palette can be set, the DAC's colours are exact in any depth and a fade costs 16
  // colours a step. The Linux console's palette cannot be read, but always set. Elsewhere only
  // where every answer came in time: the terminal's kind, which rules xterm and tmux out, is
  // answered after the palette, and over a slow link may come too late.
  const bool all_answered = n.DeviceAttributesSeen;
  bool palette = linux_console || (n.PaletteAnswered && all_answered && !tmux && !xterm);
  switch (info.Colours) {
    case ColourChoice::Auto:
      break;
    case ColourChoice::Direct:
      caps.Colours = ColourDepth::Direct;
      palette = false;
      break;
    case ColourChoice::Palette:
      palette = true;
      break;
    case ColourChoice::Indexed256:
      caps.Colours = ColourDepth::Palette256;
      palette = false;
      break;
    case ColourChoice::Ansi16:
      caps.Colours = ColourDepth::Ansi16;
      palette = false;
      break;
  }
  caps.Palette = palette;
  if (!palette) return;
  // Every way out puts the palette back: the reset, then each entry as it was read (for
  // terminals that ignore the reset, such as mlterm). Restores play last first.
  if (linux_console) {
    RecordRestore("\x1b]R");
    return;
  }
  for (int i = 15; i >= 0; --i) {
    if (n.Palette[i].Index < 0) continue;
    char set[48];
    std::snprintf(set, sizeof set, "\x1b]4;%d;%s\x1b\\", i, n.Palette[i].Colour);
    RecordRestore(set);
  }
  RecordRestore("\x1b]104\x1b\\");
}

// The cursor hidden for the run, and put back as the start found it: shown or not, its style,
// and its colour where the run sets that.
void HideCursor(const Negotiation& n, const TerminalInfo& info) {
  SwitchOn("\x1b[?25l", n.CursorWasHidden ? "" : "\x1b[?25h");
  if (info.Caps.Cursor == CursorDialect::LinuxConsole) {
    RecordRestore("\x1b[?0c");
  } else {
    char style[16];
    std::snprintf(style, sizeof style, "\x1b[%d q", n.CursorStyle >= 0 ? n.CursorStyle : 0);
    RecordRestore(style);
  }
  if (info.Caps.CursorColour) {
    // The reset, then the colour as it was read, for terminals that ignore the reset
    // (rxvt-unicode, st). Restores play last first.
    if (n.CursorColour[0]) {
      char set[48];
      std::snprintf(set, sizeof set, "\x1b]12;%s\x1b\\", n.CursorColour);
      RecordRestore(set);
    }
    RecordRestore("\x1b]112\x1b\\");
  }
}

}  // namespace

void AskTerminal(Negotiation& n, int out_fd, const TerminalInfo& info, KeyDecoder& decoder,
                 uint64_t now_micros) {
  // Synchronized update supported?  Cursor shown?  Its style?  xterm's metaSendsEscape and
  // eightBitInput?  A 24-bit rendition kept as set?  The capabilities RGB, Tc and colors?  The
  // palette's first 16 entries?  The cursor's colour?  What terminal?  Then the device
  // attributes, which every terminal answers, so that their reply says the others have come.
  static const char kQueries[] =
      "\x1b[?2026$p\x1b[?25$p\x1bP$q q\x1b\\\x1b[?1036$p\x1b[?1034$p"
      "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m"
      "\x1bP+q524742\x1b\\\x1bP+q5463\x1b\\\x1bP+q636f6c6f7273\x1b\\"
      "\x1b]4;0;?\x1b\\\x1b]4;1;?\x1b\\\x1b]4;2;?\x1b\\\x1b]4;3;?\x1b\\"
      "\x1b]4;4;?\x1b\\\x1b]4;5;?\x1b\\\x1b]4;6;?\x1b\\\x1b]4;7;?\x1b\\"
      "\x1b]4;8;?\x1b\\\x1b]4;9;?\x1b\\\x1b]4;10;?\x1b\\\x1b]4;11;?\x1b\\"
      "\x1b]4;12;?\x1b\\\x1b]4;13;?\x1b\\\x1b]4;14;?\x1b\\\x1b]4;15;?\x1b\\"
      "\x1b]12;?\x1b\\\x1b[>c\x1b[c";
  // Where only the terminal can tell whether it reads UTF-8: a two-byte character at the top
  // left, and where the cursor went (one column: UTF-8; two: a byte each).
  if (n.Charset == Glyphs::Automatic) {
    decoder.ExpectCursorReport();
    WriteAll(out_fd, kUtf8Probe, sizeof kUtf8Probe - 1);
  }
  // Inside GNU screen, xterm's metaSendsEscape of the terminal outside it.
  if (info.ScreenSession) {
    static const char kOutsideMeta[] = "\x1bP\x1b[?1036$p\x1b\\";
    WriteAll(out_fd, kOutsideMeta, sizeof kOutsideMeta - 1);
  }
  n.AttributesAskedMicros = now_micros;
  WriteAll(out_fd, kQueries, sizeof kQueries - 1);
}

bool TakeAnswer(Negotiation& n, TerminalInfo& info, const DecodedReply& reply, uint64_t now_micros,
                bool modes_on) {
  switch (reply.Kind) {
    case ReplyKind::DeviceAttributes:
      n.DeviceAttributesSeen = true;
      // The start's answer, also when it comes after the start stopped waiting for it.
      if (n.AttributesTook == 0)
        n.AttributesTook = std::max<uint64_t>(now_micros - n.AttributesAskedMicros, 1);
      return false;
    case ReplyKind::SecondaryAttributes:
      n.TerminalKind = reply.Value;
      return false;
    case ReplyKind::ModeReport:
      if (reply.Mode == 2026) n.Synchronized = reply.Value == 1 || reply.Value == 2;
      if (reply.Mode == 25) n.CursorWasHidden = reply.Value == 2 || reply.Value == 4;
      if (reply.Mode == 1034) n.EightBitInput = reply.Value;
      if (reply.Mode == 1036) {
        n.MetaSendsEscape = reply.Value;
        // The terminal outside GNU screen may answer after the start stopped waiting.
        if (n.ModesChosen && modes_on) SwitchMetaOn(n, info);
      }
      return false;
    case ReplyKind::CursorStyle:
      n.CursorStyle = reply.Value;
      return false;
    case ReplyKind::Rendition:
      TakeRendition(n.Colours, reply.Text, reply.Length);
      return false;
    case ReplyKind::Capability:
      TakeCapability(n.Colours, reply.Value == 1, reply.Text, reply.Length);
      return false;
    case ReplyKind::Colour: {  // a palette entry: the palette can be read, and so set
      n.PaletteAnswered = true;
      PaletteEntry entry;
      if (TakePaletteColour(reply.Text, reply.Length, entry)) n.Palette[entry.Index] = entry;
      return false;
    }
    case ReplyKind::CursorColour:
      TakeColourText(reply.Text, reply.Length, n.CursorColour);
      return false;
    case ReplyKind::CursorPosition:
      n.Utf8Column = reply.Value;
      // The probe's answer after the start stopped waiting for it, as over a slow link: where
      // it says UTF-8, the screen is drawn again in UTF-8, and is from then on.
      if (!n.Utf8Awaited) return false;
      n.Utf8Awaited = false;
      if (n.Utf8Column != 2) return false;
      n.Charset = Glyphs::Utf8;
      info.Caps.Cp437 = false;
      return true;
  }
  return false;
}

void ChooseFromAnswers(Negotiation& n, TerminalInfo& info, KeyDecoder& decoder) {
  if (info.Queries) ChooseModes(n, info, decoder);
  ChooseColours(n, info);
  if (n.Charset == Glyphs::Automatic) {
    n.Charset = n.Utf8Column == 2 ? Glyphs::Utf8 : Glyphs::Cp437;
    n.Utf8Awaited = info.Queries && n.Utf8Column == 0;
  }
  info.Caps.Cp437 = n.Charset == Glyphs::Cp437;
  HideCursor(n, info);
}

}  // namespace terminal
