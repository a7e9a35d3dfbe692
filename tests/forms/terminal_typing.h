// Typing answers into veqapp's fields in a pseudo-terminal as a person types them: never more
// keys ahead of the program than the PC's keyboard buffer holds (15), since it drops any more.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "tests/hosts/terminal/pty_terminal.h"

namespace forms_test {

// Sends the answer ten keys at a time, each piece once the field shows the one before (fields of
// capitals show small letters as capitals). The answer goes in from the cell at column, row
// (from 0).
inline void TypeAnswer(terminal_test::PtyTerminal& t, int column, int row,
                       const std::string& answer) {
  constexpr size_t kPiece = 10;
  for (size_t sent = 0; sent < answer.size();) {
    const size_t n = std::min(kPiece, answer.size() - sent);
    t.Send(answer.substr(sent, n));
    sent += n;
    if (sent == answer.size()) return;
    auto shown = [&] {
      for (size_t i = 0; i < sent; ++i) {
        const char32_t glyph = t.Cell(column + static_cast<int>(i), row).Glyph;
        const int letter = std::toupper(static_cast<unsigned char>(answer[i]));
        if (glyph >= 0x80 || std::toupper(static_cast<int>(glyph)) != letter) return false;
      }
      return true;
    };
    ASSERT_TRUE(t.WaitFor(shown, 10000)) << answer << "\n" << t.Screen();
  }
}

}  // namespace forms_test
