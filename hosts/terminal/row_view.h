// Which rows of the 80 x 25 screen a terminal with fewer rows shows. The view is chosen so that
// what the user must read stays in sight:
//   - when a page appears (the display comes back from black, or at the first frame), the
//     offset that hides the fewest letters and digits, the topmost on a tie;
//   - rows written since the page appeared (a message, a highlight, a field; not the one cell of
//     the mouse pointer) and the row of the text cursor while it is shown are brought into view,
//     the most recent first, scrolling from the page's offset by the fewest rows; once they are as
//     the page had them again, the view goes back.
#pragma once

#include <cstdint>

#include "platform/memory.h"

namespace terminal {

class RowView {
 public:
  static constexpr int kRows = pc::kTextRows, kColumns = pc::kTextColumns;

  // Takes one presented frame: its text (character, attribute per cell), the text cursor's row
  // (from 0; -1 while hidden), and whether the display is black (every colour 0).
  void Follow(const uint8_t* text, int cursor_row, bool black);
  // The first screen row (from 0) of a view of this many rows (0 for 25 or more).
  int Top(int rows) const;

 private:
  // The offset of a fresh page: fewest letters and digits hidden, topmost on a tie.
  int PageTop(int rows) const;

  uint8_t page_[kRows * kColumns * 2] = {};
  uint8_t last_[kRows * kColumns * 2] = {};
  int letters_[kRows] = {};       // letters and digits on each row of the page
  uint32_t written_[kRows] = {};  // when the row last changed from the page; 0: as the page has it
  uint32_t clock_ = 0;
  int cursor_row_ = -1;
  uint32_t cursor_since_ = 0;
  bool have_page_ = false;
  bool black_ = false;
};

}  // namespace terminal
