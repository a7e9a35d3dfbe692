/*
 * Matches substrings and prefixes in environment strings, and falls back to a fixed result when
 * nothing matches: no colour choice, not UTF-8, 16 colours. No state is kept between calls; only
 * the locale test reads the environment itself, the others take what the caller passes.
 */
#include "hosts/terminal/terminal_detection.h"

#include <cstdlib>
#include <cstring>

namespace terminal {
namespace {

// Null text matches nothing, so an unset variable needs no check by the caller.
bool Contains(const char* text, const char* part) {
  return text && std::strstr(text, part) != nullptr;
}

}  // namespace

bool ParseColourChoice(const char* text, ColourChoice& choice) {
  static constexpr struct {
    const char* Name;
    ColourChoice Choice;
  } kChoices[] = {{"direct", ColourChoice::Direct},
                  {"palette", ColourChoice::Palette},
                  {"256", ColourChoice::Indexed256},
                  {"16", ColourChoice::Ansi16}};
  for (const auto& c : kChoices) {
    if (text && std::strcmp(text, c.Name) == 0) {
      choice = c.Choice;
      return true;
    }
  }
  // choice is untouched here, so the caller's default survives.
  return false;
}

bool LocaleSaysUtf8() {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    // Empty counts as unset; the first non-empty value decides alone: LC_ALL=C with
    // LANG=en_US.UTF-8 gives false.
    if (!value || !*value) continue;
    return Contains(value, "UTF-8") || Contains(value, "utf8") || Contains(value, "utf-8") ||
           Contains(value, "UTF8");
  }
  return false;
}

TerminalInfo DetectTerminal(const char* term, const char* colorterm, const char* sty) {
  TerminalInfo info;
  info.ScreenSession = sty && *sty && term && std::strncmp(term, "screen", 6) == 0;
  bool linux_console = term && std::strncmp(term, "linux", 5) == 0;
  bool direct = Contains(colorterm, "truecolor") || Contains(colorterm, "24bit") ||
                Contains(term, "-direct") || Contains(term, "kitty") ||
                Contains(term, "alacritty") || Contains(term, "foot") ||
                Contains(term, "wezterm") || Contains(term, "iterm") || Contains(term, "contour");
  // Direct is tested before 256: xterm-256color with COLORTERM=truecolor gets Direct, without it
  // Palette256.
  if (direct)
    info.Caps.Colours = ColourDepth::Direct;
  else if (Contains(term, "256"))
    info.Caps.Colours = ColourDepth::Palette256;
  else
    info.Caps.Colours = ColourDepth::Ansi16;
  if (linux_console) {
    info.Caps.Cursor = CursorDialect::LinuxConsole;
    info.Mouse = false;  // its mouse goes through gpm, not through the terminal
    info.Queries = false;
  }
  return info;
}

}  // namespace terminal
