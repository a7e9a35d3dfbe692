// Whole-program checks with a mouse: the screen a menu should show, compared cell by cell with
// the pointer taken into account.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "hosts/headless/headless.h"
#include "mouse/glyph_pointer.h"
#include "mouse/mouse_handler.h"
#include "screen/screen_images.h"

using Cells = std::array<uint8_t, 4000>;

inline Cells ImageCells(const ScreenImage& image) {
  Cells cells;
  std::memcpy(cells.data(), image.Cells, cells.size());
  return cells;
}

// Writes text with one attribute into the cells, column and row from 1.
inline void Put(Cells& cells, int col, int row, uint8_t attr, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    int at = ((row - 1) * 80 + col - 1 + static_cast<int>(i)) * 2;
    cells[at] = static_cast<uint8_t>(text[i]);
    cells[at + 1] = attr;
  }
}

inline uint8_t InvertedAttr(uint8_t attr) {
  uint8_t a = attr & 0xF7;
  return static_cast<uint8_t>((a << 4) | (a >> 4));
}

// Whether the screen shows the expected cells, with the pointer, when shown, drawn over them
// at the driver's cell: the glyph pointer's visible block cells show codes 208..216 with the
// expected attributes and have the expected characters saved under them; the attribute
// pointer's cell shows the expected character with the expected attribute inverted and has
// that attribute saved. A hidden pointer leaves every cell as expected. On a mismatch the
// first differing cell is told in why.
inline bool ShowsWithPointer(const headless::Session& s, const Cells& want,
                             std::string* why = nullptr) {
  const MouseStateRecord& m = MouseState;
  auto fail = [&](int col0, int row0, const char* what) {
    if (why)
      *why =
          std::string(what) + " at mouse cell " + std::to_string(col0) + "," + std::to_string(row0);
    return false;
  };
  if (m.PointerDrawn && (m.DrawnCol != m.PointerCol || m.DrawnRow != m.PointerRow))
    return fail(m.DrawnCol, m.DrawnRow, "pointer drawn away from its cell");
  for (int row0 = 0; row0 < 25; ++row0) {
    for (int col0 = 0; col0 < 80; ++col0) {
      int at = (row0 * 80 + col0) * 2;
      uint8_t ch = s.CharAt(col0 + 1, row0 + 1), attr = s.AttrAt(col0 + 1, row0 + 1);
      int i = row0 - m.DrawnRow, j = col0 - m.DrawnCol;
      if (m.PointerDrawn && m.GraphicPointer && i >= 0 && i < 3 && j >= 0 && j < 3) {
        if (GlyphPointer.SavedBlockCol != m.DrawnCol || GlyphPointer.SavedBlockRow != m.DrawnRow)
          return fail(col0, row0, "block saved elsewhere");
        if (ch != 208 + 3 * i + j) return fail(col0, row0, "pointer code missing");
        if (GlyphPointer.SavedChars[3 * i + j] != want[at])
          return fail(col0, row0, "wrong character saved under the pointer");
        if (attr != want[at + 1]) return fail(col0, row0, "attribute under the pointer");
      } else if (m.PointerDrawn && !m.GraphicPointer && i == 0 && j == 0) {
        if (ch != want[at]) return fail(col0, row0, "character under the pointer");
        if (attr != InvertedAttr(want[at + 1])) return fail(col0, row0, "pointer not inverted");
        if (m.SavedAttr != want[at + 1])
          return fail(col0, row0, "wrong attribute saved under the pointer");
      } else if (ch != want[at] || attr != want[at + 1]) {
        return fail(col0, row0, "cell differs");
      }
    }
  }
  return true;
}

inline ::testing::AssertionResult ScreenShows(const headless::Session& s, const Cells& want) {
  std::string why;
  if (ShowsWithPointer(s, want, &why)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << why << "\n" << s.ScreenDump();
}
