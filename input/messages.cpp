// The messages of the number fields: a row of text shown over the screen until a key, then the
// row put back as it was.
#include "input/cursor.h"
#include "input/line_editor.h"
#include "input/typed_fields.h"
#include "screen/screen_writer.h"

uint8_t MessageRowFor(uint8_t field_row) {
  const uint8_t row = EditorSettings.MessageRow;
  if (row != 0 && row <= ScreenRows) return row;
  if (field_row < ScreenRows) return static_cast<uint8_t>(field_row + 1);
  return static_cast<uint8_t>(field_row - 1);
}

void ShowMessage(uint8_t col, uint8_t row, uint8_t fore, uint8_t back, const String& text,
                 KeyCode& key) {
  String80 shown = text;
  // Only cells of the message's own row are saved, written and restored.
  if (col < 1 || col > 80 || row < 1 || row > 25) {
    shown.Truncate(0);
  } else {
    shown.Truncate(81 - col);
  }
  const uint8_t last = static_cast<uint8_t>(col + shown.size() - 1);
  uint16_t saved[80];
  if (!shown.empty()) {
    SaveRect(col, row, last, row, saved);
    WriteColored(col, row, fore, back, shown);
  }
  key = GetKey();
  if (!shown.empty()) RestoreRect(col, row, last, row, saved);
}

void ShowInvalidNumber(uint8_t row, KeyCode& key) {
  ErrorBeep();
  ShowMessage(1, row, EditorSettings.MessageFg, EditorSettings.MessageBg,
              CenterPad("Invalid number - press any key to resume", 80, ' '), key);
}

void ShowRangeError(uint8_t row, const String& lower, const String& upper, KeyCode& key) {
  ErrorBeep();
  String message = "Error value must be in the range ";
  message.Append(String80(lower));
  message.Append(" to ");
  message.Append(String80(upper));
  message.Append(" - press any key to resume");
  message.Truncate(80);
  ShowMessage(1, row, EditorSettings.MessageFg, EditorSettings.MessageBg,
              CenterPad(message, 80, ' '), key);
}
