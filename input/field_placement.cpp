// Placing a typed field with its label (beside the field, or on the frame's top or bottom line)
// and its frame, kept within the 80 columns and the rows of the screen.
#include "input/field_placement.h"

#include "input/cursor.h"
#include "input/line_editor.h"
#include "platform/memory.h"
#include "screen/screen_writer.h"

namespace {

enum LabelMode { LabelBeside, LabelOnTop, LabelOnBottom };

constexpr int kColumns = pc::kTextColumns;
constexpr int kMemoryRows = pc::kTextRows;

}  // namespace

FieldPlace PlaceTypedField(uint8_t col, uint8_t row, uint8_t width, const String& label,
                           uint8_t frame) {
  const int w = width < 1 ? 1 : (width > kColumns ? kColumns : width);
  const int rows = ScreenRows < kMemoryRows ? ScreenRows : kMemoryRows;
  const bool framed = frame > 0;

  // A frame takes the rows above and below the field: all three must be on the screen.
  int r = row;
  if (framed ? (r - 1 < 1 || r + 1 > rows) : (r < 1 || r > rows)) r = 2;
  int c = col == 0 ? 2 : col;

  String80 text = label;
  LabelMode mode = LabelBeside;
  if (framed && text.size() > 1 && (text[0] == '^' || text[0] == '_')) {
    mode = text[0] == '^' ? LabelOnTop : LabelOnBottom;
    String80 rest;
    for (int i = 1; i < text.size(); ++i) rest.Append(text[i]);
    text = rest;
  }
  // A label too long to share the row with the field and the frame is cut to what fits.
  int room = framed ? (mode == LabelBeside ? kColumns - 2 - w : kColumns - 2) : kColumns - w;
  text.Truncate(room < 0 ? 0 : room);
  const int n = text.size();

  const int off = mode == LabelBeside ? w + n + 1 : (n > w ? n : w) + 1;
  if (framed) {
    // The frame's right corner stands at c + off: keep it in column 80.
    if (c + off > kColumns) c = kColumns - off;
  } else if (c + off - 1 > kColumns) {
    c = kColumns + 1 - off;
  }
  if (c < 1) c = 1;
  const int right = c + off > kColumns ? kColumns : c + off;

  if (framed)
    DrawFilledBox(c, r - 1, right, r + 1, EditorSettings.FrameFg, EditorSettings.FrameBg, frame);
  if (n > 0) {
    const uint8_t attr = MakeAttr(EditorSettings.LabelFg, EditorSettings.LabelBg);
    if (mode == LabelOnTop) {
      WriteAt(static_cast<uint8_t>(c + 1), static_cast<uint8_t>(r - 1), attr, text);
    } else if (mode == LabelOnBottom) {
      WriteAt(static_cast<uint8_t>(right - n), static_cast<uint8_t>(r + 1), attr, text);
    } else {
      WriteAt(static_cast<uint8_t>(framed ? c + 1 : c), static_cast<uint8_t>(r), attr, text);
    }
  }

  int field_col = c + 1;
  if (mode == LabelBeside) field_col = framed ? c + n + 1 : c + n;
  return {static_cast<uint8_t>(field_col), static_cast<uint8_t>(r)};
}
