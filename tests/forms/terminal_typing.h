// Typing answers into veqapp's fields in a pseudo-terminal as a person types them: never more
// keys ahead of the program than the PC's keyboard buffer holds (15), since it drops any more;
// and waiting for its pages.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/cp437.h"
#include "screen/screen_images.h"
#include "tests/forms/application_cases.h"
#include "tests/forms/application_driver.h"
#include "tests/hosts/terminal/pty_terminal.h"

namespace forms_test {

using terminal_test::PtyTerminal;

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

inline constexpr const char* kEnter = "\r";
inline constexpr const char* kDown = "\x1b[B";

// Every glyph of the terminal as the image has it (colours aside: they may still be fading), the
// screen's top-left cell at the terminal's cell (left, top).
inline bool ShowsImageGlyphs(const PtyTerminal& t, const ScreenImage& image, int left = 0,
                             int top = 0) {
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      if (t.Cell(left + col, top + row).Glyph !=
          pc::kCp437ToUnicode[image.Cells[(row * 80 + col) * 2]])
        return false;
    }
  }
  return true;
}

// The page is up and has stopped changing: the program waits for a key.
inline void WaitForPage(PtyTerminal& t, const ScreenImage& image, const char* what,
                        int timeout_ms = 15000, int left = 0, int top = 0) {
  ASSERT_TRUE(t.WaitFor([&] { return ShowsImageGlyphs(t, image, left, top); }, timeout_ms))
      << what << "\n"
      << t.Screen();
  t.WaitQuiet(300);
}

// A page that waits for a key shows nothing new until the key is taken, and then changes. A key
// sent while the program was still finishing a fade could be flushed: send it again then.
inline void SendUntilTaken(PtyTerminal& t, const char* key) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const uint64_t before = t.BytesReceived();
    t.Send(key);
    if (t.WaitFor([&] { return t.BytesReceived() != before || t.Exited(); }, 3000)) return;
  }
  ADD_FAILURE() << "the key was not taken\n" << t.Screen();
}

// Types every answer of the case into its field, each once the cursor stands in it. With
// paste, the text fields' answers arrive as bracketed pastes.
inline void TypeAnswers(PtyTerminal& t, const ApplicationCase& c, bool paste) {
  const FormLayout& form = LayoutOf(c.Position);
  for (size_t i = 0; i < c.Answers.size(); ++i) {
    const FieldLayout& f = form.Fields[i];
    const int at = std::min(static_cast<int>(f.Opens.size()), f.Width - 1);
    ASSERT_TRUE(t.WaitFor(
        [&] { return t.CursorRow() == f.Row - 1 && t.CursorColumn() == f.Col - 1 + at; }, 10000))
        << "field " << i << "\n"
        << t.Screen();
    if (paste && f.Type == FieldType::Text && !c.Answers[i].empty())
      t.Send("\x1b[200~" + c.Answers[i] + "\x1b[201~");
    else
      ASSERT_NO_FATAL_FAILURE(TypeAnswer(t, f.Col - 1 + at, f.Row - 1, c.Answers[i]));
    if (f.Type != FieldType::YesNo || c.Answers[i].empty()) t.Send(kEnter);
  }
}

}  // namespace forms_test
