// veqapp's own options: --colours, --deliver (else VEQAPP_DELIVER), --idle-limit and --charset,
// read in the terminal host's words for the colours and the glyphs. Only veqapp links this part
// of the command line: the window's links none of the terminal host.
#pragma once

#include "hosts/terminal/terminal_detection.h"
#include "programs/command_line.h"

namespace pc {

class TerminalOptions final : public ProgramOptions {
 public:
  int Take(int argc, const char* const* argv, int& i) override;
  int Complete() override;

  // --colours MODE (or --colours=MODE), a mode the terminal host knows
  // (terminal::ParseColourChoice); nullptr when not given.
  const char* Colours = nullptr;
  // --deliver DIR, else the environment's VEQAPP_DELIVER: every completed report goes into DIR
  // under a new name of its own.
  const char* DeliverTo = nullptr;
  // --idle-limit: with a delivery folder, how long a caller may press nothing (a fraction too)
  double IdleMinutes = 15;
  terminal::Glyphs Charset = terminal::Glyphs::Automatic;  // --charset

 private:
  bool idle_limit_ = false;  // --idle-limit was given
};

}  // namespace pc
