#include "hosts/terminal/row_view.h"

#include <algorithm>
#include <cstring>

namespace terminal {
namespace {

constexpr int kRowBytes = RowView::kColumns * 2;

// Letters and digits of code page 437: ASCII, and the accented letters 128-165.
bool LetterOrDigit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 128 && c <= 154) || (c >= 160 && c <= 165);
}

// Whether a row differs from the page's: a changed glyph, or changed colours in more than one
// cell. One cell in other colours alone is the mouse pointer (the inverted cell), which is
// always where the user has put it, inside the view.
bool Written(const uint8_t* row, const uint8_t* page) {
  int recoloured = 0;
  for (int c = 0; c < RowView::kColumns; ++c) {
    if (row[c * 2] != page[c * 2]) return true;
    recoloured += row[c * 2 + 1] != page[c * 2 + 1];
  }
  return recoloured > 1;
}

}  // namespace

void RowView::Follow(const uint8_t* text, int cursor_row, bool black) {
  ++clock_;
  if (black) {
    // Behind a black display a new page is being made: it counts once the colours come back.
    black_ = true;
    std::memcpy(last_, text, sizeof last_);
    return;
  }
  if (!have_page_ || black_) {
    have_page_ = true;
    black_ = false;
    std::memcpy(page_, text, sizeof page_);
    for (int r = 0; r < kRows; ++r) {
      letters_[r] = 0;
      for (int c = 0; c < kColumns; ++c) letters_[r] += LetterOrDigit(text[r * kRowBytes + c * 2]);
      written_[r] = 0;
    }
    cursor_row_ = -1;
  }
  for (int r = 0; r < kRows; ++r) {
    const uint8_t* row = text + r * kRowBytes;
    if (!Written(row, page_ + r * kRowBytes))
      written_[r] = 0;
    else if (written_[r] == 0 || std::memcmp(row, last_ + r * kRowBytes, kRowBytes) != 0)
      written_[r] = clock_;
  }
  if (cursor_row != cursor_row_) {
    cursor_row_ = cursor_row;
    cursor_since_ = clock_;
  }
  std::memcpy(last_, text, sizeof last_);
}

int RowView::PageTop(int rows) const {
  int best = 0, best_hidden = -1;
  for (int top = 0; top + rows <= kRows; ++top) {
    int hidden = 0;
    for (int r = 0; r < kRows; ++r)
      if (r < top || r >= top + rows) hidden += letters_[r];
    if (best_hidden < 0 || hidden < best_hidden) {
      best = top;
      best_hidden = hidden;
    }
  }
  return best;
}

int RowView::Top(int rows) const {
  if (rows >= kRows) return 0;
  if (rows < 1) rows = 1;
  int top = PageTop(rows);
  // The rows to keep in sight, the most recent first (on a tie, the upper row first).
  struct Wanted {
    int Row;
    uint32_t Since;
  };
  Wanted wanted[kRows + 1];
  int count = 0;
  for (int r = 0; r < kRows; ++r)
    if (written_[r] != 0) wanted[count++] = {r, written_[r]};
  if (cursor_row_ >= 0 && cursor_row_ < kRows) wanted[count++] = {cursor_row_, cursor_since_};
  for (int i = 1; i < count; ++i)  // insertion sort: stable, and no storage of its own
    for (int j = i; j > 0 && wanted[j].Since > wanted[j - 1].Since; --j)
      std::swap(wanted[j], wanted[j - 1]);
  int low = -1, high = -1;
  for (int i = 0; i < count; ++i) {
    int r = wanted[i].Row;
    int new_low = low < 0 ? r : std::min(low, r), new_high = high < 0 ? r : std::max(high, r);
    if (new_high - new_low + 1 > rows) continue;  // cannot be shown with the more recent ones
    low = new_low;
    high = new_high;
  }
  if (low >= 0) top = std::clamp(top, high - rows + 1, low);
  return std::clamp(top, 0, kRows - rows);
}

}  // namespace terminal
